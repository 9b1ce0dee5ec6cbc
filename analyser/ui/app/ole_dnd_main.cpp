/*
 * Carries dropped data from a drag event to the New Report Set view in two steps. Offer checks the
 * window's state and the data, and an accepted drop only starts a timer, whose timeout takes the
 * pending drop and arms the host. Action links take a second path through MainViewsHost and the
 * other timer. ProgramDrops stands in front of both for the services and forwards to whichever
 * MainWindowDrops is attached.
 */
#include "analyser/ui/app/ole_dnd_main.h"

#include <QMimeData>

#include "analyser/app/ole_dnd.h"
#include "analyser/common/services.h"
#include "analyser/ui/filters/drop_target.h"

namespace {

// The filter windows' view of the main window.
class MainViewsHost final : public IFilterViewsHost {
public:
    explicit MainViewsHost(IMainDropHost& host, QTimer& action_timer)
        : host_(host), action_timer_(action_timer) {}
    bool DropsAllowed() const override {
        return host_.CurrentView() == OleDnd::kDropView && host_.SiteOpen();
    }
    void EnableDropActionTimer() override {
        // The drop is kept before the timer starts, because the timeout handler passes no data
        // along and works from what was kept.
        OleDnd::KeepDropForAction();
        action_timer_.start();
    }

private:
    IMainDropHost& host_;
    QTimer& action_timer_;
};

}  // namespace

// Passing members that are not yet constructed works because the other constructor merely binds
// and stores them in its initialisers. Its body, the first place to use the timers, runs after
// they are built.
MainWindowDrops::MainWindowDrops(IMainDropHost& host, QObject* parent)
    : MainWindowDrops(host, own_dnd_, own_dnd_action_, parent) {
    own_dnd_.setObjectName(QStringLiteral("TimerDnd"));
    own_dnd_action_.setObjectName(QStringLiteral("TimerDndAction"));
}

MainWindowDrops::MainWindowDrops(IMainDropHost& host, QTimer& timer_dnd, QTimer& timer_dnd_action,
                                 QObject* parent)
    : QObject(parent),
      host_(host),
      timer_dnd_(&timer_dnd),
      timer_dnd_action_(&timer_dnd_action),
      views_host_(std::make_unique<MainViewsHost>(host, timer_dnd_action)) {
    for (QTimer* timer : {timer_dnd_, timer_dnd_action_}) {
        timer->setSingleShot(true);
        timer->setInterval(OleDnd::kMainDropTimerMs);
    }
    connect(timer_dnd_, &QTimer::timeout, this, &MainWindowDrops::OnTimerDnd);
    connect(timer_dnd_action_, &QTimer::timeout, this, &MainWindowDrops::OnTimerDndAction);
}

MainWindowDrops::~MainWindowDrops() = default;

bool MainWindowDrops::Offer(const QMimeData* data, bool drop) {
    const OleDnd::MainWindowState state{.current_view = host_.CurrentView(),
                                        .site_open = host_.SiteOpen()};
    const OleDnd::DropContents contents = DropTarget::ContentsOf(data);
    // A question ends here, so hovering never starts the timer.
    if (!drop) return OleDnd::MainWindowReading(state, contents).has_value();
    if (!OleDnd::MainWindowDrop(state, contents)) return false;
    // Offer returns before the drop is acted on. Starting a running QTimer restarts it, so a
    // second drop within the 50 ms leads to one timeout.
    timer_dnd_->start();
    return true;
}

void MainWindowDrops::OnTimerDnd() {
    if (OleDnd::TakePendingDrop()) host_.ArmNewReportDrop();
}

void MainWindowDrops::OnTimerDndAction() {
    OleDnd::RunPendingDropAction();
}

void ProgramDrops::AddTo(Services& services, const std::shared_ptr<ProgramDrops>& drops) {
    // The lambda and filter_views each share ownership, so the object lives as long as the
    // services hold either.
    services.drop = [drops](const QMimeData* data, bool drop) { return drops->Offer(data, drop); };
    services.filter_views = drops;
}

bool ProgramDrops::Offer(const QMimeData* data, bool drop) {
    // The QPointer turns null when the attached MainWindowDrops is destroyed, so this test covers
    // both before and after the window's life.
    return drops_ != nullptr && drops_->Offer(data, drop);
}

bool ProgramDrops::DropsAllowed() const {
    if (drops_ == nullptr) return FilterViewsHost::Fallback().DropsAllowed();
    return drops_->ViewsHost().DropsAllowed();
}

void ProgramDrops::EnableDropActionTimer() {
    if (drops_ == nullptr)
        FilterViewsHost::Fallback().EnableDropActionTimer();
    else
        drops_->ViewsHost().EnableDropActionTimer();
}
