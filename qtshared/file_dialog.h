// Qt's own file dialog, the one shown where the desktop draws none, at a size that shows its
// list whole. Qt Widgets; call on the user-interface thread.
#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace QtShared {

// Gives dialog a first size that holds its places, its list with the name, size, type and date
// columns, and its buttons, within the screen it opens on; each time the dialog has read a
// folder, the size, type and date columns take the width of what they hold and the name column
// the rest. A column the user widens stays so until the next folder. A dialog the desktop draws
// itself is left to the desktop.
void FitFileDialog(QFileDialog& dialog);

// The existing file the user picks (QFileDialog::getOpenFileName with FitFileDialog); empty when
// cancelled.
[[nodiscard]] QString PickOpenFile(QWidget* owner, const QString& caption, const QString& folder,
                                   const QString& filter);

// The existing folder the user picks, in Qt's own dialog showing folders only; empty when
// cancelled.
[[nodiscard]] QString PickFolder(QWidget* owner, const QString& caption, const QString& folder);

}  // namespace QtShared
