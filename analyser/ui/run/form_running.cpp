/*
 * Shows how far an analysis run has come and lets the user pause or cancel it. Init clears the
 * window for a new run; the run then writes into it through the SetStage methods and SetStatusText
 * and learns of a cancellation from CancelFlag. Button clicks and the one-second timer are served
 * only while events are handled, which happens inside the run's own calls. Pause and Cancel stop
 * and start the shared stopwatch, and the clock label only reads it.
 */
#include "analyser/ui/run/form_running.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/ui/run/uc_progress.h"
#include "analyser/widgets/uc_3d_line.h"

namespace {

// A caption belongs to the stage with its index, so the order here must follow the stage numbers
// passed to the SetStage methods. The literals are translated by tr where the bars are made.
constexpr std::array<const char*, FormRunning::kStages> kStageCaptions = {
    "Set up",       "Unzip logs",   "Re-scan logs",   "DNS lookup",
    "Analyze logs", "Save results", "Create reports", "Clean up"};

QLabel* Label(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

FormRunning::FormRunning(QWidget* parent) : FormRunning(ElapsedTime::Instance(), parent) {}

// Qt::Window keeps this a separate top-level window even when it has a parent, which then owns it
// and lends it its icon.
FormRunning::FormRunning(ElapsedTime& stopwatch, QWidget* parent)
    : QWidget(parent, Qt::Window),
      stopwatch_(stopwatch),
      lab_cur_item_(Label(QStringLiteral("LabCurItem"), {}, this)),
      lab_elapsed_time_(Label(QStringLiteral("LabElapsedTime"), QStringLiteral("00:00:00"), this)),
      lab_memory_in_use_(Label(QStringLiteral("LabMemoryInUse"), {}, this)),
      but_help_(Button(QStringLiteral("ButHelp"), tr("&Help"), this)),
      but_pause_(Button(QStringLiteral("ButPause"), tr("&Pause"), this)),
      but_cancel_(Button(QStringLiteral("ButCancel"), tr("Cancel"), this)),
      timer_memory_(new QTimer(this)) {
    setObjectName(QStringLiteral("FormRunning"));
    setWindowTitle(QStringLiteral("Logvane 2006"));
    if (QWidget* main = parentWidget()) setWindowIcon(main->windowIcon());

    auto* layout = new QVBoxLayout(this);
    auto* heading = Label(QStringLiteral("LabHeading"), tr("Creating your report set"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(new Uc3dLine(this));
    for (std::size_t stage = 0; stage < kStages; ++stage) {
        stages_[stage] = new UcProgress(this);
        stages_[stage]->setObjectName(QStringLiteral("ProgressCtrl%1").arg(stage));
        stages_[stage]->SetCaption(tr(kStageCaptions[stage]));
        layout->addWidget(stages_[stage]);
    }
    lab_cur_item_->setMinimumWidth(360);
    // Item texts are shown literally; in the label's automatic format, text that looks like HTML
    // would be rendered as markup.
    lab_cur_item_->setTextFormat(Qt::PlainText);
    layout->addWidget(lab_cur_item_);

    auto* statistics = new QGroupBox(tr("Performance statistics"), this);
    statistics->setObjectName(QStringLiteral("FramePerformance"));
    auto* grid = new QGridLayout(statistics);
    grid->addWidget(new QLabel(tr("Elapsed time:"), statistics), 0, 0);
    grid->addWidget(lab_elapsed_time_, 0, 1);
    grid->addWidget(new QLabel(tr("Memory in use:"), statistics), 1, 0);
    grid->addWidget(lab_memory_in_use_, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(statistics);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(but_help_);
    buttons->addStretch(1);
    buttons->addWidget(but_pause_);
    buttons->addWidget(but_cancel_);
    layout->addLayout(buttons);

    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
    connect(but_pause_, &QPushButton::clicked, this, &FormRunning::Pause);
    connect(but_cancel_, &QPushButton::clicked, this, &FormRunning::Cancel);
    timer_memory_->setInterval(1000);
    connect(timer_memory_, &QTimer::timeout, this, &FormRunning::Tick);
    // The timer runs from here on, also while the window is hidden. The memory text is written at
    // once because the first tick comes a second later.
    timer_memory_->start();
    UpdateMemoryInfo();
}

void FormRunning::Init() {
    for (UcProgress* stage : stages_) stage->SetValue(-1);
    CancelFlag = false;
    SetStatusText(QString());
    // The stopwatch still holds the previous run's time until this run starts it.
    run_clock_started_ = stopwatch_.Running();
    ShowElapsedTime();
}

void FormRunning::ShowElapsedTime() {
    // Once the stopwatch was seen running, the flag stays set until the next Init, so a pause
    // keeps its time on show: stopped at 75 seconds, the label still reads 00:01:15 instead of
    // 00:00:00.
    if (!run_clock_started_ && stopwatch_.Running()) run_clock_started_ = true;
    lab_elapsed_time_->setText(ClockText(run_clock_started_ ? stopwatch_.ElapsedSeconds() : 0));
}

void FormRunning::ShowForRun(int left, int top) {
    move(left, top);
    // Reset before showing, so the previous run's bars and item do not appear.
    Init();
    show();
}

void FormRunning::HideAfterRun() {
    hide();
}

void FormRunning::SetStageMax(int stage, std::int32_t max) {
    // A stage outside 0 to 7 is ignored, here and in the other SetStage methods.
    if (stage >= 0 && stage < static_cast<int>(kStages))
        stages_[static_cast<std::size_t>(stage)]->SetMax(max);
}

void FormRunning::SetStageValue(int stage, std::int32_t value) {
    if (stage < 0 || stage >= static_cast<int>(kStages)) return;
    stages_[static_cast<std::size_t>(stage)]->SetValue(value);
    if (StageValueShown) StageValueShown(stage, value);
}

void FormRunning::SetStageDone(int stage) {
    if (stage >= 0 && stage < static_cast<int>(kStages))
        stages_[static_cast<std::size_t>(stage)]->Done();
}

void FormRunning::SetStageCancelled(int stage) {
    if (stage >= 0 && stage < static_cast<int>(kStages))
        stages_[static_cast<std::size_t>(stage)]->ShowCancelled();
}

void FormRunning::SetStatusText(std::string_view text) {
    // A view need not end in a zero byte, so its length is passed along.
    SetStatusText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void FormRunning::ProcessEvents() {
    QCoreApplication::processEvents();
}

void FormRunning::SetStatusText(const QString& text) {
    lab_cur_item_->setText(text);
    lab_cur_item_->setToolTip(text);
}

QString FormRunning::Megabytes(std::uint64_t bytes) {
    // Rounding once, to tenths, lets a carry reach the whole part. 1053818880 bytes give 10050
    // tenths: the loop takes 1005, writes "005" and a comma, then "1", and the result is
    // "1,005.0". A whole part of 0 skips the loop and leaves nothing before the point.
    const auto tenths = static_cast<std::uint64_t>(std::llround(bytes / 1048576.0 * 10));
    QString whole;
    for (std::uint64_t rest = tenths / 10, group = 0; rest > 0; rest /= 1000, ++group) {
        const QString digits = QString::number(rest % 1000);
        whole.prepend(rest >= 1000 ? digits.rightJustified(3, QLatin1Char('0')) : digits);
        if (rest >= 1000) whole.prepend(QLatin1Char(','));
    }
    return whole + QLatin1Char('.') + QString::number(tenths % 10);
}

QString FormRunning::ClockText(std::int64_t seconds) {
    // 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void FormRunning::UpdateMemoryInfo() {
    const WinApi::WorkingSet memory = WinApi::GetWorkingSet();
    lab_memory_in_use_->setText(Megabytes(memory.current) + QStringLiteral(" MB, max = ") +
                                Megabytes(memory.peak) + QStringLiteral("MB"));
}

void FormRunning::Tick() {
    UpdateMemoryInfo();
    ShowElapsedTime();
}

// The Resume click arrives as a second call, nested in the event loop of the first. It clears
// PauseFlag and returns, and then the waiting call ends too.
void FormRunning::Pause() {
    PauseFlag = !PauseFlag;
    if (!PauseFlag) {
        // A pause before the run started its stopwatch leaves it stopped.
        if (resume_stopwatch_) stopwatch_.Start();
        but_pause_->setText(tr("&Pause"));
        return;
    }
    // Read before Stop, since afterwards the stopwatch no longer tells whether it had been
    // running.
    resume_stopwatch_ = stopwatch_.Running();
    stopwatch_.Stop();
    but_pause_->setText(tr("&Resume"));
    // The run waits here: its own step called in to handle events, and this click returns only
    // when Resume or a confirmed Cancel ends the pause.
    while (PauseFlag) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void FormRunning::Cancel() {
    if (CancelFlag) return;
    // The question's time is not the run's; a paused run stays paused on No.
    const bool was_running = stopwatch_.Running();
    stopwatch_.Stop();
    const MsgAnswer answer = UiHooks::MessageBox("Are you sure you want to cancel the analysis?",
                                                 MsgButtons::YesNo, MsgIcon::Question);
    if (was_running) stopwatch_.Start();
    // Any answer but No confirms the cancellation.
    if (answer == MsgAnswer::No) return;
    CancelFlag = true;
    if (PauseFlag) {
        // Clearing PauseFlag ends the loop in the waiting Pause call. CancelFlag is already set by
        // then, so the run finds it as soon as it gets control back.
        PauseFlag = false;
        stopwatch_.Start();
        but_pause_->setText(tr("&Pause"));
    }
}

void FormRunning::closeEvent(QCloseEvent* event) {
    // The title bar's close is refused; the run controller hides and deletes the window.
    event->ignore();
}
