// The HTTP data source as a file manager: which paths count as real server directories (by the
// documents), and the HTTP worker against nginx (started once for the suite by the peers rig):
// a WebDAV site listed, changed and copied to and from byte-exactly, a plain site listed through
// its directory index pages, and what the status monitor makes of the workers' messages.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "copy_child.h"
#include "core/kt_file.h"
#include "core/kt_msg.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_trust.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_http.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_grell_http.h"
#include "engine/kt_grell_trans.h"
#include "engine_fixture.h"
#include "http/kt_http_dav.h"
#include "http_peer_util.h"
#include "http_peers.h"
#include "log_capture.h"
#include "login_questions.h"
#include "net/kt_http_hdr.h"
#include "net/kt_session.h"
#include "net/kt_thread_net.h"
#include "net/kt_tls.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"
#include "stopped_tree.h"
#include "test_pki.h"

namespace file_man_http_test {

using namespace engine_fixture;

const KT_String kSite(u"site");

KT_FileManParamsHttp site_params(std::uint16_t port, const std::u16string& docs = u"") {
    KT_FileManParamsHttp p;
    p.set_addr_dst(KT_String::format_impl(u"127.0.0.1:%u", unsigned{port}));
    p.set_name(kSite);
    p.opts_http().set_ngrells(1);
    p.opts_http().http().set_tmout_hdr_resp(10);
    EXPECT_TRUE(p.set_docs(KT_String(std::u16string_view(docs))));
    return p;
}

// A server path of the site, with the data source's prefix.
KT_PathDef site_path(const std::u16string& text) {
    KT_PathMan rules(u'/');
    rules.set_dir_pre(kSite);
    KT_PathDef path;
    EXPECT_TRUE(rules.split_path(KT_String(std::u16string_view(text)), path));
    EXPECT_TRUE(path.set_dir_pre(rules));
    return path;
}

KT_ComplPath site_file(const std::u16string& text) {
    KT_PathMan rules(u'/');
    rules.set_dir_pre(kSite);
    return KT_ComplPath(rules, site_path(text));
}

// What the sub-journal holds, up to `size` bytes (and one more, to show a surplus); empty when it
// cannot be read.
std::string stored_data(KT_TransLogCp& log, std::size_t size) {
    std::string data(size + 1, '\0');
    std::size_t got = data.size();
    if (!log.read_stored_data(0, data.data(), got)) return {};
    data.resize(got);
    return data;
}

std::string sha256_hex(const std::string& data) {
    return peers::hex_digest(data, "SHA256");
}

// path_allowed and mkdir_mode of a site by its documents.
TEST(FileManHttpDocs, RealDirectoriesFollowTheDocuments) {
    struct Row {
        std::u16string docs;
        std::u16string path;
        bool allowed;
        bool auto_mkdir;
        KT_HTTP_MKDIR mkdir;
    };
    const Row rows[] = {
        {u"", u"/any/where", true, false, KT_HTTP_MKDIR_SERVER},
        // A file document below the path: the path only holds listed documents.
        {u"/a/b.html", u"/a", false, true, KT_HTTP_MKDIR_AUTO},
        {u"/a/b.html", u"/a", false, false, KT_HTTP_MKDIR_NONE},
        {u"/a/b.html", u"/c", false, false, KT_HTTP_MKDIR_NONE},
        // A collection allows its whole subtree.
        {u"/dav/", u"/dav/x/y", true, false, KT_HTTP_MKDIR_SERVER},
        {u"/dav/", u"/other", false, false, KT_HTTP_MKDIR_NONE},
        // A directory read through its index page outweighs a shallower collection.
        {u"/\r\n/plain/.", u"/plain/sub", false, false, KT_HTTP_MKDIR_NONE},
        {u"/\r\n/plain/.", u"/else", true, false, KT_HTTP_MKDIR_SERVER},
        {u"/plain/.\r\n/plain/dav/", u"/plain/dav/x", true, false, KT_HTTP_MKDIR_SERVER},
        // A whole-subtree document plays no part.
        {u"/all/*", u"/all/x", false, false, KT_HTTP_MKDIR_NONE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(kt_http_utf8(KT_String(std::u16string_view(r.docs))) + " | " +
                     kt_http_utf8(KT_String(std::u16string_view(r.path))));
        KT_FileManHttp man;
        KT_FileManParamsHttp p = site_params(80, r.docs);
        p.opts_http().http().set_auto_mkdir(r.auto_mkdir);
        man.set_params(p);
        EXPECT_EQ(man.path_allowed(site_path(r.path)), r.allowed);
        EXPECT_EQ(man.mkdir_mode(site_path(r.path)), r.mkdir);
    }
}

// Below a place of listed documents a name is taken to exist without asking the server (which
// here is not there); copies within real directories of one site keep no data.
TEST(FileManHttpDocs, ExistenceAndKeptDataFollowTheDocuments) {
    RecordingEh eh;
    KT_FileManHttp man;
    man.set_params(site_params(peers::free_port(), u"/a/b.html\r\n/dav/"));
    ParentReq parent(eh);
    parent.reset_executed();
    bool found = false;
    ASSERT_TRUE(man.exists(parent, site_path(u"/a"), KT_String(u"b.html"), found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(parent.executed());

    struct Row {
        std::u16string src, dst;
        KT_FileManHttp* to;
        bool compare;
        bool kept;
    };
    const Row rows[] = {
        {u"/dav/x", u"/dav/y", &man, false, false},   {u"/dav/x", u"/dav/y", &man, true, true},
        {u"/a/b.html", u"/dav/y", &man, false, true}, {u"/dav/x", u"/a/c", &man, false, true},
        {u"/dav/x", u"/dav/y", nullptr, false, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(man.log_incl_data(site_path(r.src), site_path(r.dst), r.to, r.compare), r.kept)
            << kt_http_utf8(KT_String(std::u16string_view(r.src)));
    }
}

TEST(FileManHttpDocs, FoundAndGoneDocumentsChangeTheSiteAndReachThePool) {
    const KT_DsId site(3, KT_String(u"Sites"), kSite, KT_String());
    KT_Informer pool(false);
    KT_FileManHttp man(KT_FileManId(site, 2));
    man.set_pool(&pool, nullptr);
    man.set_params(site_params(80, u"/a/b.html"));
    const auto has_doc = [&man](const char16_t* doc) {
        const KT_FileManParamsHttp held = man.params();
        const auto& docs = held.list_docs();
        return std::find(docs.begin(), docs.end(), KT_String(doc)) != docs.end();
    };
    struct Row {
        KT_MAN_NTF kind;
        const char16_t* doc;
        bool taken;
        bool held;
    };
    const Row rows[] = {
        {KT_MAN_NTF_DOC_ADD, u"/new/c.html", true, true},
        {KT_MAN_NTF_DOC_CRAWL, u"/crawl/d.html", true, true},
        {KT_MAN_NTF_DOC_DEL, u"/a/b.html", true, false},
        {KT_MAN_NTF_IDLE, u"/x.html", false, false},  // not a document notification
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.kind));
        EXPECT_EQ(man.ntf_pool(r.kind, KT_String(r.doc)), r.taken);
        EXPECT_EQ(has_doc(r.doc), r.held);
        KT_Msg* msg = pool.pop();
        if (!r.taken) {
            EXPECT_EQ(msg, nullptr);
            if (msg) KT_Informer::destroy(msg);
            continue;
        }
        const auto* note = dynamic_cast<const KT_MsgManNtf*>(msg);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->ntf(), r.kind);
        EXPECT_EQ(note->str(), KT_String(r.doc));
        // The data source itself, not this instance.
        EXPECT_EQ(note->id(), KT_FileManId(site, 0));
        KT_Informer::destroy(msg);
    }
    // Nothing of it goes to the manager's own window.
    while (KT_Msg* msg = man.informer().pop()) {
        EXPECT_EQ(dynamic_cast<const KT_MsgManNtf*>(msg), nullptr);
        KT_Informer::destroy(msg);
    }
}

TEST(FileManHttpDocs, AListedResourceKeepsItsLocksForTheTree) {
    KT_HttpDavItem item;
    item.entry =
        KT_FileDataExt(KT_String(u"r\u00e9sum\u00e9.txt"), KT_String(), 5, KT_String(), KT_String(),
                       KT_String(), KT_Time(), KT_String(), KT_String(u"\"e1\""));
    item.entry.set_flags(KT_FD_SZ_EXACT | KT_FD_TAG);
    item.locks.push_back({"opaquelocktoken:2", "b\xc3\xa9", "shared", "0", "Second-60"});
    item.locks.push_back({"opaquelocktoken:1", "ann", "exclusive", "infinity", "Infinite"});
    const KT_FileDataDav entry = KT_GrellHttp::dav_entry(item);
    EXPECT_EQ(entry.name(), KT_String(u"r\u00e9sum\u00e9.txt"));
    EXPECT_EQ(entry.size(), 5);
    EXPECT_EQ(entry.flags(), KT_FD_SZ_EXACT | KT_FD_TAG);
    ASSERT_EQ(entry.list().size(), 2u);
    // In token order, texts decoded.
    EXPECT_EQ(entry.list()[0].token(), KT_String(u"opaquelocktoken:1"));
    EXPECT_EQ(entry.list()[1].owner(), KT_String(u"b\u00e9"));
    EXPECT_EQ(entry.list()[1].tmout(), KT_String(u"Second-60"));
    EXPECT_TRUE(entry.locked(KT_String()));
    EXPECT_TRUE(entry.locked(KT_String(u"opaquelocktoken:2")));
    EXPECT_FALSE(entry.locked(KT_String(u"opaquelocktoken:3")));
    // A resource without locks is not locked.
    item.locks.clear();
    EXPECT_FALSE(KT_GrellHttp::dav_entry(item).locked(KT_String()));
}

TEST(FileManHttpDocs, AFilteredListingOfASiteWithoutDocumentsIsNotAllowed) {
    KT_FileManHttp man;
    man.set_params(site_params(80));
    KT_FileListStore plain;
    KT_FileListStore masked;
    masked.add_mask(KT_String(u"*.log"));
    EXPECT_TRUE(man.path_allowed(site_path(u"/x"), &plain));
    EXPECT_FALSE(man.path_allowed(site_path(u"/x"), &masked));
}

TEST(FileManHttpDocs, ListingFromDocumentsAndTheHomePath) {
    KT_FileManHttp man;
    man.set_params(
        site_params(80, u"/d/a.txt\r\n/d/sub/deep/b.txt\r\n/d/sub/c.txt\r\n/d/x/*\r\n/e.txt"));
    std::vector<KT_ScanPathDef> out;
    std::vector<KT_String> seen;
    ASSERT_TRUE(man.list_docs(out, seen, site_path(u"/d"), nullptr));
    std::vector<std::string> names;
    for (const auto& e : out) names.push_back(kt_http_utf8(e.name) + (e.dir ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub/", "x/"}));
    EXPECT_EQ(out[0].doc, u"/d/a.txt");

    // The browse window opens at the first document's folder, or at the root without documents.
    KT_PathDef home;
    ASSERT_TRUE(man.path_home(home));
    EXPECT_EQ(home, site_path(u"/d"));
    KT_FileManHttp bare;
    bare.set_params(site_params(80));
    ASSERT_TRUE(bare.path_home(home));
    EXPECT_EQ(home, site_path(u"/"));
}

// ---- against nginx ---------------------------------------------------------------------------

enum class Server { nginx, apache };

// The servers start once for the suite (the first test that needs one starts it).
class FileManHttp : public ::testing::TestWithParam<Server> {
protected:
    struct Shared {
        std::unique_ptr<peers::TestPki> pki;
        std::unique_ptr<peers::Peer> peer;
        std::uint16_t tls_port = 0;
        std::string why;
        bool tried = false;
    };
    static Shared& shared(Server server) {
        static Shared s[2];
        return s[server == Server::nginx ? 0 : 1];
    }
    static void TearDownTestSuite() {
        shared(Server::nginx) = Shared();
        shared(Server::apache) = Shared();
    }
    // The server of the test: its parameter, nginx for the tests without one.
    Server server() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return info && info->value_param() ? GetParam() : Server::nginx;
    }
    Shared& peer() const {
        Shared& s = shared(server());
        if (s.tried) return s;
        s.tried = true;
        s.pki = peers::TestPki::make(s.why);
        if (!s.pki) return s;
        s.tls_port = peers::free_port();
        s.peer =
            peers::Peer::start(server() == Server::nginx ? peers::nginx_spec(*s.pki, s.tls_port)
                                                         : peers::apache_spec(*s.pki, s.tls_port),
                               s.why);
        if (s.peer) peers::open_for_web_user(*s.peer);
        if (s.peer && !peers::wait_port(s.tls_port, 10000, s.peer->pid()))
            s.why = "the TLS port never opened";
        return s;
    }
    bool ready() const { return peer().peer && peer().why.empty(); }

    void SetUp() override { dir_ = peers::temp_dir("http-fman"); }
    void TearDown() override { peers::remove_tree(dir_); }

    std::string www(const std::string& rel) const { return peer().peer->dir() + "/www/" + rel; }
    std::string local(const std::string& name) const { return dir_ + "/" + name; }
    std::uint16_t port() const { return peer().peer->port(); }
    void make_dir(const std::string& rel) const { ::mkdir(www(rel).c_str(), 0777); }
    // The web server's account may change what the test put there.
    void open_content() const { peers::open_for_web_user(*peer().peer); }
    // Journals and sub-journals of transfer requests go to the test's own folder.
    void own_journal_folder() const {
        const std::filesystem::path requests = local("requests");
        std::filesystem::create_directories(requests);
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, kt_http_text(requests.string())));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    }

    static KT_REQ_STAT run(KT_FileManHttp& man, KT_FileReq* req) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(man.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        return obs.status();
    }
    // The names of a listing, folders with a trailing "/", sorted; sizes of files in `sizes`.
    static std::vector<std::string> names(const KT_FileListStore& store,
                                          std::vector<std::int64_t>* sizes = nullptr) {
        std::vector<std::pair<std::string, std::int64_t>> all;
        for (const auto& node : store.nodes()) {
            const KT_FileData& d = node->data();
            all.emplace_back(kt_http_utf8(d.name()) + (d.is_dir() ? "/" : ""),
                             d.valid_size() ? d.size() : -1);
        }
        std::sort(all.begin(), all.end());
        std::vector<std::string> out;
        for (const auto& [name, size] : all) {
            out.push_back(name);
            if (sizes && name.back() != '/') sizes->push_back(size);
        }
        return out;
    }
    KT_REQ_STAT scan(KT_FileManHttp& man, const std::u16string& path, KT_FileListStore& store) {
        return run(man, new KT_FileReqScan(eh, site_path(path), &store, false, true));
    }
    // Hands every queued message to the manager as the user interface would, and returns the
    // worker status texts in order.
    // Entries that requests handed to the tree go to `changed`, when given.
    using Changes = std::vector<std::pair<KT_FD_EXP, std::unique_ptr<KT_FileData>>>;
    static std::vector<std::string> drain(KT_FileManHttp& man, Changes* changed = nullptr) {
        std::vector<std::string> texts;
        while (KT_Msg* msg = man.informer().pop()) {
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg); g && g->ntf() == KT_GRELL_STATUS)
                texts.push_back(kt_http_utf8(g->status()));
            if (auto* e = dynamic_cast<KT_MsgTreeExp*>(msg); e && e->fd() && changed)
                changed->emplace_back(e->ntf(), e->fd()->clone());
            (void)man.process_ntf(msg);
            KT_Informer::destroy(msg);
        }
        return texts;
    }

    // What the server's access log gained since `before` once it holds `want` (nginx writes a
    // request's line after its last byte went out, so a client may be done before), or after
    // five seconds without it.
    static std::string logged_since(const std::string& access, std::size_t before,
                                    const std::string& want) {
        std::string lines;
        for (int i = 0; i < 500; ++i) {
            lines = httptest::read_file(access).substr(before);
            if (lines.find(want) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    std::string dir_;
    RecordingEh eh;
};

#define PEER_READY()                                                              \
    if (!ready()) {                                                               \
        if (peers::in_ci()) FAIL() << "the server did not start: " << peer().why; \
        GTEST_SKIP() << "the server did not start: " << peer().why;               \
    }

TEST_P(FileManHttp, WebDavSiteScanMkdirRenameDelete) {
    PEER_READY();
    make_dir("dav");
    httptest::write_file(www("dav/a b.txt"), "twelve bytes");
    open_content();
    KT_FileManHttp man;
    man.set_params(site_params(port()));

    KT_FileListStore root;
    ASSERT_EQ(scan(man, u"/", root), KT_REQ_STAT_READY);
    const std::vector<std::string> top = names(root);
    EXPECT_NE(std::find(top.begin(), top.end(), "dav/"), top.end());
    // The probe of the root found a collection: the whole site is listed with PROPFIND.
    EXPECT_EQ(man.params().docs(), u"/");

    KT_FileListStore list;
    std::vector<std::int64_t> sizes;
    ASSERT_EQ(scan(man, u"/dav", list), KT_REQ_STAT_READY);
    EXPECT_EQ(names(list, &sizes), (std::vector<std::string>{"a b.txt"}));
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{12}));

    EXPECT_EQ(run(man, new KT_FileReqMkdir(eh, site_path(u"/dav/new dir"))), KT_REQ_STAT_READY);
    EXPECT_TRUE(std::filesystem::is_directory(www("dav/new dir")));

    ParentReq parent(eh);
    EXPECT_EQ(
        run(man, new KT_FileReqRen(parent, KT_PathDefDir(site_path(u"/dav/a b.txt"), false),
                                   KT_PathDefDir(site_path(u"/dav/new dir/b.txt"), false), false)),
        KT_REQ_STAT_READY);
    EXPECT_FALSE(std::filesystem::exists(www("dav/a b.txt")));
    EXPECT_EQ(httptest::read_file(www("dav/new dir/b.txt")), "twelve bytes");

    // Renaming a folder over an existing one replaces it.
    make_dir("dav/old");
    httptest::write_file(www("dav/old/x"), "x");
    open_content();
    EXPECT_EQ(run(man, new KT_FileReqRen(parent, KT_PathDefDir(site_path(u"/dav/new dir"), true),
                                         KT_PathDefDir(site_path(u"/dav/old"), true), true)),
              KT_REQ_STAT_READY);
    EXPECT_EQ(httptest::read_file(www("dav/old/b.txt")), "twelve bytes");
    EXPECT_FALSE(std::filesystem::exists(www("dav/old/x")));

    EXPECT_EQ(
        run(man, new KT_FileReqRm(parent, KT_PathDefDir(site_path(u"/dav/old"), true), false)),
        KT_REQ_STAT_READY);
    EXPECT_FALSE(std::filesystem::exists(www("dav/old")));

    // A delete of what is not there fails with the server's answer.
    EXPECT_EQ(
        run(man, new KT_FileReqRm(parent, KT_PathDefDir(site_path(u"/dav/none"), false), false)),
        KT_REQ_STAT_ERROR);
    const auto texts = eh.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(kt_http_utf8(texts.back()).find("404"), std::string::npos);

    const std::vector<std::string> status = drain(man);
    for (const char* op :
         {"LIST /dav/", "MKDIR /dav/new dir", "MOVE /dav/a b.txt -> /dav/new dir/b.txt",
          "DEL /dav/old", "MOVE /dav/new dir -> /dav/old"}) {
        EXPECT_NE(std::find(status.begin(), status.end(), op), status.end()) << op;
    }
    // The status monitor of the pool saw the same: the worker's last word, and its session log.
    const KT_GrellInfo* info = man.grell_info().at(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status(), u"Error");
    EXPECT_NE(kt_http_utf8(info->detail()).find("404"), std::string::npos);
    const auto& log = info->list_log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const KT_SessLogInfo& l) {
        return l.msg() == u"WebDAV supported.";
    }));
    KT_String summary;
    KT_CONN_CLR colour = KT_CONN_CLR_NONE;
    man.grell_info().status(summary, colour);
    EXPECT_EQ(summary, u"Connected [1]");
    EXPECT_EQ(colour, KT_CONN_CLR_CONNECTED);
}

// Both sides of a file copy through the worker, as the transfer worker queues them: the download
// into a sub-journal that keeps the data (resumed from what it already holds), the upload from
// it, and a download straight into a local file.
TEST_P(FileManHttp, DownloadAndUploadAreByteExact) {
    PEER_READY();
    make_dir("xfer");
    const std::string content = httptest::random_bytes(700 * 1024 + 13, 8);
    httptest::write_file(www("xfer/src.bin"), content);
    open_content();
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    ParentReq parent(eh);
    KT_FileDataExt src(KT_String(u"src.bin"), KT_String(),
                       static_cast<std::int64_t>(content.size()), KT_String(), KT_String(),
                       KT_String(), KT_Time(), KT_String(), KT_String());
    src.add_flags(KT_FD_SZ_EXACT);
    const KT_ComplPath local_side(KT_PathMan(), path_of(local("unused")));

    auto kept = KT_TransLogCp::kept(kt_http_text(local("kept.tvx")), src);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->store_data(0, content.data(), 1000));
    // An earlier attempt asked for the file and got the first 1000 bytes.
    ASSERT_TRUE(kept->set_flags(0, KT_TransLogCp::kRequested));
    ASSERT_TRUE(kept->flush());
    EXPECT_EQ(
        run(man, new KT_FileReqCopy(local_side, parent, kept.get(), site_file(u"/xfer/src.bin"),
                                    nullptr, KT_FileReqCopy::kSrc, 0, 0, 0)),
        KT_REQ_STAT_READY);
    ASSERT_TRUE(kept->flush());
    EXPECT_EQ(kept->size(), static_cast<std::int64_t>(content.size()));
    const std::string stored = stored_data(*kept, content.size());
    EXPECT_EQ(stored, content);
    const std::vector<std::string> status = drain(man);
    // The status names the file as the sub-journal does.
    const std::string resumed = "GET " + kt_http_utf8(kept->name_actual()) + " (1000)";
    EXPECT_NE(std::find(status.begin(), status.end(), resumed), status.end()) << resumed;

    EXPECT_EQ(run(man, new KT_FileReqCopy(site_file(u"/xfer/up.bin"), parent, kept.get(),
                                          local_side, nullptr, KT_FileReqCopy::kDst, 0, 0, 0)),
              KT_REQ_STAT_READY);
    EXPECT_EQ(httptest::read_file(www("xfer/up.bin")), content);

    auto direct = KT_TransLogCp::local(kt_http_text(local("direct.bin")), src);
    EXPECT_EQ(
        run(man, new KT_FileReqCopy(local_side, parent, direct.get(), site_file(u"/xfer/up.bin"),
                                    nullptr, KT_FileReqCopy::kSrc, 0, 0, 0)),
        KT_REQ_STAT_READY);
    direct->close_data();
    EXPECT_EQ(httptest::read_file(local("direct.bin")), content);

    // A download of what is not there fails.
    auto missing = KT_TransLogCp::local(kt_http_text(local("missing.bin")), KT_FileData());
    EXPECT_EQ(
        run(man, new KT_FileReqCopy(local_side, parent, missing.get(), site_file(u"/xfer/none"),
                                    nullptr, KT_FileReqCopy::kSrc, 0, 0, 0)),
        KT_REQ_STAT_ERROR);
}

// The question after the server refused the stored login (nginx's Basic, Apache's Digest) says
// so with the server's status line and offers no password: the refused one is not handed back to
// be confirmed again. The answer fetches the file.
TEST_P(FileManHttp, ARefusedLoginIsAskedForWithTheServersWordsAndNoPassword) {
    PEER_READY();
    const bool nginx = server() == Server::nginx;
    httptest::write_file(www(nginx ? "private/p.txt" : "digest/p.txt"), "behind a login");
    open_content();
    login_questions::Interactive ui(peers::kHttpPassword);
    KT_FileManHttp man;
    KT_FileManParamsHttp params = site_params(port(), u"/");
    params.ldata_http() = KT_HttpLoginData(kt_http_text(peers::kHttpUser), u"wrong-password");
    params.opts_http().http().set_basic_plain(true);
    man.set_params(params);
    ParentReq parent(eh);
    const KT_ComplPath local_side(KT_PathMan(), path_of(local("unused")));
    auto got = KT_TransLogCp::local(kt_http_text(local("p.txt")), KT_FileData());
    EXPECT_EQ(run(man, new KT_FileReqCopy(local_side, parent, got.get(),
                                          site_file(nginx ? u"/private/p.txt" : u"/digest/p.txt"),
                                          nullptr, KT_FileReqCopy::kSrc, 0, 0, 0)),
              KT_REQ_STAT_READY);
    got->close_data();
    EXPECT_EQ(httptest::read_file(local("p.txt")), "behind a login");
    EXPECT_EQ(login_questions::g_questions.load(), 1);
    EXPECT_EQ(login_questions::g_asked_text, "The server refused the login: 401 Unauthorized");
    EXPECT_EQ(login_questions::g_offered_pass, "");
    (void)drain(man);
}

// A copy's steps reach the worker's status line ("GET name", then "Ready") only while the steps'
// status lines are on; a failure's "Error" and its text reach it either way, and the data arrive
// the same.
TEST_P(FileManHttp, CopyStepsReachTheStatusLineOnlyWhileItIsOn) {
    PEER_READY();
    make_dir("steps");
    httptest::write_file(www("steps/f.txt"), "eleven byte");
    open_content();
    ParentReq parent(eh);
    const KT_ComplPath local_side(KT_PathMan(), path_of(local("unused")));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "status lines " << on);
        KT_Grell::set_step_status(on);
        KT_FileManHttp man;
        man.set_params(site_params(port(), u"/"));
        const std::string got = local(on ? "got-on.txt" : "got-off.txt");
        auto fetched = KT_TransLogCp::local(kt_http_text(got), KT_FileData());
        const KT_REQ_STAT ok =
            run(man, new KT_FileReqCopy(local_side, parent, fetched.get(),
                                        site_file(u"/steps/f.txt"), nullptr, KT_FileReqCopy::kSrc,
                                        0, 0, 0));
        fetched->close_data();
        const std::vector<std::string> after_ok = drain(man);
        auto missing = KT_TransLogCp::local(kt_http_text(local("missing.txt")), KT_FileData());
        const KT_REQ_STAT failed =
            run(man, new KT_FileReqCopy(local_side, parent, missing.get(),
                                        site_file(u"/steps/none"), nullptr, KT_FileReqCopy::kSrc,
                                        0, 0, 0));
        const std::vector<std::string> after_error = drain(man);
        KT_Grell::set_step_status(true);
        EXPECT_EQ(ok, KT_REQ_STAT_READY);
        EXPECT_EQ(httptest::read_file(got), "eleven byte");
        EXPECT_EQ(failed, KT_REQ_STAT_ERROR);
        const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        const auto gets = [](const std::vector<std::string>& lines) {
            return std::any_of(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.starts_with("GET "); });
        };
        EXPECT_EQ(gets(after_ok), on);
        EXPECT_EQ(has(after_ok, "Ready"), on);
        EXPECT_FALSE(has(after_ok, "Error"));
        EXPECT_EQ(gets(after_error), on);
        EXPECT_TRUE(has(after_error, "Error"));
        const KT_GrellInfo* info = man.grell_info().at(1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status(), u"Error");
        EXPECT_NE(kt_http_utf8(info->detail()).find("404"), std::string::npos);
    }
}

// A folder tree copied from the site and back, each stopped as the program stops in the middle of
// a subfolder and finished after a restart from the journals of the request and its children.
TEST_P(FileManHttp, AStoppedTreeGoesOnAfterARestart) {
    PEER_READY();
    own_journal_folder();
    make_dir("stree");
    make_dir("stree/tree");
    for (const char* dir : {"", "a/", "a/b/", "c/"}) {
        if (*dir) make_dir("stree/tree/" + std::string(dir));
        for (int i = 0; i < 5; ++i)
            httptest::write_file(
                www("stree/tree/" + std::string(dir) + "f" + std::to_string(i) + ".txt"),
                std::string(dir) + std::string(1000 * (i + 1) + 7, static_cast<char>('a' + i)));
    }
    make_dir("sup");
    open_content();
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    KT_FileManStd local_man;
    const std::filesystem::path down = local("down");
    std::filesystem::create_directories(down);
    for (const bool to_site : {false, true}) {
        SCOPED_TRACE(to_site ? "upload" : "download");
        stopped_tree::Sides sides;
        sides.src = to_site ? static_cast<KT_FileReqMan*>(&local_man) : &man;
        sides.dst = to_site ? static_cast<KT_FileReqMan*>(&man) : &local_man;
        sides.src_id = copy_child::man_id(to_site ? u"local" : u"server");
        sides.dst_id = copy_child::man_id(to_site ? u"server" : u"local");
        sides.from = to_site ? path_of(down.string()) : site_path(u"/stree");
        sides.to = to_site ? site_path(u"/sup") : path_of(down.string());
        sides.from_disk = to_site ? down : std::filesystem::path(www("stree"));
        sides.to_disk = to_site ? std::filesystem::path(www("sup")) : down;
        sides.journals = local("requests");
        sides.result = local(to_site ? "up.txt" : "down.txt");
        sides.mans = {{copy_child::man_id(u"server"), &man},
                      {copy_child::man_id(u"local"), &local_man}};
        stopped_tree::run(sides);
        // The journals of the finished family go before the next round.
        for (const auto& e : std::filesystem::directory_iterator(sides.journals))
            if (e.is_regular_file()) std::filesystem::remove(e.path());
    }
    (void)drain(man);
}

// A comparison on the destination side reads the server's resource against the local data and
// records the verdict in the sub-journal; the resource stays as it was.
TEST_P(FileManHttp, ACompareStepRecordsWhetherTheDataAreEqual) {
    PEER_READY();
    make_dir("cmp");
    const std::string content = httptest::random_bytes(300 * 1024 + 7, 21);
    std::string changed = content;
    changed[200000] = static_cast<char>(changed[200000] ^ 0x55);
    httptest::write_file(www("cmp/same.bin"), content);
    httptest::write_file(www("cmp/other.bin"), changed);
    httptest::write_file(www("cmp/short.bin"), content.substr(0, 1000));
    open_content();
    httptest::write_file(local("data.bin"), content);
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    ParentReq parent(eh);
    const KT_ComplPath local_side(KT_PathMan(), path_of(local("data.bin")));
    struct Case {
        const char16_t* path;
        const char* name;
        bool equal;
    };
    for (const Case& c :
         {Case{u"/cmp/same.bin", "same.bin", true}, Case{u"/cmp/other.bin", "other.bin", false},
          Case{u"/cmp/short.bin", "short.bin", false}}) {
        SCOPED_TRACE(c.name);
        auto log = KT_TransLogCp::local(kt_http_text(local("data.bin")), KT_FileDataExt());
        ASSERT_TRUE(log);
        EXPECT_EQ(run(man, new KT_FileReqCopy(site_file(c.path), parent, log.get(), local_side,
                                              nullptr, KT_FileReqCopy::kDst, 0, 0, KT_CMP_EXACT)),
                  KT_REQ_STAT_READY);
        EXPECT_EQ((log->trans_flags() & KT_TransLogCp::kCmpEqual) != 0, c.equal);
        EXPECT_EQ(log->cmp_report().empty(), c.equal);
    }
    const std::vector<std::string> status = drain(man);
    EXPECT_NE(std::find_if(status.begin(), status.end(),
                           [](const std::string& s) { return s.rfind("COMPARE ", 0) == 0; }),
              status.end());
    // Nothing was written on either side.
    EXPECT_EQ(httptest::read_file(www("cmp/other.bin")), changed);
    EXPECT_EQ(httptest::read_file(local("data.bin")), content);
}

// A download that was cut off goes on from what its sub-journal holds: the rest is asked for
// with a Range and the journal ends up with the server's file byte for byte. Where the server
// does not send ranges, the whole file comes again and is stored from the start, so that bytes of
// the earlier attempt that differ from the file do not survive.
TEST_F(FileManHttp, InterruptedDownloadResumesByteExact) {
    PEER_READY();
    make_dir("xfer");
    const std::string content = httptest::random_bytes(900 * 1024 + 7, 21);
    httptest::write_file(www("xfer/cut.bin"), content);
    httptest::write_file(www("norange/cut.bin"), content);
    open_content();
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    ParentReq parent(eh);
    KT_FileDataExt src(KT_String(u"cut.bin"), KT_String(),
                       static_cast<std::int64_t>(content.size()), KT_String(), KT_String(),
                       KT_String(), KT_Time(), KT_String(), KT_String());
    src.add_flags(KT_FD_SZ_EXACT);
    const KT_ComplPath local_side(KT_PathMan(), path_of(local("unused")));
    const std::string access = peer().peer->dir() + "/access.log";

    struct Row {
        const char* name;
        std::u16string path;
        const char* status;  // of the GET in the server's access log
    };
    const Row rows[] = {
        {"ranged", u"/xfer/cut.bin", "\" 206 "},
        {"norange", u"/norange/cut.bin", "\" 200 "},
    };
    const std::int64_t part = 300 * 1024 + 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto log = KT_TransLogCp::kept(kt_http_text(local(std::string(r.name) + ".tvx")), src);
        ASSERT_TRUE(log);
        // The earlier attempt stored the first part; its last 100 bytes are wrong, which only a
        // download from the start repairs.
        std::string earlier = content.substr(0, static_cast<std::size_t>(part));
        std::fill(earlier.end() - 100, earlier.end(), '\x5a');
        ASSERT_TRUE(log->store_data(0, earlier.data(), earlier.size()));
        ASSERT_TRUE(log->set_flags(0, KT_TransLogCp::kRequested));
        ASSERT_TRUE(log->flush());
        const std::size_t log_before = httptest::read_file(access).size();

        EXPECT_EQ(run(man, new KT_FileReqCopy(local_side, parent, log.get(), site_file(r.path),
                                              nullptr, KT_FileReqCopy::kSrc, 0, 0, 0)),
                  KT_REQ_STAT_READY);
        ASSERT_TRUE(log->flush());
        const std::string stored = stored_data(*log, content.size());
        const std::string lines = logged_since(access, log_before, r.status);
        EXPECT_NE(lines.find(std::string("GET ") + kt_http_utf8(KT_String(r.path))),
                  std::string::npos)
            << lines;
        EXPECT_NE(lines.find(r.status), std::string::npos) << lines;
        EXPECT_EQ(log->size_down, static_cast<std::int64_t>(content.size()));
        const std::vector<std::string> status = drain(man);
        const std::string resumed =
            "GET " + kt_http_utf8(log->name_actual()) + " (" + std::to_string(part) + ")";
        EXPECT_NE(std::find(status.begin(), status.end(), resumed), status.end()) << resumed;
        if (std::string(r.name) == "ranged") {
            // The ranged answer only carries the rest: the wrong bytes of the earlier attempt
            // stay, and everything behind them is the file's.
            ASSERT_EQ(stored.size(), content.size());
            EXPECT_EQ(stored.substr(static_cast<std::size_t>(part)),
                      content.substr(static_cast<std::size_t>(part)));
            EXPECT_EQ(stored.substr(0, static_cast<std::size_t>(part)), earlier);
        } else {
            EXPECT_EQ(sha256_hex(stored), sha256_hex(content));
        }
    }

    // A clean earlier part and a ranged rest give the file itself.
    auto clean = KT_TransLogCp::kept(kt_http_text(local("clean.tvx")), src);
    ASSERT_TRUE(clean);
    ASSERT_TRUE(clean->store_data(0, content.data(), static_cast<std::size_t>(part)));
    ASSERT_TRUE(clean->set_flags(0, KT_TransLogCp::kRequested));
    ASSERT_TRUE(clean->flush());
    EXPECT_EQ(
        run(man, new KT_FileReqCopy(local_side, parent, clean.get(), site_file(u"/xfer/cut.bin"),
                                    nullptr, KT_FileReqCopy::kSrc, 0, 0, 0)),
        KT_REQ_STAT_READY);
    ASSERT_TRUE(clean->flush());
    const std::string whole = stored_data(*clean, content.size());
    EXPECT_EQ(sha256_hex(whole), sha256_hex(content));

    // Without an earlier request the download starts at 0 even though data are there; with
    // resumed downloads switched off as well.
    for (const bool requested : {false, true}) {
        SCOPED_TRACE(requested ? "resume off" : "not requested");
        KT_FileManHttp off;
        KT_FileManParamsHttp p = site_params(port(), u"/");
        p.opts_http().set_can_resume_get(!requested);
        off.set_params(p);
        auto again =
            KT_TransLogCp::kept(kt_http_text(local(requested ? "off.tvx" : "fresh.tvx")), src);
        ASSERT_TRUE(again);
        std::string junk(static_cast<std::size_t>(part), '\x11');
        ASSERT_TRUE(again->store_data(0, junk.data(), junk.size()));
        if (requested) {
            ASSERT_TRUE(again->set_flags(0, KT_TransLogCp::kRequested));
        }
        ASSERT_TRUE(again->flush());
        EXPECT_EQ(run(off, new KT_FileReqCopy(local_side, parent, again.get(),
                                              site_file(u"/xfer/cut.bin"), nullptr,
                                              KT_FileReqCopy::kSrc, 0, 0, 0)),
                  KT_REQ_STAT_READY);
        ASSERT_TRUE(again->flush());
        const std::string data = stored_data(*again, content.size());
        EXPECT_EQ(sha256_hex(data), sha256_hex(content));
    }
}

// A download killed with SIGKILL in the middle of the file goes on from its journal in the next
// process: nginx is asked for the rest with a range, and the file ends byte for byte the server's.
TEST_F(FileManHttp, AKilledDownloadGoesOnFromItsJournal) {
    PEER_READY();
    if (!copy_child::kTimingHolds) GTEST_SKIP() << "timing of a killed child";
    make_dir("kill");
    const std::size_t size = 24 << 20;
    const std::string content = httptest::random_bytes(size, 77);
    httptest::write_file(www("kill/big.bin"), content);
    open_content();
    const std::filesystem::path journals = local("requests");
    const std::filesystem::path down = local("down");
    std::filesystem::create_directories(journals);
    std::filesystem::create_directories(down);
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, kt_http_text(journals.string())));
    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    // Killed once the sub-journal records a megabyte received.
    std::string why;
    const std::string journal =
        copy_child::killed({"http", "127.0.0.1:" + std::to_string(port()), "-", "/kill", "big.bin",
                            down.string(), journals.string(), "2000000"},
                           "", copy_child::sub_journal_holds(journals, 1 << 20), why);
    ASSERT_FALSE(journal.empty()) << why;
    EXPECT_FALSE(std::filesystem::exists(down / "big.bin"));
    const std::string access = peer().peer->dir() + "/access.log";
    const std::size_t log_before = httptest::read_file(access).size();

    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    KT_FileManStd local_man;
    std::unique_ptr<KT_FileReq> restored(KT_FileReqTransCp::make(kt_http_text(journal)));
    ASSERT_TRUE(restored->trans_ops()->journal()->restore());
    copy_child::ManLookup lookup;
    lookup.mans = {{copy_child::man_id(u"server"), &man},
                   {copy_child::man_id(u"local"), &local_man}};
    ASSERT_TRUE(restored->trans_ops()->bind_mans(lookup));
    KT_FileTransQueue queue;
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(restored.release(), nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(sha256_hex(httptest::read_file((down / "big.bin").string())), sha256_hex(content));
    // Only the rest was asked for.
    const std::string lines = logged_since(access, log_before, "\" 206 ");
    EXPECT_NE(lines.find("GET /kill/big.bin"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\" 206 "), std::string::npos) << lines;
    (void)drain(man);
}

// A directory of a server without WebDAV: the probe records it as one read through its index
// page, and the listing is the index's entries with the files' sizes asked for with HEAD.
TEST_F(FileManHttp, PlainSiteIsListedThroughItsIndexPage) {
    PEER_READY();
    make_dir("plain/sub");
    httptest::write_file(www("plain/a.txt"), "aaa");
    httptest::write_file(www("plain/b b.html"), "<html><body>bb</body></html>");
    KT_FileManHttp man;
    man.set_params(site_params(port()));
    KT_FileListStore list;
    std::vector<std::int64_t> sizes;
    ASSERT_EQ(scan(man, u"/plain", list), KT_REQ_STAT_READY);
    EXPECT_EQ(names(list, &sizes), (std::vector<std::string>{"a.txt", "b b.html", "sub/"}));
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{3, 28}));
    const KT_String docs = man.params().docs();
    EXPECT_EQ(docs, u"/plain/.\r\n/plain/a.txt\r\n/plain/b b.html\r\n/plain/sub/*");
    EXPECT_FALSE(man.path_allowed(site_path(u"/plain")));

    // A folder found in an index is probed when it is listed, and read through its index too.
    httptest::write_file(www("plain/sub/c.txt"), "c");
    KT_FileListStore sub;
    ASSERT_EQ(scan(man, u"/plain/sub", sub), KT_REQ_STAT_READY);
    EXPECT_EQ(names(sub), (std::vector<std::string>{"c.txt"}));
    EXPECT_NE(kt_http_utf8(man.params().docs()).find("/plain/sub/.\r\n"), std::string::npos);

    // Registered documents only: the index is not read, a document that is gone leaves, and one
    // that the server sends on to the folder of its name becomes that folder.
    KT_FileManHttp docs_only;
    KT_FileManParamsHttp p =
        site_params(port(), u"/plain/.\r\n/plain/a.txt\r\n/plain/gone.txt\r\n/plain/sub");
    p.opts_http().http().set_list_method(KT_HTTP_LIST_DOCS);
    docs_only.set_params(p);
    KT_FileListStore few;
    ASSERT_EQ(scan(docs_only, u"/plain", few), KT_REQ_STAT_READY);
    EXPECT_EQ(names(few), (std::vector<std::string>{"a.txt", "sub/"}));
    EXPECT_EQ(kt_http_utf8(docs_only.params().docs()), "/plain/.\r\n/plain/a.txt\r\n/plain/sub/*");
    const std::vector<std::string> status = drain(docs_only);
    EXPECT_EQ(std::count_if(status.begin(), status.end(),
                            [](const std::string& s) { return s.rfind("GET ", 0) == 0; }),
              0);
}

// A crawl of one page names every page of the same server it links to, sorted, in the text that
// reaches the request's observer; links elsewhere are left out.
TEST_F(FileManHttp, CrawlCollectsTheLinksToThisServer) {
    PEER_READY();
    make_dir("crawl");
    const std::string self = "http://127.0.0.1:" + std::to_string(port());
    httptest::write_file(www("crawl/index.html"),
                         "<html><body><a href=\"a.html\">a</a> <a href=\"/crawl/sub/\">s</a>"
                         "<a href=\"" +
                             self +
                             "/crawl/b.txt\">b</a>"
                             "<a href=\"http://elsewhere.example/x\">x</a>"
                             "<a href=\"ftp://127.0.0.1/y\">y</a> <a href=\"../up.txt\">u</a>"
                             "<img src=\"a.html\"></body></html>");
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/crawl/."));
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(
        man.add(new KT_FileReqCrawl(eh, KT_PathDefDir(site_path(u"/crawl/index.html"), false)),
                nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(obs.text(), u"/crawl/a.html\r\n/crawl/b.txt\r\n/crawl/sub/\r\n/up.txt");
    // The pages below the page's folder that cannot be listed became documents.
    const std::string docs = kt_http_utf8(man.params().docs());
    EXPECT_NE(docs.find("/crawl/a.html"), std::string::npos);
    EXPECT_NE(docs.find("/crawl/sub/*"), std::string::npos);
}

// A listing for a browse window goes to the manager's tree as messages: the entries of a
// collection, and those of a folder read through its index page.
TEST_P(FileManHttp, BrowseListingFillsTheTree) {
    PEER_READY();
    make_dir("tree");
    make_dir("tree/sub");
    httptest::write_file(www("tree/f.txt"), "1234");
    open_content();
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    EXPECT_EQ(run(man, new KT_FileReqScan(eh, site_path(u"/tree"), nullptr, false, true)),
              KT_REQ_STAT_READY);
    (void)drain(man);
    const KT_FileTreeItem* dir = man.tree().find(site_path(u"/tree"));
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->status(), KT_TREE_ITEM_READY);
    ASSERT_NE(dir->find(KT_String(u"f.txt")), nullptr);
    EXPECT_EQ(dir->find(KT_String(u"f.txt"))->fdc().size(), 4);
    ASSERT_NE(dir->find(KT_String(u"sub")), nullptr);
    EXPECT_TRUE(dir->find(KT_String(u"sub"))->is_dir());
}

// The connection log of a listing, kept or not: switched on, the window's log holds the status
// lines and each request and answer line as sent and received; switched off, no line reaches it,
// while the program log at its finest still gets every protocol line.
TEST_P(FileManHttp, ProtocolLinesReachTheConnectionLogOnlyWhenItIsKept) {
    PEER_READY();
    make_dir("tree");
    httptest::write_file(www("tree/f.txt"), "1234");
    open_content();
    struct Case {
        bool kept;
        KT_LOG_LEVEL program_level;
    };
    for (const Case c : {Case{true, KT_LOG_INFO}, Case{false, KT_LOG_INFO},
                         Case{false, KT_LOG_DEBUG}}) {
        SCOPED_TRACE(::testing::Message() << "kept " << c.kept << ", level " << c.program_level);
        LogCapture program(c.program_level);
        KT_ThreadNet::set_conn_log(c.kept);
        KT_FileManHttp man;
        man.set_params(site_params(port(), u"/"));
        const KT_REQ_STAT st =
            run(man, new KT_FileReqScan(eh, site_path(u"/tree"), nullptr, false, true));
        KT_ThreadNet::set_conn_log(true);
        EXPECT_EQ(st, KT_REQ_STAT_READY);
        (void)drain(man);
        const KT_GrellInfo* info = man.grell_info().at(1);
        ASSERT_NE(info, nullptr);
        std::size_t sent = 0;
        std::size_t answers = 0;
        std::size_t status = 0;
        for (const KT_SessLogInfo& l : info->list_log()) {
            const std::string text = kt_http_utf8(l.msg());
            sent += l.type() == KT_SESS_LOG_SENT && text.starts_with("<<< ");
            answers += l.type() == KT_SESS_LOG_RECV && text.starts_with(">>> HTTP/1.1 ");
            status += l.type() == KT_SESS_LOG_STATUS;
        }
        EXPECT_EQ(sent > 0, c.kept);
        EXPECT_EQ(answers > 0, c.kept);
        EXPECT_EQ(status > 0, c.kept);
        if (!c.kept) {
            EXPECT_TRUE(info->list_log().empty());
        }
        EXPECT_EQ(program.count_containing("] <<< ") > 0, c.program_level == KT_LOG_DEBUG);
        EXPECT_EQ(program.count_containing("] >>> HTTP/1.1 ") > 0,
                  c.program_level == KT_LOG_DEBUG);
    }
}

// A WebDAV lock hands its token to the observer; the token releases it again, an empty one fails,
// one the resource does not hold counts as released.
TEST_P(FileManHttp, LockAndUnlock) {
    PEER_READY();
    make_dir("lck");
    httptest::write_file(www("lck/f.txt"), "locked");
    open_content();
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(
        man.add(new KT_FileReqLock(eh, KT_PathDefDir(site_path(u"/lck/f.txt"), false), 0, 60),
                nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
    const KT_String token = obs.text();
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(
        run(man, new KT_FileReqUnlock(nullptr, eh, KT_PathDefDir(site_path(u"/lck/f.txt"), false),
                                      KT_String())),
        KT_REQ_STAT_ERROR);
    EXPECT_EQ(run(man, new KT_FileReqUnlock(nullptr, eh,
                                            KT_PathDefDir(site_path(u"/lck/f.txt"), false), token)),
              KT_REQ_STAT_READY);
    // The lock's entry went to the tree with the lock; the release names the token.
    Changes changed;
    (void)drain(man, &changed);
    ASSERT_GE(changed.size(), 2u);
    EXPECT_EQ(changed.front().first, KT_FD_EXP_LOCKED);
    const auto* locked = dynamic_cast<const KT_FileDataDav*>(changed.front().second.get());
    ASSERT_NE(locked, nullptr);
    ASSERT_EQ(locked->list().size(), 1u);
    EXPECT_TRUE(locked->contains_tkn(token));
    EXPECT_EQ(locked->name(), u"f.txt");
    EXPECT_EQ(changed.back().first, KT_FD_EXP_UNLOCKED);
    const auto* unlocked = dynamic_cast<const KT_FileDataDav*>(changed.back().second.get());
    ASSERT_NE(unlocked, nullptr);
    EXPECT_TRUE(unlocked->contains_tkn(token));

    // Released: the next lock is granted, and the entry it gave releases it without a token text.
    EXPECT_EQ(
        run(man, new KT_FileReqLock(eh, KT_PathDefDir(site_path(u"/lck/f.txt"), false), 0, 60)),
        KT_REQ_STAT_READY);
    changed.clear();
    (void)drain(man, &changed);
    ASSERT_EQ(changed.size(), 1u);
    const auto* again = dynamic_cast<const KT_FileDataDav*>(changed.front().second.get());
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->list().size(), 1u);
    EXPECT_FALSE(again->contains_tkn(token));
    EXPECT_EQ(run(man, new KT_FileReqUnlock(
                           again, eh, KT_PathDefDir(site_path(u"/lck/f.txt"), false), KT_String())),
              KT_REQ_STAT_READY);
    EXPECT_EQ(
        run(man, new KT_FileReqLock(eh, KT_PathDefDir(site_path(u"/lck/f.txt"), false), 0, 60)),
        KT_REQ_STAT_READY);

    // A listing of the folder brings the lock as the server reports it, and the entry's
    // information shows it with its token.
    (void)drain(man);
    EXPECT_EQ(run(man, new KT_FileReqScan(eh, site_path(u"/lck"), nullptr, false, true)),
              KT_REQ_STAT_READY);
    (void)drain(man);
    const KT_FileTreeItem* dir = man.tree().find(site_path(u"/lck"));
    ASSERT_NE(dir, nullptr);
    const KT_FileTreeItem* file = dir->find(KT_String(u"f.txt"));
    ASSERT_NE(file, nullptr);
    const auto* listed = dynamic_cast<const KT_FileDataDav*>(&file->fdc());
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->list().size(), 1u);
    EXPECT_TRUE(listed->locked(KT_String()));
    KT_PathMan syntax(u'/');
    syntax.set_dir_pre(kSite);
    const std::string info = kt_http_utf8(file->info(syntax, site_path(u"/lck/f.txt")));
    EXPECT_NE(info.find(kt_http_utf8(listed->list()[0].token())), std::string::npos) << info;
    EXPECT_NE(info.find("scope: "), std::string::npos) << info;
    EXPECT_NE(info.find("timeout: "), std::string::npos) << info;
}

// Connecting ahead happens only for a window that shows the workers; the status model then shows
// the worker connected.
TEST_F(FileManHttp, ConnectOnlyForAVisibleWindow) {
    PEER_READY();
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    EXPECT_EQ(run(man, new KT_FileReqUMan(eh, 0, KT_MANAGE_CONNECT, KT_String())),
              KT_REQ_STAT_READY);
    std::vector<std::string> status = drain(man);
    EXPECT_EQ(std::count(status.begin(), status.end(), "Connecting"), 0);
    KT_String summary;
    KT_CONN_CLR colour = KT_CONN_CLR_NONE;
    man.grell_info().status(summary, colour);
    EXPECT_EQ(kt_http_utf8(summary), "Disconnected [1]");

    int window = 0;
    man.informer().set_target(&window);
    EXPECT_EQ(run(man, new KT_FileReqUMan(eh, 0, KT_MANAGE_CONNECT, KT_String())),
              KT_REQ_STAT_READY);
    man.informer().set_target(nullptr);
    // The session's notes may still be on their way when the request ends (a slow machine).
    status = drain(man);
    man.grell_info().status(summary, colour);
    for (int wait = 0; wait < 500 && summary != u"Connected [1]"; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<std::string> more = drain(man);
        status.insert(status.end(), more.begin(), more.end());
        man.grell_info().status(summary, colour);
    }
    EXPECT_EQ(std::count(status.begin(), status.end(), "Connecting"), 1);
    EXPECT_EQ(summary, u"Connected [1]");
}

// The trust settings of an HTTPS test: the test CA as the trusted roots of the file manager's
// context, an empty store of trusted certificates, and no one to ask.
class TlsTrust {
public:
    TlsTrust(const std::string& ca, const std::string& store) {
        EXPECT_TRUE(KT_File::set_path(KT_PATH_CA_FILE, KT_File::from_native(ca)));
        EXPECT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS, KT_File::from_native(store)));
        KT_SSLSessImpl::man_cert().clear();
        KT_Informer::set_interactive(false);
    }
    ~TlsTrust() {
        EXPECT_TRUE(KT_File::set_path(KT_PATH_CA_FILE, KT_String()));
        EXPECT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS, KT_String()));
        KT_SSLSessImpl::man_cert().clear();
        KT_Informer::set_interactive(true);
    }
    TlsTrust(const TlsTrust&) = delete;
    TlsTrust& operator=(const TlsTrust&) = delete;
};

// Over TLS the site is listed and a file comes down exactly when the server's certificate is
// vouched for by a trusted root and names the host; a certificate for another name is refused
// when there is no one to ask, and nothing is sent to that server.
TEST_P(FileManHttp, HttpsSiteNeedsATrustedCertificateForItsName) {
    PEER_READY();
    make_dir("tls");
    const std::string content = httptest::random_bytes(64 * 1024 + 3, 5);
    httptest::write_file(www("tls/f.bin"), content);
    open_content();
    TlsTrust trust(peer().pki->ca_cert, local("trusted-certs.bin"));

    KT_FileManHttp man;
    KT_FileManParamsHttp p = site_params(peer().tls_port, u"/");
    p.set_addr_dst(KT_String::format_impl(u"localhost:%u", unsigned{peer().tls_port}));
    p.set_security(1);
    man.set_params(p);
    KT_FileListStore list;
    ASSERT_EQ(scan(man, u"/tls", list), KT_REQ_STAT_READY)
        << kt_http_utf8(eh.texts().empty() ? KT_String() : eh.texts().back());
    EXPECT_EQ(names(list), (std::vector<std::string>{"f.bin"}));
    ParentReq parent(eh);
    KT_FileDataExt src(KT_String(u"f.bin"), KT_String(), static_cast<std::int64_t>(content.size()),
                       KT_String(), KT_String(), KT_String(), KT_Time(), KT_String(), KT_String());
    src.add_flags(KT_FD_SZ_EXACT);
    auto direct = KT_TransLogCp::local(kt_http_text(local("f.bin")), src);
    EXPECT_EQ(run(man, new KT_FileReqCopy(KT_ComplPath(KT_PathMan(), path_of(local("unused"))),
                                          parent, direct.get(), site_file(u"/tls/f.bin"), nullptr,
                                          KT_FileReqCopy::kSrc, 0, 0, 0)),
              KT_REQ_STAT_READY);
    direct->close_data();
    EXPECT_EQ(httptest::read_file(local("f.bin")), content);

    // A server whose certificate is for another name.
    PEER_START(other, (peers::PeerSpec{.name = "s_server",
                                       .argv = {"/usr/bin/openssl", "s_server", "-accept",
                                                "127.0.0.1:{port}", "-cert", peer().pki->other_cert,
                                                "-key", peer().pki->other_key, "-WWW"}}));
    KT_FileManHttp wrong;
    KT_FileManParamsHttp w = site_params(other->port(), u"/");
    w.set_addr_dst(KT_String::format_impl(u"localhost:%u", unsigned{other->port()}));
    w.set_security(1);
    wrong.set_params(w);
    RecordingEh refused;
    KT_FileListStore none;
    EXPECT_EQ(run(wrong, new KT_FileReqScan(refused, site_path(u"/tls"), &none, false, true)),
              KT_REQ_STAT_ERROR);
    const auto texts = refused.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(kt_http_utf8(texts.back()).find("host name check failed"), std::string::npos)
        << kt_http_utf8(texts.back());
    EXPECT_TRUE(none.nodes().empty());
}

// An open manager keeps its minimum of connections: the pool's check asks the status monitor which
// of the first workers are not connected and queues a connect request for each; for a window that
// shows the workers they connect. A manager that is not open connects nothing.
TEST_F(FileManHttp, AnOpenManagerKeepsItsMinimumOfConnections) {
    PEER_READY();
    KT_FileManHttp man;
    KT_FileManParamsHttp p = site_params(port(), u"/");
    p.opts_http().set_ngrells(3);
    p.opts_http().set_ngrells_conn(2);
    man.set_params(p);
    int window = 0;
    man.informer().set_target(&window);
    for (std::uint32_t id : {1U, 2U, 3U}) {
        man.informer().send(
            new KT_MsgGrellNtf(KT_GRELL_CREATED, id, KT_String(u"Ready"), KT_String()));
    }
    man.informer().send(new KT_MsgGrellNtf(KT_GRELL_CONNECT, 0, KT_String(), KT_String()));
    const std::vector<std::string> closed = drain(man);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), "Connecting"), 0);
    EXPECT_FALSE(man.contains_reqs());

    man.set_cur_dir(true);
    man.informer().send(new KT_MsgGrellNtf(KT_GRELL_CONNECT, 0, KT_String(), KT_String()));
    std::vector<std::string> status = drain(man);
    // The connect requests run on the pool's workers, and each connection reports that it runs
    // from its own thread, which may come after its worker said "Ready": wait until the summary
    // counts both (a minute at most).
    KT_String summary;
    KT_CONN_CLR colour = KT_CONN_CLR_NONE;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        man.grell_info().status(summary, colour);
        if (summary == u"Connected [2]" || std::chrono::steady_clock::now() > give_up) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const std::vector<std::string> more = drain(man);
        status.insert(status.end(), more.begin(), more.end());
    }
    man.informer().set_target(nullptr);
    // A pass that creates the workers asks for the minimum again; on a slow machine that may come
    // before a worker has connected, and that worker is asked twice.
    EXPECT_GE(std::count(status.begin(), status.end(), "Connecting"), 2);
    EXPECT_EQ(kt_http_utf8(summary), "Connected [2]");
}

// A server that cannot be reached: the request fails with the connection's error, and a request
// that may not be tried again ends Error, not Restarting.
TEST(FileManHttpDown, NoServerFailsTheRequest) {
    RecordingEh eh;
    KT_FileManHttp man;
    man.set_params(site_params(peers::free_port(), u"/"));
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(
        man.add(new KT_FileReqMkdir(eh, site_path(u"/x")), nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_ERROR);
    const auto texts = eh.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(kt_http_utf8(texts.back()).rfind("HTTP: couldn't connect to 127.0.0.1", 0), 0u)
        << kt_http_utf8(texts.back());
}

// A page that the server sends on within itself is read where it was sent; a page sent to another
// server is skipped without an error and without a connection there.
TEST_F(FileManHttp, PagesFollowRedirectionsWithinTheServerOnly) {
    PEER_READY();
    make_dir("plain/moved");
    httptest::write_file(www("plain/moved/c.txt"), "c");
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/plain/."));
    auto crawl = [&](const std::u16string& path, bool dir, KT_String& text) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(man.add(new KT_FileReqCrawl(eh, KT_PathDefDir(site_path(path), dir)), nullptr,
                            &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        text = obs.text();
        return obs.status();
    };
    KT_String text;
    ASSERT_EQ(crawl(u"/plain/moved", false, text), KT_REQ_STAT_READY);
    EXPECT_EQ(kt_http_utf8(text), "/plain/\r\n/plain/moved/c.txt");
    const std::size_t errors = eh.texts().size();
    ASSERT_EQ(crawl(u"/away", true, text), KT_REQ_STAT_READY);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(eh.texts().size(), errors);
    const std::vector<std::string> status = drain(man);
    EXPECT_NE(std::find(status.begin(), status.end(), "GET /away/"), status.end());
}

// A copy request carries a WebDAV folder tree down into a local folder and back up into another
// WebDAV folder: the transfer worker lists the site through the HTTP manager and every file goes
// through the HTTP worker's copy side and a sub-journal. Both results read "Ready" and no journal
// stays behind.
TEST_P(FileManHttp, ACopyRequestCarriesAWebDavTreeDownAndBack) {
    PEER_READY();
    std::map<std::string, std::string> original;
    for (const char* sub : {"", "a/", "a/b/", "c d/"}) {
        make_dir("cptree/" + std::string(sub));
        for (int i = 0; i < 3; ++i) {
            const std::string rel = std::string(sub) + "f" + std::to_string(i) + ".txt";
            original[rel] = std::string(sub) + std::string(2000 * (i + 1) + 5, char('a' + i));
            httptest::write_file(www("cptree/" + rel), original[rel]);
        }
    }
    make_dir("cpback");
    open_content();
    own_journal_folder();
    if (HasFatalFailure()) return;
    const std::filesystem::path requests = local("requests");
    const std::filesystem::path down = local("down");
    std::filesystem::create_directories(down);

    KT_FileManHttp man;
    KT_FileManParamsHttp p = site_params(port(), u"/");
    p.opts_http().set_ngrells(2);
    man.set_params(p);
    KT_FileManStd local_man;
    KT_FileTransQueue queue;
    const auto copy = [&](KT_FileReqMan& from, const KT_PathDef& src, KT_FileReqMan& to,
                          const KT_PathDef& dst, const std::string& result) {
        KT_FileReqTransParamsCp params;
        params.set_id_ret(kt_http_text(local(result)));
        auto* req =
            new KT_FileReqTransCp(&from, &to, KT_TransFileSet(src, KTTL::KT_ListVal<KT_String>()),
                                  KT_TransFileSet(dst, KTTL::KT_ListVal<KT_String>()), params);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        return obs.status();
    };
    // The files below the folder, each with whether its content is the original's.
    const auto files_below = [&original](const std::filesystem::path& root) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            const std::string rel = std::filesystem::relative(e.path(), root).string();
            const auto it = original.find(rel);
            const bool same =
                it != original.end() && httptest::read_file(e.path().string()) == it->second;
            out.push_back(rel + (same ? "" : " (differs)"));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> expected;
    for (const auto& [rel, content] : original) expected.push_back(rel);

    ASSERT_EQ(copy(man, site_path(u"/cptree"), local_man, path_of(down), "down.txt"),
              KT_REQ_STAT_READY);
    EXPECT_EQ(files_below(down), expected);
    EXPECT_EQ(httptest::read_file(local("down.txt")), "1.0\r\n1\r\nReady\r\n");

    const std::string access = peer().peer->dir() + "/access.log";
    const std::size_t log_before = httptest::read_file(access).size();
    ASSERT_EQ(copy(local_man, path_of(down), man, site_path(u"/cpback"), "up.txt"),
              KT_REQ_STAT_READY);
    EXPECT_EQ(files_below(www("cpback")), expected);
    EXPECT_EQ(httptest::read_file(local("up.txt")), "1.0\r\n1\r\nReady\r\n");
    // What the upload asked of the server: one PUT a file, one MKCOL a new folder, and the
    // listings of the folders, none of them per file. A server writes its log line after its
    // answer: the lines are waited for.
    std::map<std::string, int> asked;
    for (int i = 0; i < 500; ++i) {
        asked.clear();
        std::istringstream lines(httptest::read_file(access).substr(log_before));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t q = line.find('"');
            if (q != std::string::npos) ++asked[line.substr(q + 1, line.find(' ', q) - q - 1)];
        }
        if (asked["PUT"] >= static_cast<int>(original.size())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(asked["PUT"], static_cast<int>(original.size())) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked["MKCOL"], 3) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked["HEAD"], 0) << ::testing::PrintToString(asked);
    // The top folder's probe, listing and the batch's check; a listing and a check of each
    // folder made.
    EXPECT_LE(asked["PROPFIND"], 3 + 2 * 3) << ::testing::PrintToString(asked);
    // Ended requests go with their journals and sub-journals.
    std::size_t left = 0;
    for (int i = 0; i < 500; ++i) {
        left = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(requests))
            if (e.is_regular_file()) ++left;
        if (left == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(left, 0u);
    (void)drain(man);
}

// A destination folder the server refuses to list (nginx's /small/: no WebDAV listing there) ends
// the copy at once with the server's answer (405), not with a listing that does not parse; the
// listing is asked for once.
TEST_F(FileManHttp, ARefusedListingEndsTheCopyAtOnce) {
    PEER_READY();
    make_dir("small");
    open_content();
    own_journal_folder();
    if (HasFatalFailure()) return;
    const std::filesystem::path up = local("up");
    std::filesystem::create_directories(up);
    httptest::write_file((up / "one.txt").string(), "one");
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    KT_FileManStd local_man;
    KT_FileTransQueue queue;
    const std::string access = peer().peer->dir() + "/access.log";
    const std::size_t log_before = httptest::read_file(access).size();
    KT_FileReqTransParamsCp params;
    params.set_id_ret(kt_http_text(local("refused.txt")));
    auto* req = new KT_FileReqTransCp(
        &local_man, &man, KT_TransFileSet(path_of(up), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(site_path(u"/small"), KTTL::KT_ListVal<KT_String>()), params);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_ERROR);
    const std::string result = httptest::read_file(local("refused.txt"));
    EXPECT_EQ(result, "1.0\r\n0\r\nError\r\nHTTP: 405 Not Allowed") << result;
    const std::string lines = logged_since(access, log_before, "PROPFIND /small/ ");
    std::size_t listings = 0;
    for (std::size_t at = 0; (at = lines.find("PROPFIND /small/ ", at)) != std::string::npos; ++at)
        ++listings;
    EXPECT_EQ(listings, 1u) << lines;
    EXPECT_EQ(lines.find("PUT "), std::string::npos) << lines;
    (void)drain(man);
}

// The small files of a folder come down chained on each kept connection, several workers at once:
// every regular file byte-exact whether its body has a length or is chunked (nginx's SSI sends
// /chunked/ without one), and over HTTPS too. A file the server refuses in the middle of a chain
// (a FIFO: listed, but nginx answers its GET with 404) fails on its own with the server's answer
// and is skipped at once (a 404 is final); the files around it arrive.
TEST_F(FileManHttp, SmallFilesComeDownChainedWithEachFileItsOwnResult) {
    PEER_READY();
    std::map<std::string, std::map<std::string, std::string>> original;
    for (const std::string dir : {"chain", "chunked", "chaintls"}) {
        make_dir(dir);
        for (int i = 0; i < 40; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            // Lengths from empty to a few blocks of the socket; text without SSI commands.
            std::string content(static_cast<std::size_t>((i * 977) % 9000), char('a' + i % 26));
            if (!content.empty()) content[0] = 'A';
            original[dir][name] = content;
            httptest::write_file(www(dir + "/" + name), content);
        }
    }
    ASSERT_EQ(::mkfifo(www("chain/f20.pipe").c_str(), 0666), 0);
    open_content();
    own_journal_folder();
    if (HasFatalFailure()) return;
    TlsTrust trust(peer().pki->ca_cert, local("trusted-certs.bin"));
    KT_FileManStd local_man;
    KT_FileTransQueue queue;
    const auto copy = [&](KT_FileManHttp& man, const std::string& dir) {
        const std::filesystem::path down = local("down-" + dir);
        std::filesystem::create_directories(down);
        KT_FileReqTransParamsCp params;
        params.set_id_ret(kt_http_text(local(dir + ".txt")));
        auto* req = new KT_FileReqTransCp(
            &man, &local_man,
            KT_TransFileSet(site_path(u"/" + std::u16string(dir.begin(), dir.end())),
                            KTTL::KT_ListVal<KT_String>()),
            KT_TransFileSet(path_of(down.string()), KTTL::KT_ListVal<KT_String>()), params);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        return obs.status();
    };
    // The texts of the workers' "Error" statuses.
    const auto errors = [](KT_FileManHttp& man) {
        std::vector<std::string> out;
        while (KT_Msg* msg = man.informer().pop()) {
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg);
                g && g->ntf() == KT_GRELL_STATUS && g->status() == u"Error")
                out.push_back(kt_http_utf8(g->error()));
            (void)man.process_ntf(msg);
            KT_Informer::destroy(msg);
        }
        return out;
    };
    // The regular files that arrived, each with whether its content is the original's.
    const auto arrived = [&](const std::string& dir) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(local("down-" + dir))) {
            const std::string name = e.path().filename().string();
            const auto it = original[dir].find(name);
            const bool same =
                it != original[dir].end() && httptest::read_file(e.path().string()) == it->second;
            out.push_back(name + (same ? "" : " (differs)"));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto all = [&](const std::string& dir) {
        std::vector<std::string> out;
        for (const auto& [name, content] : original[dir]) out.push_back(name);
        return out;
    };

    KT_FileManHttp man;
    KT_FileManParamsHttp p = site_params(port(), u"/");
    p.opts_http().set_ngrells(3);  // two workers for copies
    man.set_params(p);
    EXPECT_EQ(copy(man, "chain"), KT_REQ_STAT_READY);
    EXPECT_EQ(arrived("chain"), all("chain"));
    const std::string report = httptest::read_file(local("chain.txt"));
    EXPECT_NE(report.find("The file f20.pipe is skipped: 404 Not Found"),
              std::string::npos)
        << report;
    const std::vector<std::string> refused = errors(man);
    EXPECT_FALSE(refused.empty());
    for (const std::string& text : refused)
        EXPECT_NE(text.find("404 Not Found"), std::string::npos) << text;

    EXPECT_EQ(copy(man, "chunked"), KT_REQ_STAT_READY) << httptest::read_file(local("chunked.txt"));
    EXPECT_EQ(arrived("chunked"), all("chunked"));
    EXPECT_EQ(errors(man), std::vector<std::string>());

    KT_FileManHttp tls;
    KT_FileManParamsHttp t = site_params(peer().tls_port, u"/");
    t.set_addr_dst(KT_String::format_impl(u"localhost:%u", unsigned{peer().tls_port}));
    t.set_security(1);
    t.opts_http().set_ngrells(3);
    tls.set_params(t);
    EXPECT_EQ(copy(tls, "chaintls"), KT_REQ_STAT_READY)
        << httptest::read_file(local("chaintls.txt"));
    EXPECT_EQ(arrived("chaintls"), all("chaintls"));
    EXPECT_EQ(errors(tls), std::vector<std::string>());
}

// A site whose sizes are not to be trusted ("unreliable file sizes"): its HEAD answers give the
// length of another body than the GET sends (nginx's /approx/). The body runs to the close and is
// the file whatever HEAD said: one GET, the whole file, done.
TEST_F(FileManHttp, UnreliableSizesAreNoMeasureOfTheBody) {
    PEER_READY();
    make_dir("approx");
    const std::string body = httptest::random_bytes(5000, 75);
    httptest::write_file(www("approx/body.bin"), body);
    open_content();
    own_journal_folder();
    if (HasFatalFailure()) return;
    KT_FileManHttp man;
    KT_FileManParamsHttp p = site_params(port());
    p.opts_http().http().set_sz_unrel(true);
    man.set_params(p);
    KT_FileManStd local_man;
    KT_FileTransQueue queue;
    const std::filesystem::path down = local("down");
    std::filesystem::create_directories(down);
    const std::string access = peer().peer->dir() + "/access.log";
    const std::size_t before = httptest::read_file(access).size();
    KT_FileReqTransParamsCp params;
    params.set_id_ret(kt_http_text(local("approx.txt")));
    auto* req = new KT_FileReqTransCp(
        &man, &local_man, KT_TransFileSet(site_path(u"/approx"), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(down.string()), KTTL::KT_ListVal<KT_String>()), params);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(httptest::read_file(local("approx.txt")), "1.0\r\n1\r\nReady\r\n");
    EXPECT_TRUE(httptest::read_file((down / "body.bin").string()) == body);
    const std::string lines = logged_since(access, before, "GET /approx/body.bin ");
    EXPECT_NE(lines.find("HEAD /approx/body.bin "), std::string::npos) << lines;
    std::size_t fetched = 0;
    for (std::size_t at = 0; (at = lines.find("GET /approx/body.bin ", at)) != std::string::npos;
         ++at)
        ++fetched;
    EXPECT_EQ(fetched, 1u) << lines;
    (void)drain(man);
}

// An upload reads its source where it is; one rewritten while it is sent fails with the reason
// (the body is cut short before its last bytes go) and the next round sends the new content.
TEST_P(FileManHttp, ASourceChangedWhileItIsSentIsSentAgain) {
    PEER_READY();
    make_dir("changed");
    open_content();
    own_journal_folder();
    if (HasFatalFailure()) return;
    const std::filesystem::path requests = local("requests");
    const std::filesystem::path src = local("src");
    std::filesystem::create_directories(src);
    const std::string source = (src / "up.bin").string();
    httptest::write_file(source, httptest::random_bytes(8 << 20, 81));
    KT_FileManHttp man;
    man.set_params(site_params(port(), u"/"));
    KT_FileManStd local_man;
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"up.bin")));
    KT_FileTransQueue queue;
    queue.set_keep_finished(true);
    auto* req = new KT_FileReqTransCp(
        &local_man, &man, KT_TransFileSet(path_of(src), names),
        KT_TransFileSet(site_path(u"/changed"), KTTL::KT_ListVal<KT_String>()),
        KT_FileReqTransParamsCp());
    // Slow enough that the source changes while it is sent.
    KT_Session::set_bwt_speed_out(1000000);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    // Sending once the sub-journal, which names the source, says so.
    const auto sending = [&] {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(requests, ec)) {
            KT_TransLogCp sub(nullptr, kt_http_text(e.path().string()));
            if (e.is_regular_file(ec) && sub.restore() && sub.src_direct() &&
                sub.state() == KT_TransLogCp::kSending)
                return true;
        }
        return false;
    };
    bool begun = false;
    for (int i = 0; i < 2000 && !begun; ++i) {
        begun = sending();
        if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string second = httptest::random_bytes(8 << 20, 82);
    {
        std::ofstream out(source, std::ios::binary | std::ios::in);
        out << second;
    }
    KT_Session::set_bwt_speed_out(0);
    obs.wait();
    EXPECT_TRUE(begun);
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(sha256_hex(httptest::read_file(www("changed/up.bin"))), sha256_hex(second));
    // The journal tells why the first attempt failed (before or while it was sent, as the
    // rewrite and the PUT's start met).
    std::string needle;
    for (const char16_t c :
         u"The source file " + std::u16string(kt_http_text(source).view()) + u" changed ") {
        needle.push_back(static_cast<char>(c & 0xFF));
        needle.push_back(static_cast<char>(c >> 8));
    }
    EXPECT_NE(httptest::read_file(KT_File::native(req->log().file_name())).find(needle),
              std::string::npos);
    (void)drain(man);
}

// A copy of named files from a data source that locks for copies holds a lock on each while it
// runs (another client is refused one) and releases it at the end.
TEST_P(FileManHttp, ACopyOfNamedFilesLocksThemWhileItRuns) {
    PEER_READY();
    make_dir("cplock");
    httptest::write_file(www("cplock/f.txt"), "locked while copied");
    httptest::write_file(www("cplock/g.txt"), "not named");
    open_content();
    own_journal_folder();
    if (HasFatalFailure()) return;
    const std::filesystem::path down = local("down");
    std::filesystem::create_directories(down);

    KT_FileManHttp man;
    KT_FileManParamsHttp p = site_params(port(), u"/");
    p.opts_http().set_lock_auto(1);  // locks for copies
    man.set_params(p);
    KT_FileManHttp other;
    other.set_params(site_params(port(), u"/"));
    KT_FileManStd local_man;
    const KT_PathDefDir file(site_path(u"/cplock/f.txt"), false);
    // Another client's exclusive lock: its status, and the lock released again when granted.
    const auto lock_other = [&]() {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!other.add(new KT_FileReqLock(eh, file, 0, 60), nullptr, &obs, KT_REQ_STAT_QUEUED, &id))
            return KT_REQ_STAT_CANCELLED;
        obs.wait();
        if (obs.status() == KT_REQ_STAT_READY)
            (void)run(other, new KT_FileReqUnlock(nullptr, eh, file, obs.text()));
        return obs.status();
    };
    std::atomic<int> during{-1};
    KT_FileTransQueue queue;
    queue.set_keep_finished(true);
    queue.set_batch_hook([&] { during = lock_other(); });
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"f.txt")));
    auto* req = new KT_FileReqTransCp(
        &man, &local_man, KT_TransFileSet(site_path(u"/cplock"), names),
        KT_TransFileSet(path_of(down), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(httptest::read_file((down / "f.txt").string()), "locked while copied");
    EXPECT_FALSE(std::filesystem::exists(down / "g.txt"));
    EXPECT_EQ(during.load(), KT_REQ_STAT_ERROR);
    // The journal holds the lock's record, emptied when it was released.
    std::vector<KT_TransLogFileGrpLck> held;
    ASSERT_TRUE(req->log().get_lcks(held));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].path, file);
    EXPECT_TRUE(held[0].token.empty());
    EXPECT_EQ(lock_other(), KT_REQ_STAT_READY);
    (void)drain(man);
    (void)drain(other);
}

// A WebDAV listing cannot tell whether files come in ranges; once a GET of the folder told, the
// next listing marks its files and a copy fetches a large one in fragments.
TEST_F(FileManHttp, ListingsMarkFilesOfFoldersKnownToSendRanges) {
    PEER_READY();
    make_dir("rng");
    const std::string content = httptest::random_bytes((4 << 20) + 11, 77);
    httptest::write_file(www("rng/big.bin"), content);
    open_content();
    own_journal_folder();
    if (HasFatalFailure()) return;
    const std::string access = peer().peer->dir() + "/access.log";

    KT_FileManHttp man;
    KT_FileManParamsHttp p = site_params(port(), u"/");
    p.opts_http().set_ngrells(2);
    p.opts_http().set_ngrells_rsrv(0);
    man.set_params(p);
    KT_FileManStd local_man;
    KT_FileTransQueue queue;
    // Copies the folder into a fresh local folder; the GET lines it caused on the server.
    int round = 0;
    const auto copy_gets = [&](const std::u16string& dir) {
        const std::filesystem::path down = local("down" + std::to_string(++round));
        std::filesystem::create_directories(down);
        const std::size_t before = httptest::read_file(access).size();
        auto* req = new KT_FileReqTransCp(
            &man, &local_man, KT_TransFileSet(site_path(dir), KTTL::KT_ListVal<KT_String>()),
            KT_TransFileSet(path_of(down), KTTL::KT_ListVal<KT_String>()),
            KT_FileReqTransParamsCp());
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
        EXPECT_TRUE(httptest::read_file((down / "big.bin").string()) == content);
        std::vector<std::string> gets;
        std::istringstream lines(httptest::read_file(access).substr(before));
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"GET ") != std::string::npos) gets.push_back(line);
        return gets;
    };
    const auto count = [](const std::vector<std::string>& lines, const char* status) {
        return std::count_if(lines.begin(), lines.end(), [status](const std::string& line) {
            return line.find(status) != std::string::npos;
        });
    };
    KT_FileListStore listed(true);
    ASSERT_EQ(scan(man, u"/rng", listed), KT_REQ_STAT_READY);
    ASSERT_EQ(listed.nodes().size(), 1u);
    EXPECT_FALSE(listed.nodes()[0]->data().multifrag());  // nothing known yet

    const auto first = copy_gets(u"/rng");
    EXPECT_EQ(count(first, "\" 200 "), 1) << ::testing::PrintToString(first);
    listed.clear();
    ASSERT_EQ(scan(man, u"/rng", listed), KT_REQ_STAT_READY);
    ASSERT_EQ(listed.nodes().size(), 1u);
    EXPECT_TRUE(listed.nodes()[0]->data().multifrag());
    const auto second = copy_gets(u"/rng");
    EXPECT_EQ(count(second, "\" 206 "), 2) << ::testing::PrintToString(second);
    (void)drain(man);
}

INSTANTIATE_TEST_SUITE_P(Servers, FileManHttp, ::testing::Values(Server::nginx, Server::apache),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return info.param == Server::nginx ? "nginx" : "apache";
                         });

#undef PEER_READY

}  // namespace file_man_http_test
