// The browse window in its picking form: another program (through the command processor's PICK)
// lets the user choose a folder on a server. The window shows one side on the data source, with a
// bar of its own under the panes: what to do, OK and Cancel. OK answers with the folder selected
// in the side's focused pane (one folder selected) or else the side's current folder (Ctrl+Return
// is OK); Cancel, Escape and closing the window answer "cancelled". The answer is given once; a
// window destroyed before any answer (the program ends) answers "cancelled" too. After the answer
// the window closes as any browse window does (it goes once its manager has no other user).
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/kt_string.h"

class KT_DsTreeNode;
class KT_Tvx;
class QLabel;
class QPushButton;

namespace tarvex {

class CBrowseSplt;

// The answer: a folder as the server names it (picked), or none (cancelled).
using BrowsePickDone = std::function<void(bool picked, const KT_String& folder)>;

// The bar of a picking window; a child of the window, found by its object name "pickBar".
class CBrowsePickBar : public QWidget {
    Q_OBJECT

public:
    CBrowsePickBar(CBrowseSplt* window, BrowsePickDone done);
    ~CBrowsePickBar() override;

    // The folder OK would answer with; empty while the side shows none.
    [[nodiscard]] KT_String PickedFolder() const;
    // OK: answers with PickedFolder (nothing happens while it is empty) and closes the window.
    void Accept();
    // Cancel: answers "cancelled" and closes the window.
    void Reject();
    [[nodiscard]] bool answered() const { return !done_; }

    [[nodiscard]] QPushButton* ok_button() const { return ok_; }
    [[nodiscard]] QPushButton* cancel_button() const { return cancel_; }

    // The bar of a browse window; null when it is not in its picking form.
    [[nodiscard]] static CBrowsePickBar* Of(const CBrowseSplt* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Answer(bool picked, const KT_String& folder);
    void ShowTitle();

    QPointer<CBrowseSplt> window_;
    BrowsePickDone done_;
    QLabel* prompt_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Opens a new one-sided browse window of an FTP or SFTP data source in the picking form, its side
// starting at `path` (empty: where it would start anyway). Null when no window was opened (another
// kind of data source, an incomplete definition, a side that could not be made); `done` is then
// never called.
CBrowseSplt* OpenPickWindow(KT_Tvx& tvx, KT_DsTreeNode* node, const KT_String& path,
                            BrowsePickDone done, QWidget* owner = nullptr);

// What ends the picking window from outside (the program that asked has stopped waiting): a
// cancel, as its Cancel button gives; nothing once the window has answered or gone. Empty for no
// window.
std::function<void()> PickWindowEnd(CBrowseSplt* window);

}  // namespace tarvex
