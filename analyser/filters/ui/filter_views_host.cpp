/*
 * Gives the filter views their host: the installed one, or a built-in fallback while none is set.
 * Installing null brings the fallback back.
 */
#include "analyser/filters/ui/filter_views_host.h"

#include <QTimer>

#include "analyser/app/drop_actions.h"
#include "analyser/app/ole_dnd_state.h"
#include "analyser/site/globals.h"

namespace {

class DefaultViewsHost final : public IFilterViewsHost {
public:
    bool DropsAllowed() const override { return Globals::CurrentWebsite() != nullptr; }
    void EnableDropActionTimer() override {
        // Runs once control returns to the event loop, so LinkedTestId is read then and not at the
        // time of this call.
        QTimer::singleShot(0, [] { DropActions::DoDropAction(OleDnd::LinkedTestId); });
    }
};

std::shared_ptr<IFilterViewsHost>& Installed() {
    static std::shared_ptr<IFilterViewsHost> host;
    return host;
}

}  // namespace

namespace FilterViewsHost {

void Install(std::shared_ptr<IFilterViewsHost> host) {
    Installed() = std::move(host);
}

IFilterViewsHost& Current() {
    static DefaultViewsHost fallback;
    IFilterViewsHost* host = Installed().get();
    return host != nullptr ? *host : fallback;
}

}  // namespace FilterViewsHost
