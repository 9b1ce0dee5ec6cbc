// The sheet of the local computer's data source and its own page, "Advanced": threads, recycle
// bin, file times, resumption, on the local computer's option record.
#pragma once

#include <memory>
#include <string_view>

#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_sheets.h"

class KT_DsTreeNodeStd;
class KT_FileManStdOpts;
class QCheckBox;

namespace tarvex {

// "Advanced" of the local sheet: threads, recycle bin, file times, resumption.
class CDsPropStdMain : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcThreads = "threads";
    static constexpr std::string_view kIdcRecycle = "recycle";
    static constexpr std::string_view kIdcPreserveTm = "preserveTm";
    static constexpr std::string_view kIdcResume = "resume";
    CDsPropStdMain(KT_DsTreeNode* node, const KT_DsTree* tree);
    ~CDsPropStdMain() override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;

private:
    [[nodiscard]] KT_FileManStdOpts* Record() const;

    std::unique_ptr<KT_DsTreeNodeStd> defaults_;
    QCheckBox* recycle_ = nullptr;
    QCheckBox* preserve_tm_ = nullptr;
    QCheckBox* resume_ = nullptr;
};

// The sheet of a local data source: its page key and help topic, and the sheet.
inline constexpr DsSheetForm kStdSheet{.page_key = "DsTreePg(Std)",
                                       .help_topic = "html\\dspropstd.htm"};
class CDsPropStd : public CDsPropOwned {
    Q_OBJECT

public:
    explicit CDsPropStd(const DsSheetArgs& args);
};

}  // namespace tarvex
