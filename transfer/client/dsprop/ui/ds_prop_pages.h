// The pages several sheets share: ASCII mode, connections, transfers, name conversions and
// overwrite rules. Each edits a record of the node's options (its own, the supplying group's while
// inheriting, or a newly constructed one of the node's kind for "Reset to Defaults").
#pragma once

#include <array>
#include <memory>
#include <string_view>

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
    static constexpr std::string_view kIdcExts = "exts";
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
    static constexpr std::string_view kIdcTotal = "total";
    static constexpr std::string_view kIdcReserved = "reserved";
    static constexpr std::string_view kIdcInitial = "initial";
    static constexpr std::string_view kIdcScanCache = "scanCache";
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
    static constexpr std::string_view kIdcMinPart = "minPart";
    static constexpr std::string_view kIdcResumeGet = "resumeGet";
    static constexpr std::string_view kIdcResumePut = "resumePut";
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
    // The conversions' buttons in the order of their values.
    static constexpr std::array<std::string_view, 5> kIdcCmds = {
        "noConversion", "replaceConversion", "toLowercase", "toUppercase", "wordsCapitalized"};
    static constexpr std::string_view kIdcSearch = "search";
    static constexpr std::string_view kIdcReplace = "replace";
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
    static constexpr std::string_view kIdcOvrTypes = "ovrTypes";
    static constexpr std::string_view kIdcOvrSzType = "ovrSzType";
    static constexpr std::string_view kIdcOvrSz = "ovrSz";
    static constexpr std::string_view kIdcSkipTypes = "skipTypes";
    static constexpr std::string_view kIdcSkipSzType = "skipSzType";
    static constexpr std::string_view kIdcSkipSz = "skipSz";
    CDsPropTransRules(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree);
    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    struct Rule {
        QLineEdit* types = nullptr;
        QComboBox* sz_type = nullptr;
        std::string_view sz_id;
    };
    QLayout* MakeRule(Rule& rule, const QString& title, std::string_view types_id,
                      std::string_view sz_type_id, std::string_view sz_id);
    void LoadRule(const Rule& rule, const KT_DstFileRules& rules);
    [[nodiscard]] KT_DstFileRules SaveRule(const Rule& rule) const;

    Rule ovrwrt_;
    Rule skip_;
};

}  // namespace tarvex
