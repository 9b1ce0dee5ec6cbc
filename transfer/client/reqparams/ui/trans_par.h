// The request parameter sheets, one per request kind: copy family (copy, synchronise, mirror and
// the file operations), rename and convert names, remove, make directory, lock, unlock, site map
// and watch. Each edits a private copy of the caller's parameter record; when the sheet ends
// with OK the caller takes params() (or a clone of it), and the file sets it passed in hold the
// edited names. Cancel leaves everything as it was.
//
// The request status is that of an existing request, or 0 for one not yet made. `tree` is the
// data-source tree the pages look data sources up in (may be null).
#pragma once

#include <memory>

#include "core/kt_ds_id.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"
#include "transfer/client/reqparams/ui/trans_par_base.h"
#include "transfer/client/reqparams/ui/trans_par_cp.h"
#include "transfer/client/reqparams/ui/trans_par_main.h"
#include "transfer/client/reqparams/ui/trans_par_names.h"
#include "transfer/client/reqparams/ui/trans_par_pages.h"

class KT_TransFileSet;

namespace tarvex {

// The pages nearly every sheet has, in their order; the ones a sheet lacks stay null.
struct TransParCommonPages {
    std::unique_ptr<CTransParFileSet> set;
    std::unique_ptr<CTransParFilter> filter;
    std::unique_ptr<CTransParSchedule> schedule;
    std::unique_ptr<CTransParName> name;
};

class CTransParCp : public CTransPar {
    Q_OBJECT

public:
    CTransParCp(QWidget* parent, const KT_FileManId& id_dst, KT_REQ_STAT status, KT_FILEOP fileop,
                const KT_FileManId& id_src, const KT_FileReqTransParams& params,
                KT_TransFileSet* set_src, KT_TransFileSet* set_dst, KT_DsTree* tree = nullptr);
    ~CTransParCp() override;

    [[nodiscard]] KT_FileReqTransParamsCp& params() { return params_; }
    [[nodiscard]] CTransParFileSet* set_page() const { return pages_.set.get(); }
    [[nodiscard]] CTransParFilter* filter_page() const { return pages_.filter.get(); }
    [[nodiscard]] CTransParCpMain* main_page() const { return main_.get(); }
    [[nodiscard]] CTransParCpOpMode* op_mode_page() const { return op_mode_.get(); }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsCp params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParCpOpMode> op_mode_;
    std::unique_ptr<CTransParCpMain> main_;
    std::unique_ptr<CTransParConvName> conv_;
    std::unique_ptr<CTransParRules> rules_;
    QString topic_;
};

class CTransParRen : public CTransPar {
    Q_OBJECT

public:
    // `convert`: the convert-names sheet (name conversion as its main page) instead of renaming.
    CTransParRen(QWidget* parent, const KT_FileManId& id, bool convert,
                 const KT_FileReqTransParams& params, KT_REQ_STAT status, KT_TransFileSet* set_src,
                 KT_TransFileSet* set_dst, KT_DsTree* tree = nullptr);
    ~CTransParRen() override;

    [[nodiscard]] KT_FileReqTransParamsRen& params() { return params_; }
    [[nodiscard]] CTransParRenMain* main_page() const { return main_.get(); }
    [[nodiscard]] CTransParRules* rules_page() const { return rules_.get(); }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsRen params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParRenMain> main_;
    std::unique_ptr<CTransParRules> rules_;
    QString topic_;
};

class CTransParRm : public CTransPar {
    Q_OBJECT

public:
    CTransParRm(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                const KT_FileReqTransParams& params, KT_TransFileSet* set,
                KT_DsTree* tree = nullptr);
    ~CTransParRm() override;

    [[nodiscard]] KT_FileReqTransParamsRm& params() { return params_; }
    [[nodiscard]] CTransParRmMain* main_page() const { return main_.get(); }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsRm params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParRmMain> main_;
};

class CTransParMkdir : public CTransPar {
    Q_OBJECT

public:
    CTransParMkdir(QWidget* parent, const KT_FileManId& id, const KT_FileReqTransParams& params,
                   KT_REQ_STAT status, bool schedule_allowed, KT_TransFileSet* set,
                   KT_DsTree* tree = nullptr);
    ~CTransParMkdir() override;

    [[nodiscard]] KT_FileReqTransParamsMkdir& params() { return params_; }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsMkdir params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParMkdirMain> main_;
};

class CTransParLock : public CTransPar {
    Q_OBJECT

public:
    CTransParLock(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                  const KT_FileReqTransParams& params, KT_TransFileSet* set,
                  KT_DsTree* tree = nullptr);
    ~CTransParLock() override;

    [[nodiscard]] KT_FileReqTransParamsSetPerm& params() { return params_; }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsSetPerm params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParLockMain> main_;
};

class CTransParUnlock : public CTransPar {
    Q_OBJECT

public:
    CTransParUnlock(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                    const KT_FileReqTransParams& params, KT_TransFileSet* set,
                    KT_DsTree* tree = nullptr);
    ~CTransParUnlock() override;

    [[nodiscard]] KT_FileReqTransParamsSetPerm& params() { return params_; }
    [[nodiscard]] CTransParUnlockMain* main_page() const { return main_.get(); }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsSetPerm params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParUnlockMain> main_;
};

class CTransParCrawl : public CTransPar {
    Q_OBJECT

public:
    CTransParCrawl(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                   const KT_FileReqTransParams& params, KT_TransFileSet* set,
                   KT_DsTree* tree = nullptr);
    ~CTransParCrawl() override;

    [[nodiscard]] KT_FileReqTransParamsCrawl& params() { return params_; }
    [[nodiscard]] CTransParCrawlMain* main_page() const { return main_.get(); }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsCrawl params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParCrawlMain> main_;
};

class CTransParWatch : public CTransPar {
    Q_OBJECT

public:
    CTransParWatch(QWidget* parent, const KT_FileManId& id, const KT_FileReqTransParams& params,
                   KT_REQ_STAT status, bool schedule_allowed, KT_DsTree* tree = nullptr);
    ~CTransParWatch() override;

    [[nodiscard]] KT_FileReqTransParamsWatch& params() { return params_; }
    [[nodiscard]] CTransParWatchMain* main_page() const { return main_.get(); }

protected:
    void OnInitDialog() override;

private:
    KT_FileReqTransParamsWatch params_;
    TransParCommonPages pages_;
    std::unique_ptr<CTransParWatchMain> main_;
};

}  // namespace tarvex
