/*
 * Registers the details panes and connects the ones a side holds with that side's manager and
 * colours. A pane gets there by one of two routes: OnSideBound binds what a side already contains,
 * and the frames' OnPaneCreated hands each later arrival to OnDetailPaneCreated. Both read the
 * "DET_" and "LOG_" layouts from the manager's data and pass them down from frame to pane. The
 * two-sides flag is shared by the whole process and has to be set before a connection frame is
 * constructed, because its constructor picks the pane sizes from it.
 */
#include "transfer/client/browse/ui/detail_frm.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "transfer/client/browse/side_pane_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/grell_views.h"
#include "transfer/client/browse/ui/side_req_view.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/panes/ui/pane_factory.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/widgets/empty_wnd.h"

namespace tarvex {

namespace detail_frm {

// Whether the window whose frames are being built has two sides.
bool g_two_sides = true;

// Gives 0 when the application has no primary screen, so the size rules must cope with that width.
int ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

std::vector<PaneInfo> DetailCatalogue() {
    return {{.class_name = browse_panes::kConnFrame, .side = 0, .size = 60},
            {.class_name = browse_panes::kSubrequests,
             .side = 0,
             .size = -CFileDetailFrm::kSubrequestsHeight}};
}

// The sizes follow the screen's width and not the frame's: the catalogue goes to the base class
// constructor, when the frame has no size of its own yet.
std::vector<PaneInfo> ConnCatalogue(bool two_sides) {
    const ConnPaneSizes sizes = ConnPaneSizesFor(ScreenWidth(), two_sides);
    return {{.class_name = browse_panes::kConnections, .side = 0, .size = sizes.list},
            {.class_name = browse_panes::kProtocolLog, .side = 0, .size = sizes.log}};
}

// Without a side or its data the result is a layout made of two empty strings, so callers may
// apply it without checking first.
KT_PaneLayout LayoutOf(const CBrowseFrm* side, const char16_t* pane) {
    const CFileManData* data = side ? side->data() : nullptr;
    return data ? data->GetPaneLayout(KT_String(pane)) : KT_PaneLayout(KT_String(), KT_String());
}

}  // namespace detail_frm

void ApplyListLayout(QAbstractItemView* list, const KT_PaneLayout& layout) {
    if (!list) return;
    QPalette palette = list->palette();
    // A path that is empty or can't be loaded gives a null pixmap, and the plain background colour
    // takes its place.
    const QPixmap picture(ToQString(layout.path_bckg_img(true)));
    if (picture.isNull())
        palette.setBrush(QPalette::Base, FromColourValue(layout.clr_bckg()));
    else
        palette.setBrush(QPalette::Base, QBrush(picture));
    palette.setColor(QPalette::Text, FromColourValue(layout.clr_txt()));
    list->setPalette(palette);
}

// Qt sends ParentChange after the parent has been replaced. A move into another frame therefore
// shows a parent here and gives false; a pane taken out has none.
bool LeavesItsFrame(const QWidget* pane, const QEvent* event) {
    return event->type() == QEvent::ParentChange && !pane->parentWidget();
}

// SidePane is not a QObject, so findChildren can't look for it directly and each widget is cast
// instead. findChildren also leaves out the root itself, which is why the root is tried first.
void BindSidePanes(QWidget* root, CBrowseFrm* side) {
    if (!root || !side || !side->data()) return;
    if (auto* pane = dynamic_cast<SidePane*>(root)) pane->BindSide(side);
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* pane = dynamic_cast<SidePane*>(child)) pane->BindSide(side);
}

// Needs no side, unlike the binding, so it also works on a pane that can no longer find its side
// through its parents.
void UnbindSidePanes(QWidget* root) {
    if (!root) return;
    if (auto* pane = dynamic_cast<SidePane*>(root)) pane->UnbindSide();
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* pane = dynamic_cast<SidePane*>(child)) pane->UnbindSide();
}

void OnSideBound(CBrowseFrm* side) {
    if (!side) return;
    // The flag is set before anything else, so a connection frame built from here on gets the
    // right sizes. Without a window it keeps its last value, which is true at the start.
    if (const CBrowseSplt* window = side->Window())
        CFileDetailFrmConn::SetBuildingTwoSides(window->HasTwoSides());
    BindSidePanes(side, side);
    ApplyDetailLayouts(side);
}

void OnDetailPaneCreated(CBrowseFrm* side, QWidget* pane) {
    if (!side || !side->data() || !pane) return;
    BindSidePanes(pane, side);
    const KT_PaneLayout det = detail_frm::LayoutOf(side, u"DET_");
    const KT_PaneLayout log = detail_frm::LayoutOf(side, u"LOG_");
    // The two frames take both layouts and share them out among their own panes. Another side pane
    // gets one: "LOG_" for the connection log, "DET_" otherwise. A widget that is none of these
    // stays as it is.
    if (auto* frame = qobject_cast<CFileDetailFrm*>(pane))
        frame->ApplyPaneLayouts(det, log);
    else if (auto* conn = qobject_cast<CFileDetailFrmConn*>(pane))
        conn->ApplyPaneLayouts(det, log);
    else if (auto* view = dynamic_cast<SidePane*>(pane))
        view->ApplyPaneLayout(qobject_cast<CFileGrellLog*>(pane) ? log : det);
}

// Reaches the panes through the details frame, so nothing happens while the side has none.
void ApplyDetailLayouts(CBrowseFrm* side) {
    if (!side) return;
    auto* frame = qobject_cast<CFileDetailFrm*>(
        side->splitter().FindPaneOfClass(browse_panes::kDetailFrame, nullptr, true));
    if (frame)
        frame->ApplyPaneLayouts(detail_frm::LayoutOf(side, u"DET_"),
                                detail_frm::LayoutOf(side, u"LOG_"));
}

// ---- the details frame

CFileDetailFrm::CFileDetailFrm(QWidget* parent)
    : CInnerFrm(false, detail_frm::DetailCatalogue(), {}, parent), filler_(new CEmptyWnd(this)) {
    setProperty("helpTopic", QStringLiteral("html\\browsewnd.htm#details"));
    filler_->setFixedHeight(kTopStrip);
    // The filler goes in at position 0, above the splitter. With stretch 1 the splitter takes the
    // height that is left, while the filler stays at its fixed 8 pixels.
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->setSpacing(0);
        box->insertWidget(0, filler_);
        box->setStretchFactor(&splitter(), 1);
    }
}

void CFileDetailFrm::RegisterPanes() {
    // The lambda runs when the static is first initialised, so a second call registers nothing
    // again.
    static const bool done = [] {
        PaneFactory::Register(
            browse_panes::kDetailFrame, [] { return new CFileDetailFrm; },
            detail_frm::DetailCatalogue());
        // This registered catalogue is fixed at the first call with the sizes for two sides. A
        // frame that is really built computes its own from the flag.
        PaneFactory::Register(
            browse_panes::kConnFrame, [] { return new CFileDetailFrmConn; },
            detail_frm::ConnCatalogue(true));
        PaneFactory::Register(browse_panes::kConnections, [] { return new CFileGrellMain; });
        PaneFactory::Register(browse_panes::kProtocolLog, [] { return new CFileGrellLog; });
        PaneFactory::Register(browse_panes::kSubrequests, [] { return new CFileReqView; });
        return true;
    }();
    (void)done;
}

// Whatever is not the request pane goes first, which puts the connection part on top.
bool CFileDetailFrm::IsPaneFirst(const PaneId& id) {
    return id.class_name != browse_panes::kSubrequests;
}

void CFileDetailFrm::OnPaneCreating(const QString& class_name) {
    if (class_name != browse_panes::kConnFrame) return;
    // A frame still being built has no window yet: the side set the flag when it was bound.
    if (const CBrowseSplt* window = CBrowseSplt::FromChildWnd(this))
        CFileDetailFrmConn::SetBuildingTwoSides(window->HasTwoSides());
}

// While the frame is not yet inside a side, the lookup has no side to give and OnDetailPaneCreated
// returns at once. OnSideBound then reaches the pane later.
void CFileDetailFrm::OnPaneCreated(QWidget* pane) {
    OnDetailPaneCreated(CBrowseFrm::FromChildWnd(this), pane);
}

void CFileDetailFrm::ApplyPaneLayouts(const KT_PaneLayout& det, const KT_PaneLayout& log) {
    if (auto* conn = qobject_cast<CFileDetailFrmConn*>(
            splitter().FindPaneOfClass(browse_panes::kConnFrame, nullptr, true)))
        conn->ApplyPaneLayouts(det, log);
    if (auto* requests = qobject_cast<CFileReqView*>(
            splitter().FindPaneOfClass(browse_panes::kSubrequests, nullptr, true)))
        requests->ApplyPaneLayout(det);
}

// ---- the connection part

CFileDetailFrmConn::CFileDetailFrmConn(QWidget* parent)
    : CInnerFrm(true, detail_frm::ConnCatalogue(detail_frm::g_two_sides), {}, parent) {}

// One value serves all windows, so it has to be set again shortly before a connection frame is
// built for another window.
void CFileDetailFrmConn::SetBuildingTwoSides(bool two_sides) {
    detail_frm::g_two_sides = two_sides;
}

bool CFileDetailFrmConn::IsPaneFirst(const PaneId& id) {
    return id.class_name == browse_panes::kConnections;
}

// The base class may refuse first. After that the worker list can go once the log is gone, because
// the log takes its worker from the list's selection.
bool CFileDetailFrmConn::CanRemovePane(QWidget* pane) {
    if (!CInnerFrm::CanRemovePane(pane)) return false;
    // Only the worker list itself is held, not a class derived from it.
    if (QString::fromLatin1(pane->metaObject()->className()) != browse_panes::kConnections)
        return true;
    return splitter().FindPaneOfClass(browse_panes::kProtocolLog, nullptr, false) == nullptr;
}

void CFileDetailFrmConn::OnPaneCreated(QWidget* pane) {
    // Binding comes before the queued call below, so the log already has its manager when it is
    // told which worker to show.
    OnDetailPaneCreated(CBrowseFrm::FromChildWnd(this), pane);
    // A new log starts with the worker selected in the list, once it has its place here.
    if (qobject_cast<CFileGrellLog*>(pane))
        QMetaObject::invokeMethod(this, &CFileDetailFrmConn::ShowSelectedLog, Qt::QueuedConnection);
}

void CFileDetailFrmConn::ApplyPaneLayouts(const KT_PaneLayout& det, const KT_PaneLayout& log) {
    if (auto* list = qobject_cast<CFileGrellMain*>(
            splitter().FindPaneOfClass(browse_panes::kConnections, nullptr, true)))
        list->ApplyPaneLayout(det);
    if (auto* view = qobject_cast<CFileGrellLog*>(
            splitter().FindPaneOfClass(browse_panes::kProtocolLog, nullptr, true)))
        view->ApplyPaneLayout(log);
}

// The log is looked up again here because the call arrives later from the event loop, and the pane
// may have been removed by then. With no worker selected it is passed 0.
void CFileDetailFrmConn::ShowSelectedLog() {
    if (auto* view = qobject_cast<CFileGrellLog*>(
            splitter().FindPaneOfClass(browse_panes::kProtocolLog, nullptr, false)))
        view->ShowWorker(GetSelectedConn());
}

std::uint32_t CFileDetailFrmConn::GetSelectedConn() const {
    const auto* list = qobject_cast<const CFileGrellMain*>(
        splitter().FindPaneOfClass(browse_panes::kConnections, nullptr, false));
    return list ? list->SelectedWorker() : 0;
}

}  // namespace tarvex
