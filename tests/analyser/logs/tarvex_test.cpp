// The transfer client's installation check: the machine-wide value "MainExe" must name an
// existing file.
#include "analyser/logs/tarvex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analyser/common/reg_util.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {

TEST(Tarvex, TheClientIsInstalledWhenMainExeNamesAnExistingFile) {
    common_test::IsolatedHome home;
    const std::string file = home.dir().str("bin/tarvex");
    const std::string folder = home.dir().str("bin");
    ASSERT_TRUE(platform::write_file_atomic(file, "#!/bin/sh\n"));
    EXPECT_FALSE(Tarvex::IsClientInstalled());  // no value at all
    struct Case {
        std::string main_exe;
        bool installed;
    };
    for (const Case& c :
         {Case{.main_exe = "", .installed = false}, Case{.main_exe = "   ", .installed = false},
          Case{.main_exe = folder, .installed = false},
          Case{.main_exe = file + ".missing", .installed = false},
          Case{.main_exe = file, .installed = true},
          Case{.main_exe = "  " + file + "  ", .installed = true}}) {
        RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                           c.main_exe);
        EXPECT_EQ(Tarvex::IsClientInstalled(), c.installed) << "'" << c.main_exe << "'";
    }
    // A per-user value does not count: the installer writes the machine-wide one.
    RegUtil::DeleteValue(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue);
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, Tarvex::kInitKey, Tarvex::kMainExeValue, file);
    EXPECT_FALSE(Tarvex::IsClientInstalled());
}

}  // namespace
