// The thread creation function that test programs install for the library's thread pool, as the
// host program does: each pool thread is a detached std::thread.
#pragma once

#include <system_error>
#include <thread>

namespace tvx_test {

inline bool start_detached(unsigned (*proc)(void*), void* arg) {
    try {
        std::thread([proc, arg] { proc(arg); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace tvx_test
