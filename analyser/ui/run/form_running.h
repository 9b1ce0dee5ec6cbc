// FormRunning: the window shown while an analysis run is in progress, in the main window's place:
// one captioned bar per stage of the run (ProgressCtrl 0-7: set up, unzip, re-scan, DNS lookup,
// analyze, save, create, clean up), the item being worked on, the run's elapsed time and the
// memory the program uses (refreshed every second), and Help, Pause/Resume and Cancel.
//
// The run is single-threaded: it reads CancelFlag between its steps and lets the window handle
// its events whenever a stage bar is written, so the buttons are served then. Pause keeps the
// window handling events inside its click until Resume or a confirmed Cancel, so the run does not
// advance meanwhile; the run's stopwatch stands still during a pause. Cancel asks first; once
// confirmed, CancelFlag stays set for the rest of the run and a paused run is released to see it.
// Closing the window from its title bar is refused; the run controller hides it.
//
// It is the run controller's progress window (IRunProgress, run_windows.h).
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analyser/run/run_windows.h"

class ElapsedTime;
class QLabel;
class QPushButton;
class QTimer;
class UcProgress;

class FormRunning : public QWidget, public IRunProgress {
    Q_OBJECT

public:
    static constexpr std::size_t kStages = 8;

    // stopwatch: the run's stopwatch (the program's own unless a test gives one).
    explicit FormRunning(QWidget* parent = nullptr);
    FormRunning(ElapsedTime& stopwatch, QWidget* parent = nullptr);

    // Set once the user confirmed the cancellation; the run stops at its next check.
    bool CancelFlag = false;
    // True while the run is paused.
    bool PauseFlag = false;
    // Called after a stage bar shows a value the run wrote (the window pictures take theirs
    // then); empty for none.
    std::function<void(int stage, std::int32_t value)> StageValueShown;

    // A new run: every stage bar empty (Value -1), CancelFlag off, no current item.
    void Init();
    // The current item, also as the label's tooltip (the label may cut it off).
    void SetStatusText(const QString& text);
    // "45.3 MB, max = 60.1MB": the working set and its peak.
    void UpdateMemoryInfo();

    // IRunProgress.
    void ShowForRun(int left, int top) override;
    void HideAfterRun() override;
    void SetStageMax(int stage, std::int32_t max) override;
    void SetStageValue(int stage, std::int32_t value) override;
    void SetStageDone(int stage) override;
    void SetStageCancelled(int stage) override;
    void SetStatusText(std::string_view text) override;
    [[nodiscard]] bool Cancelled() const override { return CancelFlag; }
    void ProcessEvents() override;

    [[nodiscard]] UcProgress* ProgressCtrl(std::size_t stage) const { return stages_[stage]; }
    [[nodiscard]] QLabel* LabCurItem() const { return lab_cur_item_; }
    [[nodiscard]] QLabel* LabElapsedTime() const { return lab_elapsed_time_; }
    [[nodiscard]] QLabel* LabMemoryInUse() const { return lab_memory_in_use_; }
    [[nodiscard]] QPushButton* ButHelp() const { return but_help_; }
    [[nodiscard]] QPushButton* ButPause() const { return but_pause_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QTimer* TimerMemory() const { return timer_memory_; }

    // "#,###.0" of bytes in megabytes: thousands separated, one decimal, no 0 before the point
    // below 1 (524288 bytes -> ".5").
    [[nodiscard]] static QString Megabytes(std::uint64_t bytes);
    // HH:MM:SS of whole seconds, the hours counted modulo 24 (90061 -> "01:01:01").
    [[nodiscard]] static QString ClockText(std::int64_t seconds);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Pause();
    void Cancel();
    void Tick();
    // The run's time; 00:00:00 until the run starts the stopwatch.
    void ShowElapsedTime();

    ElapsedTime& stopwatch_;
    std::array<UcProgress*, kStages> stages_{};
    QLabel* lab_cur_item_;
    QLabel* lab_elapsed_time_;
    QLabel* lab_memory_in_use_;
    QPushButton* but_help_;
    QPushButton* but_pause_;
    QPushButton* but_cancel_;
    QTimer* timer_memory_;
    bool run_clock_started_ = true;
    bool resume_stopwatch_ = false;
};
