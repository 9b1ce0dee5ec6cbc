// Starts the library once for the whole test binary (Xerces-C, OpenSSL) and installs a thread
// creation function for the pool, as the host program does.
#include <gtest/gtest.h>

#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "detached_threads.h"

namespace test_env {

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kt_init(u"C.UTF-8"));
        KT_ThreadMan::set_impl(&tvx_test::start_detached);
    }
    void TearDown() override { kt_cleanup(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace test_env
