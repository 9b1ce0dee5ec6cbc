// MainWindowDrops: the main window's drop handling (OleDnd, ole_dnd.h) on Qt: the handler that
// every window and view passes its drags to (DropHook), the main window's two drop timers
// TimerDnd and TimerDndAction (50 ms, one-shot), and the filter windows' view of the main window
// (IFilterViewsHost: drops allowed only on the New Report Set view with a site open; action links
// run from TimerDndAction).
//
// The main window makes one with its own two timers, passing a host that answers for its current
// view and open site and arms the New Report Set view's filter-list drop
// (UcNewReport::EnableDndTimer). The program's services reach it through ProgramDrops, which the
// program makes at start-up and attaches to the main window's drops. Drags over the main window
// and over its controls without drop handling of their own reach the handler through DropHook
// (the main window forwards them); the filter windows' own drop targets ask the services'
// IFilterViewsHost.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "analyser/ui/filters/filter_views_host.h"

class QMimeData;
struct Services;

class IMainDropHost {
public:
    virtual ~IMainDropHost() = default;
    [[nodiscard]] virtual std::int32_t CurrentView() const = 0;
    [[nodiscard]] virtual bool SiteOpen() const = 0;
    // Arms the filter list's deferred drop of the New Report Set view.
    virtual void ArmNewReportDrop() = 0;
};

class MainWindowDrops : public QObject {
    Q_OBJECT

public:
    // With timers of its own.
    MainWindowDrops(IMainDropHost& host, QObject* parent = nullptr);
    // With the main window's TimerDnd and TimerDndAction (not owned; they are made one-shot,
    // 50 ms, and connected here, so the main window connects nothing else to them).
    MainWindowDrops(IMainDropHost& host, QTimer& timer_dnd, QTimer& timer_dnd_action,
                    QObject* parent = nullptr);
    ~MainWindowDrops() override;

    // The filter windows' view of the main window.
    [[nodiscard]] IFilterViewsHost& ViewsHost() { return *views_host_; }

    // The DropHook handler: drop false asks whether the data may be dropped; drop true takes it
    // (keeps it as the pending drop and starts TimerDnd). False when refused.
    bool Offer(const QMimeData* data, bool drop);

    [[nodiscard]] QTimer* TimerDnd() { return timer_dnd_; }
    [[nodiscard]] QTimer* TimerDndAction() { return timer_dnd_action_; }

private:
    void OnTimerDnd();
    void OnTimerDndAction();

    IMainDropHost& host_;
    QTimer own_dnd_;
    QTimer own_dnd_action_;
    QTimer* timer_dnd_;
    QTimer* timer_dnd_action_;
    std::unique_ptr<IFilterViewsHost> views_host_;
};

// The program's drop services (services.h: drop and filter_views), made before the main window
// and attached to its drops while they exist. Unattached (before the main window, after it is
// gone) nothing is dropped and the filter windows get FilterViewsHost's default.
class ProgramDrops final : public IFilterViewsHost {
public:
    // Puts the drop handler and this as the filter windows' host into services.
    static void AddTo(Services& services, const std::shared_ptr<ProgramDrops>& drops);

    void Attach(MainWindowDrops* drops) { drops_ = drops; }
    bool Offer(const QMimeData* data, bool drop);
    [[nodiscard]] bool DropsAllowed() const override;
    void EnableDropActionTimer() override;

private:
    QPointer<MainWindowDrops> drops_;
};
