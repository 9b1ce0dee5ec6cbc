// The start-up dialog: a borderless splash with a picture per phase and a progress bar while a
// loading thread reads the data sources and, with `restore`, the interrupted requests (phases 0
// loading data sources, 1 loading requests, 2 initialising requests, 3 done). When the loading
// left requests that can be resumed, the user is asked on the user-interface thread which of them
// to resume (CDlgReqAsk) while the loading thread waits for the answer; UI "ReqResume" = 0 skips
// the question and the requests' own defaults decide. exec() answers 1 when loading succeeded,
// 0 otherwise.
//
// Cancel (also Escape, the close box, the exit sequence) only asks the library to stop loading
// early; the dialog stays until the loading thread has ended. Destroying the dialog waits for the
// thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/kt_informer.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class KT_Tvx;
class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace tarvex {

class CDlgStartup : public CKTDialog {
    Q_OBJECT

public:
    // Phases of the loading, as the loading thread reports them.
    enum Phase { kLoadingDs = 0, kLoadingReqs = 1, kInitReqs = 2, kDone = 3, kClose = 4 };
    // The progress bar in the dialog's pixels (left, top, right, bottom) and the dialog's size.
    static constexpr QRect kBar{QPoint(13, 225), QPoint(217, 237)};
    static constexpr QSize kSize{378, 302};

    CDlgStartup(KT_Tvx& facade, bool restore, QWidget* parent = nullptr);
    ~CDlgStartup() override;

    [[nodiscard]] int phase() const { return phase_; }
    [[nodiscard]] int percent() const { return percent_; }
    [[nodiscard]] bool success() const { return success_; }
    [[nodiscard]] bool cancelled() const { return cancel_.load(); }
    // The phases shown so far, in order (tests).
    [[nodiscard]] const QList<int>& phases_seen() const { return phases_seen_; }

    // The informer that carries the loading's progress to the dialog.
    static KT_Informer& StartupInformer();

    // Cancel asks the loading to stop; the dialog closes when the loading thread has ended.
    void reject() override;

signals:
    void phaseShown(int phase);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Load();
    void Post(int phase, bool success = false);
    void OnPhase(int phase, bool success);
    void DrainInformer();
    // Loading thread: whether the user's choice was applied by the resumption question; false
    // when it was not asked, not confirmed or the dialog went away.
    bool AskResumption();
    void CancelByDefaults();

    KT_Tvx& facade_;
    bool restore_;
    int phase_ = kLoadingDs;
    int percent_ = 0;
    bool success_ = false;
    bool started_ = false;
    QList<int> phases_seen_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> closing_{false};
    // How long the last picture stays: the services record's startup_final_pause, taken when the
    // dialog is made (the loading thread waits it).
    std::chrono::milliseconds final_pause_;
    std::thread loader_;
    // The answer of the resumption question, handed from the user-interface thread.
    std::mutex answer_lock_;
    std::condition_variable answer_cv_;
    int answer_ = -1;  // -1 while none
};

// The question which of the interrupted requests to resume. Each request that can be resumed, is
// not hidden and is not processed is listed, ticked as its resume default says; OK cancels the
// unticked ones and stores "Don't show this dialog again." as UI "ReqResume" (0 when ticked).
// Without a user it answers OK at once, so the requests' defaults decide, and stores nothing.
class CDlgReqAsk : public CKTDialog {
    Q_OBJECT

public:
    explicit CDlgReqAsk(KT_Tvx& facade, QWidget* parent = nullptr);

    [[nodiscard]] QTreeWidget* list() const { return list_; }
    [[nodiscard]] QPushButton* select_all() const { return select_all_; }
    [[nodiscard]] QPushButton* deselect_all() const { return deselect_all_; }
    [[nodiscard]] QCheckBox* dont_show() const { return dont_show_; }

    // Whether the loading found a request to offer.
    [[nodiscard]] static bool AnyResumable(KT_Tvx& facade);

public:
    // OK: the requests left unmarked are cancelled and, with a user, the switch is stored.
    void accept() override;

private:
    void SetAll(bool checked);
    void UpdateButtons();

    KT_Tvx& facade_;
    QTreeWidget* list_;
    QPushButton* select_all_;
    QPushButton* deselect_all_;
    QCheckBox* dont_show_;
};

}  // namespace tarvex
