/*
 * Carries out the plan for a file operation: it starts an editor, hands the file to the desktop,
 * prints it or asks the user for a program, and cancels the waiting request when nothing took the
 * file. OnFileOp drives this and passes an edit that resumes by itself to CExtAppObs, whose timer
 * polls until the editor has ended or the file has changed and then calls back into Queue.
 * RequestEnded drops such watches early. Notification mail takes a separate path to a sendmail
 * process that runs on its own once started.
 */
#include "transfer/client/fileops/ui/file_ops.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "facade/kt_tvx.h"
#include "model/kt_msg_ext.h"
#include "transfer/client/fileops/file_op_rules.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {
namespace file_ops {

void Log(KT_LOG_LEVEL level, const QString& text) {
    // The text is passed as an argument of %s, so a percent sign in a file name is not read as a
    // format.
    KT_LogMan::singleton().log_format(level, u"%s", ToKtString(text));
}

// MIME types that run something when the desktop "opens" them.
bool Runnable(const QMimeType& type) {
    if (!type.isValid()) return false;
    for (const char* name : {"application/x-desktop",
                             "application/x-executable",
                             "application/x-sharedlib",
                             "application/x-pie-executable",
                             "application/x-shellscript",
                             "application/x-ms-dos-executable",
                             "application/x-msdownload",
                             "application/x-msi",
                             "application/vnd.microsoft.portable-executable",
                             "application/x-elf-executable",
                             "application/x-object",
                             "application/x-core",
                             "text/x-script",
                             "application/x-perl",
                             "text/x-python",
                             "text/x-python3",
                             "application/x-ruby",
                             "application/x-java-archive",
                             "application/x-jar",
                             "application/x-flatpak",
                             "application/vnd.flatpak",
                             "application/vnd.appimage",
                             "application/x-iso9660-appimage",
                             "application/x-msdos-program",
                             "application/x-bat",
                             "application/x-csh",
                             "application/javascript",
                             "text/javascript",
                             "application/x-php",
                             "application/x-tcl",
                             "application/x-awk"}) {
        const QString wanted = QString::fromLatin1(name);
        // inherits also catches types the database derives from a listed one, so these are refused
        // without being named here.
        if (type.name() == wanted || type.inherits(wanted)) return true;
    }
    return false;
}

}  // namespace file_ops

// ---- the editor watch ----

CExtAppObs::CExtAppObs(std::function<void(std::uint32_t)> resume, QObject* parent)
    : QObject(parent), resume_(std::move(resume)) {
    // Only the interval is set here; Add starts the timer, so an observer without entries does not
    // poll.
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &CExtAppObs::Poll);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &CExtAppObs::OnChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &CExtAppObs::OnChanged);
}

CExtAppObs::~CExtAppObs() = default;

bool CExtAppObs::Add(CExtAppData entry) {
    if (entry.request == 0 || entry.file.empty()) return false;
    auto copy = std::make_unique<CExtAppData>(std::move(entry));
    const QString file = ToQString(copy->file);
    // The file itself, and its folder: an editor that saves by writing a new file and renaming
    // it over the old one replaces what the watcher had.
    (void)watcher_.addPath(file);
    (void)watcher_.addPath(QFileInfo(file).absolutePath());
    entries_.push_back(std::move(copy));
    // Starting a running QTimer begins its interval anew, so additions in quick succession would
    // put off the next poll.
    if (!timer_.isActive()) timer_.start();
    return true;
}

// A folder event does not say which file it concerns, so it marks each entry in that folder. The
// mark is only a hint: FileChanged compares size and time before a request is resumed.
void CExtAppObs::OnChanged(const QString& path) {
    for (const auto& entry : entries_) {
        const QString file = ToQString(entry->file);
        if (path == file || path == QFileInfo(file).absolutePath()) entry->signalled = true;
    }
    Rewatch();
}

// QFileSystemWatcher drops a file that was removed or renamed, so a save by replacement would be
// the last one seen. The path is added again once a file exists there; until then the folder watch
// reports its return.
void CExtAppObs::Rewatch() {
    const QStringList watched = watcher_.files();
    for (const auto& entry : entries_) {
        const QString file = ToQString(entry->file);
        if (!watched.contains(file) && QFileInfo::exists(file)) (void)watcher_.addPath(file);
    }
}

bool CExtAppObs::AppEnded(const CExtAppData& entry) {
    // Without a pid only file changes count. kill with zero or a negative pid would address a
    // group of processes instead of one.
    if (entry.pid <= 0) return false;
    // Signal 0 delivers nothing and only tests for the process. Just ESRCH means ended; a process
    // that exists but may not be signalled gives EPERM and counts as running.
    return ::kill(static_cast<pid_t>(entry.pid), 0) != 0 && errno == ESRCH;
}

bool CExtAppObs::FileChanged(const CExtAppData& entry) {
    if (!entry.signalled) return false;
    std::int64_t size = -1;
    KT_Time time;
    if (!KT_File::props(entry.file, size, time)) return false;
    // Any difference from the values at hand-over counts, a smaller size or an earlier time
    // included.
    return size != entry.size || time != entry.time;
}

void CExtAppObs::Poll() {
    // Runs from the last entry to the first, so erasing entry i does not shift those still to be
    // visited.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        CExtAppData& entry = *entries_[i];
        const bool fire = AppEnded(entry) || FileChanged(entry);
        entry.signalled = false;
        if (!fire) continue;
        // Copied out because the erase destroys the entry behind the reference. The entry goes
        // before the callback runs, so one edit resumes its request once.
        const std::uint32_t request = entry.request;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        if (resume_) resume_(request);
    }
    if (entries_.empty()) {
        timer_.stop();
        // Paths are released only when no entry is left, since several entries can share a folder.
        // The lists are tested first because Qt warns about an empty one.
        if (!watcher_.files().isEmpty()) (void)watcher_.removePaths(watcher_.files());
        if (!watcher_.directories().isEmpty()) (void)watcher_.removePaths(watcher_.directories());
    }
}

void CExtAppObs::RemoveRequest(std::uint32_t request) {
    std::erase_if(entries_, [request](const auto& entry) { return entry->request == request; });
    if (entries_.empty()) timer_.stop();
}

// ---- files on the desktop ----

bool IsOpenableFile(const QString& path) {
    // Either lookup is enough to refuse: a harmless name can hide a program's content, and a
    // script's content may look like plain text while its name gives it away.
    const QMimeDatabase mime;
    if (file_ops::Runnable(mime.mimeTypeForFile(path, QMimeDatabase::MatchExtension)) ||
        file_ops::Runnable(mime.mimeTypeForFile(path, QMimeDatabase::MatchContent)))
        return false;
    // A script names its interpreter in its first line, whatever the database knows of it.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.peek(2) == QByteArrayLiteral("#!")) return false;
    return true;
}

CFileOps::CFileOps(KT_Tvx& facade, QObject* parent)
    : QObject(parent),
      facade_(facade),
      observer_([this](std::uint32_t request) { (void)Queue(request, false); }) {}

CFileOps::~CFileOps() = default;

// queue_task, when set, replaces both facade calls. Otherwise resuming is pause_req with false,
// which lifts the pause.
bool CFileOps::Queue(std::uint32_t request, bool cancel) {
    if (queue_task) return queue_task(request, cancel);
    return cancel ? facade_.cancel_req(request, false, false) : facade_.pause_req(request, false);
}

bool CFileOps::ChooseAndOpen(const QString& file) {
    // Stays empty when the user picks nothing, or when no user is there and no hook is set; both
    // return false without a message. Only a chosen program that fails is logged and reported.
    std::optional<OpenWithChoice> choice;
    if (choose_program)
        choice = choose_program(file);
    else if (KT_Informer::interactive())
        choice = COpenWithDlg::Ask(file, QApplication::activeWindow());
    if (!choice) return false;
    QString why;
    if (OpenWithChosen(*choice, file, why)) return true;
    const QString line = QStringLiteral("The file %1 could not be opened: %2.").arg(file, why);
    file_ops::Log(KT_LOG_WARN, line);
    if (report)
        report(line);
    else
        ReportError(line);
    return false;
}

bool CFileOps::StartEditor(const KT_String& editor, const QString& file, qint64& pid) {
    QString program = ToQString(editor).trimmed();
    QStringList arguments;
    // A rule names the program's file; a text that is no file is read as the program followed by
    // its options, split as a command line is (quotes group words) but never given to a shell.
    if (!QFileInfo(program).isFile()) {
        // "myedit --wait" gives the program myedit with the arguments --wait and then the file. An
        // existing program path that contains spaces passes the test above and stays in one piece.
        arguments = QProcess::splitCommand(program);
        if (arguments.isEmpty()) return false;
        program = arguments.takeFirst();
    }
    arguments.append(file);
    // A detached editor outlives this program. pid receives the process that AppEnded tests later.
    return QProcess::startDetached(program, arguments, QFileInfo(file).absolutePath(), &pid);
}

void CFileOps::OnFileOp(const KT_MsgFileOp& msg) {
    // Update steps return before the permission change, the plan and the request handling below,
    // so they are not cancelled here even without a hook.
    if (msg.fop() == KT_FILEOP_UPDATE_DEF || msg.fop() == KT_FILEOP_UPDATE_FILE) {
        if (update_step) update_step(msg);
        return;
    }
    const QString file = ToQString(msg.fname());
    const std::string native = KT_File::native(msg.fname());
    // A working copy belongs to the user alone and never runs.
    if (msg.can_del()) (void)::chmod(native.c_str(), S_IRUSR | S_IWUSR);
    const FileOpPlan plan = PlanFileOp(msg.fop(), msg.sel_app(), LoadFileEditRules(), msg.fname());
    if (plan.kind == FileOpPlan::Kind::None) return;
    bool taken = false;
    qint64 pid = 0;
    switch (plan.kind) {
        case FileOpPlan::Kind::Editor:
            taken = StartEditor(plan.editor, file, pid);
            if (!taken)
                file_ops::Log(KT_LOG_WARN, QStringLiteral("The editor %1 could not be started.")
                                               .arg(ToQString(plan.editor)));
            break;
        case FileOpPlan::Kind::Open:
            if (!IsOpenableFile(file)) {
                file_ops::Log(
                    KT_LOG_WARN,
                    QStringLiteral("The file %1 is not opened: it could run a program.").arg(file));
                // Leaves taken false: a view or an edit goes on to the choice of a program, a
                // plain open to the cleanup at the end.
                break;
            }
            taken = open_url ? open_url(QUrl::fromLocalFile(file))
                             : QDesktopServices::openUrl(QUrl::fromLocalFile(file));
            break;
        case FileOpPlan::Kind::Print: {
            const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
            // The path is absolute, so it never reads as an option.
            taken = !lp.isEmpty() && QFileInfo(file).isAbsolute() &&
                    QProcess::startDetached(lp, {file});
            break;
        }
        case FileOpPlan::Kind::Choose:
            taken = ChooseAndOpen(file);
            break;
        case FileOpPlan::Kind::None:
            break;
    }
    // A Choose plan leaves choose_on_failure false, so a user who dismissed the dialog is not
    // asked a second time.
    if (!taken && plan.choose_on_failure) taken = ChooseAndOpen(file);
    if (taken) {
        // Size and time are the message's values, so changes are measured against the file as it
        // was handed over. If the editor failed and the user chose another program, auto_resume
        // still holds, but no process is known and only file changes count.
        if (plan.auto_resume && msg.id() != 0)
            (void)observer_.Add({.request = msg.id(),
                                 .pid = pid,
                                 .file = msg.fname(),
                                 .size = msg.file_sz(),
                                 .time = msg.file_tm()});
        return;
    }
    if (msg.can_del()) {
        const QString question =
            QStringLiteral(
                "The file couldn't be opened. Do you want to delete the temporary file (%1)?")
                .arg(file);
        // An answer from the prompt other than yes keeps the file; the request is cancelled in
        // either case.
        const bool yes =
            ask_delete ? ask_delete(question)
                       : facade_.informer().prompt(ToKtString(question), KT_ANS_NO,
                                                   static_cast<KT_ASK>(0), nullptr) == KT_ANS_YES;
        if (yes) (void)KT_File::del(msg.fname(), false);
    }
    // The request would wait for an upload that never comes.
    if (msg.id() != 0) (void)Queue(msg.id(), true);
}

void CFileOps::RequestEnded(std::uint32_t request) {
    observer_.RemoveRequest(request);
}

// ---- notification mail ----

QString SendmailProgram() {
    const QString name = QStringLiteral("sendmail");
    // The second search covers folders that an ordinary user's PATH often leaves out.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
    return found;
}

bool SendNotificationMail(const KT_String& address, const KT_String& text,
                          const std::function<void(const QString&)>& report) {
    // Logged, and told to the user where the program can reach one.
    const auto fail = [report](const QString& why) {
        // report is captured by copy, because the finished handler keeps its own copy of fail and
        // can run after this function has returned.
        const QString line = QStringLiteral("Notification mail not sent: %1").arg(why);
        file_ops::Log(KT_LOG_WARN, line);
        if (report) report(line);
    };
    // An empty address ends without a log entry or a report, unlike an invalid one.
    if (address.empty()) return false;
    const auto mail = BuildNotificationMail(address, text);
    if (!mail) {
        fail(QStringLiteral("the address is not valid."));
        return false;
    }
    const QString program = SendmailProgram();
    if (program.isEmpty()) {
        fail(
            QStringLiteral("no sendmail program found. Install a mail transfer agent that "
                           "provides sendmail (msmtp-mta, for instance) and set it up."));
        return false;
    }
    // Owned by the application object, so it outlives this call; the finished handler normally
    // frees it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    // The recipients come from the message's header only; a line of one dot ends nothing.
    process->setArguments({QStringLiteral("-t"), QStringLiteral("-i")});
    QObject::connect(process, &QProcess::finished, process,
                     [process, fail](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             fail(QStringLiteral("sendmail ended with %1.").arg(code));
                         // A QProcess must not be deleted directly inside a handler of its own
                         // signal.
                         process->deleteLater();
                     });
    process->start();
    if (!process->waitForStarted(5000)) {
        fail(QStringLiteral("sendmail did not start."));
        // A process that fails to start does not emit finished, so the handler would not free it.
        delete process;
        return false;
    }
    (void)process->write(mail->data(), static_cast<qint64>(mail->size()));
    // Tells sendmail that the message is complete; Qt closes the channel only after the buffered
    // data is written. The result true therefore means handed over, and a later error exit shows
    // up only through the finished handler.
    process->closeWriteChannel();
    return true;
}

void ConnectFileOps(MainFrameHooks& hooks, CFileOps& ops) {
    // This hook and the next hold ops by reference, so ops must live as long as they can be
    // called.
    hooks.file_op = [&ops](const KT_MsgFileOp& msg) { ops.OnFileOp(msg); };
    hooks.request_ended = [&ops](std::uint32_t request) { ops.RequestEnded(request); };
    // Needs no ops, since sending keeps no state there. The result is dropped because failures
    // already reach the user through the callback.
    hooks.send_mail = [](const KT_MsgEmail& mail) {
        (void)SendNotificationMail(mail.addr(), mail.msg(),
                                   [](const QString& why) { ReportError(why); });
    };
}

}  // namespace tarvex
