// The smallest form of the drag-and-drop module's state that the drop actions read: the value
// and the test or action number of the drop being handled. The main window's drag-and-drop
// module (subsystem of the main window) fills them when it reads a drop; it replaces this file.
#pragma once

#include <cstdint>
#include <string>

namespace OleDnd {

// The value of the current drop (a report link's value after the ",").
extern std::string CurrentDroppedValue;
// The test or action number a dropped report link names; 0 for text and URLs.
extern std::int32_t LinkedTestId;

}  // namespace OleDnd
