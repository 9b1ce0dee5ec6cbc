// The application options' user-interface pages: User Interface (quick connect, tips, sounds),
// Control Window, Browse Windows (with the file lists' time format and sizes) and File Editing
// (the external editors by file type).
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "model/kt_file_edit.h"
#include "model/kt_layout.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

// Forward declarations are enough for pointer members. The rule and layout headers are included in
// full because those objects are held by value.
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarvex {

class CDsPropGrpDsUI : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcQuickConnTmp = "quickConnTmp";
    static constexpr std::string_view kIdcTips = "tips";
    static constexpr std::string_view kIdcSounds = "sounds";

    explicit CDsPropGrpDsUI(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    // These hold the values last read or applied, not the current state of the boxes. They have no
    // initializers, so the constructor must set all three.
    bool quick_tmp_;
    bool tips_;
    bool sounds_;
    // Null until OnInitDialog creates the boxes; Load and OnApply use them without a test. The
    // page is their Qt parent and deletes them.
    QCheckBox* quick_box_ = nullptr;
    QCheckBox* tips_box_ = nullptr;
    QCheckBox* sounds_box_ = nullptr;
};

class CDsPropGrpDsUICtrl : public CDsPropPage {
    Q_OBJECT

public:
    // The boxes in the order of their values (options::kControlSwitches).
    static constexpr std::array<std::string_view, 8> kIdcSwitches = {
        "preserveLayout", "newInstances", "selectActive",      "closeRequestInfo",
        "promptDelete",   "promptCancel", "hideWhenMinimized", "minimizeBrowseWindows"};
    static constexpr std::string_view kIdcLayouts = "layouts";

    explicit CDsPropGrpDsUICtrl(KT_DsTreeNode* node);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;
    // Shows the page's working copy, including changes not yet applied. The reference is valid
    // only as long as the page exists.
    [[nodiscard]] const KT_PaneInfo& panes() const { return panes_; }

private:
    // Each element holds 0, 1 or, for a box with a third state, 2. The length must agree with
    // kIdcSwitches and boxes_, since one loop index runs over all of them.
    std::array<std::int32_t, 8> values_{};
    std::array<QCheckBox*, 8> boxes_{};
    KT_PaneInfo panes_;
};

class CDsPropGrpDsUIBrowse : public CDsPropPage {
    Q_OBJECT

public:
    // The order must match options::kBrowseSwitches, because names and stored values are paired by
    // position.
    static constexpr std::array<std::string_view, 5> kIdcSwitches = {
        "preserveLayout", "preserveFilter", "dynamicSplitting", "expandDirectories",
        "smallToolbarButtons"};
    static constexpr std::string_view kIdcTimeFormat = "timeFormat";
    static constexpr std::string_view kIdcSizeInBytes = "sizeInBytes";

    explicit CDsPropGrpDsUIBrowse(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    std::array<std::int32_t, 5> values_{};
    std::array<QCheckBox*, 5> boxes_{};
    QComboBox* time_format_ = nullptr;
    QCheckBox* in_bytes_ = nullptr;
};

class CDsPropGrpDsUIEdit : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcTypes = "types";
    static constexpr std::string_view kIdcAdd = "add";
    static constexpr std::string_view kIdcRemove = "remove";
    static constexpr std::string_view kIdcEditor = "editor";
    static constexpr std::string_view kIdcEditorBrowse = "editorBrowse";
    static constexpr std::string_view kIdcAutoResume = "autoResume";

    explicit CDsPropGrpDsUIEdit(KT_DsTreeNode* node);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

    // Returns the rules as edited so far, which can differ from the saved ones until OnApply.
    [[nodiscard]] const KT_FileEditOpts& rules() const { return rules_; }
    [[nodiscard]] QComboBox* types() const { return types_; }
    // Checks the typed text again itself, so it can be called directly and not only through the
    // enabled button.
    void OnAdd();
    void OnRemove();

private:
    void ShowRule(int index);
    void OnTextEdited(const QString& text);
    void UpdateRule();
    // Use this instead of selected_ when indexing the rules, as it also rejects an index past the
    // end of the list.
    [[nodiscard]] int Selected() const;

    KT_FileEditOpts rules_;
    QComboBox* types_ = nullptr;
    QLineEdit* editor_ = nullptr;
    QCheckBox* auto_resume_ = nullptr;
    // The rule being edited; -1 while the text names no rule.
    int selected_ = -1;
    // True while code is filling the controls. UpdateRule then returns at once, so half-filled
    // controls are not written into a rule.
    bool showing_ = false;
};

}  // namespace tarvex
