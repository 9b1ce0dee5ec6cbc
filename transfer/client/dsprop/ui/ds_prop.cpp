/*
 * Implements what the data-source sheets and pages share: named controls, range-checked number
 * fields, the inherit switch, and remembering the last page. A page moves values between its
 * controls and one record through Load and Save, and the inherit mask of the clone decides which
 * record that is. Leaving a page only checks its fields; OnApply checks and then saves. The sheet
 * keeps the index of the page last activated, writes it to the registry when destroyed and reads
 * it back in OnInitDialog.
 */
#include "transfer/client/dsprop/ui/ds_prop.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVariant>

#include <algorithm>
#include <string>

#include "facade/kt_view_ds.h"
#include "platform/registry.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/field_names.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/image_store.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/program_folders.h"

namespace tarvex {

namespace {

// Marks the named controls (the enabling passes the others by).
constexpr const char* kControlProperty = "dsControl";
constexpr const char* kHelpTopicProperty = "helpTopic";

// The services record's sink (a copy: it may install another record).
CDsPropPage::ErrorSink Sink() {
    return ClientServices::Current().ds_field_errors;
}

}  // namespace

// ---- CDsPropPage -------------------------------------------------------------------------------

CDsPropPage::CDsPropPage(std::uint16_t group_bit, KT_DsTreeNode* node,
                         const KT_DsTreeNode* tree_node, const KT_DsTree* tree,
                         const QString& caption)
    : CTreePropPage(caption), group_bit_(group_bit), node_(node), tree_(tree) {
    // The supplying group is looked up from the node in the live tree, then cloned. Saving while
    // inheriting therefore changes this private copy and not the tree's group.
    if (tree_ != nullptr && tree_node != nullptr) {
        if (const KT_DsTreeNode* group = tree_->parent_grp(group_bit_, tree_node, true)) {
            parent_grp_ = tree_->clone(group, false);
        }
    }
}

CDsPropPage::~CDsPropPage() = default;

CDsProp* CDsPropPage::ds_sheet() const {
    return qobject_cast<CDsProp*>(sheet());
}

bool CDsPropPage::IsInheriting() const {
    return tarvex::IsInheriting(node_, parent_grp_.get(), group_bit_);
}

bool CDsPropPage::IsControlEnabled(std::string_view id) const {
    if (!IsInheriting()) return true;
    return id == kIdcName || id == kIdcDescription || id == kIdcInherit || id == kIdcStatic;
}

void CDsPropPage::Load() {
    if (auto* box = qobject_cast<QCheckBox*>(Control(kIdcInherit))) {
        // The box's toggled signal leads to OnInherit, which saves and loads again; ticking the
        // box from here must not set that off.
        const QSignalBlocker block(box);
        box->setChecked(IsInheriting());
    }
    // Comes last because IsControlEnabled may look at controls that the page's own Load has just
    // filled.
    UpdateControls();
}

void CDsPropPage::Save() {}

void CDsPropPage::OnInitDialog() {
    Load();
    auto* box = qobject_cast<QCheckBox*>(Control(kIdcInherit));
    if (box == nullptr) return;
    if (parent_grp_ != nullptr && ds_sheet() != nullptr) {
        // Replaces the whole text given by MakeInheritBox, since the group's name is known only
        // here.
        box->setText(QStringLiteral("Inherit properties from the parent node (%1).")
                         .arg(ToQString(parent_grp_->name())));
        box->setVisible(true);
    } else {
        box->setVisible(false);
    }
}

bool CDsPropPage::OnSetActive() {
    // The sheet's destructor stores this index, so the page active at the end is the one opened
    // next time.
    if (CDsProp* sheet = ds_sheet()) sheet->set_last_page(sheet->GetPageIndex(this));
    return true;
}

bool CDsPropPage::OnKillActive() {
    return CheckFields();
}

bool CDsPropPage::OnApply() {
    // A bad field stops here with nothing saved, so Save can rely on number fields that parse.
    if (!CheckFields()) return false;
    Save();
    return true;
}

void CDsPropPage::OnResetDefaults() {
    // The flag is up only while Load runs, which makes RecordOf pick the default record. Once it
    // is down, a later Save writes the values on show into the own or inherited record; until then
    // no record changes.
    load_defaults_ = true;
    Load();
    load_defaults_ = false;
}

void CDsPropPage::OnInherit() {
    auto* box = qobject_cast<QCheckBox*>(Control(kIdcInherit));
    if (box == nullptr || node_ == nullptr) return;
    // The box already shows the new state here, while the node's mask, and with it IsInheriting,
    // still holds the old one.
    const bool inherit = box->isChecked();
    // The values on show belong to the old state's record: a bad field keeps that state.
    if (!CheckFields()) {
        // Puts the tick back without a signal, otherwise this method would be entered again.
        const QSignalBlocker block(box);
        box->setChecked(!inherit);
        return;
    }
    // Must come before the mask changes, because the mask selects the record. On ticking, Save
    // writes the node's own record, the bit is set, and Load then shows the group's copy; on
    // unticking, the edits go to the group's copy and the own record returns.
    Save();
    node_->set_inh_params(group_bit_, inherit);
    Load();
    SetModified();
}

void CDsPropPage::SetControlName(QWidget* control, std::string_view id) {
    if (control == nullptr) return;
    // Copies the characters, as a string_view need not end in a null and may not outlive the
    // control.
    const QByteArray name(id.data(), static_cast<qsizetype>(id.size()));
    control->setObjectName(QString::fromLatin1(name));
    control->setProperty(kControlProperty, name);
}

QByteArray CDsPropPage::ControlNameOf(const QWidget* control) {
    const QVariant name = control ? control->property(kControlProperty) : QVariant();
    return name.isValid()
               ? name.toByteArray()
               : QByteArray(kIdcStatic.data(), static_cast<qsizetype>(kIdcStatic.size()));
}

// The search goes through all levels, so controls inside group boxes are found too. Controls
// without the property are passed over: asking for "static" does not return some unnamed label,
// although ControlNameOf gives that name for it.
QWidget* CDsPropPage::Control(std::string_view id) const {
    const auto children = findChildren<QWidget*>();
    const auto found = std::find_if(children.begin(), children.end(), [id](const QWidget* w) {
        return w->property(kControlProperty).isValid() && std::string_view(ControlNameOf(w)) == id;
    });
    return found == children.end() ? nullptr : *found;
}

void CDsPropPage::UpdateControls() {
    for (QWidget* control : findChildren<QWidget*>()) {
        if (!control->property(kControlProperty).isValid()) continue;
        const QByteArray name = ControlNameOf(control);
        control->setEnabled(IsControlEnabled(std::string_view(name.constData(), name.size())));
    }
}

QCheckBox* CDsPropPage::MakeInheritBox() {
    auto* box =
        new QCheckBox(QStringLiteral("Inherit properties from the parent node (%s)."), this);
    SetControlName(box, kIdcInherit);
    // toggled also fires when code changes the box, which is why Load and OnInherit block signals
    // around setChecked.
    connect(box, &QCheckBox::toggled, this, [this] { OnInherit(); });
    return box;
}

QPushButton* CDsPropPage::MakeResetButton(const QString& label) {
    auto* button = new QPushButton(label, this);
    SetControlName(button, kIdcResetDefaults);
    connect(button, &QPushButton::clicked, this, [this] { OnResetDefaults(); });
    return button;
}

QLineEdit* CDsPropPage::MakeNumberEdit(std::string_view id, DsFieldRange range) {
    // Wraps the fixed range in a function, so that each entry of numbers_ is checked in the same
    // way.
    return MakeNumberEdit(id, [range] { return range; });
}

QLineEdit* CDsPropPage::MakeNumberEdit(std::string_view id, std::function<DsFieldRange()> range) {
    auto* edit = new QLineEdit(this);
    SetControlName(edit, id);
    // The id is kept as a view, not copied: it must point to characters that live as long as the
    // page, such as a constant.
    numbers_.push_back({.id = id, .edit = edit, .range = std::move(range)});
    return edit;
}

std::int64_t CDsPropPage::NumberOf(std::string_view id) const {
    for (const NumberField& field : numbers_) {
        if (field.id != id) continue;
        const DsFieldRange range = field.range();
        const std::string text = field.edit->text().toStdString();
        // Text that does not parse within the range gives the minimum, not the nearest bound: with
        // a range of 1 to 3600, "abc" gives 1.
        return ParseInRange(text, range).value_or(range.min);
    }
    // An id that no number field carries gives 0.
    return 0;
}

void CDsPropPage::SetNumber(std::string_view id, std::int64_t value) {
    for (const NumberField& field : numbers_) {
        if (field.id == id) field.edit->setText(QString::number(value));
    }
}

bool CDsPropPage::CheckFields() {
    for (const NumberField& field : numbers_) {
        // Asked for at each check, since the range may depend on what other fields hold at the
        // moment.
        const DsFieldRange range = field.range();
        if (ParseInRange(field.edit->text().toStdString(), range)) continue;
        ReportFieldError(field.id, this,
                         NamedFieldMessage(field.edit, QString::fromStdString(RangeMessage(range))));
        return false;
    }
    return true;
}

void CDsPropPage::SetHelpTopic(const QString& topic) {
    help_topic_ = topic;
    // The sheet's Help button and F1 (the help window) both find it.
    setProperty(kHelpTopicProperty, help_topic_);
    setProperty(HelpWindow::kTopicProperty, help_topic_);
}

void CDsPropPage::SetHelpAnchor(const QString& anchor) {
    const CDsProp* sheet = ds_sheet();
    // Needs the page to be in its sheet already; otherwise the topic is the anchor alone.
    // "html\dspropftp.htm" and "#ports" give "html\dspropftp.htm#ports".
    SetHelpTopic((sheet ? sheet->help_topic() : QString()) + anchor);
}

void CDsPropPage::ReportFieldError(std::string_view id, CDsPropPage* page, const QString& message) {
    QWidget* control = page ? page->Control(id) : nullptr;
    if (control != nullptr) {
        // The page comes forward before the message, so the user sees the field the message is
        // about.
        if (CDsProp* sheet = page->ds_sheet(); sheet && sheet->GetActivePage() != page) {
            sheet->SetActivePage(page);
        }
    }
    QWidget* owner = page ? page->window() : nullptr;
    if (const ErrorSink sink = Sink()) {
        sink(message, owner);
    } else {
        ReportError(message, owner);
    }
    if (control != nullptr) {
        // Focus is set after the message, because a message window would take it away again.
        // Selecting the text lets the user type over the bad value.
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    }
}

// ---- CDsProp -----------------------------------------------------------------------------------

CDsProp::CDsProp(KT_DsTreeNode* node, const QString& page_key, QWidget* parent, int select_page)
    : CTreePropSheet(node ? ToQString(node->name()) + QStringLiteral(" Properties")
                          : QStringLiteral("Properties"),
                     parent, select_page),
      node_(node),
      page_key_(page_key) {
    // The id is kept in the sheet; without a node it stays as default-constructed.
    if (node_ != nullptr) ds_id_ = node_->id();
    SetShowApply(false);
    SetTreeWidth(170);
    setWindowIcon(CImageStore::SheetIcon());
    connect(this, &CTreePropSheet::helpRequested, this,
            [](const QString& topic) { (void)HelpWindow::ShowHelpTopic(topic); });
    CTarvexApp::Get().open_ds_sheet = this;
}

CDsProp::CDsProp(KT_DsTreeNode* node, const DsSheetForm& form, QWidget* parent)
    : CDsProp(node, QString::fromUtf8(form.page_key), parent) {
    SetHelpTopic(QString::fromUtf8(form.help_topic));
}

CDsProp::~CDsProp() {
    // -1 means no data-source page was ever activated, and then the stored value is left alone.
    if (last_page_ != -1 && !page_key_.isEmpty()) {
        (void)platform::Registry::write(
            platform::Hive::CurrentUser, kProfileUiKey, page_key_.toStdString(),
            platform::RegValue::dword(static_cast<std::uint32_t>(last_page_)));
    }
    // A sheet opened later may have taken the pointer over, so only the sheet it still names
    // clears it.
    if (CTarvexApp::Get().open_ds_sheet == this) CTarvexApp::Get().open_ds_sheet = nullptr;
}

void CDsProp::OnDocAdded(const KT_String&) {}

void CDsProp::OnDocRemoved(const KT_String&) {}

void CDsProp::SetHelpTopic(const QString& topic) {
    setProperty(kHelpTopicProperty, topic);
}

QString CDsProp::help_topic() const {
    return property(kHelpTopicProperty).toString();
}

void CDsProp::OnInitDialog() {
    CTreePropSheet::OnInitDialog();
    SetTreeItemHeight(18);
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        tree()->topLevelItem(i)->setExpanded(true);
    // An explicit start page beats both the remembered page and a default page, and the registry
    // is not read.
    if (start_page_ != nullptr) {
        SetActivePage(start_page_);
        return;
    }
    std::int32_t index = -1;
    if (!page_key_.isEmpty()) {
        const auto stored = platform::Registry::read(platform::Hive::CurrentUser, kProfileUiKey,
                                                     page_key_.toStdString());
        if (const auto number = stored ? stored->as_dword() : std::nullopt) {
            // The destructor stores the index as an unsigned number; the cast back means that
            // 0xFFFFFFFF reads as -1, the same as nothing stored.
            index = static_cast<std::int32_t>(*number);
        }
    }
    // Only without a remembered page is the first page that calls itself the default looked for.
    // If none does, index stays -1 and the page chosen through select_page remains.
    if (index == -1) {
        for (int i = 0; i < GetPageCount(); ++i) {
            const auto* page = qobject_cast<const CDsPropPage*>(GetPage(i));
            if (page != nullptr && page->IsDefaultPage()) {
                index = i;
                break;
            }
        }
    }
    // The stored number may not fit this sheet: 9 in a sheet of six pages is ignored, and the page
    // already open stays.
    if (index >= 0 && index < GetPageCount()) SetActivePage(index);
}

}  // namespace tarvex
