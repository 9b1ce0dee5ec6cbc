// The pages several sheets share: ASCII mode, connections, transfers, name conversions and
// overwrite rules. Each edits a record of the node's options (its own, the supplying group's while
// inheriting, or a newly constructed one of the node's kind for "Reset to Defaults").
#pragma once

#include <memory>

#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_AModeOpts;
class KT_DstFileRules;
class KT_FileManNetOpts;
class KT_FileManOpts;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tarvex {

// A page over the node's option record and the supplying group's (when that is a network record).
class CDsPropOptsPage : public CDsPropPage {
    Q_OBJECT

public:
    CDsPropOptsPage(std::uint16_t group_bit, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree, const QString& caption);
    ~CDsPropOptsPage() override;

protected:
    // The option record in view.
    [[nodiscard]] KT_FileManOpts* Opts() const;
    // The same as a network record (null on the local sheet).
    [[nodiscard]] KT_FileManNetOpts* NetOpts() const;
    [[nodiscard]] KT_FileManOpts* defaults() const { return defaults_.get(); }
    // Lays out the controls above the "Reset to Defaults" button and the inherit box.
    void Finish(QLayout* body, const QString& reset_label = QStringLiteral("Reset to Defaults"));

private:
    std::unique_ptr<KT_FileManOpts> defaults_;
};

// "Transfers::ASCII Mode" (network sheets) or "ASCII Mode" (comparison, the local sheet).
class CDsPropAMode : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr int kIdcExts = 1008;
    CDsPropAMode(bool compare, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                 const KT_DsTree* tree);
    ~CDsPropAMode() override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    [[nodiscard]] KT_AModeOpts* Record() const;

    bool compare_;
    std::unique_ptr<KT_FileManOpts> defaults_;
    QLineEdit* exts_ = nullptr;
};

// "Connections": the number of connections, those reserved for browsing, those logged in at
// start, and the scan cache.
class CDsPropConn : public CDsPropOptsPage {
    Q_OBJECT

public:
    static constexpr int kIdcTotal = 1187;
    static constexpr int kIdcReserved = 1190;
    static constexpr int kIdcInitial = 1188;
    static constexpr int kIdcScanCache = 1263;
    CDsPropConn(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree);
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    [[nodiscard]] std::int64_t Total() const;
};

// "Transfers": the smallest part of a multi-part download and the resume switches.
class CDsPropTrans : public CDsPropOptsPage {
    Q_OBJECT

public:
    static constexpr int kIdcMinPart = 1169;
    static constexpr int kIdcResumeGet = 1258;
    static constexpr int kIdcResumePut = 1259;
    CDsPropTrans(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree);
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    QCheckBox* resume_get_ = nullptr;
    QCheckBox* resume_put_ = nullptr;
};

// "Transfers::Name Conversions": how destination names are made.
class CDsPropTransConvName : public CDsPropOptsPage {
    Q_OBJECT

public:
    static constexpr int kIdcCmd = 1052;
    static constexpr int kIdcCmdOther = 1053;  // the other four buttons
    static constexpr int kIdcSearch = 1219;
    static constexpr int kIdcReplace = 1218;
    CDsPropTransConvName(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                         const KT_DsTree* tree);
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    QButtonGroup* cmd_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* replace_ = nullptr;
};

// "Transfers::Overwrite Rules": the files always overwritten and those always skipped.
class CDsPropTransRules : public CDsPropOptsPage {
    Q_OBJECT

public:
    static constexpr int kIdcOvrTypes = 1199;
    static constexpr int kIdcOvrSzType = 1201;
    static constexpr int kIdcOvrSz = 1200;
    static constexpr int kIdcSkipTypes = 1284;
    static constexpr int kIdcSkipSzType = 1286;
    static constexpr int kIdcSkipSz = 1285;
    CDsPropTransRules(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree);
    [[nodiscard]] bool IsControlEnabled(int id) const override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    struct Rule {
        QLineEdit* types = nullptr;
        QComboBox* sz_type = nullptr;
        int sz_id = 0;
    };
    QLayout* MakeRule(Rule& rule, const QString& title, int types_id, int sz_type_id, int sz_id);
    void LoadRule(const Rule& rule, const KT_DstFileRules& rules);
    [[nodiscard]] KT_DstFileRules SaveRule(const Rule& rule) const;

    Rule ovrwrt_;
    Rule skip_;
};

}  // namespace tarvex
