// The library start reads the FTP server-type definitions: the user's own file, else the
// shipped defaults of the installation data folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/kt_file.h"
#include "core/kt_init.h"
#include "engine/kt_grell_trans_watch.h"
#include "facade/kt_tvx.h"
#include "ftp/kt_ftp_login.h"
#include "test_text.h"

namespace tvx_init_test {

// Checks which copy of a definition file takes effect at library start, by reading back what
// static lookups answer afterwards. The fixture points the user data folder at a fresh temporary
// directory; each test then chooses the installation folder, runs the start and ends the run time
// again, and only then queries. Both the folder paths and the loaded definitions are process-wide,
// so they are put back after each test.
class TvxInit : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tvx-init-XXXXXX").string();
        user_ = ::mkdtemp(tmpl.data());
        user_before_ = KT_File::path(KT_PATH_USER_DATA, false);
        install_before_ = KT_File::path(KT_PATH_INSTALL_DATA, false);
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(user_)));
    }
    void TearDown() override {
        (void)KT_File::set_path(KT_PATH_USER_DATA, user_before_);
        (void)KT_File::set_path(KT_PATH_INSTALL_DATA, install_before_);
        // The loaded definitions outlive the run time, so an empty text clears them; otherwise the
        // next test would still detect server types from this one's file.
        KT_FtpActSyst::set_defs(KT_String());
        std::error_code ec;
        std::filesystem::remove_all(user_, ec);
    }
    // Starts the library and ends the run time again (the test environment keeps its own).
    void start() {
        ASSERT_TRUE(KT_Tvx::init(u"C.UTF-8", KT_String(u"ftp-syst.def")));
        EXPECT_TRUE(kt_cleanup());
    }

    std::string user_;
    KT_String user_before_;
    KT_String install_before_;
};

TEST_F(TvxInit, ShippedDefaultsDecideTheServerType) {
    ASSERT_TRUE(std::filesystem::exists(std::string(TVX_SHARE_DIR) + "/ftp-syst.def"));
    ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(TVX_SHARE_DIR)));
    start();
    // This reply gives 2 even with no definition file, as the last test shows, so it only proves
    // that loading does not disturb it.
    EXPECT_EQ(KT_FtpActSyst::detect(ku("UNIX Type: L8")), 2);
    // Only the definitions know this one.
    EXPECT_EQ(KT_FtpActSyst::detect(ku("MACOS Peter's Server")), 2);
}

// The mail texts of watch requests ship with the program; a watch reads the copy the start
// loaded.
TEST_F(TvxInit, ShippedMailTextsReachTheWatch) {
    for (const char* name : {"/wpatt-ok.def", "/wpatt-err.def"})
        ASSERT_TRUE(std::filesystem::exists(std::string(TVX_SHARE_DIR) + name)) << name;
    ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(TVX_SHARE_DIR)));
    // Only the success text gets a user copy, so one start covers both sources: this file for
    // success, the shipped one for failure.
    std::ofstream(user_ + "/wpatt-ok.def") << "Mine: %DS% is back";
    ASSERT_TRUE(KT_Tvx::init(u"C.UTF-8", KT_String(), KT_String(KT_Tvx::kFtpSystDef),
                             KT_String(KT_Tvx::kWattOkDef), KT_String(KT_Tvx::kWattErrDef),
                             KT_String()));
    EXPECT_TRUE(kt_cleanup());
    EXPECT_EQ(u8(KT_GrellTransWatch::watch_template(true)), "Mine: %DS% is back");
    const std::string err = u8(KT_GrellTransWatch::watch_template(false));
    for (const char* placeholder : {"%DS%", "%TM%", "%LOG%"})
        EXPECT_NE(err.find(placeholder), std::string::npos) << placeholder << " in " << err;
    EXPECT_EQ(u8(KT_Tvx::watch_template(false)), err);
    KT_GrellTransWatch::set_watch_templates(KT_String(), KT_String());
}

TEST_F(TvxInit, TheUsersOwnFileWins) {
    // The shipped file maps the same reply to 2, so an answer of 6 can only come from this file.
    std::ofstream(user_ + "/ftp-syst.def") << "MACOS*, 6\n";
    ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(TVX_SHARE_DIR)));
    start();
    EXPECT_EQ(KT_FtpActSyst::detect(ku("MACOS Peter's Server")), 6);
}

TEST_F(TvxInit, NoFileLeavesTheWordsAlone) {
    // This folder is never created and the user folder is empty, so the start finds no definitions
    // in either place and must still succeed.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, ku(user_ + "/none")));
    start();
    EXPECT_EQ(KT_FtpActSyst::detect(ku("MACOS Peter's Server")), 0);
    EXPECT_EQ(KT_FtpActSyst::detect(ku("UNIX Type: L8")), 2);
}

}  // namespace tvx_init_test
