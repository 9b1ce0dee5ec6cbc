// Starts the library once for the whole test binary (Xerces-C, OpenSSL) and installs a thread
// creation function for the pool, as the host program does.
#include <gtest/gtest.h>

#include <thread>

#include "core/kt_init.h"
#include "core/kt_thread.h"

namespace {

bool start_detached(unsigned (*proc)(void*), void* arg) {
    try {
        std::thread([proc, arg] { proc(arg); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kt_init(u"C.UTF-8"));
        KT_ThreadMan::set_impl(&start_detached);
    }
    void TearDown() override { kt_cleanup(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace
