/*
 * Builds the File Properties sheet and turns its result into permission and rename requests.
 * ShowFileProperties drives it: it prepares defaults, has NewFilePropSheet choose the form by
 * protocol, runs the sheet and compares the result with the values noted before it opened. The
 * pages share one parameter record owned by the sheet and write to it through a pointer. On the
 * permission page, check boxes and octal fields mirror each other, with a guard against feedback.
 * Permissions are requested before names are changed.
 */
#include "transfer/client/browse/ui/file_prop.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

#include "core/kt_path.h"
#include "facade/kt_tvx.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_proto.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace {

// Two states fall together in the partial check, so the conversion is not reversible: an undecided
// box read back through StateOf becomes mixed.
Qt::CheckState CheckOf(PermBoxState s) {
    switch (s) {
        case PermBoxState::kSet:
            return Qt::Checked;
        case PermBoxState::kCleared:
            return Qt::Unchecked;
        default:  // mixed, and undecided: neither changes a file's bit
            return Qt::PartiallyChecked;
    }
}

PermBoxState StateOf(Qt::CheckState c) {
    switch (c) {
        case Qt::Checked:
            return PermBoxState::kSet;
        case Qt::Unchecked:
            return PermBoxState::kCleared;
        default:
            return PermBoxState::kMixed;
    }
}

QString Octal(std::uint32_t v) {
    return QString::fromStdString(OctalText(v));
}

QLineEdit* ReadOnly(const char* name, const QString& text) {
    auto* edit = Named(new QLineEdit(text), name);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

// ---- pages

CFilePropPage::CFilePropPage(const QString& caption, KT_FileReqTransParamsSetPerm* params,
                             const FilePropSelection& selection)
    : CTransParPage(caption, params, KT_REQ_STAT_QUEUED),
      perm_params_(params),
      selection_(selection) {}

// Collects the texts of all selected entries and lets CommonText reduce each list to the one text
// the page shows. Entries that are null are skipped.
CFilePropBaseMain::CFilePropBaseMain(KT_FileReqTransParamsSetPerm* params,
                                     const FilePropSelection& selection, const FilePropTexts& texts,
                                     bool with_server, bool with_owner)
    : CFilePropPage(tr("Main"), params, selection),
      texts_(texts),
      with_server_(with_server),
      with_owner_(with_owner) {
    std::vector<std::u16string> times, sizes, owners, groups;
    for (const auto& e : selection.entries) {
        if (!e) continue;
        times.emplace_back(e->tm_disp().view());
        // An entry without a valid size still adds an empty text, so it takes part in the
        // comparison instead of being ignored.
        sizes.push_back(e->valid_size() ? QString::number(e->size()).toStdU16String()
                                        : std::u16string());
        // Owner and group are read only from entries of the extended type; the others add nothing
        // to these two lists.
        if (e->type() == KT_FD_TYPE_EXT) {
            owners.emplace_back(e->owner().view());
            groups.emplace_back(e->group().view());
        }
    }
    auto q = [](const std::u16string& s) {
        return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
    };
    modified_ = q(CommonText(times));
    const std::u16string size = CommonText(sizes);
    // The unit is added only when a size came out, so an empty result leaves the field blank and
    // not with a bare unit.
    if (!size.empty()) size_ = tr("%1 byte(s)").arg(q(size));
    user_ = q(CommonText(owners));
    group_ = q(CommonText(groups));
}

void CFilePropBaseMain::OnInitDialog() {
    auto* form = new QFormLayout(this);
    file_ = Named(new QLineEdit(texts_.name), kFile);
    // Disabled instead of read-only when the name may not be edited; file_name still returns its
    // text then.
    file_->setEnabled(texts_.name_editable);
    form->addRow(tr("File:"), file_);
    form->addRow(tr("Location:"), ReadOnly(kLocation, texts_.location));
    form->addRow(tr("Type:"), ReadOnly(kType, texts_.type));
    if (with_server_) form->addRow(tr("Server:"), ReadOnly(kServer, texts_.server));
    form->addRow(tr("Modified:"), ReadOnly(kModified, modified_));
    form->addRow(tr("Size:"), ReadOnly(kSize, size_));
    if (with_owner_) {
        form->addRow(tr("User:"), ReadOnly(kUser, user_));
        form->addRow(tr("Group:"), ReadOnly(kGroup, group_));
    }
}

QString CFilePropBaseMain::file_name() const {
    // The edit field exists only once the page was built. Before that the original text is the
    // answer, so a page never opened reports no new name.
    return file_ ? file_->text() : texts_.name;
}

CFilePropBasePerm::CFilePropBasePerm(const QString& caption, KT_FileReqTransParamsSetPerm* params,
                                     const FilePropSelection& selection)
    : CFilePropPage(caption, params, selection) {}

// Leaves both arguments as they are. Callers therefore set them to zero first, and a page that
// keeps this version yields an empty mask.
void CFilePropBasePerm::GetPermMask(std::uint32_t& /*value*/, std::uint32_t& /*mask*/) const {}

// The check box exists only on pages that call this; Store leaves the flag in the parameters alone
// when it does not.
QCheckBox* CFilePropBasePerm::AddSubdirsFirst(QBoxLayout* layout) {
    subdirs_first_ = Named(new QCheckBox(tr("Process subdirectories first")), kSubdirsFirst);
    subdirs_first_->setChecked(perm_params()->subdirs_first());
    layout->addWidget(subdirs_first_);
    return subdirs_first_;
}

void CFilePropBasePerm::Store() {
    std::uint32_t value = 0;
    std::uint32_t mask = 0;
    // The call is virtual, so a derived page supplies its own bits while the writing to the shared
    // record stays here.
    GetPermMask(value, mask);
    perm_params()->set_perm(value, mask);
    if (subdirs_first_) perm_params()->set_subdirs_first(subdirs_first_->isChecked());
}

CFilePropPermBoxes::CFilePropPermBoxes(const PermPage& page, KT_FileReqTransParamsSetPerm* params,
                                       const FilePropSelection& selection)
    : CFilePropBasePerm(page.attributes ? tr("Attributes") : tr("Permissions"), params, selection),
      states_(page) {
    // Each extended entry is merged into the box states together with its name. Entries of other
    // types have no say in the starting state.
    for (const auto& e : selection.entries)
        if (e && e->type() == KT_FD_TYPE_EXT)
            (void)states_.Merge(e->accf().view(), e->name().view());
    // With no entries to read from, the page starts from the parameters' own value and mask. Their
    // nonempty text later makes OnInitDialog fill the boxes from the fields instead of the
    // reverse.
    if (selection.entries.empty()) {
        value_text_ = Octal(params->perm());
        mask_text_ = Octal(params->mask());
    }
}

const char* CFilePropPermBoxes::BoxName(const PermPage& page, std::size_t index) {
    // An index past the last box gives an empty name instead of reading outside the list.
    return index < page.boxes.size() ? page.boxes[index].name : "";
}

void CFilePropPermBoxes::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QHBoxLayout;
    value_ = Named(new QLineEdit, kValue);
    mask_ = Named(new QLineEdit, kMask);
    fields->addWidget(value_);
    fields->addWidget(new QLabel(tr("Mask:")));
    fields->addWidget(mask_);
    layout->addLayout(fields);

    // Boxes are appended to boxes_ as they are made, and ReadBoxes and ShowBoxes use the same
    // index for boxes_ and states_. The calls must therefore run through the indices in ascending
    // order without a gap.
    auto box = [this](std::size_t i) {
        auto* b = Named(new CTriStateBox(tr(states_.box(i).label)), states_.box(i).name);
        b->setTristate(true);
        // The clicked signal comes only from the user's action, not from setCheckState, so
        // ShowBoxes does not start another round of updates.
        connect(b, &QCheckBox::clicked, this, [this] { BoxesToTexts(); });
        boxes_.push_back(b);
        return b;
    };
    if (states_.page().attributes) {
        auto* group = new QGroupBox(tr("Attributes"));
        auto* g = new QVBoxLayout(group);
        for (std::size_t i = 0; i < states_.size(); ++i) g->addWidget(box(i));
        layout->addWidget(group);
    } else {
        auto* row = new QHBoxLayout;
        const char* titles[] = {"Owner", "Group", "Others"};
        // Each group takes three boxes in a row: Owner has 0 to 2, Group 3 to 5, Others 6 to 8. A
        // page that is not of the attributes kind must therefore supply at least nine.
        for (std::size_t t = 0; t < 3; ++t) {
            auto* group = new QGroupBox(tr(titles[t]));
            auto* g = new QVBoxLayout(group);
            for (std::size_t i = t * 3; i < t * 3 + 3; ++i) g->addWidget(box(i));
            row->addWidget(group);
        }
        layout->addLayout(row);
        // Boxes from index 9 on belong to none of the three groups and get a row of their own.
        if (states_.size() > 9) {
            auto* special = new QHBoxLayout;
            for (std::size_t i = 9; i < states_.size(); ++i) special->addWidget(box(i));
            layout->addLayout(special);
        }
    }
    layout->addWidget(
        new QLabel(tr("Use the third (grayed) state to preserve the original file attribute(s).")));
    (void)AddSubdirsFirst(layout);
    layout->addStretch();

    // Text prepared by the constructor leads and sets the boxes; otherwise the merged states are
    // shown first and the fields are derived from them.
    if (!value_text_.isEmpty()) {
        value_->setText(value_text_);
        mask_->setText(mask_text_);
        TextsToBoxes();
    } else {
        ShowBoxes();
        BoxesToTexts();
    }
    // Connected last on purpose. Any earlier, the first setText above would run TextsToBoxes while
    // the mask field was still empty, and the prepared mask text would be overwritten.
    connect(value_, &QLineEdit::textChanged, this, [this] { TextsToBoxes(); });
    connect(mask_, &QLineEdit::textChanged, this, [this] { TextsToBoxes(); });
}

void CFilePropPermBoxes::TextsToBoxes() {
    // Returns at once while BoxesToTexts is writing the fields, and also before the fields exist.
    if (!guard_ || !value_) return;
    value_text_ = value_->text();
    mask_text_ = mask_->text();
    states_.SetFromValueMask(ParseOctalPrefix(value_text_.toStdU16String()),
                             ParseOctalPrefix(mask_text_.toStdU16String()));
    ShowBoxes();
}

void CFilePropPermBoxes::BoxesToTexts() {
    // Writing the value field emits textChanged before the mask field is updated. Without the
    // guard, TextsToBoxes would combine the new value with the old mask and change the boxes just
    // read.
    guard_ = false;
    ReadBoxes();
    value_text_ = Octal(states_.value());
    mask_text_ = Octal(states_.mask());
    value_->setText(value_text_);
    mask_->setText(mask_text_);
    guard_ = true;
}

void CFilePropPermBoxes::ReadBoxes() {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        states_.set_state(i, StateOf(boxes_[i]->checkState()));
}

void CFilePropPermBoxes::ShowBoxes() {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setCheckState(CheckOf(states_.state(i)));
}

void CFilePropPermBoxes::GetPermMask(std::uint32_t& value, std::uint32_t& mask) const {
    value = states_.value();
    mask = states_.mask();
}

void CFilePropPermBoxes::Store() {
    // Takes the states from the boxes once more before the base class writes them. A page that was
    // never built has no boxes and keeps its merged states.
    if (!boxes_.empty()) ReadBoxes();
    CFilePropBasePerm::Store();
}

CFilePropHttpLock::CFilePropHttpLock(KT_FileReqTransParamsSetPerm* params,
                                     const FilePropSelection& selection)
    : CFilePropBasePerm(tr("Active Lock(s)"), params, selection) {
    // Locks of all entries go into one list; null entries and entries without locks are passed
    // over.
    for (const auto& e : selection.entries) {
        const std::vector<KT_FileDavLock>* locks = e ? e->locks() : nullptr;
        if (locks != nullptr) locks_.insert(locks_.end(), locks->begin(), locks->end());
    }
    // Sorted by token. Locks with equal tokens keep the order of their entries because the sort is
    // stable.
    std::stable_sort(locks_.begin(), locks_.end(),
                     [](const KT_FileDavLock& a, const KT_FileDavLock& b) {
                         return a.token().view() < b.token().view();
                     });
}

QString CFilePropHttpLock::RowText(const KT_FileDavLock& lock) {
    const QString token = ToQString(lock.token());
    // The details are shown only when both owner and scope are known. Token "t1" with scope
    // "exclusive", owner "team" and timeout "60" gives "t1 (exclusive, team, 60)"; without the
    // timeout it is "t1 (exclusive, team)".
    if (lock.owner().empty() || lock.scope().empty()) return token;
    if (lock.tmout().empty())
        return QStringLiteral("%1 (%2, %3)")
            .arg(token, ToQString(lock.scope()), ToQString(lock.owner()));
    // All texts go into a single arg call, so a percent sign and digit inside a token is not taken
    // for a further placeholder.
    return QStringLiteral("%1 (%2, %3, %4)")
        .arg(token, ToQString(lock.scope()), ToQString(lock.owner()), ToQString(lock.tmout()));
}

void CFilePropHttpLock::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    list_ = Named(new QTreeWidget, kList);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({tr("Lock identifier")});
    list_->headerItem()->setTextAlignment(0, Qt::AlignLeft);
    for (const KT_FileDavLock& lock : locks_)
        list_->addTopLevelItem(new QTreeWidgetItem({RowText(lock)}));
    // With no rows there is no content to measure, so the column gets a fixed width.
    if (locks_.empty())
        list_->setColumnWidth(0, 100);
    else
        list_->resizeColumnToContents(0);
    layout->addWidget(list_);
}

// ---- sheets

CFileProp::CFileProp(QWidget* parent, const FilePropForm& form,
                     const KT_FileReqTransParamsSetPerm& params, const FilePropSelection& selection,
                     const KT_FileManId& id, KT_TransFileSet* set, const FilePropTexts& texts,
                     KT_DsTree* tree)
    : CTransPar(parent, tr("File Properties"), tree), form_(form), params_(params) {
    main_ =
        std::make_unique<CFilePropBaseMain>(&params_, selection, texts, form.server, form.owner);
    // A form without a permission layout gets the lock page. Otherwise the box page appears only
    // if WantsPermPage agrees; if not, perm_ stays null and later uses test for it.
    if (form.permissions == nullptr)
        perm_ = std::make_unique<CFilePropHttpLock>(&params_, selection);
    else if (WantsPermPage(selection))
        perm_ = std::make_unique<CFilePropPermBoxes>(*form.permissions, &params_, selection);
    AddPages(id, set);
}

CFileProp::~CFileProp() = default;

void CFileProp::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\fileprop.htm"));
    CTransPar::OnInitDialog();
}

QString CFileProp::GetNewName() const {
    return main_ ? main_->file_name() : QString();
}

void CFileProp::GetPermMask(std::uint32_t& value, std::uint32_t& mask) const {
    // Without a second page the caller's values are not touched.
    if (perm_) perm_->GetPermMask(value, mask);
}

bool CFileProp::WantsPermPage(const FilePropSelection& selection) {
    // An empty selection still gets the page, which then shows the parameters' own bits. Otherwise
    // one entry with valid access flags is enough.
    if (selection.entries.empty()) return true;
    return std::any_of(selection.entries.begin(), selection.entries.end(),
                       [](const auto& e) { return e && e->valid_accf(); });
}

void CFileProp::AddPages(const KT_FileManId& id, KT_TransFileSet* set) {
    AddPage(main_.get());
    if (perm_) AddPage(perm_.get());
    // The file set page needs both a valid id and a set; the other pages do not depend on them.
    if (id.valid() && set) {
        set_ = std::make_unique<CTransParFileSet>(CTransParFileSet::kOneSided, &params_,
                                                  KT_REQ_STAT_QUEUED, id, KT_FileManId(), set,
                                                  nullptr);
        AddPage(set_.get());
    }
    filter_ = std::make_unique<CTransParFilter>(&params_, KT_REQ_STAT_QUEUED, params_.type(), true);
    AddPage(filter_.get());
}

std::unique_ptr<CFileProp> NewFilePropSheet(QWidget* parent,
                                            const KT_FileReqTransParamsSetPerm& params,
                                            const FilePropSelection& selection,
                                            const KT_FileManId& id, KT_TransFileSet* set,
                                            const FilePropTexts& texts, KT_DsTree* tree) {
    const BrowseProtocol* protocol = BrowseProtocolOf(id);
    // An id whose protocol is unknown has no form to build from, so the caller gets null.
    if (protocol == nullptr) return nullptr;
    return std::make_unique<CFileProp>(parent, protocol->file_prop, params, selection, id, set,
                                       texts, tree);
}

// ---- the Properties command

namespace {

// A name that stays in the selection's folder.
bool PlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

}  // namespace

FilePropResult ShowFileProperties(QWidget* parent, KT_Tvx& tvx, const KT_FileManId& id,
                                  const FilePropSelection& selection, FilePropTexts texts,
                                  const FilePropRunner& runner) {
    FilePropResult result;
    // Declared before the sheet, which receives its address, and so destroyed after it. The same
    // object is later given to set_perm.
    KT_TransFileSet set(selection.sel.dir, selection.sel.names);
    const KT_PathMan syntax = tvx.man_path(id);
    // A location supplied by the caller wins. If the path cannot be built, the field stays empty
    // and the sheet opens all the same.
    if (texts.location.isEmpty()) {
        KT_String dir;
        if (syntax.build_path(dir, set.path(), true, 0))
            texts.location = ToQString(syntax.compl_dir(dir));
    }
    const KT_FileReqTransParamsSetPerm defaults =
        tvx.params_setperm(id, KT_FILEOP_NONE);
    std::unique_ptr<CFileProp> sheet =
        NewFilePropSheet(parent, defaults, selection, id, &set, texts, &tvx.tree());
    if (!sheet) return result;
    std::uint32_t start_value = 0;
    std::uint32_t start_mask = 0;
    // Taken before the sheet runs, as the reference that every later "did the user change it" test
    // compares with.
    sheet->GetPermMask(start_value, start_mask);
    // A supplied runner takes the place of the modal loop and decides with its return value
    // whether the sheet counts as confirmed.
    result.ok = runner ? runner(*sheet) : sheet->DoModal() == CTreePropSheet::kOk;
    if (!result.ok) return result;

    // The edited values are the second page's when its OK ran, else those the sheet started
    // with: a page never shown changes nothing.
    KT_FileReqTransParamsSetPerm params = sheet->params();
    const CFilePropBasePerm* page = sheet->perm_page();
    const bool page_stored = page && page->shown();
    const std::uint32_t value = page_stored ? params.perm() : start_value;
    const std::uint32_t mask = page_stored ? params.mask() : start_mask;
    result.perm_value = value;
    result.perm_mask = mask;
    result.perm_changed = PermissionsChanged(start_value, start_mask, value, mask);
    const bool local = sheet->form().permissions && sheet->form().permissions->attributes;
    // No request is made for an empty file list, although perm_changed is still reported.
    if (result.perm_changed && set.list_files().list_count() > 0) {
        if (local) {
            // The attributes become the owner's write permission, never a bit of group or others;
            // hidden is the name's leading dot, below.
            // Only what the user decided anew: a Read-only left as it was changes no mode.
            const bool read_only_changed =
                (mask & kLocalReadOnly) != 0 && ((start_mask & kLocalReadOnly) == 0 ||
                                                 ((value ^ start_value) & kLocalReadOnly) != 0);
            // A zero mask for an unchanged Read-only yields no mode bits to set, and a change of
            // Hidden alone then sends no permission request.
            const LocalModeChange mode =
                LocalModeOfAttributes(value, read_only_changed ? mask & kLocalReadOnly : 0);
            if (mode.mask != 0) {
                params.set_perm(mode.value, mode.mask);
                result.set_perm = tvx.set_perm(id, set, params, KT_FILEOP_NONE);
            }
        } else {
            // On other sides value and mask go through as edited. This request precedes the rename
            // below, as `set` was built from the old names.
            params.set_perm(value, mask);
            result.set_perm = tvx.set_perm(id, set, params, KT_FILEOP_NONE);
        }
    }

    // The new names: the File text of a single entry, then, on a local side where Hidden was
    // decided, a leading dot added or taken away.
    const unsigned count = selection.sel.names.list_count();
    std::vector<KT_String> names;
    for (unsigned i = 0; i < count; ++i) names.push_back(selection.sel.names.at(i));
    const QString name = sheet->GetNewName();
    // Only a single selected entry can take the File text. With several entries the text is
    // ignored, though the Hidden step below may still rename each of them.
    if (!name.isEmpty() && count == 1 && name != ToQString(names[0])) {
        if (!PlainName(name)) {
            // No rename is made, but a permission request made above stands, so a caller can see
            // both in the same result.
            result.name_refused = true;
            return result;
        }
        names[0] = ToKtString(name);
    }
    // Hidden counts when the user decided it: it was mixed at the start, or is the other state.
    const bool hidden_changed =
        local && (mask & kLocalHidden) != 0 &&
        ((start_mask & kLocalHidden) == 0 || ((value ^ start_value) & kLocalHidden) != 0);
    if (hidden_changed) {
        const bool hidden = (value & kLocalHidden) != 0;
        for (KT_String& n : names) {
            // Works on the name after the File text was applied, so both changes end up in one
            // rename. An empty result means the name is kept.
            const std::u16string renamed = LocalNameHidden(n.view(), hidden);
            if (!renamed.empty()) n = KT_String(std::u16string_view(renamed));
        }
    }
    KT_TransFileSet from;
    KT_TransFileSet to;
    from.set_path(selection.sel.dir);
    to.set_path(selection.sel.dir);
    bool any = false;
    for (unsigned i = 0; i < count; ++i) {
        // Unchanged names are left out. The others are added to both sets in the same step, so old
        // and new names stay paired by position.
        if (names[i] == selection.sel.names.at(i)) continue;
        // If either set refuses a name the pairs would no longer match, so nothing is renamed at
        // all.
        if (!from.add(selection.sel.names.at(i)) || !to.add(names[i])) return result;
        any = true;
    }
    if (any) result.rename = tvx.rename(id, from, to, KT_FileReqTransParamsRen(), KT_FILEOP_NONE);
    return result;
}

}  // namespace tarvex
