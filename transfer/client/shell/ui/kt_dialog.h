// The base of every dialog of the client. When the library runs without a user (not
// interactive), a dialog with a default command answers itself with it as soon as it opens;
// links in its rich texts open in the browser, web addresses only.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace tarvex {

class CKTDialog : public QDialog {
    Q_OBJECT

public:
    // Command ids of the dialogs' buttons.
    static constexpr int kNoDefault = -1;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    explicit CKTDialog(QWidget* parent = nullptr, int default_command = kNoDefault);

    [[nodiscard]] int default_command() const { return default_command_; }

    // Lets the rich text's links open through OpenLink instead of inside the browser.
    static void HandleLinks(QTextBrowser* text);
    // Opens an http or https address with the desktop's handler; false (nothing opened) for
    // any other link.
    static bool OpenLink(const QString& link);

protected:
    // Runs a command of the dialog: IDOK accepts, IDCANCEL rejects, others end with the id.
    virtual void OnCommand(int command);
    void showEvent(QShowEvent* event) override;

private:
    int default_command_;
    bool answered_ = false;
};

}  // namespace tarvex
