/*
 * Finds the dialog behind a test form's interface, attaches it to the caller's window and runs it.
 */
#include "analyser/ui/filters/filter_ui_support.h"

#include <QDialog>

#include "analyser/filters/filter_host.h"
#include "analyser/widgets/utils_widgets.h"

namespace FilterUi {

int ShowFormOver(QWidget* owner, ITestForm& form) {
    auto* dialog = dynamic_cast<QDialog*>(&form);
    if (dialog == nullptr) return 2;
    if (owner != nullptr) {
        // Without window flags the form would become a plain child embedded in the owner.
        dialog->setParent(owner->window(), dialog->windowFlags() | Qt::Dialog);
        Utils::OffsetFormFromOwner(owner->window(), dialog);
    }
    return form.ShowModal();
}

}  // namespace FilterUi
