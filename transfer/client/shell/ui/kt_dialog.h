// The base of every dialog of the client. Its buttons end it through Qt's own results: OK and
// Enter run accept(), Cancel, Esc and the close box reject(); a dialog that checks what it holds
// overrides accept() and closes (the base's accept()) only when it is valid, and its other buttons
// have handlers of their own. When the library runs without a user (not interactive), a dialog
// with a default answer (Default::kAccept or kReject) gives it as soon as it opens; one that is
// still open afterwards (its OK was refused) or that has none ends as cancelled, so an
// unattended run never waits for a user. Only dialogs that end on their own
// (the start-up dialog) stay open. Links in its rich texts open in the browser, web addresses
// only.
//
// Dialogs have no command ids (those are the windows', shell/command_ids.h): each button is
// connected to its own handler. A control is known by its object name, unique within its dialog
// or page, by which its code and the tests find it: "ok" and "cancel", the command-line request
// dialogs' "path" and "dataSource" (cmd/ui/dlg_file_base.h), the request sheets' "sourcePath",
// "forced"... (reqparams/ui/trans_par_base.h), the file properties sheets' "file", "value" and
// the permission boxes' names (browse/file_prop_rules.h), the data-source and options pages'
// names, which their enable rules read too (CDsPropPage::SetControlName, IsControlEnabled,
// dsprop/ui/ds_prop.h). No control has a number, and no setting or layout stores a control's
// name.
#pragma once

#include <QDialog>

class QBoxLayout;
class QTextBrowser;

namespace tarvex {

class CKTDialog : public QDialog {
    Q_OBJECT

public:
    // What the dialog answers by itself while the library runs without a user: nothing (it ends
    // cancelled), or its OK (accept(), which the dialog may refuse) or Cancel (reject()).
    enum class Default { kNone, kAccept, kReject };

    explicit CKTDialog(QWidget* parent = nullptr, Default answer = Default::kNone);

    [[nodiscard]] Default default_answer() const { return default_answer_; }
    // Accepts after the events already queued (the dialog's OK, as a posted click).
    void PostAccept();

    // Lets the rich text's links open through OpenLink instead of inside the browser.
    static void HandleLinks(QTextBrowser* text);
    // Opens an http or https address with the desktop's handler; false (nothing opened) for
    // any other link.
    static bool OpenLink(const QString& link);

protected:
    void showEvent(QShowEvent* event) override;
    // For a dialog that ends by itself: it stays open while the library runs without a user.
    void set_ends_by_itself() { ends_by_itself_ = true; }
    // Appends the OK button (the default, with this text) and "&Cancel" to the layout; they
    // accept and reject the dialog.
    void AddOkCancel(QBoxLayout* layout, const QString& ok_text);

private:
    void AnswerUnattended();

    Default default_answer_;
    bool ends_by_itself_ = false;
    bool answered_ = false;
};

}  // namespace tarvex
