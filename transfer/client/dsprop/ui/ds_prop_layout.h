// "Data Source::Layout": the panes a browse window of the data source shows, their colours (the
// pane-layout dialog), and a second data source opened in the same window with its panes, side
// and start directory. Inherited as the layout group; no "Reset to Defaults".
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/kt_ds_id.h"
#include "facade/kt_lib_kinds.h"
#include "model/kt_layout.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_DsTree;
class KT_DsTreeNode;
class KT_LayoutInfo;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvex {

class CCheckCombo;

class CDsPropLayout : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcPanes = "panes";
    static constexpr std::string_view kIdcWindowLayout = "windowLayout";
    static constexpr std::string_view kIdcOpenWith = "openWith";
    static constexpr std::string_view kIdcSecondLabel = "secondLabel";
    static constexpr std::string_view kIdcSecondPanes = "secondPanes";
    static constexpr std::string_view kIdcSide = "side";
    static constexpr std::string_view kIdcPathDef = "pathDef";

    CDsPropLayout(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree);

    // "Window Layout" runs the services record's pane-layout dialog (edit_pane_layouts) on the
    // page's copy of the pane layouts; without one the button stays disabled.

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    void Save() override;
    bool OnApply() override;

private:
    struct Entry {
        KT_DsId id;
        KT_DS_NODE_TYPE type;
        KT_String path_def;
    };
    [[nodiscard]] KT_LayoutInfo* Own() const;
    [[nodiscard]] KT_LayoutInfo* Parent() const;
    [[nodiscard]] KT_LayoutInfo* Record() const;
    // The entry chosen in the data-source list, or null ("<disabled>" or nothing).
    [[nodiscard]] const Entry* Selected() const;
    void FillDataSources();
    void ApplyDefaultPaneRule();
    void ApplySecondPaneRule();
    void OnOpenWithChanged();

    KT_PaneInfo panes_;
    KT_DsId chosen_;
    std::vector<Entry> entries_;
    CCheckCombo* default_panes_ = nullptr;
    CCheckCombo* second_panes_ = nullptr;
    QComboBox* open_with_ = nullptr;
    QComboBox* side_ = nullptr;
    QLineEdit* path_def_ = nullptr;
};

}  // namespace tarvex
