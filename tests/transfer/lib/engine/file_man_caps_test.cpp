// What the local, FTP and SFTP file managers answer the transfer engine about their data source,
// from their settings alone (no server is asked).
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "core/kt_file_list_store.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_file_man_std.h"
#include "engine_fixture.h"
#include "requests/kt_file_req_ops.h"

namespace file_man_caps_test {

using namespace engine_fixture;

KT_PathDef split(const char16_t* text) {
    KT_PathDef path;
    EXPECT_TRUE(KT_PathMan().split_path(KT_String(text), path));
    return path;
}

TEST(FileManCaps, EachProtocolNamesItsType) {
    KT_FileManStd std_man;
    KT_FileManFtp ftp;
    KT_FileManSftp sftp;
    EXPECT_EQ(std_man.type(), KT_FILE_MAN_STD);
    EXPECT_EQ(ftp.type(), KT_FILE_MAN_FTP);
    EXPECT_EQ(sftp.type(), KT_FILE_MAN_SFTP);
}

TEST(FileManCaps, OnlyTheLocalComputerHasDrives) {
    struct Case {
        const char16_t* name;
        bool drive;
    };
    const Case cases[] = {
        {u"C:", true}, {u"c:", true}, {u"C:\\", false}, {u"CD", false}, {u":", false}, {u"", false},
    };
    KT_FileManStd std_man;
    KT_FileManSftp sftp;
    for (const Case& c : cases) {
        EXPECT_EQ(std_man.is_drv(KT_String(c.name)), c.drive);
        EXPECT_FALSE(sftp.is_drv(KT_String(c.name)));
    }
}

TEST(FileManCaps, LocalMovesStayOnOneDrive) {
    KT_FileManStd std_man;
    EXPECT_TRUE(std_man.can_move(split(u"/a/x"), split(u"/a/y/z"), false));
    KT_FileManStdOpts opts;
    opts.man_path().set_dir_sep(u'\\');
    std_man.set_params(opts);
    KT_PathDef c, d, c2;
    ASSERT_TRUE(opts.man_path().split_path(KT_String(u"C:\\x\\y"), c));
    ASSERT_TRUE(opts.man_path().split_path(KT_String(u"D:\\x"), d));
    ASSERT_TRUE(opts.man_path().split_path(KT_String(u"C:\\z"), c2));
    EXPECT_FALSE(std_man.can_move(c, d, false));
    EXPECT_TRUE(std_man.can_move(c, c2, false));
    KT_FileManFtp ftp;
    EXPECT_TRUE(ftp.can_move(c, d, false));
}

TEST(FileManCaps, TypedPathsTakeTheLocalSeparator) {
    KT_FileManStd std_man;
    // Here the separator is the slash itself; a backslash is part of a name.
    EXPECT_EQ(std_man.path_valid(KT_String(u"a/b\\c")), KT_String(u"a/b\\c"));
    KT_FileManStdOpts opts;
    opts.man_path().set_dir_sep(u'\\');
    std_man.set_params(opts);
    EXPECT_EQ(std_man.path_valid(KT_String(u"C:/a/b")), KT_String(u"C:\\a\\b"));
    KT_FileManSftp sftp;
    EXPECT_EQ(sftp.path_valid(KT_String(u"C:/a\\b")), KT_String(u"C:/a\\b"));
}

TEST(FileManCaps, LocalDeletionAndLoggingFollowTheLocalOptions) {
    KT_FileManStd std_man;
    KT_FileManStdOpts opts;
    opts.set_recycle(true);
    std_man.set_params(opts);
    EXPECT_TRUE(std_man.del_at_once());
    opts.set_recycle(false);
    std_man.set_params(opts);
    EXPECT_FALSE(std_man.del_at_once());
    EXPECT_FALSE(std_man.log_incl_data());
    KT_AModeOpts amode;
    EXPECT_TRUE(std_man.amode_opts(amode));

    KT_FileManFtp ftp;
    EXPECT_FALSE(ftp.del_at_once());
    EXPECT_TRUE(ftp.log_incl_data());
    // A network source's ASCII list is the one of its protocol options.
    KT_FileManFtpConn conn;
    conn.opts.ftp().set_amode_exts(KT_String(u"txt, htm"));
    ftp.set_params(conn);
    ASSERT_TRUE(ftp.amode_opts(amode));
    EXPECT_EQ(amode.amode_exts(), KT_String(u"TXT, HTM"));
}

TEST(FileManCaps, ResumedTransfersFollowTheOptionsAndTheServerCheck) {
    KT_FileManSftp sftp;
    KT_FileManSftpConn s;
    s.opts.set_can_resume_get(true);
    s.opts.set_can_resume_put(false);
    sftp.set_params(s);
    EXPECT_TRUE(sftp.can_resume_get());
    EXPECT_FALSE(sftp.can_resume_put());
    s.opts.set_can_resume_get(false);
    s.opts.set_can_resume_put(true);
    sftp.set_params(s);
    EXPECT_FALSE(sftp.can_resume_get());
    EXPECT_TRUE(sftp.can_resume_put());

    // Without a passed server check, an FTP upload resumes only by APPE, a download never.
    KT_FileManFtp ftp;
    KT_FileManFtpConn f;
    f.opts.set_can_resume_get(true);
    f.opts.set_can_resume_put(true);
    f.opts.ftp().set_use_restart(true);
    f.opts.ftp().set_use_append(true);
    ftp.set_params(f);
    EXPECT_FALSE(ftp.can_resume_get());
    EXPECT_TRUE(ftp.can_resume_put());
    f.opts.ftp().set_use_append(false);
    ftp.set_params(f);
    EXPECT_FALSE(ftp.can_resume_put());
    // The copy's own broken-off upload needs only a way to resume it, not the option.
    f.opts.set_can_resume_put(false);
    EXPECT_FALSE(ftp.can_resume_own_put());
    f.opts.ftp().set_use_append(true);
    ftp.set_params(f);
    EXPECT_FALSE(ftp.can_resume_put());
    EXPECT_TRUE(ftp.can_resume_own_put());
    s.opts.set_can_resume_put(false);
    sftp.set_params(s);
    EXPECT_FALSE(sftp.can_resume_own_put()) << "SFTP follows its option, on by default";
}

TEST(FileManCaps, ScanCacheAndReservedWorkersComeFromTheOptions) {
    KT_FileManSftp sftp;
    KT_FileManSftpConn s;
    s.opts.set_ngrells(5);
    s.opts.set_ngrells_rsrv(2);
    s.opts.set_scan_cache(30);
    sftp.set_params(s);
    EXPECT_EQ(sftp.ngrells_rsrv(), 2u);
    EXPECT_EQ(sftp.scan_cache(), 30u);
    KT_FileManStd std_man;
    EXPECT_EQ(std_man.ngrells_rsrv(), 0u);
    std::uint32_t workers = 7;
    EXPECT_EQ(std_man.frag_params(workers), 0);
    EXPECT_EQ(workers, 0u);
}

// Fragments are shared by the persistent workers less those kept free.
TEST(FileManCaps, FragmentsAreSharedByTheUnreservedWorkers) {
    KT_FileManSftp sftp;
    KT_FileManSftpConn s;
    s.server = KT_String(u"127.0.0.1:1");  // nothing is asked of it
    s.opts.set_ngrells(5);
    s.opts.set_ngrells_rsrv(2);
    s.opts.set_min_frag_size(256);
    s.opts.man_path().set_dir_pre(KT_String(u"site"));
    sftp.set_params(s);
    // A listing of the data source's root runs without the server and makes the pool.
    KT_PathDef root;
    ASSERT_TRUE(root.set_dir_pre(s.opts.man_path()));
    RecordingEh eh;
    KT_FileListStore store;
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(sftp.add(new KT_FileReqScan(eh, root, &store, false, true), nullptr, &obs,
                         KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    ASSERT_EQ(sftp.ngrells(), 5u);
    std::uint32_t workers = 0;
    EXPECT_EQ(sftp.frag_params(workers), 256 * 1024);
    EXPECT_EQ(workers, 3u);
}

}  // namespace file_man_caps_test
