/*
 * Builds one side of a browse window and ties its panes, its file-manager data and its window
 * together. Init makes the protocol's data object, registers it with the receiver, binds the file
 * views and, as its last step, listens to the informer. From then on informer events run through
 * event and ProcessMessages to the on_ handlers, while notes of the folder tree reach Receiver
 * directly. Both paths end in view syncs, caption redraws or calls on the window. Panes may be
 * made before or after Init: the early ones are bound in Init, the later ones in OnPaneCreated.
 */
#include "transfer/client/browse/ui/browse_side.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_storage.h"
#include "facade/kt_tvx.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_proto.h"
#include "transfer/client/browse/ui/caption_bar.h"
#include "transfer/client/browse/ui/detail_frm.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/file_view.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/panes/ui/pane_factory.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {

namespace browse_side {

// The panes of a side: the tree frame above the details frame, which keeps its height.
std::vector<PaneInfo> SideCatalogue() {
    // The sign carries a meaning: a negative size is one that is kept when the frame is resized,
    // here 140 for the details frame.
    return {{.class_name = browse_panes::kTreeFrame, .side = 0, .size = 100},
            {.class_name = browse_panes::kDetailFrame, .side = 0, .size = -140}};
}

}  // namespace browse_side

QString browse_panes::ClassOf(BrowsePane pane) {
    switch (pane) {
        case BrowsePane::kTree:
            return kTree;
        case BrowsePane::kList:
            return kList;
        case BrowsePane::kConnections:
            return kConnections;
        case BrowsePane::kProtocolLog:
            return kProtocolLog;
        case BrowsePane::kSubrequests:
            return kSubrequests;
    }
    // Reached only by a value that none of the cases handles. The switch has no default, so a
    // compiler that warns about unhandled enumerators can point out a new pane that lacks its
    // case.
    return {};
}

// ---- the tree frame

namespace {

// What CFileTreeFrm::SetNewPaneSizes set last; at first the sizes of a two-sided window on a
// small screen.
int g_new_tree_width = 260;
int g_new_list_width = 320;

}  // namespace

// The sizes are read once, at construction, so SetNewPaneSizes has to run before the frame is
// made. The tree's width is negated to mark it as the one that is kept: the starting values give
// -260 and 320.
CFileTreeFrm::CFileTreeFrm(QWidget* parent)
    : PaneFrame(true,
                {{.class_name = browse_panes::kTree, .side = 0, .size = -g_new_tree_width},
                 {.class_name = browse_panes::kList, .side = 0, .size = g_new_list_width}},
                parent) {}

// Takes both widths as positive numbers, as the constructor adds the sign. Frames that already
// exist do not change; ShareWidth is there for those.
void CFileTreeFrm::SetNewPaneSizes(int tree, int list) {
    g_new_tree_width = tree;
    g_new_list_width = list;
}

// Takes the splitter out of the frame's own box and puts it in a row with the bar and the strip.
// bar_ doubles as the mark that this was done, so a second call returns at once, even with another
// `right_edge`.
void CFileTreeFrm::CreateTransferBar(CBrowseSplt& window, bool right_edge) {
    if (bar_) return;
    bar_ = new QWidget(this);
    bar_->setFixedWidth(kBarWidth);
    auto* column = new QVBoxLayout(bar_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tools = new QToolBar(bar_);
    tools->setOrientation(Qt::Vertical);
    tools->setIconSize(QSize(23, 23));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The buttons stand about in the middle: equal stretch above and below.
    column->addStretch(1);
    column->addWidget(tools, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The tool bar shares the window's own actions, so their enabled and checked states show here
    // without further code. A command the window lacks gets no button. A standard picture is set
    // on the shared action itself, and only when it has no icon, so it also appears wherever else
    // that action is shown.
    const auto add = [&window, tools](int id, QStyle::StandardPixmap picture) {
        QAction* action = window.command(id);
        if (!action) return;
        if (action->icon().isNull()) action->setIcon(tools->style()->standardIcon(picture));
        tools->addAction(action);
    };
    add(kBcTransferToRight, QStyle::SP_ArrowRight);
    add(kBcExtendedTransfer, QStyle::SP_FileDialogDetailedView);
    add(kBcTransferToLeft, QStyle::SP_ArrowLeft);
    tools->addSeparator();
    add(kBcSyncBrowsing, QStyle::SP_BrowserReload);

    auto* strip = new QFrame(this);
    strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    strip->setLineWidth(1);
    strip->setFixedWidth(kSeparatorWidth);
    separator_ = strip;

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    if (!box) return;
    // A widget sits in one layout at a time, so the splitter leaves the box before the row takes
    // it. It stays a child of the frame throughout.
    box->removeWidget(&splitter());
    if (right_edge) {
        // Only the splitter stretches; the strip and the bar have fixed widths. A row 500 wide
        // leaves the panes 500 - 30 - 6 = 464.
        row->addWidget(&splitter(), 1);
        row->addWidget(separator_);
        row->addWidget(bar_);
    } else {
        row->addWidget(bar_);
        row->addWidget(separator_);
        row->addWidget(&splitter(), 1);
    }
    box->addLayout(row);
}

void CFileTreeFrm::ShowTransferBar(bool show) {
    if (!bar_) return;
    bar_->setVisible(show);
    separator_->setVisible(show);
}

bool CFileTreeFrm::GetTransferBarState(bool* visible) const {
    if (!bar_) return false;
    // isHidden rather than isVisible: after ShowTransferBar(true) the bar counts as shown even
    // while its window is not on the screen, where isVisible would still be false and a layout
    // saved then would lose the bar.
    if (visible) *visible = !bar_->isHidden();
    return true;
}

void CFileTreeFrm::SavePaneState(KT_Stream& stream) const {
    bool visible = true;
    (void)GetTransferBarState(&visible);
    (void)stream.write_le(static_cast<std::uint8_t>(visible ? 1 : 0));
}

void CFileTreeFrm::LoadPaneState(KT_Stream& stream) {
    // A record that cannot be read leaves the bar as it is. A frame without a bar still takes its
    // byte from the stream, so what follows is read from the right place.
    std::uint8_t visible = 1;
    if (stream.read_le(visible)) ShowTransferBar(visible != 0);
}

// Splits the width of both panes in proportion, then widens the list if its columns need more.
// With 260 to 320 and a room of 600 the tree gets 600 * 260 / 580 = 268 and the list 332. If the
// columns need 400 and `least_tree` is 120, the list gets 400 and the tree 200; with a
// `least_tree` of 250 the list stops at 350.
void CFileTreeFrm::ShareWidth(int tree, int list, int least_tree) {
    FileSplitter& panes = splitter();
    // Both panes must exist, as two sizes are read and set below, and positive shares keep the
    // divisor above zero.
    if (panes.count() != 2 || tree <= 0 || list <= 0) return;
    const auto is_tree = [](const QWidget* pane) {
        return QString::fromLatin1(pane->metaObject()->className()) == browse_panes::kTree;
    };
    // The tree may stand in either place, so its position is looked up by exact class name; the
    // sizes at the end must follow the same order.
    const bool tree_first = is_tree(panes.widget(0));
    if (!tree_first && !is_tree(panes.widget(1))) return;
    const auto* files = qobject_cast<const CFileListView*>(panes.widget(tree_first ? 1 : 0));
    const QList<int> now = panes.sizes();
    const int room = now[0] + now[1];
    // The product is formed in 64 bits, as two large widths could overflow an int. The division
    // rounds the tree down and the list takes the odd pixel, so both still add up to `room`.
    int list_width =
        room - static_cast<int>(static_cast<std::int64_t>(room) * tree / (tree + list));
    // The outer max keeps the list from shrinking below its share in a narrow frame. With a room
    // of 300 and a `least_tree` of 200 the inner min gives at most 100, but the list keeps its
    // 166.
    if (files && list_width < files->ColumnsNeed())
        list_width = std::max(list_width, std::min(files->ColumnsNeed(), room - least_tree));
    const int tree_width = room - list_width;
    panes.setSizes(tree_first ? QList<int>{tree_width, list_width}
                              : QList<int>{list_width, tree_width});
}

bool CFileTreeFrm::IsPaneFirst(const PaneId& id) {
    return id.class_name == browse_panes::kTree;
}

void CFileTreeFrm::OnPaneCreated(QWidget* pane) {
    // A frame that stands in no side is left alone. In a side not yet bound AttachViews does
    // nothing, and Init binds the view later.
    if (CBrowseFrm* side = CBrowseFrm::FromChildWnd(this)) side->AttachViews(pane);
}

// ---- the side

CBrowseFrm::CBrowseFrm(QWidget* parent)
    : CInnerFrm(false, browse_side::SideCatalogue(), {}, parent),
      caption_bar_(new CBrowserBar(this)) {
    // The caption goes in above the splitter, and the stretch gives all spare height to the panes.
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->setSpacing(0);
        box->insertWidget(0, caption_bar_);
        box->setStretchFactor(&splitter(), 1);
    }
}

// Everything that points to the data lets go of it before data_ is reset. The order matters
// because child widgets are deleted by the QWidget base destructor, after this body and after the
// members, so a view that was still bound would outlive the tree it shows.
CBrowseFrm::~CBrowseFrm() {
    ForgetSide(this);
    // The panes go after the data; they leave the cached tree while it still exists.
    for (CFileView* view : Views(this)) view->Unbind();
    UnbindSidePanes(this);
    if (data_) {
        // receiver_ is a member and dies with the side, so the tree must not keep its address. A
        // receiver set by someone else in the meantime is left in place.
        if (KT_FileTree* tree = data_->GetTree(); tree && tree->ntf() == &receiver_)
            tree->set_ntf(nullptr);
    }
    // Leaves the manager (its informer's target cleared, see unreg_man), which may go with it;
    // the manager's next side is told of what waits when it listens.
    data_.reset();
}

void CBrowseFrm::RegisterPanes() {
    // The static's initialiser does the work, so it runs on the first call only, and later calls
    // just pass over it. The literal names have to stay equal to the class names, because stored
    // layouts refer to them.
    static const bool done = [] {
        CFileDetailFrm::RegisterPanes();
        PaneFactory::Register(
            QStringLiteral("tarvex::CBrowseFtp"), [] { return new CBrowseFtp; },
            browse_side::SideCatalogue());
        PaneFactory::Register(
            QStringLiteral("tarvex::CBrowseSftp"), [] { return new CBrowseSftp; },
            browse_side::SideCatalogue());
        PaneFactory::Register(
            QStringLiteral("tarvex::CBrowseHttp"), [] { return new CBrowseHttp; },
            browse_side::SideCatalogue());
        PaneFactory::Register(
            QStringLiteral("tarvex::CBrowseStd"), [] { return new CBrowseStd; },
            browse_side::SideCatalogue());
        // These sizes are fixed at the starting values; SetNewPaneSizes reaches the frame's
        // constructor, not this catalogue.
        PaneFactory::Register(
            browse_panes::kTreeFrame, [] { return new CFileTreeFrm; },
            {{.class_name = browse_panes::kTree, .side = 0, .size = -260},
             {.class_name = browse_panes::kList, .side = 0, .size = 320}});
        CFileListView::RegisterPanes();
        return true;
    }();
    (void)done;
}

CBrowseFrm* CBrowseFrm::FromChildWnd(const QWidget* widget) {
    // The loop condition covers a null widget too. parentWidget also crosses window borders, so a
    // dialog whose parent is inside a side finds that side.
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* side = qobject_cast<CBrowseFrm*>(w)) return side;
    }
    return nullptr;
}

std::vector<PaneId> CBrowseFrm::PaneIdsOfMask(int side, std::uint8_t mask) {
    std::vector<PaneId> ids;
    for (const BrowsePane pane : PanesOfMask(mask))
        ids.push_back({.class_name = browse_panes::ClassOf(pane), .side = side});
    return ids;
}

// Goes through the ids of a full mask and compares wanted with present for each, so a surplus pane
// fails the test just as a missing one does: a mask for tree and list is not met by a side that
// also shows the protocol log.
bool CBrowseFrm::HasPanes(int side, const CBrowseFrm* frame, std::uint8_t mask) {
    if (!frame) return false;
    const std::vector<PaneId> wanted = PaneIdsOfMask(side, mask);
    for (const PaneId& id : PaneIdsOfMask(side, 0xFF)) {
        const bool asked = std::any_of(wanted.begin(), wanted.end(), [&id](const PaneId& w) {
            return w.class_name == id.class_name;
        });
        // The lookup gives only a class name, so the side number plays no part in the result.
        const bool present = frame->splitter().FindPane({.class_name = id.class_name}) != nullptr;
        if (asked != present) return false;
    }
    return true;
}

bool CBrowseFrm::Init(CBrowseSplt* window, KT_Tvx& tvx) {
    // A side is bound once. Without a window, with side number 0 or with data already there,
    // nothing is changed.
    if (!window || side() == 0 || data_) return false;
    window_ = window;
    data_ = NewFileManData(tvx);
    if (!data_) return false;
    // Side 1 takes the window's left manager, any other number the right one.
    const KT_FileManId wanted = side() == 1 ? window->left_id() : window->right_id();
    KT_String start;
    KT_String start_peer;
    window->TakeStartPaths(start, start_peer);
    // With the list hidden the folder tree has to show the files itself. This is set before
    // data_->Init, so it holds from the first use of the tree.
    data_->SetFilesInTree(nullptr, window->IsListHidden(side()));
    // A false result alone does not end the binding: as long as the data has a valid manager id
    // the side carries on.
    if (!data_->Init(this, &receiver_, wanted, start, start_peer) && !data_->GetId().valid())
        return false;
    // Panes made before this point were passed over by OnPaneCreated for want of data, so the
    // whole side is searched now.
    AttachViews(this);
    OnSideBound(this);
    caption_bar_->UpdateStatus();
    // Until its window is shown the library sees the side as hidden.
    SetSideShown(this, false);
    // The manager's informer announces its messages to the side, those already waiting at once.
    if (KT_Informer* informer = data_->GetInformer()) ListenToInformer(*informer, this);
    return true;
}

// The plain side has no protocol and so makes no data, which lets Init return false for it. A
// usable side comes from one of the subclasses.
std::unique_ptr<CFileManData> CBrowseFrm::NewFileManData(KT_Tvx& /*tvx*/) const {
    return nullptr;
}

const char* CBrowseFrm::GetConnMenuName() const {
    const BrowseProtocol* protocol = data_ ? BrowseProtocolOf(data_->GetId()) : nullptr;
    return protocol ? protocol->conn_menu.title : nullptr;
}

const char* CBrowseFrm::GetDsMenuName() const {
    const BrowseProtocol* protocol = data_ ? BrowseProtocolOf(data_->GetId()) : nullptr;
    return protocol ? protocol->ds_menu.title : nullptr;
}

std::unique_ptr<CFileManData> CBrowseFtp::NewFileManData(KT_Tvx& tvx) const {
    return std::make_unique<CFileManDataFtp>(tvx);
}

std::unique_ptr<CFileManData> CBrowseSftp::NewFileManData(KT_Tvx& tvx) const {
    return std::make_unique<CFileManDataSftp>(tvx);
}

std::unique_ptr<CFileManData> CBrowseHttp::NewFileManData(KT_Tvx& tvx) const {
    return std::make_unique<CFileManDataHttp>(tvx);
}

std::unique_ptr<CFileManData> CBrowseStd::NewFileManData(KT_Tvx& tvx) const {
    return std::make_unique<CFileManDataStd>(tvx);
}

KT_String CBrowseFrm::GetDisplayName(const KT_FileTreeItem& item) const {
    return InertText(DisplayName(item.name(), false));
}

// Differs from the base only in the flag that drops a shortcut's extension: "notes.lnk" is shown
// as "notes". The entry's own name is not touched, so the result is for display and not for
// building paths.
KT_String CBrowseStd::GetDisplayName(const KT_FileTreeItem& item) const {
    return InertText(DisplayName(item.name(), true));
}

bool CBrowseFrm::IsPaneFirst(const PaneId& id) {
    return id.class_name == browse_panes::kTreeFrame;
}

void CBrowseFrm::OnPaneCreated(QWidget* pane) {
    if (!data_) return;
    AttachViews(pane);
    OnDetailPaneCreated(this, pane);
}

// findChildren leaves out the widget it starts from, so the root is tested on its own. The order
// is that of the widget tree, with the root first.
std::vector<CFileView*> CBrowseFrm::Views(QWidget* root) const {
    std::vector<CFileView*> views;
    if (!root) return views;
    if (auto* view = dynamic_cast<CFileView*>(root)) views.push_back(view);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (auto* view = dynamic_cast<CFileView*>(child)) views.push_back(view);
    }
    return views;
}

void CBrowseFrm::AttachViews(QWidget* root) {
    if (!data_) return;
    for (CFileView* view : Views(root)) {
        // Makes repeated calls harmless: the tree frame and the side may both pass the same pane
        // here, and a bound view is skipped.
        if (view->attached()) continue;
        // The flag passed to Attach is true for the list and classes derived from it, as inherits
        // follows the class chain by name.
        auto* widget = dynamic_cast<QWidget*>(view);
        (void)view->Attach(widget, this, widget && widget->inherits("tarvex::CFileListView"));
        view->SyncState();
    }
}

void CBrowseFrm::RefreshViews() {
    for (CFileView* view : Views(this)) view->SyncState();
    caption_bar_->update();
}

void CBrowseFrm::FilesInTreeChanged() {
    for (CFileView* view : Views(this)) {
        if (dynamic_cast<QWidget*>(view)->inherits("tarvex::CFileTreeView")) view->SyncState();
    }
}

// The new text is stored before the window is told, so a read of caption() during UpdateTitle
// already gets it. An unchanged caption causes no redraw.
void CBrowseFrm::SetCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    caption_bar_->update();
    if (window_) window_->UpdateTitle();
}

bool CBrowseFrm::event(QEvent* event) {
    // The event is only a wake-up and its content is not looked at; ProcessMessages fetches the
    // waiting messages from the informer.
    if (event->type() != InformerEventType()) return CInnerFrm::event(event);
    ProcessMessages();
    return true;
}

// drain calls the on_ handlers one message at a time and asks keep_draining whether to go on, so
// it ends once a handler has led to the loss of data_. A wake-up that finds no data is ignored.
void CBrowseFrm::ProcessMessages() {
    KT_Informer* informer = data_ ? data_->GetInformer() : nullptr;
    if (!informer) return;
    (void)drain(*informer);
}

void CBrowseFrm::on_error(KT_MsgErrNtf& err) {
    // Priorities 0 and 1 only change the status bar's text; 2 and above go to ReportError, as does
    // any error while there is no window to show it.
    if (!window_ || err.prio() > 1)
        ReportError(ToQString(err.msg()), this);
    else
        window_->SetStatusText(1, ToQString(err.msg()));
}

void CBrowseFrm::on_session(KT_MsgSessNtf& msg) {
    // Only a side with connections keeps their state.
    if (data_->GetGrellInfo()) {
        (void)msg.process();
        // Has to follow process(), since UpdateStatus reads the connection state back from the
        // data.
        caption_bar_->UpdateStatus();
    }
}

void CBrowseFrm::on_login_status(KT_MsgLoginStatNtf& msg) {
    if (data_->GetGrellInfo()) {
        (void)msg.process();
        caption_bar_->UpdateStatus();
    }
}

void CBrowseFrm::on_manager(KT_MsgManNtf& man) {
    // Three kinds are handled here; every other kind must still be given its own process() call.
    const KT_ManNote kind = kt_man_note(man);
    if (kind == KT_ManNote::kHandedOut) {
        const KT_String id_text = man.id();
        SetCaption(ToQString(InertText(KT_String::format_impl(u"%s %s", man.str(), id_text))));
    } else if (kind == KT_ManNote::kPaneInfo) {
        ApplyDetailLayouts(this);
        update();
    } else if (kind == KT_ManNote::kRefused) {
        // The close is queued because this handler runs inside drain: closing at once could
        // destroy the side and its informer while they are in use. The call is dropped if the
        // window is gone before it is delivered.
        if (window_) QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
    } else {
        (void)man.process();
    }
}

// ---- the library's global notes of the side's tree

void CBrowseFrm::Receiver::dir_changing(const KT_PathDef& from, const KT_PathDef& to) {
    if (side_->data_ && side_->window_) side_->window_->SyncBrowse(side_->data_.get(), from, to);
}

void CBrowseFrm::Receiver::tree_global(const KT_FileTreeItem* item, Kind kind) {
    if (kind == kCurrentDir) {
        side_->RefreshViews();
        // The status bar counts the folder now shown, not the one left.
        if (item && side_->window_ && side_->data_)
            side_->window_->OnSideFolderChanged(side_->data_.get(), item);
        return;
    }
    // The remaining kinds only update the counts in the status bar. Without an item the count is
    // -1, which keeps "nothing to count" apart from an empty folder's 0.
    if (!side_->window_) return;
    if (item)
        side_->window_->SetStatusItems(static_cast<std::uint64_t>(item->sum_size()),
                                       static_cast<int>(item->valid_items()));
    else
        side_->window_->SetStatusItems(0, -1);
}

// ---- the side's block of the window layout

void CBrowseFrm::SavePaneState(KT_Stream& stream) const {
    // Writes one byte for whether a filter follows, then the two flags and the filter. With the
    // option off the block is a single 0.
    const bool saved = BrowseUiValue("BrowseSaveFF", 0) != 0;
    if (!stream.write_le(static_cast<std::uint8_t>(saved ? 1 : 0)) || !saved) return;
    // A side without a tree writes zero flags and a default filter, so the block keeps its form
    // for LoadPaneState.
    const KT_FileTree* tree = data_ ? data_->GetTree() : nullptr;
    const KT_FileFilter filter = tree ? tree->filter() : KT_FileFilter();
    (void)(stream.write_le(static_cast<std::uint8_t>(tree && tree->use_filter() ? 1 : 0)) &&
           stream.write_le(static_cast<std::uint8_t>(tree && tree->req_filter() ? 1 : 0)) &&
           filter.write_bin(stream));
}

// Reads in the order of SavePaneState and sets nothing until the whole block is in, so a record
// that breaks off leaves the tree's filter unchanged.
void CBrowseFrm::LoadPaneState(KT_Stream& stream) {
    std::uint8_t saved = 0;
    std::uint8_t use = 0;
    std::uint8_t request = 0;
    KT_FileFilter filter;
    if (!stream.read_le(saved) || saved != 1) return;
    if (!stream.read_le(use) || !stream.read_le(request) || !filter.read_bin(stream)) return;
    KT_FileTree* tree = data_ ? data_->GetTree() : nullptr;
    // The option is asked again here, after reading: if it was turned off since the layout was
    // saved, the filter is dropped, but the stream still stands behind the block.
    if (tree && BrowseUiValue("BrowseSaveFF", 0) != 0)
        tree->set_filter(filter, use != 0, request != 0);
}

}  // namespace tarvex
