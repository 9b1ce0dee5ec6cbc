/*
 * Supplies the desktop side of the shell functions: path completion in edit fields, opening
 * folders through the system, and the questions asked before risky file actions.
 * AddDesktopQuestions plugs the two message boxes into Services, so code that knows only those
 * hooks can ask the user. The boxes attach to whichever window is active when the question comes
 * up.
 */
#include "analyser/widgets/shell_api_widgets.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringListModel>
#include <QUrl>

#include "analyser/common/services.h"
#include "analyser/common/shell_api.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_persist.h"
#include "analyser/widgets/win_api_widgets.h"

namespace ShellApi {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void OpenFolder(const QString& folder) {
    const QString target = folder.isEmpty() ? QDir::homePath() : folder;
    WinApi::ShellOpen(QUrl::fromLocalFile(target).toString().toStdString());
}

XmlPersist::UnreadableChoice AskAboutUnreadable(const XmlPersist::UnreadableFile& file) {
    // Both values go into one arg call, so a "%2" inside the path is not taken for the place of
    // the error text.
    QString text =
        QStringLiteral("The file \"%1\" cannot be read (%2).").arg(Q(file.path), Q(file.error));
    if (!file.copy_path.empty())
        text += QStringLiteral("\n\nA copy of it was kept as \"%1\".").arg(Q(file.copy_path));
    text += QStringLiteral(
        "\n\nStart from default values (the file will be replaced when these settings are "
        "saved), or leave the file as it is (nothing will be saved over it until it is opened "
        "again)?");
    QMessageBox box(QMessageBox::Warning, Q(WinApi::kDefaultTitle), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* defaults =
        box.addButton(QStringLiteral("Use &default values"), QMessageBox::AcceptRole);
    QPushButton* leave = box.addButton(QStringLiteral("&Leave the file"), QMessageBox::RejectRole);
    // Enter and Escape both choose to leave the file, so it is given up for defaults only by a
    // deliberate choice.
    box.setDefaultButton(leave);
    box.setEscapeButton(leave);
    box.exec();
    return box.clickedButton() == defaults ? XmlPersist::UnreadableChoice::StartFromDefaults
                                           : XmlPersist::UnreadableChoice::LeaveFile;
}

bool ConfirmTrash(const std::string& paths) {
    QString list = Q(paths);
    // The paths arrive in one string separated by NUL characters, which Q keeps because it
    // converts by length; each path then gets its own line in the question.
    list.replace(QChar(u'\0'), QChar(u'\n'));
    const auto answer =
        QMessageBox::question(QApplication::activeWindow(), Q(WinApi::kDefaultTitle),
                              QStringLiteral("Move to the trash?\n\n%1").arg(list),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

}  // namespace

bool EnableAutoComplete(QLineEdit* edit, unsigned flags) {
    if (edit == nullptr) return false;
    // The completer belongs to the edit field and the model to the completer, so both go when the
    // field is destroyed.
    auto* completer = new QCompleter(edit);
    if (flags == kAutoCompleteUrls) {
        completer->setModel(new QStringListModel(completer));
    } else {
        auto* model = new QFileSystemModel(completer);
        // Flags other than the URL and folder values complete files as well as folders.
        model->setFilter(flags == kAutoCompleteFolders
                             ? QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives
                             : QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Drives);
        model->setRootPath(QString());
        completer->setModel(model);
    }
    completer->setCompletionMode(QCompleter::InlineCompletion);
    edit->setCompleter(completer);
    return true;
}

void ExplorerSelect(std::string_view path) {
    const std::string p(TextCodec::TrimBlanks(path));
    // Opens the folder that holds the path: "/data/a.txt" opens "/data". A blank path is passed on
    // as empty, which OpenFolder turns into the home folder.
    OpenFolder(p.empty() ? QString() : QFileInfo(Q(p)).absolutePath());
}

void ExplorerOpenFolder(std::string_view folder) {
    OpenFolder(Q(TextCodec::TrimBlanks(folder)));
}

void AddDesktopQuestions(Services& services) {
    services.unreadable_file = AskAboutUnreadable;
    services.confirm_delete = ConfirmTrash;
}

}  // namespace ShellApi
