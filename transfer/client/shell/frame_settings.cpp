/*
 * Computes fade timing, opacity steps and command states from plain values, and stores the frame
 * settings as a sequence of fields. Writing and reading must keep the same field order, since
 * nothing in the record names a field.
 */
#include "transfer/client/shell/frame_settings.h"

#include <algorithm>

#include "core/kt_storage.h"

namespace tarvex {

int FadePeriodMs(std::uint32_t speed) {
    // The inner max prevents a division by zero. Speeds 1 to 3 all give the 250 ms cap; speed 5
    // gives 150.
    return static_cast<int>(
        std::min<std::uint32_t>(750u / std::max<std::uint32_t>(speed, 1u), 250u));
}

int FadeStep(int opacity, int min_opacity, bool pointer_inside, bool hold_over) {
    if (pointer_inside) return kOpaque;
    if (!hold_over) return opacity;
    // The largest of the three wins, so a step can also raise the opacity: 42 with minimum 0 stops
    // at 40, but 100 with minimum 200 jumps to 200.
    return std::max({opacity - kFadeDecrement, min_opacity, kFadeFloor});
}

FrameCommandState FrameCommandRule(FrameCommand command, const FrameFacts& facts) {
    switch (command) {
        case FrameCommand::AlwaysOnTop:
            return {.enabled = true, .checked = facts.always_on_top};
        case FrameCommand::Transparency:
            return {.enabled = true, .checked = facts.mode != TransparencyMode::Off};
        case FrameCommand::Find:
            return {.enabled = facts.can_find};
        case FrameCommand::FindNext:
            return {.enabled = facts.can_find && facts.has_search_text};
        case FrameCommand::NextPane:
        case FrameCommand::PrevPane:
            return {.enabled = facts.leaf_panes > 1};
    }
    return {};
}

bool WriteFrameRecord(KT_Storage& storage, const FrameRecord& record) {
    // The && chain stops at the first failed write; fields written before it stay in the storage.
    return storage.write_le(static_cast<std::uint8_t>(record.always_on_top ? 1 : 0)) &&
           storage.write_le(record.mode) && storage.write_le(record.min_opacity) &&
           storage.write_le(record.speed) && storage.write_le(record.hold_seconds);
}

bool ReadFrameRecord(KT_Storage& storage, FrameRecord& record) {
    std::uint8_t topmost = 0;
    if (!storage.read_le(topmost)) return false;
    record.always_on_top = topmost != 0;
    if (!storage.read_le(record.mode) || !storage.read_le(record.min_opacity)) return false;
    if (!storage.read_le(record.speed)) return false;
    // Clamped before the last read, so a record cut off at the hold time still leaves a usable
    // speed.
    record.speed = std::max<std::uint32_t>(record.speed, 1u);
    return storage.read_le(record.hold_seconds);
}

}  // namespace tarvex
