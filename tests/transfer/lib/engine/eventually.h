// Waiting in a test for what another thread does.
#pragma once

#include <chrono>
#include <thread>

namespace engine_fixture {

// Waits (up to 10 s) for the condition; true when it came.
template <class F>
bool eventually(F cond) {
    for (int i = 0; i < 1000; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

}  // namespace engine_fixture
