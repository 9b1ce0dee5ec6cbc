// "Open With": the user picks the program that opens a file. The list holds the applications the
// desktop offers for the file's content type, its default one first and selected; "Browse..."
// adds any program file, which then gets the file as its one argument.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "platform/desktop_apps.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tarvex {

// The program chosen: a desktop application (its id) or a program file (its path).
struct OpenWithChoice {
    QString app_id = {};
    QString program = {};
    friend bool operator==(const OpenWithChoice&, const OpenWithChoice&) = default;
};

class COpenWithDlg : public CKTDialog {
    Q_OBJECT

public:
    // `apps`: what the desktop offers for the file `file` of type `content_type`.
    COpenWithDlg(const QString& file, const QString& content_type,
                 const std::vector<platform::desktop_apps::DesktopApp>& apps,
                 QWidget* parent = nullptr);

    // Seam for tests: the program file picker (a file dialog); "" when nothing was picked.
    std::function<QString(QWidget* parent)> pick_program;

    // The selected program; nothing without a selection.
    [[nodiscard]] std::optional<OpenWithChoice> choice() const;
    // Picks a program file and selects it in the list.
    void Browse();

    // Asks over `parent` which program opens `file`; nothing when the user cancelled.
    static std::optional<OpenWithChoice> Ask(const QString& file, QWidget* parent);

private:
    void UpdateOk();

    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Opens `file` with the chosen program; false, with the reason in `error`, when it did not start.
[[nodiscard]] bool OpenWithChosen(const OpenWithChoice& choice, const QString& file,
                                  QString& error);

}  // namespace tarvex
