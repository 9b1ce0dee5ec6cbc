/*
 * Takes the locks on a set of folders and, while another program holds them, keeps trying until
 * they are free, the user cancels or a time limit passes. Each start first polls quietly. If the
 * folders are still busy, the wait is logged, then goes on in a message box or, without a user, in
 * a second blocking poll. The text in `why` travels back through the helpers, and the caller reads
 * an empty one as a cancel.
 */
#include "transfer/client/program/folder_hold.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "core/kt_file.h"
#include "core/kt_log.h"

namespace tarvex {
namespace {

using Clock = std::chrono::steady_clock;

// The locks' first answer that is not "another program holds them", or kBusy at `until`.
KT_FolderLocks::Outcome TryUntil(KT_FolderLocks& locks, const std::vector<std::string>& folders,
                                 Clock::time_point until, std::chrono::milliseconds poll,
                                 std::string& why) {
    // The locks are tried before the clock is read, so even a deadline already past gets one
    // attempt. The last sleep may overrun `until` by about one `poll`.
    for (;;) {
        const KT_FolderLocks::Outcome outcome = locks.take(folders, why);
        if (outcome != KT_FolderLocks::Outcome::kBusy || Clock::now() >= until) return outcome;
        std::this_thread::sleep_for(poll);
    }
}

// The window that says the folders are in use; it closes itself once this process holds them.
// True when it did, false when the user cancelled.
bool WaitInWindow(KT_FolderLocks& locks, const std::vector<std::string>& folders,
                  std::chrono::milliseconds poll, std::string& why) {
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kFoldersBusyTitle),
                    QString::fromStdString(FoldersBusyText(folders) + " " + kFoldersBusyCancel),
                    QMessageBox::Cancel);
    bool failed = false;
    QTimer retry;
    // Runs on this thread inside the box's event loop, so the window stays responsive between
    // tries. Busy leaves the timer running; the other outcomes end `exec`.
    QObject::connect(&retry, &QTimer::timeout, &box, [&] {
        switch (locks.take(folders, why)) {
            case KT_FolderLocks::Outcome::kBusy:
                return;
            case KT_FolderLocks::Outcome::kFailed:
                failed = true;
                break;
            case KT_FolderLocks::Outcome::kHeld:
                break;
        }
        retry.stop();
        box.done(QMessageBox::Ok);
    });
    retry.start(static_cast<int>(poll.count()));
    (void)box.exec();
    retry.stop();
    if (failed) return false;
    // The locks decide, not the button: once they are held the start goes on.
    if (locks.held()) return true;
    // Drops what a busy try may have left, since empty means cancelled.
    why.clear();
    return false;
}

}  // namespace

std::string FoldersBusyText(const std::vector<std::string>& folders) {
    std::vector<std::string> distinct;
    for (const std::string& folder : folders)
        if (std::find(distinct.begin(), distinct.end(), folder) == distinct.end())
            distinct.push_back(folder);
    std::string names;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        // "/a", "/b", "/a" gives "/a or /b"; three distinct folders give "/a, /b or /c".
        if (i > 0) names += i + 1 == distinct.size() ? " or " : ", ";
        names += distinct[i];
    }
    return "Another program (a tvx-run, or another Tarvex) uses " + names +
           ". Tarvex starts as soon as it has ended.";
}

bool HoldClientFolders(KT_FolderLocks& locks, const std::vector<std::string>& folders,
                       bool interactive, const FolderHoldPolicy& policy, std::string& why) {
    const Clock::time_point start = Clock::now();
    KT_FolderLocks::Outcome outcome =
        TryUntil(locks, folders, start + policy.quiet, policy.poll, why);
    if (outcome == KT_FolderLocks::Outcome::kBusy) {
        const std::string text = FoldersBusyText(folders);
        KT_LogMan::singleton().log_format(KT_LOG_INFO, u"%s", KT_File::from_native(text));
        if (interactive) {
            if (!WaitInWindow(locks, folders, policy.poll, why)) {
                if (!why.empty()) why = "The folders cannot be locked: " + why;
                return false;
            }
            return true;
        }
        std::fprintf(stderr, "tarvex: %s\n", text.c_str());
        // Counted from `start`, so the quiet wait is included: with 5 seconds and 10 minutes, 9:55
        // remain.
        outcome = TryUntil(locks, folders, start + policy.unattended, policy.poll, why);
    }
    switch (outcome) {
        case KT_FolderLocks::Outcome::kHeld:
            return true;
        case KT_FolderLocks::Outcome::kFailed:
            why = "The folders cannot be locked: " + why;
            return false;
        case KT_FolderLocks::Outcome::kBusy:
            break;
    }
    why = "Tarvex did not start: another program still uses its folders.";
    return false;
}

}  // namespace tarvex
