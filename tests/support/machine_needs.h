// What a test needs from the machine: a program, a free port, root, a time-zone database. A
// developer's machine may lack one, and the test is then skipped with the reason; under CI=true
// (scripts/test) the machine is meant to have everything (scripts/packages/), so the same lack
// fails the test, naming what is missing:
//
//   LV_NEEDS(peers::have_program("/usr/bin/7z"), "7z is not installed (scripts/packages/)");
//
// A skip that is by design (a part left out of a build, a check that sanitizers' timing cannot
// hold) is a plain GTEST_SKIP, whatever CI says.
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace lvtest {

// True under CI=true: a test that cannot get what it needs fails rather than skips.
inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

}  // namespace lvtest

// Continues when `ok` holds; otherwise fails (CI=true) or skips the test with `why`, returning
// from the function it is in as FAIL and GTEST_SKIP do (the test body or SetUp).
#define LV_NEEDS(ok, why)                \
    switch (0)                           \
    case 0:                              \
    default:                             \
        if (ok) {                        \
        } else if (::lvtest::in_ci())    \
            FAIL() << (why);             \
        else                             \
            GTEST_SKIP() << (why)
