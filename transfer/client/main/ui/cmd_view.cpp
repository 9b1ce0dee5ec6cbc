/*
 * Takes a typed command line from an editable combo box, stores it in the box's own list and
 * passes it to the callback. The event filter turns Enter into RunLine, and history reads the
 * lines back from the box, which is the only place they are kept.
 */
#include "transfer/client/main/ui/cmd_view.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <utility>

#include "transfer/client/shell/ui/help_window.h"

namespace tarvex {

CCmdView::CCmdView(std::function<void(const QString&)> run, QWidget* parent)
    : QWidget(parent),
      run_(std::move(run)),
      label_(new QLabel(QStringLiteral("Command:"), this)),
      box_(new QComboBox(this)) {
    setProperty(HelpWindow::kTopicProperty, QStringLiteral("html/ctrlwnd.htm#console"));
    box_->setEditable(true);
    // The list is the history: lines go in by RunLine only, most recent first.
    box_->setInsertPolicy(QComboBox::NoInsert);
    box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box_->lineEdit()->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(label_);
    layout->addWidget(box_, 1);
    setFocusProxy(box_);
}

bool CCmdView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunLine();
            // Consumes the key, so neither the line edit nor a parent widget acts on the same
            // Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCmdView::RunLine() {
    const QString line = box_->currentText().trimmed();
    box_->setEditText(QString());
    if (line.isEmpty()) return;
    box_->insertItem(0, line);
    while (box_->count() > kHistoryMax) box_->removeItem(box_->count() - 1);
    // Inserting into an empty combo box makes the new item current and copies its text into the
    // edit field, so both are reset.
    box_->setCurrentIndex(-1);
    box_->setEditText(QString());
    // Called last, when the history and the edit field are already settled.
    if (run_) run_(line);
}

QStringList CCmdView::history() const {
    QStringList lines;
    for (int i = 0; i < box_->count(); ++i) lines.append(box_->itemText(i));
    return lines;
}

}  // namespace tarvex
