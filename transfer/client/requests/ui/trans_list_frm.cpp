#include "transfer/client/requests/ui/trans_list_frm.h"

#include <QLayout>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>

#include "core/kt_layout.h"
#include "requests/kt_file_req_info_man.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/requests/ui/oscope_ctrl.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/widgets/list_view_sort.h"
#include "transfer/client/widgets/sheet_ctrl.h"

namespace tarvex {
namespace trans_list_frm {

const QString kListClass = QStringLiteral("tarvex::CTransListView");
const QString kFrameClass = QStringLiteral("tarvex::CTransListFrm");
constexpr double kNoSpeed = 0.0001;

void SetGround(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    widget.update();
}

}  // namespace trans_list_frm

QColor CTransListFrm::LayoutColour(std::uint32_t bgr) {
    return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
            static_cast<int>((bgr >> 16) & 0xFF)};
}

void CTransListFrm::RegisterPanes() {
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
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      vbar_(new QScrollBar(Qt::Vertical, this)),
      size_box_(new QWidget(this)),
      chart_timer_(new QTimer(this)) {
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
    sheet_->raise();
    hbar_->raise();
    vbar_->raise();
    hbar_->hide();
    vbar_->hide();
    size_box_->hide();
    if (CTransListView* list = List()) ConnectList(list);
    chart_timer_->setInterval(kChartPeriodMs);
    connect(chart_timer_, &QTimer::timeout, this, &CTransListFrm::FeedChart);
    chart_timer_->start();
    UpdateTabs();
}

CTransListFrm::~CTransListFrm() {
    chart_timer_->stop();
    // The list outlives this part of the window while the base class closes it.
    if (CTransListView* list = List()) {
        list->view_switched = nullptr;
        for (QScrollBar* bar : {list->horizontalScrollBar(), list->verticalScrollBar()})
            disconnect(bar, nullptr, this, nullptr);
    }
}

CTransListView* CTransListFrm::List() const {
    return qobject_cast<CTransListView*>(
        splitter().FindPaneOfClass(trans_list_frm::kListClass, nullptr, false));
}

void CTransListFrm::ConnectList(CTransListView* list) {
    list->view_switched = [this] { UpdateTabs(); };
    const auto resync = [this] {
        if (!laying_out_) RecalcLayout();
    };
    for (QScrollBar* bar : {list->horizontalScrollBar(), list->verticalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, this, resync);
        connect(bar, &QScrollBar::valueChanged, this, resync);
    }
    connect(hbar_, &QScrollBar::valueChanged, list,
            [list](int value) { list->horizontalScrollBar()->setValue(value); });
    connect(vbar_, &QScrollBar::valueChanged, list,
            [list](int value) { list->verticalScrollBar()->setValue(value); });
}

void CTransListFrm::Attach(KT_FileReqInfoMan* model) {
    if (CTransListView* list = List()) list->Attach(model);
    UpdateTabs();
}

void CTransListFrm::SetTraffic(double speed_in, std::uint32_t sessions, double speed_out) {
    speed_in_ = speed_in > trans_list_frm::kNoSpeed ? speed_in : 0;
    speed_out_ = speed_out > trans_list_frm::kNoSpeed ? speed_out : 0;
    connections_ = sessions;
}

void CTransListFrm::FeedChart() {
    chart_->connections = connections_;
    chart_->AppendValue(speed_in_ / 1024, 0);
    chart_->AppendValue(speed_out_ / 1024, 1);
}

void CTransListFrm::RunViewCommand(int command) {
    if (command == kCmdTraffic) {
        if (mode_ != 1) {
            mode_ = 1;
            sheet_->set_active_id(kCmdTraffic);
            horz_ = {};
            vert_ = {};
        }
        RecalcLayout();
        return;
    }
    if (command != kCmdActive && command != kCmdHistory) return;
    if (mode_ == 1) {
        mode_ = 0;
        horz_ = {};
        vert_ = {};
    }
    RecalcLayout();
    if (CTransListView* list = List()) list->ShowHistory(command == kCmdHistory);
    UpdateTabs();
}

void CTransListFrm::UpdateTabs() {
    const CTransListView* list = List();
    const bool history = list && list->model() && list->model()->hist();
    sheet_->set_active_id(history ? kCmdHistory : kCmdActive);
    if (mode_ == 1) {
        mode_ = 0;
        horz_ = {};
        vert_ = {};
    }
    RecalcLayout();
}

bool CTransListFrm::ViewShown(int command) const {
    if (command == kCmdTraffic) return mode_ == 1;
    const CTransListView* list = List();
    const bool history = list && list->model() && list->model()->hist();
    return mode_ == 0 && (command == kCmdHistory) == history;
}

bool CTransListFrm::SyncBar(QScrollBar& own, const QScrollBar* list_bar, ScrollState& last) {
    if (mode_ == 1 || !list_bar) {
        own.hide();
        return false;
    }
    const ScrollState now{.minimum = list_bar->minimum(),
                          .maximum = list_bar->maximum(),
                          .page = list_bar->pageStep(),
                          .value = list_bar->value()};
    // An empty list has nothing to scroll, however wide its columns.
    const CTransListView* list = List();
    const bool rows = list && list->topLevelItemCount() > 0;
    const bool needed = rows && now.page > 0 && now.maximum > now.minimum;
    if (now == last && own.isVisible() == needed) return needed;
    last = now;
    const QSignalBlocker quiet(&own);
    own.setRange(now.minimum, now.maximum);
    own.setPageStep(now.page);
    own.setSingleStep(list_bar->singleStep());
    own.setValue(now.value);
    own.setVisible(needed);
    return needed;
}

bool CTransListFrm::SyncHorzBar() {
    const CTransListView* list = List();
    return SyncBar(*hbar_, list ? list->horizontalScrollBar() : nullptr, horz_);
}

bool CTransListFrm::SyncVertBar() {
    const CTransListView* list = List();
    return SyncBar(*vbar_, list ? list->verticalScrollBar() : nullptr, vert_);
}

void CTransListFrm::RecalcLayout() {
    if (laying_out_) return;
    laying_out_ = true;
    const bool traffic = mode_ == 1;
    const bool h = SyncHorzBar();
    const bool v = SyncVertBar();
    const int cy = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int cx = cy;
    const int full_w = width();
    const int full_h = height();
    const int w = full_w - (v ? cx : 0);
    const int hgt = full_h - cy;
    splitter().setVisible(!traffic);
    layout()->setContentsMargins(0, 0, v ? cx : 0, cy + kFillerHeight);
    chart_->setGeometry(0, 0, w, hgt);
    chart_->setVisible(traffic);
    filler_->setGeometry(0, hgt - kFillerHeight, w, kFillerHeight);
    filler_->setVisible(!traffic);
    const int tabs = sheet_->GetTotalWidth();
    sheet_->setGeometry(0, full_h - cy, h ? tabs : full_w, cy);
    vbar_->setGeometry(full_w - cx, 0, cx, hgt);
    hbar_->setGeometry(tabs, full_h - cy, full_w - tabs - (v ? cx : 0), cy);
    size_box_->setGeometry(full_w - cx, full_h - cy, cx, cy);
    size_box_->setVisible(h && v);
    sheet_->update();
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
        palette.setBrush(QPalette::Base, picture.isNull() ? QBrush(ground) : QBrush(picture));
        palette.setColor(QPalette::Text, LayoutColour(layout.clr_txt()));
        list->setPalette(palette);
        list->viewport()->update();
    }
    trans_list_frm::SetGround(*filler_, ground);
    trans_list_frm::SetGround(*sheet_, ground);
    chart_->border_colour = ground;
    chart_->update();
}

}  // namespace tarvex
