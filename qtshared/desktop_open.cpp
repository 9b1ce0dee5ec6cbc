#include "qtshared/desktop_open.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include "qtshared/file_dialog.h"
#include "qtshared/form_open_failed.h"
#include "qtshared/window_fit.h"

namespace QtShared {
namespace {

QString OpenText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text without the characters in `blanks` at either end.
std::string_view TrimOf(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The desktop's opener of documents and addresses, found on PATH.
constexpr const char* kOpener = "xdg-open";

// What the opener's exit codes mean (xdg-utils), for the user.
struct OpenerExit {
    int code;
    const char* reason;
};
constexpr OpenerExit kOpenerExits[] = {
    {.code = 1, .reason = "refused the request"},
    {.code = 2, .reason = "found no such file"},
    {.code = 3, .reason = "found no program on this computer to open it with"},
    {.code = 4, .reason = "started a program to open it, which failed"},
};

QString StartReason(const QString& error) {
    return QStringLiteral("The program \"%1\" could not be started (%2).")
        .arg(QString::fromLatin1(kOpener), error);
}

QString ExitReason(QProcess::ExitStatus status, int code) {
    const QString opener = QString::fromLatin1(kOpener);
    if (status != QProcess::NormalExit)
        return QStringLiteral("The program \"%1\" stopped abnormally.").arg(opener);
    for (const OpenerExit& known : kOpenerExits)
        if (known.code == code)
            return QStringLiteral("The program \"%1\" %2 (exit code %3).")
                .arg(opener, QString::fromLatin1(known.reason))
                .arg(code);
    return QStringLiteral("The program \"%1\" ended with exit code %2 without opening it.")
        .arg(opener)
        .arg(code);
}

// The window a failure is shown over: the one that asked to open, while it is still shown (the
// failure comes later, when the program may no longer be the active one); else the active window;
// else the program's first shown window.
QWidget* FailureOwner(const QPointer<QWidget>& asked) {
    if (asked && asked->isVisible()) return asked->window();
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() &&
            qobject_cast<FormOpenFailed*>(window) == nullptr && window->windowType() == Qt::Window)
            return window;
    return nullptr;
}

// Shows why the address could not be opened, centred over the window that asked, without waiting.
void TellOpenFailed(const QString& address, const QString& reason, const QPointer<QWidget>& asked,
                    const QString& title, const QString& program) {
    QWidget* owner = FailureOwner(asked);
    auto* form = new FormOpenFailed(address, reason, owner, title, program);
    form->setWindowModality(Qt::ApplicationModal);
    form->adjustSize();
    CentreFormOver(owner, form);
    form->show();
    form->raise();
    form->activateWindow();
}

}  // namespace

void ShellOpen(std::string_view target, std::string_view title_text,
               std::string_view program_text) {
    const std::string_view t = TrimOf(target, " \t\r\n\v\f");
    if (t.empty()) return;
    const QUrl url = QUrl::fromUserInput(OpenText(t));
    // A local file goes as its path, which every opener takes; an address as its encoded form.
    // Either starts with "/" or a scheme, so the opener never reads it as an option.
    const QString address =
        url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(url.toEncoded());
    const QPointer<QWidget> asked = QApplication::activeWindow();
    const QString title = OpenText(title_text);
    const QString program = OpenText(program_text);
    auto* opener = new QProcess(qApp);
    opener->setProgram(QString::fromLatin1(kOpener));
    opener->setArguments({address});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, address, asked, title, program](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         TellOpenFailed(address, StartReason(opener->errorString()), asked, title,
                                        program);
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, address, asked, title, program](int code,
                                                              QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             TellOpenFailed(address, ExitReason(status, code), asked, title,
                                            program);
                         opener->deleteLater();
                     });
    opener->start();
}

std::string BrowseForFolder(std::string_view start_folder, QWidget* owner,
                            std::string_view prompt) {
    std::string start(TrimOf(start_folder, " "));
    if (!start.empty() && start.back() == '/') start.pop_back();
    start = std::string(TrimOf(start, " "));
    std::string caption(TrimOf(prompt, " "));
    if (caption.empty()) caption = "Please select a &folder:";
    QString title = OpenText(caption);
    title.remove(QChar(u'&'));
    const QString chosen = PickFolder(owner, title, OpenText(start));
    return chosen.isEmpty() ? start : chosen.toUtf8().toStdString();
}

}  // namespace QtShared
