// The main pages of the site-map, lock, unlock, make-directory, remove and watch sheets: each
// edits the options of its request kind in the sheet's parameter record.
#pragma once

#include <QString>

#include <vector>

#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "transfer/client/reqparams/ui/trans_par_base.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

namespace tarvex {

class CTransParCrawlMain : public CTransParPage {
    Q_OBJECT

public:
    CTransParCrawlMain(KT_FileReqTransParamsCrawl* params, KT_REQ_STAT status);
    void OnInitDialog() override;
    // "...": the save dialog for the site map (tests replace it); the chosen file or "".
    std::function<QString(const QString& current)> choose_file;

protected:
    void Store() override;

private:
    void Enable();

    QCheckBox* store_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* path_ = nullptr;
    QToolButton* browse_ = nullptr;
    QCheckBox* web_only_ = nullptr;
    QCheckBox* no_hist_ = nullptr;
};

class CTransParLockMain : public CTransParPage {
    Q_OBJECT

public:
    CTransParLockMain(KT_FileReqTransParamsSetPerm* params, KT_REQ_STAT status);
    void OnInitDialog() override;

protected:
    bool Check() override;
    void Store() override;

private:
    QCheckBox* forced_ = nullptr;
    QCheckBox* no_hist_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* timeout_ = nullptr;
};

class CTransParUnlockMain : public CTransParPage {
    Q_OBJECT

public:
    CTransParUnlockMain(KT_FileReqTransParamsSetPerm* params, KT_REQ_STAT status);
    void OnInitDialog() override;

protected:
    void Store() override;

private:
    void Enable();

    std::vector<KT_String> all_;
    QCheckBox* forced_ = nullptr;
    QCheckBox* no_hist_ = nullptr;
    QRadioButton* all_locks_ = nullptr;
    QRadioButton* selected_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

class CTransParMkdirMain : public CTransParPage {
    Q_OBJECT

public:
    CTransParMkdirMain(KT_FileReqTransParamsMkdir* params, KT_REQ_STAT status);
    void OnInitDialog() override;

protected:
    void Store() override;

private:
    QCheckBox* crparent_ = nullptr;
    QCheckBox* no_hist_ = nullptr;
};

class CTransParRmMain : public CTransParPage {
    Q_OBJECT

public:
    // `ds_type`: the data source's type; deleting through the recycle bin, or at once, is a
    // choice where its protocol deletes a folder with its contents in one request (the local
    // computer, WebDAV), for a request that is not active.
    CTransParRmMain(KT_FileReqTransParamsRm* params, KT_REQ_STAT status, std::uint16_t ds_type);
    void OnInitDialog() override;

protected:
    void Store() override;

private:
    bool recycle_allowed_;
    QCheckBox* forced_ = nullptr;
    QCheckBox* no_hist_ = nullptr;
    QCheckBox* at_once_ = nullptr;
};

class CTransParWatchMain : public CTransParPage {
    Q_OBJECT

public:
    // `pwd_allowed`: the data source's server has a current folder to check (not HTTP).
    CTransParWatchMain(KT_FileReqTransParamsWatch* params, KT_REQ_STAT status, bool pwd_allowed);
    void OnInitDialog() override;

protected:
    bool Check() override;
    void Store() override;

private:
    bool pwd_allowed_;
    QLineEdit* interval_ = nullptr;
    QSpinBox* spin_ = nullptr;
    QCheckBox* use_pwd_ = nullptr;
    QLineEdit* email_ = nullptr;
};

}  // namespace tarvex
