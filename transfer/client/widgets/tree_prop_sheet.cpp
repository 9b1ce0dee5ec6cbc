/*
 * Runs a dialog whose pages are chosen from a tree built out of their "::" captions. AddPage
 * collects the pages; the first show or DoModal runs OnInitDialog, which creates them, builds the
 * tree and activates one. Tree clicks go through OnTreeSelection to SetActivePage, which asks the
 * old page to let go before it switches, while OK and Apply go through ApplyPages. A page's index
 * in pages_ ties everything together: items_ uses the same index and each tree item stores it in
 * Qt::UserRole. Code that moves the tree selection itself sets selecting_, so that OnTreeSelection
 * ignores the change.
 */
#include "transfer/client/widgets/tree_prop_sheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace tarvex {

namespace {

const QString kSeparator = QStringLiteral("::");

// "Transfers :: Overwrite Rules" gives "Transfers" and "Overwrite Rules". A caption without a
// separator gives one name, so the list is not empty and title() may take its last entry.
QStringList CaptionPath(const QString& caption) {
    QStringList path = caption.split(kSeparator);
    for (QString& name : path) name = name.trimmed();
    return path;
}

// The help topic of the widget or of its nearest ancestor that has one.
QString NearestTopic(const QWidget* widget) {
    // The walk does not stop at the sheet: it goes on to the sheet's own parent widgets.
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant topic = widget->property("helpTopic");
        // An empty topic counts as none, so the search goes on upwards.
        if (topic.isValid() && !topic.toString().isEmpty()) return topic.toString();
    }
    return {};
}

}  // namespace

CTreePropPage::CTreePropPage(QString caption, QWidget* parent)
    : QWidget(parent), caption_(std::move(caption)) {}

QString CTreePropPage::title() const { return CaptionPath(caption_).constLast(); }

// Clearing the flag leaves the Apply button alone, because another page may still be modified;
// PressApply disables it once all pages are applied. Before AddPage has set sheet_, only the flag
// is kept.
void CTreePropPage::SetModified(bool modified) {
    modified_ = modified;
    if (modified && sheet_ != nullptr) sheet_->button(CTreePropSheet::kApply)->setEnabled(true);
}

void CTreePropPage::Create() {
    if (created_) return;
    // Set before the call, so that a SetActivePage from within OnInitDialog does not run it a
    // second time. created() is therefore already true while the controls are being made.
    created_ = true;
    OnInitDialog();
}

// Builds only the frame; the pages come later through AddPage. select_page is stored unchecked,
// and OnInitDialog falls back to page 0 when it is out of range.
CTreePropSheet::CTreePropSheet(const QString& caption, QWidget* parent, int select_page)
    : QDialog(parent), select_page_(select_page) {
    setWindowTitle(caption);
    page_image_ = style()->standardIcon(QStyle::SP_FileIcon);
    folder_image_ = style()->standardIcon(QStyle::SP_DirClosedIcon);
    open_folder_image_ = style()->standardIcon(QStyle::SP_DirOpenIcon);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setFixedWidth(tree_width_);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setFrameShape(QFrame::StyledPanel);
    title_->setAutoFillBackground(true);
    title_->setBackgroundRole(QPalette::AlternateBase);
    title_->setMargin(4);
    stack_ = new QStackedWidget(this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                        QDialogButtonBox::Apply | QDialogButtonBox::Help,
                                    this);
    apply_ = buttons_->button(QDialogButtonBox::Apply);
    apply_->setEnabled(false);
    connect(buttons_->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            [this] { PressOk(); });
    connect(buttons_->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            [this] { PressCancel(); });
    connect(apply_, &QPushButton::clicked, this, [this] { PressApply(); });
    connect(buttons_->button(QDialogButtonBox::Help), &QPushButton::clicked, this,
            [this] { ShowHelp(); });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnTreeSelection(); });
    // Expanding or collapsing a node swaps its closed and open folder images.
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { SetItemImage(item); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { SetItemImage(item); });

    auto* page_side = new QVBoxLayout;
    page_side->addWidget(title_);
    page_side->addWidget(stack_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addLayout(page_side, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons_);
}

// Pages that are members of a derived sheet are gone by now (a widget takes itself out of its
// parent when destroyed); pages made with new go with the stack.
CTreePropSheet::~CTreePropSheet() { disconnect(tree_, nullptr, this, nullptr); }

// The order of the calls fixes each page's index. sheet_ is set before Create, so a page can
// already enable Apply from its OnInitDialog.
void CTreePropSheet::AddPage(CTreePropPage* page) {
    if (page == nullptr) return;
    page->sheet_ = this;
    pages_.push_back(page);
    stack_->addWidget(page);
    // Before the sheet opens, creating the page and building the tree are left to OnInitDialog;
    // afterwards both must happen here.
    if (!initialised_) return;
    page->Create();
    BuildTree();
}

CTreePropPage* CTreePropSheet::GetPage(int index) const {
    // active_ is -1 until a page has been activated, so GetActivePage gives null then.
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return pages_[static_cast<size_t>(index)];
}

int CTreePropSheet::GetPageIndex(const CTreePropPage* page) const {
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i] == page) return static_cast<int>(i);
    }
    // An unknown or null page gives -1, which SetActivePage turns into false.
    return -1;
}

void CTreePropSheet::SetTreeWidth(int width) {
    tree_width_ = width;
    FitTreeWidth();
}

// The tree shows every entry whole, its vertical scroll bar included (a long sheet's tree
// scrolls on a small screen).
void CTreePropSheet::FitTreeWidth() {
    // Public in the base: the tree's own override adds each entry's indentation.
    const QAbstractItemView* view = tree_;
    const int entries = tree_->topLevelItemCount() > 0 ? view->sizeHintForColumn(0) : 0;
    const int frame = 2 * tree_->frameWidth();
    const int scroll_bar = tree_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree_);
    // With a least width of 150, entries of 180, a frame of 2 and a scroll bar of 17, the tree
    // becomes 199 wide; entries of 100 would leave it at 150.
    tree_->setFixedWidth(std::max(tree_width_, entries + frame + scroll_bar));
}

void CTreePropSheet::SetTreeItemHeight(int height) {
    // This replaces any style sheet set on the tree before.
    tree_->setStyleSheet(QStringLiteral("QTreeWidget::item { height: %1px; }").arg(height));
}

void CTreePropSheet::SetShowApply(bool show) { apply_->setVisible(show); }

QPushButton* CTreePropSheet::button(int role) const {
    switch (role) {
    case kOk: return buttons_->button(QDialogButtonBox::Ok);
    case kCancel: return buttons_->button(QDialogButtonBox::Cancel);
    case kApply: return apply_;
    case kHelp: return buttons_->button(QDialogButtonBox::Help);
    default: return nullptr;
    }
}

// Walks the path from the top, reusing or making one node per name, and returns the node of the
// page. If page 0 is "A::B" and page 1 is "A", page 0 makes A with -1 and B with 0, then page 1
// takes over A. A further page "A" finds that node taken and gets a second A beside it.
QTreeWidgetItem* CTreePropSheet::ItemFor(const QStringList& path, int page_index) {
    QTreeWidgetItem* parent = nullptr;
    for (int depth = 0; depth < path.size(); ++depth) {
        const bool last = depth + 1 == path.size();
        QTreeWidgetItem* found = nullptr;
        const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
        for (int i = 0; i < count && found == nullptr; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : tree_->topLevelItem(i);
            if (item->text(0) != path[depth]) continue;
            // The page itself takes a node that so far only stood for the pages below it.
            if (!last || item->data(0, Qt::UserRole).toInt() < 0) found = item;
        }
        if (found == nullptr) {
            found = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            found->setText(0, path[depth]);
            // -1 marks a node that only groups others; the last name of the path gets its page
            // index just below.
            found->setData(0, Qt::UserRole, -1);
        }
        if (last) found->setData(0, Qt::UserRole, page_index);
        parent = found;
    }
    return parent;
}

void CTreePropSheet::SetItemImage(QTreeWidgetItem* item) const {
    const int page = item->data(0, Qt::UserRole).toInt();
    // Only grouping nodes show folders; a page that has other pages below it keeps its page image.
    if (page < 0 || page >= GetPageCount()) {
        item->setIcon(0, item->isExpanded() ? open_folder_image_ : folder_image_);
        return;
    }
    const QIcon& own = pages_[static_cast<size_t>(page)]->tree_image();
    item->setIcon(0, own.isNull() ? page_image_ : own);
}

void CTreePropSheet::SetTreeDefaultImages(const QIcon& page, const QIcon& folder,
                                          const QIcon& open_folder) {
    page_image_ = page;
    folder_image_ = folder;
    open_folder_image_ = open_folder;
    if (initialised_) BuildTree();
}

void CTreePropSheet::BuildTree() {
    // Clearing the tree can change the selection, which must not reach OnTreeSelection while the
    // items are being replaced.
    selecting_ = true;
    tree_->clear();
    // clear() has deleted the items these pointers refer to.
    items_.clear();
    for (int i = 0; i < GetPageCount(); ++i) {
        items_.push_back(ItemFor(CaptionPath(pages_[static_cast<size_t>(i)]->caption()), i));
    }
    tree_->expandAll();
    // The images come after expandAll because a folder's image depends on whether it is expanded.
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) SetItemImage(*it);
    selecting_ = false;
    // Measured last, with all entries expanded and their images set, since both affect the width.
    FitTreeWidth();
}

void CTreePropSheet::OnInitDialog() {
    initialised_ = true;
    for (CTreePropPage* page : pages_) page->Create();
    BuildTree();
    int first = select_page_;
    if (first < 0 || first >= GetPageCount()) first = 0;
    // With no pages this returns false and nothing is on show.
    SetActivePage(first);
}

int CTreePropSheet::DoModal() {
    // Done before exec, so showEvent finds the sheet initialised and skips its own setup. A second
    // DoModal keeps the pages already made.
    if (!initialised_) OnInitDialog();
    return exec();
}

void CTreePropSheet::showEvent(QShowEvent* event) {
    if (!initialised_) {
        OnInitDialog();
        // The pages just made decide the size; the dialog centres itself over its window next,
        // with that size (else it grew afterwards from its top left corner).
        sizing_ = true;
        adjustSize();
        sizing_ = false;
    }
    QDialog::showEvent(event);
}

void CTreePropSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Not yet placed: the dialog places itself over its window as it is shown.
    if (sizing_ || !isVisible() || isMaximized() || isFullScreen() || !screen()) return;
    const QRect area = screen()->availableGeometry();
    const QRect outer = frameGeometry();
    if (area.contains(outer)) return;
    // Left and up by what sticks out, never past the area's top left corner.
    const int dx = std::max(0, outer.right() - area.right());
    const int dy = std::max(0, outer.bottom() - area.bottom());
    // If the area ends at x = 1919 and the window spans 1500 to 2099, dx is 180 and the left edge
    // moves to 1320. A window wider than the area is held at the area's left edge and sticks out
    // on the right.
    const QPoint to(std::max(area.left(), outer.left() - dx), std::max(area.top(), outer.top() - dy));
    move(pos() + (to - outer.topLeft()));
}

bool CTreePropSheet::SetActivePage(int index) {
    CTreePropPage* page = GetPage(index);
    if (page == nullptr) return false;
    // Choosing the page already on show calls none of its hooks, but still puts the tree back on
    // its item and emits pageActivated.
    if (index != active_) {
        if (CTreePropPage* current = GetActivePage(); current && !current->OnKillActive()) {
            return false;
        }
        page->Create();
        // active_ and the stack change only after both pages have agreed, so a refusal leaves the
        // old page on show.
        if (!page->OnSetActive()) return false;
        page->shown_ = true;
        active_ = index;
        stack_->setCurrentWidget(page);
        title_->setText(page->title());
    }
    // items_ is empty until BuildTree has run, so a page activated before the sheet opens has no
    // tree item to select yet.
    if (static_cast<size_t>(index) < items_.size()) {
        selecting_ = true;
        tree_->setCurrentItem(items_[static_cast<size_t>(index)]);
        selecting_ = false;
    }
    emit pageActivated(index);
    return true;
}

void CTreePropSheet::OnTreeSelection() {
    if (selecting_) return;
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    // A node without a page of its own stands for its first page below.
    while (item->data(0, Qt::UserRole).toInt() < 0 && item->childCount() > 0) item = item->child(0);
    // A grouping node with no page below it still gives -1 here; SetActivePage then fails and the
    // selection goes back as after a refusal.
    const int index = item->data(0, Qt::UserRole).toInt();
    if (!SetActivePage(index)) {
        // The page on show refused to let go: the tree goes back to it.
        if (active_ >= 0 && static_cast<size_t>(active_) < items_.size()) {
            selecting_ = true;
            tree_->setCurrentItem(items_[static_cast<size_t>(active_)]);
            selecting_ = false;
        }
    }
}

// Returns false at the first refusal. If pages 0 and 2 were shown and page 2 refuses, page 0 stays
// applied and page 1 is skipped. The current page is asked first, so when it does not let go
// nothing has been applied.
bool CTreePropSheet::ApplyPages() {
    if (CTreePropPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CTreePropPage* page = pages_[static_cast<size_t>(i)];
        if (!page->shown()) continue;
        if (!page->OnApply()) {
            if (i != active_) {
                // Bring the refusing page forward without asking the current one again.
                page->OnSetActive();
                active_ = i;
                stack_->setCurrentWidget(page);
                title_->setText(page->title());
                if (static_cast<size_t>(i) < items_.size()) {
                    selecting_ = true;
                    tree_->setCurrentItem(items_[static_cast<size_t>(i)]);
                    selecting_ = false;
                }
                emit pageActivated(i);
            }
            return false;
        }
        page->SetModified(false);
    }
    return true;
}

bool CTreePropSheet::PressOk() {
    if (!ApplyPages()) return false;
    accept();
    return true;
}

bool CTreePropSheet::PressApply() {
    const bool applied = ApplyPages();
    // After a refusal the button stays enabled, so the user can correct the page and press it
    // again.
    if (applied) apply_->setEnabled(false);
    return applied;
}

void CTreePropSheet::PressCancel() { reject(); }

// QDialog also calls this for the Escape key and for closing the window, so the pages hear
// OnCancel in those cases too.
void CTreePropSheet::reject() {
    for (CTreePropPage* page : pages_) {
        if (page->shown()) page->OnCancel();
    }
    QDialog::reject();
}

void CTreePropSheet::ShowHelp() {
    QWidget* from = GetActivePage();
    emit helpRequested(NearestTopic(from ? from : this));
}

}  // namespace tarvex
