// The program's filter host: warnings through the program's message box (UiHooks), dropped
// values read as URLs of the open web site (Globals::CurrentWebsite), and the test windows made
// by the filter windows library (ui/filters), which hands in its makers; without makers no
// window is made.
#pragma once

#include <functional>
#include <memory>

#include "analyser/filters/filter_host.h"

namespace FilterHost {

struct FormMakers {
    std::function<std::unique_ptr<ITestForm>(TestFormKind)> edit_form;
    std::function<std::unique_ptr<ITestPatternForm>(TestFormKind)> pattern_form;
};

// The program's host, for its services (services.h: filter_host).
[[nodiscard]] std::shared_ptr<IFilterHost> ProgramHost(FormMakers makers = {});

}  // namespace FilterHost
