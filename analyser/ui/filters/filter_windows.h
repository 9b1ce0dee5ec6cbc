// The filter windows as the filter model asks for them (filter_host.h): every TestFormKind made
// as its window, and the program's filter host made with them.
#pragma once

#include <memory>

#include "analyser/filters/filter_host.h"

namespace FilterWindows {

// A new, not yet shown window of the kind; nullptr for None and for a kind of the other sort
// (a pattern window asked for as an edit window, and the reverse).
[[nodiscard]] std::unique_ptr<ITestForm> NewEditForm(TestFormKind kind);
[[nodiscard]] std::unique_ptr<ITestPatternForm> NewPatternForm(TestFormKind kind);

// The program's filter host (message boxes, the open web site) with these windows, for the
// program's services (services.h: filter_host).
[[nodiscard]] std::shared_ptr<IFilterHost> ProgramHost();

}  // namespace FilterWindows
