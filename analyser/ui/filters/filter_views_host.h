// What the filter windows need of the main window, behind one small interface that the main
// window implements (the program puts it in its services, services.h: filter_views):
//  * whether drops are taken at all: the main window takes them only while its New Report Set
//    view is current and a web site is open;
//  * its drop-action timer: a dropped report link that names an action (101 WHOIS, 102 spam
//    referrer) and not a filter test is carried out by the main window once the current event
//    is done (DropActions::DoDropAction with OleDnd::LinkedTestId).
// Without the main window, drops are taken while a web site is open, and actions
// run on the next turn of the event loop.
#pragma once

#include <memory>

class IFilterViewsHost {
public:
    virtual ~IFilterViewsHost() = default;
    [[nodiscard]] virtual bool DropsAllowed() const = 0;
    virtual void EnableDropActionTimer() = 0;
};

namespace FilterViewsHost {

// The host of the installed services, or the default described above.
[[nodiscard]] IFilterViewsHost& Current();
// The default described above.
[[nodiscard]] IFilterViewsHost& Fallback();

}  // namespace FilterViewsHost
