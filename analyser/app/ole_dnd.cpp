/*
 * Gates drops on the main window and carries an accepted one across its two timers. Each stage
 * parks its own copy, because the shared drop state may be overwritten before a timer fires; a
 * timer job first records its copy as the current drop and then acts on it.
 */
#include "analyser/app/ole_dnd.h"

#include "analyser/app/drop_actions.h"

namespace OleDnd {

namespace {

DropReading& PendingDrop() {
    static DropReading pending;
    return pending;
}

DropReading& PendingAction() {
    static DropReading pending;
    return pending;
}

}  // namespace

std::optional<DropReading> MainWindowReading(const MainWindowState& state,
                                             const DropContents& contents) {
    if (state.current_view != kDropView || !state.site_open) return std::nullopt;
    DropReading reading = ReadDrop(contents);
    if (!KindAccepted(kMainWindowAcceptedKinds, reading.kind)) return std::nullopt;
    return reading;
}

bool MainWindowDrop(const MainWindowState& state, const DropContents& contents) {
    const std::optional<DropReading> reading = MainWindowReading(state, contents);
    if (!reading) return false;
    PendingDrop() = *reading;
    RecordDrop(*reading);
    return true;
}

// Before any drop the parked reading is the default one, kind 0, so the answer is false.
bool TakePendingDrop() {
    RecordDrop(PendingDrop());
    return PendingDrop().kind == kDropLink;
}

void KeepDropForAction() {
    PendingAction() = {.kind = DropKind,
                       .value = CurrentDroppedValue,
                       .linked_test_id = LinkedTestId,
                       .file_count = DroppedFileCount};
}

// Recording comes first, since DoDropAction takes its value from CurrentDroppedValue and not from
// an argument.
void RunPendingDropAction() {
    RecordDrop(PendingAction());
    DropActions::DoDropAction(PendingAction().linked_test_id);
}

}  // namespace OleDnd
