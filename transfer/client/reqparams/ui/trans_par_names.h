// The destination-name pages: the name conversion applied to every destination name (the copy
// sheet's "Advanced::Name Conversions", the convert-names sheet's main page), the rename sheet's
// main page (forced execution and the history flag), and the two overwrite rules that decide
// without asking which existing destination files are overwritten and which are skipped.
#pragma once

#include <QString>

#include <cstdint>

#include "model/kt_dst_rules.h"
#include "transfer/client/reqparams/ui/trans_par_base.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace tarvex {

class CTransParConvNameBase : public CTransParPage {
    Q_OBJECT

public:
    // `names`: the destination-name settings edited (null: the page edits none). `first`: 0 when
    // the first button is "No conversion", 1 when it is "Replace:".
    CTransParConvNameBase(int dialog, const QString& caption, KT_FileReqTransParams* params,
                          KT_REQ_STAT status, KT_DstFileNameMan* names, std::uint8_t first);

    void OnInitDialog() override;
    [[nodiscard]] int dialog() const { return dialog_; }

protected:
    bool Check() override;
    void Store() override;

    int dialog_;
    KT_DstFileNameMan* names_;
    std::uint8_t first_;
    QButtonGroup* radios_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* replace_ = nullptr;
};

class CTransParConvName : public CTransParConvNameBase {
    Q_OBJECT

public:
    CTransParConvName(KT_FileReqTransParams* params, KT_REQ_STAT status, KT_DstFileNameMan* names);
    void OnInitDialog() override;
};

class CTransParRenMain : public CTransParConvNameBase {
    Q_OBJECT

public:
    // Dialog 184 (convert names, "Main", with the conversion) or 200 (rename, "Advanced").
    CTransParRenMain(int dialog, KT_FileReqTransParams* params, KT_REQ_STAT status,
                     KT_DstFileNameMan* names);
    void OnInitDialog() override;

protected:
    void Store() override;

private:
    QCheckBox* forced_ = nullptr;
    QCheckBox* no_hist_ = nullptr;
};

class CTransParRules : public CTransParPage {
    Q_OBJECT

public:
    CTransParRules(KT_FileReqTransParams* params, KT_REQ_STAT status, KT_DstFileNameMan* names);
    void OnInitDialog() override;

protected:
    bool Check() override;
    void Store() override;

private:
    struct Rule {
        QLineEdit* types = nullptr;
        QComboBox* sz_type = nullptr;
        QLineEdit* sz = nullptr;
    };
    void AddRule(Rule& rule, const QString& title, const char* types_name, const char* rule_name,
                 const char* size_name);
    static void Load(const Rule& rule, const KT_DstFileRules& values);
    [[nodiscard]] static KT_DstFileRules Stored(const Rule& rule, const KT_DstFileRules& old);

    KT_DstFileNameMan* names_;
    Rule ovrwrt_;
    Rule skip_;
};

}  // namespace tarvex
