// What the run controller needs of the windows around it, as two small interfaces, so that the
// controller links no toolkit and tests and the benchmark can run it without the main window:
// the progress window (FormRunning implements IRunProgress) and the main window (the program's
// main window implements IRunMainWindow; the run harness stands in for it).
//
// Everything runs on the user-interface thread: the run is single-threaded and lets the program
// handle its pending events (paints, Pause, Cancel, timers, reverse-DNS answers) only where it
// calls ProcessEvents or writes a stage bar.
#pragma once

#include <cstdint>
#include <string_view>

class IRunProgress {
public:
    // The stage bars, in the order a run passes them.
    enum Stage : int {
        kSetUp = 0,
        kUnzip = 1,
        kRescan = 2,
        kDnsLookup = 3,
        kAnalyze = 4,
        kSave = 5,
        kCreate = 6,
        kCleanUp = 7,
    };
    static constexpr int kStages = 8;

    virtual ~IRunProgress() = default;

    // Places the window where the main window is, clears it for a new run (every bar empty, no
    // cancel, no current item) and shows it.
    virtual void ShowForRun(int left, int top) = 0;
    virtual void HideAfterRun() = 0;
    // A bar's range runs from 0 to max; writing max does not redraw.
    virtual void SetStageMax(int stage, std::int32_t max) = 0;
    // Redraws the bar (a value at or past its max reads "Done") and lets the program handle its
    // pending events once.
    virtual void SetStageValue(int stage, std::int32_t value) = 0;
    virtual void SetStageDone(int stage) = 0;
    // The stage was stopped by Cancel: its bar stays where it was and reads "Cancelled".
    virtual void SetStageCancelled(int stage) = 0;
    // The item being worked on ("" for none).
    virtual void SetStatusText(std::string_view text) = 0;
    // True once the user confirmed Cancel; it stays so for the rest of the run.
    [[nodiscard]] virtual bool Cancelled() const = 0;
    // Lets the program handle its pending events once. Returns when a pause has ended.
    virtual void ProcessEvents() = 0;
};

class IRunMainWindow {
public:
    virtual ~IRunMainWindow() = default;

    // Where the progress window goes while it stands in the main window's place.
    [[nodiscard]] virtual int Left() const = 0;
    [[nodiscard]] virtual int Top() const = 0;
    // Hidden while the progress window is shown.
    virtual void SetVisible(bool visible) = 0;
    // The re-scan asks for the Log Files view to be refilled when the run ends.
    virtual void SetRefillListLogs(bool refill) = 0;
    // Refills the Log Files view when a re-scan asked for it.
    virtual void HandleListLogsRefill() = 0;
    // A run was recorded: refresh the Existing Reports and Filter Library views and show the
    // run's elapsed time.
    virtual void RunCompleted() = 0;
};
