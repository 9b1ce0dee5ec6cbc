// What ThreadSanitizer needs to follow an event from another thread to the user-interface thread
// through Qt's posted-event queue (qt_handover.cpp); nothing in other builds.
#pragma once

namespace qt_handover {

// Puts the application event filter that takes the hand-over in front of every other one (call
// after the program's own filters are installed).
void Watch();

}  // namespace qt_handover
