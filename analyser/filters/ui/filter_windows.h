// The filter windows as the filter model asks for them (filter_host.h): every TestFormKind made
// as its window, and the program's filter host installed with them.
#pragma once

#include <memory>

#include "analyser/filters/filter_host.h"

namespace FilterWindows {

// A new, not yet shown window of the kind; nullptr for None and for a kind of the other sort
// (a pattern window asked for as an edit window, and the reverse).
[[nodiscard]] std::unique_ptr<ITestForm> NewEditForm(TestFormKind kind);
[[nodiscard]] std::unique_ptr<ITestPatternForm> NewPatternForm(TestFormKind kind);

// Installs the program's filter host (message boxes, the open web site) with these windows.
void InstallProgramHost();

}  // namespace FilterWindows
