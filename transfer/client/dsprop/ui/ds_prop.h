// The base of every data-source property sheet and its pages. A sheet edits a clone of a node of
// the data-source tree (the caller applies the clone after OK, see ds_ops.h); the pages edit the
// clone's option records.
//
// Inheritance: a page with an option-group bit (KT_OPT_GROUP) whose node has a supplying group
// (the nearest enclosing group the tree finds for that bit) offers the "Inherit" box. While the
// box is ticked the page shows the group's values greyed and saves into a private copy of the
// group, so the node's own record keeps its values; unticking brings the own record back, with
// the edits made before ticking. Ticking changes the clone's inherit mask at once.
//
// Each page shows one record: the default record while "Reset to Defaults" reloads, the group's
// while inheriting, else the node's own (RecordOf). Numeric fields are checked against their
// ranges when the page is left and on OK; a refused field brings its page forward with the focus
// on it.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_string.h"
#include "transfer/client/dsprop/ds_prop_rules.h"
#include "transfer/client/widgets/tree_prop_sheet.h"

class KT_DsTree;
class KT_DsTreeNode;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tarvex {

class CDsProp;

// One sheet of the data-source tree: the "UI" profile value that keeps the page it was left on
// ("DsTreePg(Ftp)") and its help topic ("html\dspropftp.htm").
struct DsSheetForm {
    std::string_view page_key;
    std::string_view help_topic;
};

// What a sheet is built from.
struct DsSheetArgs {
    QWidget* parent = nullptr;
    // The clone the sheet edits (owned by the caller of the sheet).
    KT_DsTreeNode* clone = nullptr;
    // The original in the live tree (the supplying groups are found from it); null for none.
    const KT_DsTreeNode* tree_node = nullptr;
    const KT_DsTree* tree = nullptr;
    // The tree does not report the node as read-only.
    bool editable = true;
    // Requests use the data source.
    bool in_use = false;
    // A server's sheet opens on its server page.
    bool sheet_flag = false;
};

// The names of the controls the base knows (the pages' own names are theirs). A control's name
// is its object name, unique within its page: the enabling, the error reports and tests find the
// control by it.
inline constexpr std::string_view kIdcStatic = "static";                // texts: always enabled
inline constexpr std::string_view kIdcName = "name";                    // the data-source name
inline constexpr std::string_view kIdcDescription = "description";      // the description
inline constexpr std::string_view kIdcInherit = "inherit";              // the "Inherit" box
inline constexpr std::string_view kIdcResetDefaults = "resetDefaults";  // "Reset to Defaults"

class CDsPropPage : public CTreePropPage {
    Q_OBJECT

public:
    // `group_bit`: the page's option group (0: never inherited). `node`: the edited clone (not
    // owned). `tree_node`: its counterpart in `tree` (null: no supplying group, as for a detached
    // copy). `caption`: the page's place in the sheet's tree ("Transfers::Overwrite Rules").
    CDsPropPage(std::uint16_t group_bit, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                const KT_DsTree* tree, const QString& caption);
    ~CDsPropPage() override;

    // ---- the operations pages override
    // Whether the control is enabled; the base: everything while not inheriting, while
    // inheriting only the name, the description, the inherit box and texts.
    [[nodiscard]] virtual bool IsControlEnabled(std::string_view id) const;
    // Whether a sheet without a remembered page opens here (the server pages of data sources).
    [[nodiscard]] virtual bool IsDefaultPage() const { return false; }
    // Fills the controls from the record in view; a page's Load ends by calling the base's
    // (which ticks the inherit box and re-evaluates the enabling).
    virtual void Load();
    // Stores the controls into the record in view; called only after CheckFields passed.
    virtual void Save();

    // ---- CTreePropPage
    // A page builds its controls, then calls the base: Load, and the inherit box named after
    // the supplying group (hidden when there is none).
    void OnInitDialog() override;
    // Remembers the page as the sheet's last.
    bool OnSetActive() override;
    // Checks the fields' ranges.
    bool OnKillActive() override;
    // Checks the fields, then Save; a page that validates more overrides it and calls the base
    // last.
    bool OnApply() override;

    // ---- state
    [[nodiscard]] std::uint16_t group_bit() const { return group_bit_; }
    [[nodiscard]] KT_DsTreeNode* node() const { return node_; }
    // The page's copy of the supplying group, or null.
    [[nodiscard]] KT_DsTreeNode* parent_grp() const { return parent_grp_.get(); }
    [[nodiscard]] const KT_DsTree* tree() const { return tree_; }
    [[nodiscard]] bool IsInheriting() const;
    [[nodiscard]] bool loading_defaults() const { return load_defaults_; }
    [[nodiscard]] CDsProp* ds_sheet() const;

    // The record in view among the three (parent may be null; default may be null for pages
    // without defaults).
    template <class R>
    [[nodiscard]] R* RecordOf(R* own, R* parent, R* def) const {
        switch (RecordInView(load_defaults_ && def != nullptr, IsInheriting(), parent != nullptr)) {
            case DsRecordInView::Default:
                return def;
            case DsRecordInView::Parent:
                return parent;
            case DsRecordInView::Own:
                break;
        }
        return own;
    }

    // ---- controls
    // Gives a control its name (its object name; the enabling and the error reports find it by
    // that).
    static void SetControlName(QWidget* control, std::string_view id);
    // A named control's name; kIdcStatic for a control without one.
    [[nodiscard]] static QByteArray ControlNameOf(const QWidget* control);
    // The page's control with that name, or null.
    [[nodiscard]] QWidget* Control(std::string_view id) const;
    // Enables each named control exactly when IsControlEnabled says so.
    void UpdateControls();
    // The inherit box ("inherit") and the "Reset to Defaults" button ("resetDefaults", another
    // label for "Clear"); a page places them in its layout while building.
    QCheckBox* MakeInheritBox();
    QPushButton* MakeResetButton(const QString& label = QStringLiteral("Reset to Defaults"));
    // A numeric field with a fixed range, or one computed when checked (from other fields).
    QLineEdit* MakeNumberEdit(std::string_view id, DsFieldRange range);
    QLineEdit* MakeNumberEdit(std::string_view id, std::function<DsFieldRange()> range);
    // The value of a numeric field made above (clamped into its range when the text is bad,
    // which CheckFields refuses first).
    [[nodiscard]] std::int64_t NumberOf(std::string_view id) const;
    void SetNumber(std::string_view id, std::int64_t value);
    // Checks every numeric field in order; the first bad one is reported and false returned.
    bool CheckFields();

    // ---- help
    // The page's own help topic ("html\dspropconn.htm").
    void SetHelpTopic(const QString& topic);
    // The sheet's topic followed by the anchor ("#ports").
    void SetHelpAnchor(const QString& anchor);
    [[nodiscard]] const QString& help_topic() const { return help_topic_; }

    // Logs the message at error level and shows it (when the library is interactive); when the
    // page has the control, the page is brought forward and the control gets the focus.
    static void ReportFieldError(std::string_view id, CDsPropPage* page, const QString& message);
    // Where the error messages go: the services record's ds_field_errors (tests), else
    // ReportError of the shell.
    using ErrorSink = std::function<void(const QString& message, QWidget* owner)>;

protected:
    // "Reset to Defaults": the defaults are loaded into the controls only.
    void OnResetDefaults();
    // The inherit box changed: save into the old state's record, switch the bit, load.
    void OnInherit();

private:
    struct NumberField {
        std::string_view id;
        QLineEdit* edit;
        std::function<DsFieldRange()> range;
    };

    std::uint16_t group_bit_;
    KT_DsTreeNode* node_;
    const KT_DsTree* tree_;
    std::unique_ptr<KT_DsTreeNode> parent_grp_;
    bool load_defaults_ = false;
    QString help_topic_;
    std::vector<NumberField> numbers_;
};

class CDsProp : public CTreePropSheet {
    Q_OBJECT

public:
    // `node`: the clone the sheet edits (the caller's). `page_key`: the "UI" profile value of
    // the remembered page of this sheet kind. `select_page`: the page shown when no page is
    // remembered and none is a default page.
    CDsProp(KT_DsTreeNode* node, const QString& page_key, QWidget* parent = nullptr,
            int select_page = 0);
    // The sheet with the page key and help topic of its form.
    CDsProp(KT_DsTreeNode* node, const DsSheetForm& form, QWidget* parent = nullptr);
    ~CDsProp() override;

    // A document of the edited data source was added or removed (the tree's change receiver
    // calls these for the open sheet); nothing here, the HTTP sheet lists them.
    virtual void OnDocAdded(const KT_String& path);
    virtual void OnDocRemoved(const KT_String& path);

    [[nodiscard]] KT_DsTreeNode* node() const { return node_; }
    [[nodiscard]] const KT_DsId& ds_id() const { return ds_id_; }
    [[nodiscard]] const QString& page_key() const { return page_key_; }
    [[nodiscard]] int last_page() const { return last_page_; }
    void set_last_page(int index) { last_page_ = index; }
    // The page to open first, over the remembered one.
    void SetStartPage(CTreePropPage* page) { start_page_ = page; }
    // The sheet's help topic (the pages' anchors are added to it).
    void SetHelpTopic(const QString& topic);
    [[nodiscard]] QString help_topic() const;

    // Builds the pages (tests; DoModal does it too).
    void Init() { OnInitDialog(); }

protected:
    void OnInitDialog() override;

private:
    KT_DsTreeNode* node_;
    KT_DsId ds_id_;
    QString page_key_;
    int last_page_ = -1;
    CTreePropPage* start_page_ = nullptr;
};

}  // namespace tarvex
