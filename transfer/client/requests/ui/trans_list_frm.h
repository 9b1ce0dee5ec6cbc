// The transfer window: the main window's pane in which the user watches the requests. It holds
// the request list (its "Active" or "History" view) or, in the "Traffic" view, the traffic chart
// in its place, and a bottom row with the tab strip of the three views and the window's own
// scroll bars, which mirror the list's (the list shows none). Twice a second it feeds the chart
// with the download and upload speed and the number of connections the main window keeps in it.
#pragma once

#include <QScrollBar>

#include <cstdint>

#include "transfer/client/shell/command_ids.h"
#include "transfer/client/shell/ui/inner_frm.h"
#include "transfer/client/widgets/frame_bars.h"

class KT_FileReqInfoMan;
class KT_PaneLayout;
class QTimer;

namespace tarvex {

class COScopeCtrl;
class CSheetCtrl;
class CEmptyWnd;
class CTransListView;

class CTransListFrm : public CInnerFrm {
    Q_OBJECT

public:
    // The view commands (tabs and the "S&how" menu).
    static constexpr int kCmdActive = kCmdViewActive;
    static constexpr int kCmdHistory = kCmdViewHistory;
    static constexpr int kCmdTraffic = kCmdViewTraffic;
    // The strip between the list and the bottom row.
    static constexpr int kFillerHeight = 5;
    static constexpr int kChartPeriodMs = 500;

    // A colour of a pane layout (0x00BBGGRR).
    [[nodiscard]] static QColor LayoutColour(std::uint32_t bgr);
    // Registers the transfer window and its request list with the pane factory.
    static void RegisterPanes();

    explicit CTransListFrm(QWidget* parent = nullptr);
    ~CTransListFrm() override;

    [[nodiscard]] CTransListView* List() const;
    [[nodiscard]] COScopeCtrl& chart() const { return *chart_; }
    [[nodiscard]] CSheetCtrl& sheet() const { return *sheet_; }
    [[nodiscard]] QScrollBar& hbar() const { return bars_->hbar(); }
    [[nodiscard]] QScrollBar& vbar() const { return bars_->vbar(); }
    [[nodiscard]] QWidget& size_box() const { return bars_->size_box(); }

    // Hands the list the request model (once).
    void Attach(KT_FileReqInfoMan* model);

    // The traffic numbers, from the session statistics of the whole library; a speed of 0.0001
    // bytes per second or less counts as 0.
    void SetTraffic(double speed_in, std::uint32_t sessions, double speed_out);
    [[nodiscard]] double speed_in() const { return speed_in_; }
    [[nodiscard]] double speed_out() const { return speed_out_; }
    [[nodiscard]] std::uint32_t connections() const { return connections_; }
    // One sample per series for the chart, in KB per second, and the connection count.
    void FeedChart();

    // 0: a list view is shown; 1: the traffic chart.
    [[nodiscard]] int mode() const { return mode_; }
    // Runs a view command ("Active", "History", "Traffic").
    void RunViewCommand(int command);
    // The tab of the list's view ("History" or "Active"); leaves traffic mode; lays out again.
    void UpdateTabs();
    // The command's menu state: checked and disabled while its view is shown.
    [[nodiscard]] bool ViewShown(int command) const;

    // Colours of the "LIST_" pane layout: the list's colours and background picture, and the
    // background colour for the filler, the tab strip and the chart's border.
    void ApplyLayout(const KT_PaneLayout& layout);

    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The bars may show: a list is shown and has rows (an empty list has nothing to scroll,
    // however wide its columns).
    [[nodiscard]] bool BarsAllowed() const;

    COScopeCtrl* chart_;
    CSheetCtrl* sheet_;
    CEmptyWnd* filler_;
    CFrameBars* bars_;
    QTimer* chart_timer_;
    double speed_in_ = 0;
    double speed_out_ = 0;
    std::uint32_t connections_ = 0;
    int mode_ = 0;
    bool laying_out_ = false;
};

}  // namespace tarvex
