// The transfer requests on one file manager, run by the transfer worker against real servers:
// permissions changed down a tree with SITE CHMOD (vsftpd) and SETSTAT (sshd), WebDAV locks taken
// and released on Apache (also by a lock request rebuilt from its journal), a crawl over a small
// site on nginx that writes its site map and stops at its page cap, and a watch of a private
// vsftpd that posts one mail when the server goes away and one when it is back.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "core/kt_msg.h"
#include "core/kt_sess_msg.h"
#include "core/kt_uri.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_http.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_grell_trans.h"
#include "engine/kt_grell_trans_watch.h"
#include "fops_fixture.h"
#include "http/kt_http_dav.h"
#include "http_peer_util.h"
#include "http_peers.h"
#include "remote_man_fixture.h"
#include "requests/kt_file_req_trans_crawl.h"
#include "requests/kt_file_req_trans_mkdir.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_watch.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_req_kinds.h"
#include "sftp_client.h"
#include "sshd_peer.h"
#include "vsftpd_peer.h"

namespace grell_trans_ops_test {

namespace fs = std::filesystem;
using namespace engine_fixture;
using fops_test::names_of;
using fops_test::use_journal_folder;

using fops_test::run_on;

// The messages of a journal, oldest first.
std::vector<std::string> journal_msgs(KT_TransLogTrans& log) {
    KT_FileReqLog lines;
    EXPECT_TRUE(log.add_log_lines(lines));
    std::vector<std::string> out;
    for (const auto& l : lines.list_elems()) out.push_back(u8(l->main()));
    return out;
}

// Every lookup finds the one manager.
class OneMan : public KT_TransManLookup {
public:
    explicit OneMan(KT_FileReqMan* man) : man_(man) {}
    KT_FileReqMan* get_man(const KT_FileManId&) override { return man_; }

private:
    KT_FileReqMan* man_;
};

// The request that the new request's journal rebuilds (the journal is made as the queue makes
// it, the request deleted as at the end of a run); null when the journal does not read back.
template <class R>
std::unique_ptr<R> rebuilt(std::unique_ptr<R> req) {
    EXPECT_TRUE(req->req_preadd());
    const KT_String name = req->log().file_name();
    req.reset();
    std::unique_ptr<R> back(static_cast<R*>(R::make(name)));
    if (!back || !back->log().restore()) {
        if (back) (void)back->log().del_log();
        return nullptr;
    }
    return back;
}

// ---- journals and checks without a server ----

TEST(TransOpsJournal, ALockJournalKeepsItsOperationLockTypeAndTimeOut) {
    Scratch scratch;
    use_journal_folder(scratch.at("requests"));
    LocalPool pool;
    KT_FileReqTransParamsSetPerm p;
    p.set_lock_type(KT_LOCK_SHARED);
    p.set_lock_tmout(120);
    p.set_tkns(KT_String(u"a\r\nb"), KT_String(u"b"));
    const auto perm = rebuilt(std::make_unique<KT_FileReqTransSetPerm>(
        &pool, KT_TransFileSet(path_of("/x"), names_of({u"f.txt"})), p, KT_FILEOP_LOCK));
    ASSERT_NE(perm, nullptr);
    EXPECT_EQ(perm->fileop(), KT_FILEOP_LOCK);
    EXPECT_EQ(perm->log().lock_type(), KT_LOCK_SHARED);
    EXPECT_EQ(perm->log().lock_tmout(), 120u);
    EXPECT_EQ(perm->log().lock_tkn(), KT_String(u"b"));
    EXPECT_EQ(perm->log().set().list_files().at(0), KT_String(u"f.txt"));
    // The registry rebuilds the kind from its journal type.
    KT_FileReqTransSetPerm::register_kind();
    EXPECT_NE(KT_TransReqKinds::singleton().find(KT_LOG_CHMOD), nullptr);
    OneMan lookup(&pool);
    EXPECT_TRUE(perm->bind_mans(lookup));
    EXPECT_EQ(perm->man(), &pool);
    EXPECT_TRUE(perm->log().del_log());
}

TEST(TransOpsJournal, ACrawlJournalNeedsAStartPageAndKeepsItsCap) {
    Scratch scratch;
    use_journal_folder(scratch.at("requests"));
    LocalPool pool;
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "with a start page" : "without one");
        auto req = std::make_unique<KT_FileReqTransCrawl>(
            &pool,
            KT_TransFileSet(path_of("/site"),
                            named ? names_of({u"index.html"}) : KTTL::KT_ListVal<KT_String>()),
            KT_FileReqTransParamsCrawl());
        EXPECT_EQ(req->log().max_pages(), 10000u);
        req->set_max_pages(7);
        const auto crawl = rebuilt(std::move(req));
        ASSERT_EQ(crawl != nullptr, named);
        if (crawl) {
            EXPECT_EQ(crawl->log().max_pages(), 7u);
            (void)crawl->log().del_log();
        }
    }
}

TEST(TransOpsJournal, AWatchJournalKeepsItsAddressIntervalAndManager) {
    Scratch scratch;
    use_journal_folder(scratch.at("requests"));
    LocalPool pool;
    KT_FileReqTransParamsWatch p;
    p.set_tm_poll(3);
    p.set_use_pwd(false);
    // The record keeps 128 characters of the address.
    p.set_email(KT_String(std::u16string(130, u'a')));
    const auto watch = rebuilt(std::make_unique<KT_FileReqTransWatch>(&pool, p));
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->log().tm_poll(), 180u);
    EXPECT_FALSE(watch->log().use_pwd());
    EXPECT_EQ(watch->log().email(), KT_String(std::u16string(128, u'a')));
    OneMan lookup(&pool);
    ASSERT_TRUE(watch->bind_mans(lookup));
    EXPECT_EQ(watch->man(), &pool);
    EXPECT_TRUE(watch->log().del_log());
}

TEST(TransOpsJournal, WatchIntervalIsNeverBelowOneSecond) {
    struct Row {
        std::uint32_t minutes;
        std::uint32_t seconds;
    };
    for (const Row r : {Row{0, 1}, Row{1, 60}, Row{180, 10800}}) {
        KT_FileReqTransParamsWatch p;
        p.set_tm_poll(r.minutes);
        KT_TransLogTransWatch log(KT_String(), p);
        EXPECT_EQ(log.tm_poll(), r.seconds) << r.minutes;
    }
}

TEST(TransOpsJournal, UnlockTokensSelectTheEntries) {
    KT_FileReqTransParamsSetPerm p;
    p.set_tkns(KT_String(), KT_String(u"opaquelocktoken:1\r\nopaquelocktoken:2"));
    KT_TransLogTransSetPerm log(KT_String(), KT_TransFileSet(), p);
    log.set_fileop(KT_FILEOP_UNLOCK);
    KT_FileDataDav one(KT_FileData(KT_String(u"a"), false));
    one.add(KT_FileDavLock(KT_String(u"opaquelocktoken:2"), KT_String(), KT_String(u"exclusive"),
                           KT_String(u"0"), KT_String(u"Infinite")));
    KT_FileDataDav other(KT_FileData(KT_String(u"b"), false));
    other.add(KT_FileDavLock(KT_String(u"opaquelocktoken:9"), KT_String(), KT_String(u"exclusive"),
                             KT_String(u"0"), KT_String(u"Infinite")));
    EXPECT_TRUE(log.proc_file(one));
    EXPECT_FALSE(log.proc_file(other));
    // A listing without lock details cannot tell: the release is tried.
    EXPECT_TRUE(log.proc_file(KT_FileData(KT_String(u"c"), false)));
    // Changes of bits and locks apply to every entry.
    log.set_fileop(KT_FILEOP_LOCK);
    EXPECT_TRUE(log.proc_file(other));
}

TEST(TransOpsJournal, DuplicatesByDataSourceNamesOperationAndFilter) {
    LocalPool pool;
    LocalPool other;
    const KT_TransFileSet set(path_of("/x"), names_of({u"f.txt"}));
    KT_FileReqTransParamsSetPerm p;
    KT_FileReqTransParamsSetPerm filtered;
    KT_FileFilter filter;
    filter.set_recursive(false);
    filtered.set_filter(filter);
    KT_FileReqTransSetPerm chmod(&pool, set, p);
    EXPECT_TRUE(chmod.is_dupl(KT_FileReqTransSetPerm(&pool, set, p)));
    EXPECT_FALSE(chmod.is_dupl(KT_FileReqTransSetPerm(&pool, set, p, KT_FILEOP_LOCK)));
    EXPECT_FALSE(chmod.is_dupl(KT_FileReqTransSetPerm(&pool, set, filtered)));
    EXPECT_FALSE(chmod.is_dupl(KT_FileReqTransSetPerm(&other, set, p)));
    EXPECT_FALSE(chmod.is_dupl(
        KT_FileReqTransSetPerm(&pool, KT_TransFileSet(path_of("/x"), names_of({u"g.txt"})), p)));

    KT_FileReqTransCrawl crawl(&pool, set, KT_FileReqTransParamsCrawl());
    EXPECT_TRUE(crawl.is_dupl(KT_FileReqTransCrawl(&pool, set, KT_FileReqTransParamsCrawl())));
    KT_FileReqTransParamsCrawl crawl_filtered;
    crawl_filtered.set_filter(filter);
    EXPECT_FALSE(crawl.is_dupl(KT_FileReqTransCrawl(&pool, set, crawl_filtered)));

    // A clone works on the one entry below the folder, with the same operation; a crawl and a
    // watch make none.
    KT_FileReqTransSetPerm lock(&pool, set, p, KT_FILEOP_LOCK);
    std::unique_ptr<KT_FileReq> one(lock.clone(names_of({u"sub", u"g.txt"})));
    auto* cloned = dynamic_cast<KT_FileReqTransSetPerm*>(one.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->fileop(), KT_FILEOP_LOCK);
    EXPECT_EQ(cloned->man(), &pool);
    EXPECT_TRUE(cloned->log().set() == KT_TransFileSet(path_of("/x/sub"), names_of({u"g.txt"})));
    EXPECT_EQ(lock.clone(KTTL::KT_ListVal<KT_String>()), nullptr);
    EXPECT_EQ(crawl.clone(names_of({u"a.html"})), nullptr);

    // Two watches of one data source are duplicates whatever their parameters.
    KT_FileReqTransParamsWatch often;
    often.set_tm_poll(1);
    KT_FileReqTransWatch watch(&pool, KT_FileReqTransParamsWatch());
    EXPECT_TRUE(watch.is_dupl(KT_FileReqTransWatch(&pool, often)));
    EXPECT_FALSE(watch.is_dupl(KT_FileReqTransWatch(&other, often)));
    EXPECT_FALSE(watch.is_dupl(crawl));
}

// A watch test that needs a server starts one of its own with the test account, folders and
// certificates of the shared vsftpd setup, which go when the suite ends.
class TransOpsWatch : public ::testing::Test {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }
};

TEST_F(TransOpsWatch, MailAddressesArePlainAddrSpecs) {
    struct Row {
        const char16_t* addr;
        bool ok;
    };
    const Row rows[] = {
        {u"ops@example.org", true},
        {u"first.last+tag@mail.example.co.uk", true},
        {u"", false},
        {u"-oQ/tmp/x@example.org", false},
        {u"ops@example.org\r\nBcc: all@example.org", false},
        {u"ops@example.org\n", false},
        {u"two words@example.org", false},
        {u"Ops <ops@example.org>", false},
        {u"a@b@example.org", false},
        {u"noat.example.org", false},
        {u".ops@example.org", false},
        {u"o..ps@example.org", false},
        {u"ops@-example.org", false},
        {u"ops@example-.org", false},
        {u"ops@", false},
        {u"ops@exa_mple.org", false},
        {u"\u00f6ps@example.org", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(KT_GrellTransWatch::mail_addr_ok(KT_String(r.addr)), r.ok)
            << u8(KT_String(r.addr));
}

// ---- permissions on FTP and SFTP servers ----

template <class Man>
class PermRemote : public RemoteManTest<Man> {
protected:
    void TearDown() override {
        queue_.reset();
        RemoteManTest<Man>::TearDown();
    }

    // top/f1.txt, top/sub/f2.txt, top/sub/deep/f3.txt, top/link -> a file outside the tree, all
    // 0644 and folders 0755; then every mode below top becomes 0750 (the link's target keeps
    // its mode).
    void prepare_local() {
        ASSERT_FALSE(scratch_.dir().empty());
        use_journal_folder(scratch_.at("requests"));
    }

    void recursive_chmod() {
        const std::string top = this->remote_dir("top");
        this->remote_dir("top/sub");
        this->remote_dir("top/sub/deep");
        for (const char* f : {"top/f1.txt", "top/sub/f2.txt", "top/sub/deep/f3.txt"})
            ::chmod(this->remote_file(f, "text").c_str(), 0644);
        const std::string outside = this->remote_file("outside.txt", "target");
        ::chmod(outside.c_str(), 0644);
        ASSERT_EQ(::symlink(outside.c_str(), (top + "/link").c_str()), 0);
        this->give(top + "/link");
        // A link to a folder is not walked either.
        const std::string away = this->remote_dir("away");
        ::chmod(away.c_str(), 0755);
        const std::string inner = this->remote_file("away/inner.txt", "inner");
        ::chmod(inner.c_str(), 0644);
        ASSERT_EQ(::symlink(away.c_str(), (top + "/dirlink").c_str()), 0);
        this->give(top + "/dirlink");

        queue_ = std::make_unique<KT_FileTransQueue>();
        queue_->set_keep_finished(true);
        KT_FileReqTransParamsSetPerm p;
        p.set_perm(0750, 0777);
        auto* req = new KT_FileReqTransSetPerm(
            this->man_.get(), KT_TransFileSet(path_of(this->dir_), names_of({u"top"})), p);
        ASSERT_EQ(run_on(*queue_, req), KT_REQ_STAT_READY)
            << ::testing::PrintToString(journal_msgs(req->log()));
        for (const char* rel : {"top", "top/sub", "top/sub/deep", "top/f1.txt", "top/sub/f2.txt",
                                "top/sub/deep/f3.txt"})
            EXPECT_EQ(this->mode_of(this->dir_ + "/" + rel), 0750u) << rel;
        EXPECT_EQ(this->mode_of(outside), 0644u) << "the link was followed";
        EXPECT_EQ(this->mode_of(away), 0755u) << "the folder link was followed";
        EXPECT_EQ(this->mode_of(inner), 0644u) << "the folder link was walked";
        // One record per changed entry, all done, each in the journal of its folder's request.
        EXPECT_EQ(fops_test::done_in_family(*req, 4), 6u);
    }

    Scratch scratch_;
    std::unique_ptr<KT_FileTransQueue> queue_;
};

using PermFtp = OverVsftpd<PermRemote<KT_FileManFtp>>;
using PermSftp = OverSshd<PermRemote<KT_FileManSftp>>;

TEST_F(PermFtp, ChangesATreeWithSiteChmodAndLeavesLinksAlone) {
    recursive_chmod();
    std::string why;
    peers::Peer* peer = peers::VsftpdPeers::get().plain(why);
    ASSERT_NE(peer, nullptr) << why;
    EXPECT_NE(peers::vsftpd_log(*peer).find("SITE CHMOD 750"), std::string::npos);
}

TEST_F(PermSftp, ChangesATreeWithSetstatAndLeavesLinksAlone) {
    recursive_chmod();
    bool setstat = false;
    for (const std::string& s : statuses()) setstat = setstat || s.rfind("CHMOD ", 0) == 0;
    EXPECT_TRUE(setstat);
}

// ---- WebDAV locks on Apache, a crawl on nginx ----

const KT_String kSite(u"site");

KT_FileManParamsHttp site_params(std::uint16_t port) {
    KT_FileManParamsHttp p;
    p.set_addr_dst(KT_String::format_impl(u"127.0.0.1:%u", unsigned{port}));
    p.set_name(kSite);
    p.opts_http().set_ngrells(2);
    p.opts_http().http().set_tmout_hdr_resp(10);
    return p;
}

// A server path in the manager's path syntax.
KT_PathDef site_path(KT_FileReqMan& man, const std::u16string& text) {
    const KT_PathMan rules = man.man_path();
    KT_PathDef path;
    EXPECT_TRUE(rules.split_path(KT_String(std::u16string_view(text)), path));
    EXPECT_TRUE(path.set_dir_pre(rules));
    return path;
}

// One HTTP server for the suite: Apache or nginx.
class HttpOps : public ::testing::Test {
protected:
    struct Shared {
        std::unique_ptr<peers::TestPki> pki;
        std::unique_ptr<peers::Peer> peer;
        std::string why;
        bool tried = false;
    };
    static Shared& shared(bool apache) {
        static Shared s[2];
        return s[apache ? 1 : 0];
    }
    static void TearDownTestSuite() {
        shared(false) = Shared();
        shared(true) = Shared();
    }
    // Starts the server once; false (the test is skipped or fails under CI) when it did not.
    bool start(bool apache) {
        Shared& s = shared(apache);
        if (!s.tried) {
            s.tried = true;
            s.pki = peers::TestPki::make(s.why);
            if (s.pki) {
                const std::uint16_t tls = peers::free_port();
                s.peer = peers::Peer::start(
                    apache ? peers::apache_spec(*s.pki, tls) : peers::nginx_spec(*s.pki, tls),
                    s.why);
                if (s.peer) peers::open_for_web_user(*s.peer);
            }
        }
        peer_ = s.peer.get();
        why_ = s.why;
        return peer_ != nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(scratch_.dir().empty());
        use_journal_folder(scratch_.at("requests"));
    }
    void TearDown() override { queue_.reset(); }
    std::string www(const std::string& rel) const { return peer_->dir() + "/www/" + rel; }
    KT_FileTransQueue& queue() {
        if (!queue_) {
            queue_ = std::make_unique<KT_FileTransQueue>();
            queue_->set_keep_finished(true);
        }
        return *queue_;
    }
    // The locks the server reports on the members of a collection, by name.
    std::map<std::string, std::vector<KT_HttpDavLock>> locks_in(const std::u16string& dir) {
        auto http = httptest::make_man(peer_->port());
        httptest::Errors err;
        KT_HttpActPropfind act(KT_String(std::u16string_view(dir)), false);
        EXPECT_TRUE(http->exec(&err, act, nullptr, true));
        std::map<std::string, std::vector<KT_HttpDavLock>> out;
        for (const KT_HttpDavItem& item : act.items()) out[u8(item.entry.name())] = item.locks;
        return out;
    }

    peers::Peer* peer_ = nullptr;
    std::string why_;
    Scratch scratch_;
    std::unique_ptr<KT_FileTransQueue> queue_;
    RecordingEh eh_;
};

// A lock's remaining time as the server reports it ("Second-N"), granted for `granted` seconds a
// little while ago.
bool seconds_left(const std::string& timeout, int granted) {
    if (timeout.rfind("Second-", 0) != 0) return false;
    const int left = std::atoi(timeout.c_str() + 7);
    return left <= granted && left > granted - 120;
}

// The page suffixes the program reads at start, for the tests of a crawl.
class PageSuffixes {
public:
    PageSuffixes() { KT_UriMan::set_exts_html(KT_String(u"htm,html")); }
    ~PageSuffixes() { KT_UriMan::set_exts_html(KT_String()); }
};

#define HTTP_PEER(apache)                                                   \
    if (!start(apache)) {                                                   \
        if (peers::in_ci()) FAIL() << "the server did not start: " << why_; \
        GTEST_SKIP() << "the server did not start: " << why_;               \
    }

TEST_F(HttpOps, LockAndUnlockRequestsOnApache) {
    HTTP_PEER(true);
    fs::create_directories(www("lck"));
    for (const char* f : {"lck/f.txt", "lck/g.txt", "lck/h.txt"}) httptest::write_file(www(f), f);
    peers::open_for_web_user(*peer_);
    KT_FileManHttp man;
    man.set_params(site_params(peer_->port()));

    KT_FileReqTransParamsSetPerm p;
    p.set_lock_tmout(300);
    auto* lock = new KT_FileReqTransSetPerm(
        &man, KT_TransFileSet(site_path(man, u"/lck/"), names_of({u"f.txt", u"g.txt"})), p,
        KT_FILEOP_LOCK);
    ASSERT_EQ(run_on(queue(), lock), KT_REQ_STAT_READY)
        << ::testing::PrintToString(journal_msgs(lock->log()));
    // The journal holds the two tokens, and the server the two locks.
    std::vector<KT_TransLogFileGrpLck> recorded;
    ASSERT_TRUE(lock->log().get_lcks(recorded));
    ASSERT_EQ(recorded.size(), 2u);
    auto held = locks_in(u"/lck/");
    ASSERT_EQ(held["f.txt"].size(), 1u);
    ASSERT_EQ(held["g.txt"].size(), 1u);
    EXPECT_TRUE(held["h.txt"].empty());
    EXPECT_TRUE(seconds_left(held["f.txt"][0].timeout, 300)) << held["f.txt"][0].timeout;
    // An exclusive lock shuts out a second one.
    EXPECT_EQ(run_on(man, new KT_FileReqLock(
                              eh_, KT_PathDefDir(site_path(man, u"/lck/f.txt"), false), 0, 60)),
              KT_REQ_STAT_ERROR);

    // Unlock with one selected token releases that lock alone.
    KT_FileReqTransParamsSetPerm u;
    u.set_tkn_sel(ku(held["f.txt"][0].token));
    auto* unlock = new KT_FileReqTransSetPerm(
        &man, KT_TransFileSet(site_path(man, u"/lck/"), names_of({u"f.txt", u"g.txt"})), u,
        KT_FILEOP_UNLOCK);
    ASSERT_EQ(run_on(queue(), unlock), KT_REQ_STAT_READY)
        << ::testing::PrintToString(journal_msgs(unlock->log()));
    held = locks_in(u"/lck/");
    EXPECT_TRUE(held["f.txt"].empty());
    EXPECT_EQ(held["g.txt"].size(), 1u);

    // Without a selection, every lock that the listing shows on a chosen entry is released;
    // an entry without locks is left as it is.
    const KT_FileReqTransParamsSetPerm none;
    auto* unlock_all = new KT_FileReqTransSetPerm(
        &man, KT_TransFileSet(site_path(man, u"/lck/"), names_of({u"g.txt", u"h.txt"})), none,
        KT_FILEOP_UNLOCK);
    ASSERT_EQ(run_on(queue(), unlock_all), KT_REQ_STAT_READY)
        << ::testing::PrintToString(journal_msgs(unlock_all->log()));
    held = locks_in(u"/lck/");
    EXPECT_TRUE(held["g.txt"].empty());
    EXPECT_TRUE(held["h.txt"].empty());
}

// With the raw-listing switch on, a WebDAV listing writes the server's answer as listing data of
// the session log.
TEST_F(HttpOps, RawListingWritesTheServersAnswer) {
    HTTP_PEER(false);
    fs::create_directories(www("rawl"));
    httptest::write_file(www("rawl/entry.txt"), "x");
    peers::open_for_web_user(*peer_);
    KT_FileManHttp man;
    man.set_params(site_params(peer_->port()));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        if (on != man.raw_list()) man.neg_raw_list();
        KT_FileListStore store;
        ASSERT_EQ(
            run_on(man, new KT_FileReqScan(eh_, site_path(man, u"/rawl/"), &store, false, true)),
            KT_REQ_STAT_READY);
        ASSERT_EQ(store.nodes().size(), 1u);
        std::vector<std::string> lines;
        while (KT_Msg* msg = man.informer().pop()) {
            if (auto* l = dynamic_cast<KT_MsgSessLog*>(msg);
                l && l->log().type() == KT_SESS_LOG_LIST)
                lines.push_back(u8(l->log().msg()));
            KT_Informer::destroy(msg);
        }
        if (!on) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("multistatus"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("entry.txt"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find_first_of("\r\n"), std::string::npos);
    }
}

// A make-directory request follows the site's documents: where the server's folders are real it
// makes the folder there (MKCOL); in a place of listed documents whose server makes folders itself
// when a file is put, the folder only joins the manager's tree; elsewhere the request fails.
TEST_F(HttpOps, MakeDirectoryFollowsTheSiteDocuments) {
    HTTP_PEER(false);
    fs::create_directories(www("mk"));
    fs::create_directories(www("docs"));
    httptest::write_file(www("docs/b.html"), "<html></html>");
    peers::open_for_web_user(*peer_);
    struct Row {
        const char16_t* docs;
        bool auto_mkdir;
        const char16_t* path;
        KT_REQ_STAT status;
        bool on_server;  // the folder exists on the server afterwards
        bool in_tree;    // the manager's tree is told of a new folder
    };
    const Row rows[] = {
        {u"", false, u"/mk/real", KT_REQ_STAT_READY, true, true},
        {u"/docs/b.html", true, u"/docs/shown", KT_REQ_STAT_READY, false, true},
        {u"/docs/b.html", false, u"/docs/refused", KT_REQ_STAT_ERROR, false, false},
    };
    for (const Row& r : rows) {
        const std::string where = u8(KT_String(std::u16string_view(r.path)));
        SCOPED_TRACE(where);
        KT_FileManHttp man;
        KT_FileManParamsHttp p = site_params(peer_->port());
        ASSERT_TRUE(p.set_docs(KT_String(std::u16string_view(r.docs))));
        p.opts_http().http().set_auto_mkdir(r.auto_mkdir);
        man.set_params(p);
        const KT_PathDef path = site_path(man, r.path);
        auto* mk = new KT_FileReqTransMkdir(&man, path, KT_FileReqTransParamsMkdir());
        EXPECT_EQ(run_on(queue(), mk), r.status)
            << ::testing::PrintToString(journal_msgs(mk->log()));
        EXPECT_EQ(fs::is_directory(www(where.substr(1))), r.on_server);
        bool told = false;
        while (KT_Msg* msg = man.informer().pop()) {
            if (const auto* exp = dynamic_cast<const KT_MsgTreeExp*>(msg))
                told = told || (exp->ntf() == KT_FD_EXP_ADDED && exp->path() == path && exp->fd() &&
                                exp->fd()->is_dir());
            KT_Informer::destroy(msg);
        }
        EXPECT_EQ(told, r.in_tree);
        if (r.status == KT_REQ_STAT_ERROR) {
            const std::vector<std::string> msgs = journal_msgs(mk->log());
            EXPECT_NE(std::find(msgs.begin(), msgs.end(),
                                "Directory creation is not supported by this data source."),
                      msgs.end())
                << ::testing::PrintToString(msgs);
        }
    }
}

TEST_F(HttpOps, ALockRequestRebuiltFromItsJournalKeepsItsTimeOut) {
    HTTP_PEER(true);
    fs::create_directories(www("rst"));
    httptest::write_file(www("rst/f.txt"), "f");
    peers::open_for_web_user(*peer_);
    KT_FileManHttp man;
    man.set_params(site_params(peer_->port()));
    KT_FileReqTransParamsSetPerm p;
    p.set_lock_tmout(4000);
    auto again = rebuilt(std::make_unique<KT_FileReqTransSetPerm>(
        &man, KT_TransFileSet(site_path(man, u"/rst/"), names_of({u"f.txt"})), p, KT_FILEOP_LOCK));
    ASSERT_NE(again, nullptr);
    OneMan lookup(&man);
    ASSERT_TRUE(again->bind_mans(lookup));
    ASSERT_EQ(run_on(queue(), again.release()), KT_REQ_STAT_READY);
    auto held = locks_in(u"/rst/");
    ASSERT_EQ(held["f.txt"].size(), 1u);
    EXPECT_TRUE(seconds_left(held["f.txt"][0].timeout, 4000)) << held["f.txt"][0].timeout;
}

// A small site of linked pages below /plain/ (an index page without WebDAV).
void write_site(const std::string& root) {
    fs::create_directories(root + "/sub");
    httptest::write_file(root + "/index.html",
                         "<html><body><a href=\"a.html\">a</a> <a href=\"b.html\">b</a> "
                         "<img src=\"pic.png\"> <a href=\"pic.png\">pic</a> "
                         "<a href=\"http://elsewhere.example/x.html\">x</a></body></html>");
    httptest::write_file(root + "/a.html",
                         "<html><body><a href=\"sub/c.html\">c</a> <a href=\"index.html\">i</a>"
                         "</body></html>");
    httptest::write_file(root + "/b.html", "<html><body><a href=\"a.html\">a</a></body></html>");
    httptest::write_file(root + "/sub/c.html", "<html><body>end</body></html>");
    httptest::write_file(root + "/pic.png", "png");
}

// The site map is the data source's document list when the crawl ends: the listed documents,
// also one no page links to, and no page the list does not name.
TEST_F(HttpOps, CrawlVisitsTheSiteOnceAndWritesTheDocumentListAsItsSiteMap) {
    HTTP_PEER(false);
    const PageSuffixes suffixes;
    write_site(www("plain"));
    peers::open_for_web_user(*peer_);
    KT_FileManHttp man;
    KT_FileManParamsHttp params = site_params(peer_->port());
    ASSERT_TRUE(
        params.set_docs(KT_String(u"/plain/index.html\r\n/plain/a.html\r\n/plain/"
                                  u"unlinked.html\r\n/plain/sub/*")));
    man.set_params(params);
    KT_FileReqTransParamsCrawl p;
    p.set_export_file(true);
    p.set_export_type(1);
    const fs::path map = scratch_.at("map.txt");
    p.set_export_path(KT_File::from_native(map.string()));
    auto* crawl = new KT_FileReqTransCrawl(
        &man, KT_TransFileSet(site_path(man, u"/plain/"), names_of({u"index.html"})), p);
    ASSERT_EQ(run_on(queue(), crawl), KT_REQ_STAT_READY)
        << ::testing::PrintToString(journal_msgs(crawl->log()));
    std::vector<std::string> lines;
    {
        std::ifstream in(map);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    std::vector<std::string> docs;
    const std::string base = "http://127.0.0.1:" + std::to_string(peer_->port());
    const KT_FileManParamsHttp after = man.params();
    for (const KT_String& doc : after.list_docs()) {
        std::string text = u8(doc);
        while (!text.empty() && (text.back() == '*' || text.back() == '.')) text.pop_back();
        // Web pages only (the default): the picture the crawl added to the list stays out.
        if (!text.ends_with(".png")) docs.push_back(base + text);
    }
    EXPECT_EQ(lines, docs);
    // Listed, never linked, so never visited; and a folder of the list.
    EXPECT_NE(std::find(lines.begin(), lines.end(), base + "/plain/unlinked.html"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), base + "/plain/sub/"), lines.end());
    // Every page was fetched once, the picture and the other server never.
    unsigned gets = 0;
    for (const auto& f : crawl->log().fop_states(KT_FOP_OP_CRAWL)) gets += f.state == 1;
    EXPECT_EQ(gets, 4u);
}

TEST_F(HttpOps, ASiteMapThatCannotBeWrittenFailsTheCrawl) {
    HTTP_PEER(false);
    const PageSuffixes suffixes;
    write_site(www("nomap"));
    peers::open_for_web_user(*peer_);
    KT_FileManHttp man;
    man.set_params(site_params(peer_->port()));
    KT_FileReqTransParamsCrawl p;
    p.set_export_file(true);
    const fs::path map = scratch_.at("missing") / "map.xml";
    p.set_export_path(KT_File::from_native(map.string()));
    auto* crawl = new KT_FileReqTransCrawl(
        &man, KT_TransFileSet(site_path(man, u"/nomap/"), names_of({u"index.html"})), p);
    EXPECT_EQ(run_on(queue(), crawl), KT_REQ_STAT_ERROR);
    bool told = false;
    for (const std::string& m : journal_msgs(crawl->log()))
        told = told || m.rfind("Couldn't open the file " + map.string() + " for writing (", 0) == 0;
    EXPECT_TRUE(told) << ::testing::PrintToString(journal_msgs(crawl->log()));
    EXPECT_FALSE(fs::exists(map));
}

// The page records drive a crawl: one that resumes visits only the pages still pending.
TEST_F(HttpOps, ACrawlGoesOnFromItsPageRecords) {
    HTTP_PEER(false);
    const PageSuffixes suffixes;
    write_site(www("again"));
    peers::open_for_web_user(*peer_);
    KT_FileManHttp man;
    man.set_params(site_params(peer_->port()));
    auto* crawl = new KT_FileReqTransCrawl(
        &man, KT_TransFileSet(site_path(man, u"/again/"), names_of({u"index.html"})),
        KT_FileReqTransParamsCrawl());
    ASSERT_TRUE(crawl->req_preadd());
    // An earlier run visited the index page and found a.html.
    for (const auto& [page, state] : {std::pair{u"/again/index.html", KT_FOP_DONE},
                                      std::pair{u"/again/a.html", KT_FOP_PENDING}}) {
        KT_TransLogFileGrpFop rec;
        rec.path = KT_PathDefDir(site_path(man, page), false);
        rec.state = state;
        rec.op = KT_FOP_OP_CRAWL;
        ASSERT_TRUE(crawl->log().set_status(rec, nullptr));
    }
    ASSERT_EQ(run_on(queue(), crawl), KT_REQ_STAT_READY);
    std::vector<std::string> visited;
    for (const KT_PathDefDir& page : crawl->log().visited())
        visited.push_back(u8(page.def().last()));
    std::sort(visited.begin(), visited.end());
    // b.html is linked from the index page only, which was not fetched again.
    EXPECT_EQ(visited, (std::vector<std::string>{"a.html", "c.html", "index.html"}));
}

TEST_F(HttpOps, CrawlStopsAtItsPageCap) {
    HTTP_PEER(false);
    const PageSuffixes suffixes;
    write_site(www("capped"));
    peers::open_for_web_user(*peer_);
    KT_FileManHttp man;
    man.set_params(site_params(peer_->port()));
    auto* crawl = new KT_FileReqTransCrawl(
        &man, KT_TransFileSet(site_path(man, u"/capped/"), names_of({u"index.html"})),
        KT_FileReqTransParamsCrawl());
    crawl->set_max_pages(2);
    ASSERT_EQ(run_on(queue(), crawl), KT_REQ_STAT_READY);
    EXPECT_EQ(crawl->log().pages(), 2u);
    EXPECT_EQ(crawl->log().visited().size(), 2u);
    const auto msgs = journal_msgs(crawl->log());
    EXPECT_TRUE(contains(msgs, "The crawl stops at 2 pages: further links are not followed."))
        << ::testing::PrintToString(msgs);
}

// ---- watch ----

// Waits up to `seconds` for the condition.
template <class F>
bool wait_for(F cond, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

TEST_F(TransOpsWatch, AStoppedServerMailsOnceAndItsReturnMailsOnce) {
    std::string why;
    if (!peers::VsftpdPeers::get().ready(why)) {
        if (peers::in_ci()) FAIL() << "vsftpd did not start: " << why;
        GTEST_SKIP() << "vsftpd did not start: " << why;
    }
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    // A server of this test alone: stopping it disturbs no other test.
    peers::PeerSpec spec = peers::vsftpd_spec(setup, peers::VsftpdOptions{});
    auto server = peers::Peer::start(spec, why);
    ASSERT_TRUE(server) << why;
    spec.port = server->port();
    Scratch scratch;
    use_journal_folder(scratch.at("requests"));
    KT_FileManFtp ftp;
    ftp.set_params(vsftpd_conn(*server, 2));
    KT_GrellTransWatch::set_watch_templates(KT_String(u"UP %DS% %TM%\r\n%LOG%"),
                                           KT_String(u"DOWN %DS% %TM%\r\n%LOG%\r\n%LOG%"));
    KT_FileReqTransParamsWatch p;
    p.set_tm_poll(0);
    p.set_email(KT_String(u"ops@example.org"));
    auto queue = std::make_unique<KT_FileTransQueue>();
    auto* watch = new KT_FileReqTransWatch(&ftp, p);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue->add(watch, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));

    std::vector<std::pair<std::string, std::string>> mails;
    const auto collect = [&] {
        while (KT_Msg* msg = queue->informer().pop()) {
            if (auto* m = dynamic_cast<KT_MsgEmail*>(msg))
                mails.emplace_back(u8(m->addr()), u8(m->msg()));
            KT_Informer::destroy(msg);
        }
    };
    const auto has_msg = [&](const char* text) {
        return contains(journal_msgs(watch->log()), text);
    };
    // The checks journaled so far: each adds a message or counts a repeated one up ("N times").
    const auto checks = [&] {
        KT_FileReqLog lines;
        unsigned n = 0;
        if (!watch->log().add_log_lines(lines)) return n;
        for (const auto& line : lines.list_elems()) {
            if (line->kind() != KT_FILE_REQ_LOG_MSG) continue;
            const unsigned long times = std::strtoul(u8(line->detail()).c_str(), nullptr, 10);
            n += times > 1 ? static_cast<unsigned>(times) : 1u;
        }
        return n;
    };
    // Two more checks: a second mail for the same change of state would have been sent by the
    // first of them, before the second one was journaled.
    const auto two_more_checks = [&] {
        const unsigned from = checks();
        return wait_for([&] { return checks() >= from + 2; }, 30);
    };
    ASSERT_TRUE(wait_for([&] { return has_msg("Server OK"); }, 20));
    collect();
    EXPECT_TRUE(mails.empty()) << "a reachable server at the start sends nothing";

    server.reset();
    ASSERT_TRUE(wait_for(
        [&] {
            collect();
            return !mails.empty();
        },
        30));
    ASSERT_TRUE(two_more_checks()) << ::testing::PrintToString(journal_msgs(watch->log()));
    collect();
    ASSERT_EQ(mails.size(), 1u) << "one mail per change of state";
    EXPECT_EQ(mails[0].first, "ops@example.org");
    const std::string& down = mails[0].second;
    EXPECT_EQ(down.rfind("DOWN ", 0), 0u) << down;
    for (const char* placeholder : {"%DS%", "%TM%", "%LOG%"})
        EXPECT_EQ(down.find(placeholder), std::string::npos) << placeholder;
    // The log went into both places, with the earlier check in it.
    const std::size_t first_ok = down.find("Server OK");
    ASSERT_NE(first_ok, std::string::npos) << down;
    EXPECT_NE(down.find("Server OK", first_ok + 1), std::string::npos) << down;

    server = peers::Peer::start(spec, why);
    ASSERT_TRUE(server) << why;
    ASSERT_TRUE(wait_for(
        [&] {
            collect();
            return mails.size() >= 2;
        },
        30));
    ASSERT_TRUE(two_more_checks()) << ::testing::PrintToString(journal_msgs(watch->log()));
    collect();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1].second.rfind("UP ", 0), 0u) << mails[1].second;

    watch->stop(KT_STOP_1);
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
    KT_GrellTransWatch::set_watch_templates(KT_String(), KT_String());
}

TEST_F(TransOpsWatch, AnAddressThatIsNoAddrSpecGetsNoMail) {
    Scratch scratch;
    use_journal_folder(scratch.at("requests"));
    // No server listens there: the first check fails, which is a change of state.
    KT_FileManFtp ftp;
    KT_FileManFtpConn conn;
    conn.server = ku("127.0.0.1:" + std::to_string(peers::free_port()));
    conn.login = KT_FtpLoginData(ku("nobody"), ku("none"), KT_String());
    conn.opts.ftp().set_tmout_welcome(5);
    ftp.set_params(conn);
    // The texts come from the definition files of the per-user data folder.
    const KT_String user_data = KT_File::path(KT_PATH_USER_DATA, false);
    fs::create_directories(scratch.at("user"));
    std::ofstream(scratch.at("user") / "wpatt-ok.def") << "UP %TM%";
    std::ofstream(scratch.at("user") / "wpatt-err.def") << "DOWN %TM%";
    ASSERT_TRUE(
        KT_File::set_path(KT_PATH_USER_DATA, KT_File::from_native(scratch.at("user").string())));
    KT_GrellTransWatch::load_watch_templates();
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, user_data));
    KT_FileReqTransParamsWatch p;
    p.set_tm_poll(0);
    p.set_email(KT_String(u"ops@example.org\r\nBcc: all@example.org"));
    KT_FileTransQueue queue;
    auto* watch = new KT_FileReqTransWatch(&ftp, p);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(watch, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(wait_for(
        [&] {
            for (const std::string& m : journal_msgs(watch->log()))
                if (m.find("is not valid; no mail is sent.") != std::string::npos) return true;
            return false;
        },
        20));
    watch->stop(KT_STOP_1);
    obs.wait();
    bool mailed = false;
    while (KT_Msg* msg = queue.informer().pop()) {
        mailed = mailed || dynamic_cast<KT_MsgEmail*>(msg) != nullptr;
        KT_Informer::destroy(msg);
    }
    EXPECT_FALSE(mailed);
    KT_GrellTransWatch::set_watch_templates(KT_String(), KT_String());
}

// An address without the mail texts: the journal says why no mail comes.
TEST_F(TransOpsWatch, WithoutMailTextsTheJournalSaysWhyNoMailComes) {
    Scratch scratch;
    use_journal_folder(scratch.at("requests"));
    KT_FileManFtp ftp;
    KT_FileManFtpConn conn;
    conn.server = ku("127.0.0.1:" + std::to_string(peers::free_port()));
    conn.login = KT_FtpLoginData(ku("nobody"), ku("none"), KT_String());
    conn.opts.ftp().set_tmout_welcome(5);
    ftp.set_params(conn);
    KT_GrellTransWatch::set_watch_templates(KT_String(u"UP"), KT_String());
    KT_FileReqTransParamsWatch p;
    p.set_tm_poll(0);
    p.set_email(KT_String(u"ops@example.org"));
    KT_FileTransQueue queue;
    auto* watch = new KT_FileReqTransWatch(&ftp, p);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(watch, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(wait_for(
        [&] {
            return contains(journal_msgs(watch->log()),
                            "No e-mail is sent: the mail templates wpatt-ok.def and "
                            "wpatt-err.def are missing or empty.");
        },
        20));
    watch->stop(KT_STOP_1);
    obs.wait();
    while (KT_Msg* msg = queue.informer().pop()) {
        EXPECT_EQ(dynamic_cast<KT_MsgEmail*>(msg), nullptr);
        KT_Informer::destroy(msg);
    }
    KT_GrellTransWatch::set_watch_templates(KT_String(), KT_String());
}

#undef HTTP_PEER

}  // namespace grell_trans_ops_test
