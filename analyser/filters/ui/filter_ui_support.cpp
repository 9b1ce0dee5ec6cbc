/*
 * Builds the labels and buttons of the filter windows and runs a test's window modally. Widgets
 * are created under the given parent, which deletes them, as Qt does for children.
 */
#include "analyser/filters/ui/filter_ui_support.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "analyser/filters/filter_host.h"
#include "analyser/widgets/utils_widgets.h"

namespace FilterUi {

QLabel* CaptionLabel(QWidget* parent, const char* object_name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* ValueLabel(QWidget* parent, const char* object_name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* Button(QWidget* parent, const char* object_name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    return button;
}

int ShowFormOver(QWidget* owner, ITestForm& form) {
    // A cross-cast: it succeeds only when the form's class derives from QDialog as well as
    // ITestForm.
    auto* dialog = dynamic_cast<QDialog*>(&form);
    if (dialog == nullptr) return 2;
    if (owner != nullptr) {
        // Qt::Dialog keeps the form a separate window; without a window flag, setParent would
        // embed it in the owner.
        dialog->setParent(owner->window(), dialog->windowFlags() | Qt::Dialog);
        Utils::OffsetFormFromOwner(owner->window(), dialog);
    }
    return form.ShowModal();
}

}  // namespace FilterUi
