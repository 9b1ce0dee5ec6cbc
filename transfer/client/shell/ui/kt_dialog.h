// The base of every dialog of the client. When the library runs without a user (not
// interactive), a dialog with a default command answers itself with it as soon as it opens; one
// that is still open afterwards (its OK was refused) or that has no default command ends as
// cancelled, so an unattended run never waits for a user. Only dialogs that end on their own
// (the start-up dialog) stay open. Links in its rich texts open in the browser, web addresses
// only.
#pragma once

#include <QDialog>

class QBoxLayout;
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
    // Runs the command after the events already queued (as a posted command message).
    void PostCommand(int command);

    // Lets the rich text's links open through OpenLink instead of inside the browser.
    static void HandleLinks(QTextBrowser* text);
    // Opens an http or https address with the desktop's handler; false (nothing opened) for
    // any other link.
    static bool OpenLink(const QString& link);

protected:
    // Runs a command of the dialog: IDOK accepts, IDCANCEL rejects, others end with the id.
    virtual void OnCommand(int command);
    void showEvent(QShowEvent* event) override;
    // For a dialog that ends by itself: it stays open while the library runs without a user.
    void set_ends_by_itself() { ends_by_itself_ = true; }
    // Appends the OK button (the default, with this text) and "&Cancel" to the layout; they run
    // the commands IDOK and IDCANCEL.
    void AddOkCancel(QBoxLayout* layout, const QString& ok_text);

private:
    void AnswerUnattended();

    int default_command_;
    bool ends_by_itself_ = false;
    bool answered_ = false;
};

}  // namespace tarvex
