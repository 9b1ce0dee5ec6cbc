// The files of file operations on the desktop, the editor watch and the notification mail.
//
// A file operation's file arrives as a KT_MsgFileOp once the library has it locally; a file of the
// local file system comes at once, where it is, without a request (request id 0: nothing waits for
// it, so nothing is watched). A working copy (a downloaded file that may be deleted) is made
// private to the user (0600) and never executable before anything sees it. An editor rule starts
// the rule's program with the file as its argument (no shell); otherwise the file goes to the
// desktop (QDesktopServices), but only when it may be opened implicitly: a desktop entry, a script
// or a program (by its MIME type, read from its name and its content) is refused. Where the user
// asked to choose the program (Edit With), and for a view or an edit that neither the editor nor
// the desktop took, "Open With" offers the desktop's applications for the file's type and any
// program file. When nothing took the file, the user may delete a working copy, and the waiting
// request is cancelled.
//
// An edit whose rule resumes by itself is watched (CExtAppObs): once the file was saved (its size
// or time differ from when it was handed over) or the editor ended, the waiting request is
// resumed and uploads the file.
//
// The notification mail of watch requests goes to `sendmail -t -i` when that program is there;
// the recipient must be an addr-spec and stands only in the header we build. A mail that cannot
// go out ("Notification mail not sent: ..." with the reason) is logged and reported to the user.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/kt_string.h"
#include "core/kt_time.h"
#include "transfer/client/fileops/ui/open_with_dlg.h"

class KT_MsgFileOp;
class KT_Tvx;
class QUrl;

namespace tarvex {

// One watched editor.
struct CExtAppData {
    std::uint32_t request = 0;
    // The editor started for it (it runs on its own, a program exit does not end it); 0 when
    // the desktop opened the file.
    qint64 pid = 0;
    KT_String file;
    std::int64_t size = -1;
    KT_Time time;
    bool signalled = false;  // the file or its folder changed since the last look
};

class CExtAppObs : public QObject {
    Q_OBJECT

public:
    // The watch looks at the files once a second.
    static constexpr int kPollMs = 1000;

    // `resume` queues the resumption of a request.
    explicit CExtAppObs(std::function<void(std::uint32_t request)> resume,
                        QObject* parent = nullptr);
    ~CExtAppObs() override;

    // Watches the editor of `entry`. False when it was not added.
    bool Add(CExtAppData entry);
    // Each entry whose editor ended or whose file changed resumes its request and goes.
    void Poll();
    // Drops every entry of the request (it reached a final status).
    void RemoveRequest(std::uint32_t request);
    [[nodiscard]] std::size_t count() const { return entries_.size(); }

private:
    void OnChanged(const QString& path);
    void Rewatch();
    static bool FileChanged(const CExtAppData& entry);
    static bool AppEnded(const CExtAppData& entry);
    std::function<void(std::uint32_t)> resume_;
    std::vector<std::unique_ptr<CExtAppData>> entries_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
};

// Whether a file may be opened implicitly (by the desktop's default program): not a desktop
// entry, a script or an executable, judged by its MIME type (from the name and from the
// content), never by a list of extensions.
[[nodiscard]] bool IsOpenableFile(const QString& path);

class CFileOps : public QObject {
    Q_OBJECT

public:
    explicit CFileOps(KT_Tvx& facade, QObject* parent = nullptr);
    ~CFileOps() override;

    // Seams for tests; empty ones take the program's own.
    std::function<bool(const QUrl& url)> open_url;             // QDesktopServices::openUrl
    std::function<bool(const QString& question)> ask_delete;   // the informer's yes/no question
    // The facade's tasks on a request: resume it (`cancel` false) or cancel it.
    std::function<bool(std::uint32_t request, bool cancel)> queue_task;
    // The user's choice of program for a file (COpenWithDlg::Ask over the active window; none
    // while the library runs without a user).
    std::function<std::optional<OpenWithChoice>(const QString& file)> choose_program;
    // The user is told why a chosen program did not start (ReportError).
    std::function<void(const QString& why)> report;
    // The two steps of the program's update (the definition file, then the setup file): the
    // files are no desktop files; this hook takes them.
    std::function<void(const KT_MsgFileOp& msg)> update_step;

    // Hands the file of the message on (see the file comment).
    void OnFileOp(const KT_MsgFileOp& msg);
    // The request reached a final status: its editors are no longer watched.
    void RequestEnded(std::uint32_t request);
    [[nodiscard]] CExtAppObs& observer() { return observer_; }

private:
    static bool StartEditor(const KT_String& editor, const QString& file, qint64& pid);
    // Asks for a program and opens the file with it; false when none was chosen or it failed.
    bool ChooseAndOpen(const QString& file);
    bool Queue(std::uint32_t request, bool cancel);

    KT_Tvx& facade_;
    CExtAppObs observer_;
};

// The sendmail program ("" when there is none): on PATH, else /usr/sbin or /usr/lib.
[[nodiscard]] QString SendmailProgram();
// Sends the notification mail (nothing for an empty address). False when it was not handed to
// sendmail: a bad recipient, no sendmail or a failed start. Each failure, and a sendmail that
// ends with an error, is logged and given to `report` (when set) with its reason.
bool SendNotificationMail(const KT_String& address, const KT_String& text,
                          const std::function<void(const QString&)>& report = {});

struct MainFrameHooks;
// Gives the main window's file-operation, mail and request-end hooks to `ops` and the mail.
void ConnectFileOps(MainFrameHooks& hooks, CFileOps& ops);

}  // namespace tarvex
