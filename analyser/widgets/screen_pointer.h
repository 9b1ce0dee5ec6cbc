// ScreenPointer: a stack of mouse-pointer shapes, so nested long operations can each show the
// busy pointer and put back whatever showed before without knowing about each other. The shape
// is the application-wide pointer over all its windows. Use BusyPointer to restore on every way
// out of a scope.
#pragma once

#include <vector>

class ScreenPointer {
public:
    // Pointer shapes by their classic numbers.
    static constexpr short kDefault = 0;
    static constexpr short kArrow = 1;
    static constexpr short kCross = 2;
    static constexpr short kIBeam = 3;
    static constexpr short kBusy = 11;  // the hourglass
    static constexpr short kNoDrop = 12;
    static constexpr short kArrowBusy = 13;

    // The program's one pointer stack.
    static ScreenPointer& Instance();

    // Saves the current pointer and shows shape.
    void PushPointer(short shape);
    // Shows the pointer saved by the latest unmatched push and drops it; with nothing saved,
    // shows the default pointer.
    void RestorePointer();

    // The shape currently shown over the application.
    [[nodiscard]] static short CurrentPointer();
    [[nodiscard]] int SavedCount() const { return count_; }

private:
    static void ShowPointer(short shape);

    int count_ = 0;
    std::vector<short> saved_;  // grows when needed, never shrinks; slots above count_ are stale
};

// Shows the busy pointer for the lifetime of the object.
class BusyPointer {
public:
    BusyPointer() { ScreenPointer::Instance().PushPointer(ScreenPointer::kBusy); }
    ~BusyPointer() { ScreenPointer::Instance().RestorePointer(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
