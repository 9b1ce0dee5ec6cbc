// The program's filter host: warnings through the program's message box (UiHooks), dropped
// values read as URLs of the open web site (Globals::CurrentWebsite). The filter windows are not
// part of the program yet, so no test window is made.
#pragma once

namespace FilterHost {

void InstallProgramHost();

}  // namespace FilterHost
