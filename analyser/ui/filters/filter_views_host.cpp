/*
 * Picks who answers for the main window: the installed service if there is one, otherwise a static
 * object that lasts until the program ends.
 */
#include "analyser/ui/filters/filter_views_host.h"

#include <QTimer>

#include "analyser/app/drop_actions.h"
#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/services.h"
#include "analyser/site/globals.h"

namespace {

class DefaultViewsHost final : public IFilterViewsHost {
public:
    bool DropsAllowed() const override { return Globals::CurrentWebsite() != nullptr; }
    void EnableDropActionTimer() override {
        // LinkedTestId is read when the lambda runs, so a value set after this call still counts.
        QTimer::singleShot(0, [] { DropActions::DoDropAction(OleDnd::LinkedTestId); });
    }
};

}  // namespace

namespace FilterViewsHost {

IFilterViewsHost& Fallback() {
    static DefaultViewsHost fallback;
    return fallback;
}

IFilterViewsHost& Current() {
    IFilterViewsHost* host = Services::Current().filter_views.get();
    return host != nullptr ? *host : Fallback();
}

}  // namespace FilterViewsHost
