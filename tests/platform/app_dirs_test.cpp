/*
 * Checks which folders the platform layer derives from environment variables, and what it falls
 * back to when they are unusable. Each test holds its variables in ScopedEnv objects for its whole
 * length, since the folders are asked for while they are in force.
 */
#include "platform/app_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace {

using platform::AppDir;
using platform_test::ScopedEnv;

TEST(AppDirs, FollowTheEnvironment) {
    ScopedEnv data("XDG_DATA_HOME", "/tmp/x-data");
    ScopedEnv cache("XDG_CACHE_HOME", "/tmp/x-cache");
    ScopedEnv common("LV_COMMON_DATA_DIR", "/tmp/x-common");
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/x-config");
    ScopedEnv machine("LV_MACHINE_CONFIG_DIR", "/tmp/x-machine");
    EXPECT_EQ(platform::app_dir(AppDir::Roaming), "/tmp/x-data");
    // Roaming and Local both come from XDG_DATA_HOME; there is no separate variable for Local.
    EXPECT_EQ(platform::app_dir(AppDir::Local), "/tmp/x-data");
    EXPECT_EQ(platform::app_dir(AppDir::Cache), "/tmp/x-cache");
    EXPECT_EQ(platform::app_dir(AppDir::Common), "/tmp/x-common");
    EXPECT_EQ(platform::user_config_dir(), "/tmp/x-config");
    EXPECT_EQ(platform::machine_config_dir(), "/tmp/x-machine");
}

TEST(AppDirs, RelativeOrEmptyXdgValuesFallBackToTheHomeFolder) {
    ScopedEnv home("HOME", "/tmp/x-home");
    // The XDG rules accept only absolute paths, so this value is ignored just like an empty one.
    ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    ScopedEnv empty("XDG_CACHE_HOME", "");
    ScopedEnv config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(platform::app_dir(AppDir::Roaming), "/tmp/x-home/.local/share");
    EXPECT_EQ(platform::app_dir(AppDir::Cache), "/tmp/x-home/.cache");
    EXPECT_EQ(platform::user_config_dir(), "/tmp/x-home/.config");
}

TEST(AppDirs, ProgramDirIsTheFolderOfTheRunningTest) {
    const std::filesystem::path dir = platform::program_dir();
    ASSERT_FALSE(dir.empty());
    // The test program must be called platform_tests; renaming it breaks this check.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "platform_tests"));
}

}  // namespace
