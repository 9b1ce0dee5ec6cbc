// The browse windows saved at exit and recreated at start-up. At exit every browse window,
// shown or hidden, is recorded as the file-manager ids of its sides and its layout word. At
// start-up, after the stored requests were loaded and before they run, the saved windows whose
// managers those requests registered come back hidden: they are the parked windows that kept
// their sides for the requests, and the data-source tree shows them again when the user opens
// the running manager.
#pragma once

#include <vector>

#include "transfer/client/browse/saved_windows.h"

class KT_Tvx;
class QWidget;

namespace tarvex {

class BrWndMan {
public:
    // Recreates the saved windows hidden (owned by `owner`); false when the stored list could
    // not be read or a manager could not be registered (the windows made before stay).
    bool Restore(KT_Tvx& tvx, QWidget* owner);
    // Records the browse windows that exist now; false when the list could not be built.
    bool SaveOpenWindows();

    [[nodiscard]] const std::vector<SavedBrowseWindow>& list() const { return list_; }

private:
    bool Load();

    std::vector<SavedBrowseWindow> list_;
};

}  // namespace tarvex
