/*
 * Shows a request list and a speed chart in turn in one area, with a tab strip and scroll bars in
 * the row below. mode_ decides which of the two is visible, and RecalcLayout places everything
 * from it. A tab click goes to RunViewCommand, which passes the choice on to the list; when the
 * list refreshes after a switch, it calls back into UpdateTabs, which takes the active tab from
 * the model. The chart runs apart from this: SetTraffic only stores numbers, and a timer has
 * FeedChart plot them.
 */
#include "transfer/client/requests/ui/trans_list_frm.h"

#include <QLayout>
#include <QResizeEvent>
#include <QTimer>

#include "model/kt_file_req_info_man.h"
#include "model/kt_layout.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/requests/ui/oscope_ctrl.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/widgets/empty_wnd.h"
#include "transfer/client/widgets/list_view_sort.h"
#include "transfer/client/widgets/sheet_ctrl.h"

namespace tarvex {
namespace trans_list_frm {

const QString kListClass = QStringLiteral("tarvex::CTransListView");
const QString kFrameClass = QStringLiteral("tarvex::CTransListFrm");
constexpr double kNoSpeed = 0.0001;

}  // namespace trans_list_frm

// The lowest byte is red, the reverse of the usual RGB order: 0x00FF8000 gives red 0, green 128
// and blue 255.
QColor CTransListFrm::LayoutColour(std::uint32_t bgr) {
    return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
            static_cast<int>((bgr >> 16) & 0xFF)};
}

void CTransListFrm::RegisterPanes() {
    // The static's initialiser runs once per process, so the constructor can call this for each
    // window without registering the classes twice.
    static const bool registered = [] {
        PaneFactory::Register(trans_list_frm::kListClass,
                              [] { return static_cast<QWidget*>(new CTransListView()); });
        PaneFactory::Register(trans_list_frm::kFrameClass,
                              [] { return static_cast<QWidget*>(new CTransListFrm()); },
                              {{.class_name = trans_list_frm::kListClass, .side = 0, .size = 0}});
        return true;
    }();
    (void)registered;
}

CTransListFrm::CTransListFrm(QWidget* parent)
    : CInnerFrm(false, {{.class_name = trans_list_frm::kListClass, .side = 0, .size = 0}}, {},
                parent),
      chart_(new COScopeCtrl(QColor(0, 0, 64), QStringLiteral("connection(s)"), this)),
      sheet_(new CSheetCtrl(QColor(255, 255, 255), true, this)),
      filler_(new CEmptyWnd(this)),
      bars_(new CFrameBars(this)),
      chart_timer_(new QTimer(this)) {
    // Comes before AddPane, which names the list only by its class string.
    RegisterPanes();
    (void)splitter().AddPane({.class_name = trans_list_frm::kListClass, .side = 0});
    chart_->resize(300, 200);
    chart_->lower_bound = 0.0;
    chart_->units = QStringLiteral("KB/sec");
    chart_->grid_colour = QColor(192, 192, 255);
    chart_->series_names = {QStringLiteral("Download"), QStringLiteral("Upload")};
    chart_->series_colours = {QColor(255, 0, 0), QColor(0, 255, 0)};
    chart_->hide();
    sheet_->AddSheet(QStringLiteral("Active"), kCmdActive, true);
    sheet_->AddSheet(QStringLiteral("History"), kCmdHistory, true);
    sheet_->AddSheet(QStringLiteral("Traffic"), kCmdTraffic, true);
    connect(sheet_, &CSheetCtrl::sheetClicked, this, &CTransListFrm::RunViewCommand);
    if (CTransListView* list = List()) {
        // Captures this window, so the destructor has to clear it again.
        list->view_switched = [this] { UpdateTabs(); };
        // Moving the list during a layout can report a change of its own; the flag keeps that from
        // starting another layout.
        bars_->Attach(list, [this] {
            if (!laying_out_) RecalcLayout();
        });
        connect(list, &CListViewSort::geometriesUpdated, bars_, &CFrameBars::FollowView);
    }
    chart_timer_->setInterval(kChartPeriodMs);
    connect(chart_timer_, &QTimer::timeout, this, &CTransListFrm::FeedChart);
    chart_timer_->start();
    UpdateTabs();
}

CTransListFrm::~CTransListFrm() {
    // No sample may be fed to the chart once the teardown has begun.
    chart_timer_->stop();
    // The list outlives this part of the window while the base class closes it.
    if (CTransListView* list = List()) list->view_switched = nullptr;
    bars_->Detach();
}

// Looked up in the splitter at each call instead of being cached, so callers must be ready for
// null when the pane is not there.
CTransListView* CTransListFrm::List() const {
    return qobject_cast<CTransListView*>(
        splitter().FindPaneOfClass(trans_list_frm::kListClass, nullptr, false));
}

void CTransListFrm::Attach(KT_FileReqInfoMan* model) {
    if (CTransListView* list = List()) list->Attach(model);
    // The model may already be in its history view, which the tab must then show.
    UpdateTabs();
}

void CTransListFrm::SetTraffic(double speed_in, std::uint32_t sessions, double speed_out) {
    speed_in_ = speed_in > trans_list_frm::kNoSpeed ? speed_in : 0;
    speed_out_ = speed_out > trans_list_frm::kNoSpeed ? speed_out : 0;
    connections_ = sessions;
}

void CTransListFrm::FeedChart() {
    chart_->connections = connections_;
    // 51200 bytes per second is plotted as 50. Series 0 and 1 follow the order of series_names in
    // the constructor.
    chart_->AppendValue(speed_in_ / 1024, 0);
    chart_->AppendValue(speed_out_ / 1024, 1);
}

void CTransListFrm::RunViewCommand(int command) {
    if (command == kCmdTraffic) {
        // Choosing the chart leaves the model alone, so the list keeps its Active or History view
        // behind it.
        if (mode_ != 1) {
            mode_ = 1;
            sheet_->set_active_id(kCmdTraffic);
            bars_->Forget();
        }
        RecalcLayout();
        return;
    }
    if (command != kCmdActive && command != kCmdHistory) return;
    if (mode_ == 1) {
        mode_ = 0;
        bars_->Forget();
    }
    RecalcLayout();
    if (CTransListView* list = List()) list->ShowHistory(command == kCmdHistory);
    // Needed even though the list reports a switch itself: without a model ShowHistory does
    // nothing, and the tab must fall back to "Active".
    UpdateTabs();
}

void CTransListFrm::UpdateTabs() {
    const CTransListView* list = List();
    const bool history = list && list->model() && list->model()->hist();
    sheet_->set_active_id(history ? kCmdHistory : kCmdActive);
    // A refresh of the list therefore also brings it back in front of the chart.
    if (mode_ == 1) {
        mode_ = 0;
        bars_->Forget();
    }
    RecalcLayout();
}

bool CTransListFrm::ViewShown(int command) const {
    if (command == kCmdTraffic) return mode_ == 1;
    const CTransListView* list = List();
    const bool history = list && list->model() && list->model()->hist();
    // For "Active" the comparison is false == history, so it holds just when the model is not in
    // its history view.
    return mode_ == 0 && (command == kCmdHistory) == history;
}

bool CTransListFrm::BarsAllowed() const {
    const CTransListView* list = List();
    return mode_ != 1 && list && list->topLevelItemCount() > 0;
}

void CTransListFrm::RecalcLayout() {
    // Placing the children can lead back here; the nested call is dropped, as the running one
    // already covers it.
    if (laying_out_) return;
    laying_out_ = true;
    const bool traffic = mode_ == 1;
    bars_->LayOut(BarsAllowed(), [this, traffic](bool h, bool v) {
        const int extent = bars_->Extent();
        const int w = width() - (v ? extent : 0);
        // The bottom row is taken off even without a horizontal bar, because the tab strip stands
        // there; the right edge is given up only for a visible vertical bar. With 400 by 300
        // pixels, an extent of 16 and a vertical bar, w is 384 and hgt 284, the filler starts at
        // 279 and the list's bottom margin is 21.
        const int hgt = height() - extent;
        splitter().setVisible(!traffic);
        layout()->setContentsMargins(0, 0, v ? extent : 0, extent + kFillerHeight);
        chart_->setGeometry(0, 0, w, hgt);
        chart_->setVisible(traffic);
        filler_->setGeometry(0, hgt - kFillerHeight, w, kFillerHeight);
        filler_->setVisible(!traffic);
        bars_->Place(*sheet_, sheet_->GetTotalWidth(), h, v);
    });
    laying_out_ = false;
}

void CTransListFrm::resizeEvent(QResizeEvent* event) {
    CInnerFrm::resizeEvent(event);
    RecalcLayout();
}

void CTransListFrm::ApplyLayout(const KT_PaneLayout& layout) {
    const QColor ground = LayoutColour(layout.clr_bckg());
    if (CTransListView* list = List()) {
        QPalette palette = list->palette();
        const QString image = ToQString(layout.path_bckg_img(true));
        const QPixmap picture = image.isEmpty() ? QPixmap() : QPixmap(image);
        // An empty path and a picture that cannot be loaded both end in a null pixmap, and the
        // plain colour is used.
        palette.setBrush(QPalette::Base, picture.isNull() ? QBrush(ground) : QBrush(picture));
        palette.setColor(QPalette::Text, LayoutColour(layout.clr_txt()));
        list->setPalette(palette);
        list->viewport()->update();
    }
    CFrameBars::SetGround(*filler_, ground);
    sheet_->SetGround(ground);
    chart_->border_colour = ground;
    chart_->update();
}

}  // namespace tarvex
