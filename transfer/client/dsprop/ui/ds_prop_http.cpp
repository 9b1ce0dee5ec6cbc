/*
 * Builds the pages of an HTTP data source's property sheet, and the protocol pages that the HTTP
 * group sheet shares with it. A page creates its controls in OnInitDialog, copies a record into
 * them in Load and writes them back in Save, so OnInitDialog has to run before the other two. The
 * site map page also keeps a working list of rows between record and controls: its buttons change
 * that list, ShowRows redraws it, and Save stores it. Server and site map pages work on the node's
 * own parameters, while the protocol pages go through a record handed to them, which lets either
 * kind of sheet use them. Document notifications reach the site map page through the sheet.
 */
#include "transfer/client/dsprop/ui/ds_prop_http.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
namespace prop_http {

// Zero is outside the range, so this timeout cannot be switched off through the field; the upper
// end, 3600 seconds, is one hour.
constexpr DsFieldRange kTimeout{.min = 1, .max = 3600};
// Zero is allowed here because the field's label gives it the meaning "infinite". The maximum is
// the largest unsigned 32-bit number, so each value in the range survives the cast in
// CDsPropHttpDav::Save.
constexpr DsFieldRange kLockTimeout{.min = 0, .max = 4294967295LL};

// The kinds of the chooser, in its order.
constexpr SiteMapKind kChooserKinds[] = {SiteMapKind::DirDav, SiteMapKind::DirHttp,
                                         SiteMapKind::DirUnknown, SiteMapKind::File};

// The operations of the WebDAV lock list, bit i for item i.
constexpr const char* kLockOps[] = {"Copy", "Remove", "Rename", "Open",    "Edit",
                                    "View", "Print",  "Find",   "Replace", "Compare"};

// The services record's site-map export (a copy: it may install another record).
CDsPropHttpDoc::Exporter ExporterSlot() {
    return ClientServices::Current().site_map_export;
}

}  // namespace prop_http

// Yields null when the group is null or not an HTTP group, so callers have to test the result. The
// record lies inside the group's opts_http() record and belongs to the group; the pointer must not
// outlive it.
template <>
KT_HttpManOpts* ProtoRecordOfGroup<KT_HttpManOpts>(KT_DsTreeNode* group) {
    auto* http = dynamic_cast<KT_DsTreeNodeGrpHttp*>(group);
    return http != nullptr ? &http->opts_http().http() : nullptr;
}

// The enclosing record of the one above: it holds the WebDAV settings and contains the HTTP
// protocol record. Null means the same as there.
template <>
KT_FileManHttpOpts* ProtoRecordOfGroup<KT_FileManHttpOpts>(KT_DsTreeNode* group) {
    auto* http = dynamic_cast<KT_DsTreeNodeGrpHttp*>(group);
    return http != nullptr ? &http->opts_http() : nullptr;
}

// ---- server page ---------------------------------------------------------------------------

CDsPropHttpMain::CDsPropHttpMain(bool server_editable, KT_DsTreeNodeHttp* node,
                                 const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropServerPage(server_editable, node, tree_node, tree), http_node_(node) {}

void CDsPropHttpMain::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#main"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    MakeAddressRow(form);
    security_ = MakeComboBox(*this, kIdcSecurity, {QStringLiteral("None"), QStringLiteral("SSL")});
    form->addRow(QStringLiteral("Security:"), security_);
    layout->addLayout(form);
    auto* auth = new QGroupBox(QStringLiteral("Authorization"), this);
    auto* auth_form = new QFormLayout(auth);
    // The login edits must be made before user_edit() and password_edit() are placed in the form
    // below.
    MakeLoginEdits();
    auth_form->addRow(QStringLiteral("User:"), user_edit());
    auth_form->addRow(QStringLiteral("Password:"), password_edit());
    layout->addWidget(auth);
    layout->addStretch(1);
    CDsPropPage::OnInitDialog();
    address_edit()->setFocus();
}

void CDsPropHttpMain::Load() {
    const KT_FileManParamsHttp& params = http_node_->params_http();
    LoadServer(params);
    // Only the value 1 selects SSL. Any other stored value is shown as None, and Save then writes
    // it back as 0.
    security_->setCurrentIndex(params.security() == 1 ? 1 : 0);
    CDsPropPage::Load();
}

void CDsPropHttpMain::Save() {
    CDsPropPage::Save();
    KT_FileManParamsHttp& params = http_node_->params_http();
    params.set_security(security_->currentIndex() > 0 ? 1 : 0);
    params.set_addr_dst(StoredAddress());
    SaveLogin(params);
}

bool CDsPropHttpMain::OnApply() {
    // A failed address check ends the apply here, before the base class gets its turn.
    if (!CheckAddress()) return false;
    return CDsPropPage::OnApply();
}

// ---- site map ----------------------------------------------------------------------------

CDsPropHttpDoc::CDsPropHttpDoc(KT_DsTreeNodeHttp* node, const KT_DsTreeNode* tree_node,
                               const KT_DsTree* tree)
    : CDsPropPage(0, node, tree_node, tree, QStringLiteral("Server::Site Map")),
      http_node_(node),
      rows_(node->params_http().opts().man_path()) {}

// Turns the typed location and the chosen kind into the form in which rows are stored and
// compared. Add, Update and the enabling of their buttons all go through it, so a button's state
// and its action judge the same text. An empty result means there is nothing to enter.
std::u16string CDsPropHttpDoc::Encoded() const {
    return EncodeSiteMapLocation(http_node_->params_http().opts().man_path(),
                                 U16ViewOf(location_->text()), ChosenKind());
}

// The chooser is filled from kChooserKinds in order, so its index is also the array index: index 1
// gives DirHttp. With no current entry the index is -1, and File is the answer.
SiteMapKind CDsPropHttpDoc::ChosenKind() const {
    const int index = kind_->currentIndex();
    if (index < 0 || index >= static_cast<int>(std::size(prop_http::kChooserKinds))) {
        return SiteMapKind::File;
    }
    return prop_http::kChooserKinds[index];
}

// The result also serves as an index into rows_, because ShowRows adds one top-level item per row
// in the same order. It is -1 when nothing is selected.
int CDsPropHttpDoc::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

bool CDsPropHttpDoc::IsControlEnabled(std::string_view id) const {
    // Before OnInitDialog there is no list and no location edit, and the tests below would read
    // through null pointers.
    if (list_ == nullptr) return true;
    if (id == kIdcAdd) {
        const std::u16string form = Encoded();
        return !form.empty() && !rows_.Find(form);
    }
    if (id == kIdcUpdate) {
        const std::u16string form = Encoded();
        // A form that is already listed disables the button. This includes the selected row's own
        // unchanged form, so Update becomes available only once the location or kind yields
        // something new.
        return SelectedRow() >= 0 && !form.empty() && !rows_.Find(form);
    }
    if (id == kIdcRemove) return SelectedRow() >= 0;
    if (id == kIdcRemoveAll) return !rows_.rows().empty();
    // Export depends on a service that may not be installed; an empty exporter disables the
    // button.
    if (id == kIdcExport) return static_cast<bool>(prop_http::ExporterSlot());
    return true;
}

void CDsPropHttpDoc::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#documents"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    SetControlName(list_, kIdcList);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Path"), QStringLiteral("Type")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The last section must not stretch, so that the path column takes up all spare width and the
    // type column keeps the 110 pixels set below.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->resizeSection(1, 110);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnRowSelected(); });
    layout->addWidget(list_, 1);

    auto* form = new QFormLayout;
    location_ = new QLineEdit(this);
    SetControlName(location_, kIdcLocation);
    // The typed text decides whether Add and Update are possible, so each change has the buttons
    // evaluated again. The kind chooser does the same, since the kind is part of the encoded form.
    connect(location_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    form->addRow(QStringLiteral("Location:"), location_);
    QStringList entries;
    // Filling the chooser from the array keeps both in the same order, which ChosenKind and
    // OnRowSelected rely on when they convert between index and kind.
    for (const SiteMapKind kind : prop_http::kChooserKinds) {
        entries << QStringOfU16(SiteMapKindEntry(kind));
    }
    kind_ = MakeComboBox(*this, kIdcKind, entries);
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    form->addRow(QStringLiteral("The location specifies:"), kind_);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    struct ButtonDef {
        std::string_view id;
        QString text;
        void (CDsPropHttpDoc::*handler)();
    };
    const ButtonDef defs[] = {
        {kIdcAdd, QStringLiteral("&Add"), &CDsPropHttpDoc::Add},
        {kIdcUpdate, QStringLiteral("&Update"), &CDsPropHttpDoc::Update},
        {kIdcRemove, QStringLiteral("&Remove"), &CDsPropHttpDoc::Remove},
        {kIdcRemoveAll, QStringLiteral("R&emove All"), &CDsPropHttpDoc::RemoveAll},
        {kIdcExport, QStringLiteral("E&xport"), &CDsPropHttpDoc::Export},
    };
    for (const ButtonDef& def : defs) {
        auto* button = new QPushButton(def.text, this);
        SetControlName(button, def.id);
        buttons->addWidget(button);
        // The handler is captured by value: defs is a local array and is gone by the time a button
        // is clicked.
        connect(button, &QPushButton::clicked, this,
                [this, handler = def.handler] { (this->*handler)(); });
    }
    layout->addLayout(buttons);
    auto_update_ =
        MakeCheckBox(*this, kIdcAutoUpdate,
                     QStringLiteral("Automatically update the list (non DAV dirs. only )."));
    layout->addWidget(auto_update_);
    CDsPropPage::OnInitDialog();
}

// Rebuilds the whole list from rows_ and selects the given row; -1, or an index past the end,
// leaves nothing selected. Clearing and selecting both can raise itemSelectionChanged, and
// showing_ makes OnRowSelected ignore it, so a redraw does not overwrite what is in the location
// edit. Callers update the buttons themselves afterwards.
void CDsPropHttpDoc::ShowRows(int select) {
    showing_ = true;
    list_->clear();
    for (const SiteMapRow& row : rows_.rows()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QStringOfU16(row.path));
        item->setText(1, QStringOfU16(SiteMapKindText(row.kind)));
    }
    if (select >= 0 && select < list_->topLevelItemCount()) {
        list_->topLevelItem(select)->setSelected(true);
        list_->setCurrentItem(list_->topLevelItem(select));
        list_->setFocus();
    }
    showing_ = false;
}

// Copies the selected row into the location edit and the kind chooser, ready for Update. With no
// selection both keep their contents and only the buttons are refreshed.
void CDsPropHttpDoc::OnRowSelected() {
    if (showing_) return;
    const int row = SelectedRow();
    if (row >= 0) {
        const SiteMapRow& r = rows_.rows()[static_cast<std::size_t>(row)];
        // Both controls are connected to UpdateControls. Blocking their signals avoids evaluating
        // the buttons while the location is already new and the kind still old; the one call at
        // the end covers both.
        const QSignalBlocker block_location(location_);
        const QSignalBlocker block_kind(kind_);
        location_->setText(QStringOfU16(r.path));
        for (std::size_t i = 0; i < std::size(prop_http::kChooserKinds); ++i) {
            // A row whose kind the chooser does not offer leaves the chooser where it was.
            if (prop_http::kChooserKinds[i] == r.kind) kind_->setCurrentIndex(static_cast<int>(i));
        }
    }
    UpdateControls();
}

// Refills the working list from the stored documents, dropping row edits that were not saved. The
// stored paths go to rows_.Add as they are, without Encoded. Its result is ignored, so an entry it
// refuses is missing from the list and from what the next Save writes.
void CDsPropHttpDoc::Load() {
    location_->clear();
    auto_update_->setChecked(http_node_->params_http().update_docs());
    rows_.Clear();
    for (const KT_String& doc : http_node_->params_http().list_docs()) (void)rows_.Add(doc.view());
    ShowRows(-1);
    CDsPropPage::Load();
}

// The record's document list is replaced as a whole by the joined rows; until then, changes made
// with the buttons exist only in rows_.
void CDsPropHttpDoc::Save() {
    CDsPropPage::Save();
    KT_FileManParamsHttp& params = http_node_->params_http();
    (void)params.set_docs(KT_String(rows_.Joined()));
    params.set_update_docs(auto_update_->isChecked());
}

// Enters the encoded location as a new row. A form that fails the check is reported at the
// location field and changes nothing. When rows_.Add returns no index, the list is not redrawn and
// the page is not marked as modified.
void CDsPropHttpDoc::Add() {
    const std::u16string form = Encoded();
    if (!form.empty()) {
        if (const char16_t* message = CheckSiteMapForm(form)) {
            ReportFieldError(kIdcLocation, this, QStringOfU16(message));
        } else if (const std::optional<std::size_t> added = rows_.Add(form)) {
            ShowRows(static_cast<int>(*added));
            SetModified();
        }
    }
    UpdateControls();
}

void CDsPropHttpDoc::Update() {
    const int row = SelectedRow();
    const std::u16string form = Encoded();
    if (row >= 0 && !form.empty()) {
        if (const char16_t* message = CheckSiteMapForm(form)) {
            ReportFieldError(kIdcLocation, this, QStringOfU16(message));
        } else {
            // The row to select is the index that rows_.Update returns, not the old one, so the
            // selection follows the entry if its position differs.
            ShowRows(static_cast<int>(rows_.Update(static_cast<std::size_t>(row), form)));
            SetModified();
        }
    }
    UpdateControls();
}

// The location is cleared along with the row, so the removed path does not stay behind in the
// edit. ShowRows(-1) leaves no row selected, which disables Remove and Update until the user picks
// another one.
void CDsPropHttpDoc::Remove() {
    const int row = SelectedRow();
    if (row < 0) return;
    rows_.Remove(static_cast<std::size_t>(row));
    ShowRows(-1);
    location_->clear();
    SetModified();
    UpdateControls();
}

void CDsPropHttpDoc::RemoveAll() {
    // Returning early on an empty list spares the user a question about nothing.
    if (rows_.rows().empty()) return;
    if (!CDlgAppInfo::Confirm({}, "Are you sure you want to remove all registered files ?", this,
                              false, true)) {
        return;
    }
    rows_.Clear();
    ShowRows(-1);
    location_->clear();
    SetModified();
    UpdateControls();
}

void CDsPropHttpDoc::Export() {
    // The documents as the clone holds them: edits not saved yet are not exported.
    const KT_FileManParamsHttp& params = http_node_->params_http();
    // The slot is read again at the moment of the click and tested again, because the exporter may
    // have changed since the button was last enabled.
    if (const Exporter exporter = prop_http::ExporterSlot())
        exporter(http_node_->srv(), params.docs(), this);
}

// Takes over a document registered outside this page. The path is entered as given, without
// Encoded, and nothing happens if rows_.Add refuses it. Unlike Add, this does not call
// SetModified.
void CDsPropHttpDoc::DocAdded(const KT_String& path) {
    if (list_ == nullptr) return;
    if (const std::optional<std::size_t> added = rows_.Add(path.view())) {
        (void)added;
        // SelectedRow is evaluated before ShowRows clears the list; afterwards there would be no
        // selection left to read.
        ShowRows(SelectedRow());
        UpdateControls();
    }
}

// Counterpart of DocAdded: an unlisted path is ignored, and a listed one is taken out with the
// selection dropped. The location edit keeps its text, since the user may be typing in it.
void CDsPropHttpDoc::DocRemoved(const KT_String& path) {
    if (list_ == nullptr) return;
    if (const std::optional<std::size_t> row = rows_.Find(path.view())) {
        rows_.Remove(*row);
        ShowRows(-1);
        UpdateControls();
    }
}

// ---- protocol page -----------------------------------------------------------------------

CDsPropHttpDet::CDsPropHttpDet(KT_HttpManOpts* own, KT_DsTreeNode* node,
                               const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropRecPage(KT_OPT_PROTOCOL, own, node, tree_node, tree, QStringLiteral("HTTP Protocol")) {
}

bool CDsPropHttpDet::IsControlEnabled(std::string_view id) const {
    // A refusal by the base class is final; the version rule below can only disable more.
    if (!CDsPropPage::IsControlEnabled(id)) return false;
    // Persistent connections can be chosen only with HTTP 1.1 selected. The null test matters
    // because OnInitDialog creates this check box before the version buttons exist.
    if (id == kIdcPersistent) return http11_ != nullptr && http11_->isChecked();
    return true;
}

void CDsPropHttpDet::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#protocol"));
    auto* layout = new QVBoxLayout(this);
    persistent_ =
        MakeCheckBox(*this, kIdcPersistent, QStringLiteral("Use persistent connections."));
    layout->addWidget(persistent_);
    sz_unrel_ = MakeCheckBox(*this, kIdcSizeUnrel, QStringLiteral("Unreliable file sizes"));
    layout->addWidget(sz_unrel_);
    cookies_ = MakeCheckBox(*this, kIdcCookies, QStringLiteral("Allow cookies"));
    layout->addWidget(cookies_);
    auto* version = new QGroupBox(QStringLiteral("Protocol version"), this);
    auto* version_row = new QHBoxLayout(version);
    http10_ = new QRadioButton(QStringLiteral("HTTP 1.0"), version);
    SetControlName(http10_, kIdcHttp10);
    http11_ = new QRadioButton(QStringLiteral("HTTP 1.1"), version);
    SetControlName(http11_, kIdcHttp11);
    for (QRadioButton* button : {http10_, http11_}) {
        // The signal clicked comes from the user's action and not from setChecked, so Load can set
        // the buttons without passing through here.
        connect(button, &QRadioButton::clicked, this, [this] { UpdateControls(); });
        version_row->addWidget(button);
    }
    layout->addWidget(version);
    auto* non_dav = new QGroupBox(QStringLiteral("Non DAV-compliant directories"), this);
    auto* non_dav_layout = new QFormLayout(non_dav);
    auto_mkdir_ = MakeCheckBox(*this, kIdcAutoMkdir,
                               QStringLiteral("The server creates subdirectories automatically"));
    non_dav_layout->addRow(auto_mkdir_);
    list_method_ = MakeComboBox(*this, kIdcListMethod,
                                {QStringLiteral("Use registered locations only"),
                                 QStringLiteral("Parse the directory Index"),
                                 QStringLiteral("Parse the Index and all pages")});
    non_dav_layout->addRow(QStringLiteral("Directory content retrieval:"), list_method_);
    layout->addWidget(non_dav);
    FinishProtoPage(*this, layout);
    CDsPropPage::OnInitDialog();
}

void CDsPropHttpDet::Load() {
    const KT_HttpManOpts& r = *rec();
    persistent_->setChecked(r.persistent());
    sz_unrel_->setChecked(r.sz_unrel());
    cookies_->setChecked(r.cookies());
    // Any other version selects neither button (and is then kept on save).
    http10_->setAutoExclusive(false);
    // Qt does not let the checked button of an exclusive group be unchecked directly. With
    // exclusivity left on, reloading a record of version 1.2 after one of 1.1 would leave the HTTP
    // 1.1 button checked, and Save would then write 1.1.
    http11_->setAutoExclusive(false);
    http10_->setChecked(r.ver_major() == 1 && r.ver_minor() == 0);
    http11_->setChecked(r.ver_major() == 1 && r.ver_minor() == 1);
    // Exclusivity returns only after both states are set, so that from here on a click on one
    // button releases the other.
    http10_->setAutoExclusive(true);
    http11_->setAutoExclusive(true);
    auto_mkdir_->setChecked(r.auto_mkdir());
    const int method = static_cast<int>(r.list_method());
    // A method outside 0 to 2 is shown as entry 1, parsing the directory index. A stored 5
    // therefore appears as 1, and Save writes 1 in its place.
    list_method_->setCurrentIndex(method >= 0 && method <= 2 ? method : 1);
    CDsPropPage::Load();
}

// The persistent setting is saved from its check box even while HTTP 1.0 keeps that box disabled,
// so the choice is still there when the user goes back to 1.1.
void CDsPropHttpDet::Save() {
    CDsPropPage::Save();
    KT_HttpManOpts& r = *rec();
    r.set_persistent(persistent_->isChecked());
    r.set_sz_unrel(sz_unrel_->isChecked());
    r.set_cookies(cookies_->isChecked());
    if (http10_->isChecked()) r.set_version(1, 0);
    if (http11_->isChecked()) r.set_version(1, 1);
    r.set_auto_mkdir(auto_mkdir_->isChecked());
    // With no current entry the index is -1; the maximum turns this into 0, the first method, and
    // keeps a negative number out of the enum.
    r.set_list_method(static_cast<KT_HTTP_LIST_METHOD>(std::max(0, list_method_->currentIndex())));
}

// ---- advanced ----------------------------------------------------------------------------

namespace prop_http {

// One entry per timeout row: label, control id, allowed range, getter and setter. The getter
// divides by 1000 and drops the remainder, so a record value of 30500 is passed on as 30.
constexpr CDsPropHttpLowL::Timeout kTimeouts[] = {
    {"Request header response:", CDsPropHttpLowL::kIdcHdrResp, kTimeout,
     [](const KT_HttpManOpts& r) -> std::uint32_t { return r.tmout_hdr_resp() / 1000; },
     &KT_HttpManOpts::set_tmout_hdr_resp},
};

}  // namespace prop_http

CDsPropHttpLowL::CDsPropHttpLowL(KT_HttpManOpts* own, KT_DsTreeNode* node,
                                 const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropAdvanced(own, node, tree_node, tree, QStringLiteral("HTTP Protocol::Advanced"),
                      QStringLiteral("Timeout settings (secs.)"), prop_http::kTimeouts) {}

// ---- WebDAV ------------------------------------------------------------------------------

CDsPropHttpDav::CDsPropHttpDav(KT_FileManHttpOpts* own, KT_DsTreeNode* node,
                               const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropRecPage(KT_OPT_WEBDAV, own, node, tree_node, tree,
                     QStringLiteral("WebDAV Extensions")) {}

void CDsPropHttpDav::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#webdav"));
    auto* layout = new QVBoxLayout(this);
    auto* locking = new QGroupBox(QStringLiteral("File locking"), this);
    auto* form = new QFormLayout(locking);
    lock_type_ = MakeComboBox(*this, kIdcLockType,
                              {QStringLiteral("Exclusive lock"), QStringLiteral("Shared lock")});
    form->addRow(QStringLiteral("Default lock type:"), lock_type_);
    form->addRow(QStringLiteral("Timeout (in secs, 0 = infinite):"),
                 MakeNumberEdit(kIdcLockTimeout, prop_http::kLockTimeout));
    lock_auto_ = new QListWidget(this);
    SetControlName(lock_auto_, kIdcLockAuto);
    // An item's position is its bit number in the lock mask, so the order of kLockOps is part of
    // the stored format. Reordering the names would give existing settings another meaning; new
    // operations belong at the end.
    for (const char* op : prop_http::kLockOps) {
        auto* item = new QListWidgetItem(QString::fromLatin1(op), lock_auto_);
        // The item needs the flag to be checkable by the user, and an initial check state for Qt
        // to draw a box at all.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    form->addRow(new QLabel(
        QStringLiteral("Lock the involved file(s) when performing the following operations:"),
        locking));
    form->addRow(lock_auto_);
    layout->addWidget(locking);
    del_at_once_ = MakeCheckBox(*this, kIdcDelAtOnce,
                                QStringLiteral("DELETE at once (don't step into subdirectories)"));
    layout->addWidget(del_at_once_);
    FinishProtoPage(*this, layout);
    CDsPropPage::OnInitDialog();
}

void CDsPropHttpDav::Load() {
    const KT_FileManHttpOpts& r = *rec();
    // Any type other than shared appears as an exclusive lock and is saved as one.
    lock_type_->setCurrentIndex(r.lock_type() == KT_LOCK_SHARED ? 1 : 0);
    SetNumber(kIdcLockTimeout, r.lock_tmout());
    for (int i = 0; i < lock_auto_->count(); ++i) {
        // Bit i belongs to item i. A mask of 9 has bits 0 and 3 set and so checks Copy and Open.
        const bool on = (r.lock_auto() >> i) & 1U;
        lock_auto_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    del_at_once_->setChecked(r.del_at_once());
    CDsPropPage::Load();
}

void CDsPropHttpDav::Save() {
    CDsPropPage::Save();
    KT_FileManHttpOpts& r = *rec();
    r.set_lock_type(lock_type_->currentIndex() == 1 ? KT_LOCK_SHARED : KT_LOCK_EXCLUSIVE);
    r.set_lock_tmout(static_cast<std::uint32_t>(NumberOf(kIdcLockTimeout)));
    std::uint16_t bits = 0;
    for (int i = 0; i < lock_auto_->count(); ++i) {
        if (lock_auto_->item(i)->checkState() == Qt::Checked) {
            // The mask has 16 bits and the list uses the lowest ten. An item past the sixteenth
            // would lose its bit in this cast.
            bits = static_cast<std::uint16_t>(bits | (1U << i));
        }
    }
    // Bits of operations the list does not show are kept.
    const auto shown = static_cast<std::uint16_t>((1U << lock_auto_->count()) - 1U);
    // With ten items, shown is 1023 (0x3FF). If the record holds 0x8005 and only Remove is
    // checked, bits is 2; the old value outside the mask is 0x8000, and 0x8002 is stored.
    r.set_lock_auto(static_cast<std::uint16_t>((r.lock_auto() & ~shown) | bits));
    r.set_del_at_once(del_at_once_->isChecked());
}

// ---- the sheet ---------------------------------------------------------------------------

namespace prop_http {

QStringList ProxyKindTexts() {
    return {QStringLiteral("None"), QStringLiteral("Standard (using HTTP header)"),
            QStringLiteral("Tunnel (using  CONNECTcommand)"), QStringLiteral("SOCKS 4"),
            QStringLiteral("SOCKS 5")};
}

}  // namespace prop_http

// The cast is unchecked, so args.clone must be an HTTP group. The pages get the clone's own
// record.
void AddHttpGroupPages(CDsProp& sheet, const DsSheetArgs& args) {
    auto* group = static_cast<KT_DsTreeNodeGrpHttp*>(args.clone);
    AddHttpProtocolPages(sheet, &group->opts_http(), args.clone, args.tree_node, args.tree);
}

const DsProxyAccess& HttpProxyAccess() {
    // A QStringList cannot be part of this constexpr object, so the function that builds the texts
    // is passed instead. Being static, the object can be returned by reference.
    static constexpr DsProxyAccess access =
        ProxyAccessOf<KT_DsTreeNodeGrpHttp>(prop_http::ProxyKindTexts, true);
    return access;
}

// The protocol and advanced pages share the inner HTTP record, while the WebDAV page takes the
// enclosing one. The first two must therefore write only their own fields, or one page's Save
// would undo the other's.
void AddHttpProtocolPages(CDsProp& sheet, KT_FileManHttpOpts* own, KT_DsTreeNode* node,
                          const KT_DsTreeNode* tree_node, const KT_DsTree* tree) {
    sheet.AddPage(new CDsPropHttpDet(&own->http(), node, tree_node, tree));
    sheet.AddPage(new CDsPropHttpLowL(&own->http(), node, tree_node, tree));
    sheet.AddPage(new CDsPropHttpDav(own, node, tree_node, tree));
}

// The clone must be an HTTP node, as the cast does not check it. The server and site map pages
// edit this clone, and the protocol pages receive the record inside it. FinishPages comes last,
// once all pages have been added.
CDsPropHttp::CDsPropHttp(const DsSheetArgs& args) : CDsPropServerSheet(args, kHttpSheet) {
    auto* node = static_cast<KT_DsTreeNodeHttp*>(args.clone);
    server_ = new CDsPropHttpMain(server_editable(), node, args.tree_node, args.tree);
    docs_ = new CDsPropHttpDoc(node, args.tree_node, args.tree);
    AddSharedPages({server_, docs_});
    AddHttpProtocolPages(*this, &node->params_http().opts_http(), node, args.tree_node, args.tree);
    FinishPages(server_);
}

void CDsPropHttp::OnDocAdded(const KT_String& path) {
    // The page's controls do not exist until it has been created, so a notification arriving
    // earlier is not passed on. Removal follows the same rule.
    if (docs_->created()) docs_->DocAdded(path);
}

void CDsPropHttp::OnDocRemoved(const KT_String& path) {
    if (docs_->created()) docs_->DocRemoved(path);
}

}  // namespace tarvex
