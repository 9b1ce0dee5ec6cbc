// What the tests of a server's file manager share: a folder of the test's own on the server's side
// (owned by the server's account), requests added to the manager and waited for, listings into a
// store, and what the workers and requests told the manager's informer.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_file_data.h"
#include "core/kt_file_list_store.h"
#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "core/kt_sess_msg.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_sftp.h"
#include "engine_fixture.h"
#include "peer_rig.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_tasks.h"
#include "sshd_peer.h"
#include "test_text.h"
#include "vsftpd_peer.h"

namespace engine_fixture {

inline bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The sshd of a suite: started once (SetUpTestSuite) and stopped after the suite; `why` says
// why it did not start.
inline void start_sshd(peers::SshdSetup*& setup, peers::Peer*& peer, std::string& why) {
    setup = new peers::SshdSetup;
    if (!setup->prepare(why)) return;
    peer =
        peers::Peer::start(peers::sshd_spec(*setup, peers::SshdConfig::kDefaults), why).release();
}
inline void stop_sshd(peers::SshdSetup*& setup, peers::Peer*& peer) {
    delete peer;
    peer = nullptr;
    delete setup;
    setup = nullptr;
}

// A connection to the suite's plain vsftpd as its test account, with `ngrells` workers.
inline KT_FileManFtpConn vsftpd_conn(const peers::Peer& peer, std::uint32_t ngrells) {
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    KT_FileManFtpConn c;
    c.server = ku("127.0.0.1:" + std::to_string(peer.port()));
    c.login = KT_FtpLoginData(ku(setup.user), ku(setup.password), KT_String());
    c.opts.ftp().set_tmout_cmd_resp(10);
    c.opts.ftp().set_tmout_welcome(5);
    c.opts.set_ngrells(ngrells);
    c.opts.set_ngrells_rsrv(0);
    return c;
}

// A connection to a suite's sshd as its test account, with `ngrells` workers.
inline KT_FileManSftpConn sshd_conn(const peers::Peer& peer, const peers::SshdSetup& setup,
                                    std::uint32_t ngrells) {
    KT_FileManSftpConn c;
    c.server = ku("127.0.0.1:" + std::to_string(peer.port()));
    c.login = KT_SshLoginData(ku(setup.user), ku(setup.password));
    c.opts.set_ngrells(ngrells);
    c.opts.set_ngrells_rsrv(0);
    return c;
}

template <class Man>
class RemoteManTest : public ::testing::Test {
protected:
    // What the workers and requests told the informer.
    struct Notes {
        std::vector<std::string> statuses;
        std::vector<std::string> perms;                   // permission texts of changed entries
        std::vector<std::pair<std::string, bool>> links;  // resolved targets, folder or not
        std::vector<std::string> pwds;                    // current folders
    };

    // The test's folder below `root`, empty and given to the server's account (uid, gid).
    void make_dir(const std::string& root, unsigned uid, unsigned gid) {
        uid_ = uid;
        gid_ = gid;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = root + "/" + info->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        give(dir_);
    }
    void TearDown() override {
        man_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    void give(const std::string& path) const {
        EXPECT_EQ(::lchown(path.c_str(), uid_, gid_), 0) << path;
    }
    std::string remote_file(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        give(path);
        return path;
    }
    std::string remote_dir(const std::string& name) {
        const std::string path = dir_ + "/" + name;
        std::filesystem::create_directories(path);
        give(path);
        return path;
    }
    KT_ComplPath remote(const std::string& path) const { return {KT_PathMan(), path_of(path)}; }

    KT_REQ_STAT run(KT_FileReq* req) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(man_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        return obs.status();
    }
    // The folder's entries by name.
    std::map<std::string, KT_FileDataExt> scan(const std::string& dir) {
        KT_FileListStore store;
        EXPECT_EQ(run(new KT_FileReqScan(eh_, path_of(dir), &store, false, true)),
                  KT_REQ_STAT_READY);
        std::map<std::string, KT_FileDataExt> entries;
        for (const auto& node : store.nodes()) {
            const auto& data = static_cast<const KT_FileDataExt&>(node->data());
            entries.emplace(u8(data.name()), data);
        }
        return entries;
    }
    // The listing lines the manager's informer carried (session-log listing data); every other
    // message is dropped.
    std::vector<std::string> listing_lines() {
        std::vector<std::string> lines;
        while (KT_Msg* msg = man_->informer().pop()) {
            if (auto* l = dynamic_cast<KT_MsgSessLog*>(msg);
                l && l->log().type() == KT_SESS_LOG_LIST)
                lines.push_back(u8(l->log().msg()));
            KT_Informer::destroy(msg);
        }
        return lines;
    }
    // Lists the test's folder holding one file with the manager's raw-listing switch on, then off:
    // the first listing writes the server's line of the file, the second writes nothing.
    void expect_raw_listing() {
        remote_file("raw-entry.txt", "alpha");
        (void)listing_lines();
        ASSERT_FALSE(man_->raw_list());
        man_->neg_raw_list();
        ASSERT_TRUE(man_->raw_list());
        EXPECT_EQ(scan(dir_).count("raw-entry.txt"), 1u);
        const std::vector<std::string> lines = listing_lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.find("raw-entry.txt") != std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(lines);
        man_->neg_raw_list();
        EXPECT_EQ(scan(dir_).count("raw-entry.txt"), 1u);
        EXPECT_TRUE(listing_lines().empty());
    }
    Notes notes() {
        Notes n;
        const KT_PathMan man;
        while (KT_Msg* msg = man_->informer().pop()) {
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg); g && g->ntf() == KT_GRELL_STATUS)
                n.statuses.push_back(u8(g->status()));
            if (auto* e = dynamic_cast<KT_MsgTreeExp*>(msg); e && e->fd())
                n.perms.push_back(u8(e->fd()->accf()));
            if (auto* l = dynamic_cast<KT_MsgTreeResLnk*>(msg))
                n.links.emplace_back(u8(l->lnk()), l->is_dir());
            if (auto* w = dynamic_cast<KT_MsgTreePwd*>(msg)) {
                KT_String text;
                EXPECT_TRUE(man.build_path(text, w->path(), true, 0));
                n.pwds.push_back(u8(text));
            }
            KT_Informer::destroy(msg);
        }
        return n;
    }
    std::vector<std::string> statuses() { return notes().statuses; }
    // Adds the request and stops it as the user's Cancel does once its worker has said what it
    // does (it waits for a server that never answers); its final status, and in `sent` every
    // status its worker sent.
    KT_REQ_STAT run_stopped(KT_FileReq* req, std::vector<std::string>& sent) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(man_->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        for (int i = 0; i < 3000 && sent.empty() && !obs.done(); ++i) {
            sent = statuses();
            if (sent.empty()) (void)obs.done(10);
        }
        EXPECT_FALSE(sent.empty()) << "the worker never said what it does";
        EXPECT_TRUE(man_->add_task(KT_FileReqTaskCancel(id, false, false)));
        obs.wait();
        for (const std::string& text : statuses()) sent.push_back(text);
        return obs.status();
    }
    static std::uint32_t mode_of(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    // Downloads a file of `content` from the server through a sub-journal that writes a local
    // file, then uploads that file back beside it; both ends must be byte-exact.
    void round_trip(const std::string& content) {
        const std::string src = remote_file("src.bin", content);
        const std::string local_dir = peers::temp_dir("grell-copy");
        const std::string local = local_dir + "/copy.bin";
        ParentReq parent(eh_);
        {
            auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
            ASSERT_TRUE(log);
            EXPECT_EQ(run(new KT_FileReqCopy(remote(local), parent, log.get(), remote(src), nullptr,
                                             KT_FileReqCopy::kSrc, 0, 0, 0)),
                      KT_REQ_STAT_READY);
            log->close_data();
        }
        EXPECT_EQ(digest(file_bytes(local)), digest(content));
        EXPECT_TRUE(contains(statuses(), "GET " + local));
        const std::string back = dir_ + "/back.bin";
        {
            auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
            ASSERT_TRUE(log);
            EXPECT_EQ(run(new KT_FileReqCopy(remote(back), parent, log.get(), remote(local),
                                             nullptr, KT_FileReqCopy::kDst, 0, 0, 0)),
                      KT_REQ_STAT_READY);
        }
        EXPECT_EQ(digest(file_bytes(back)), digest(content));
        EXPECT_TRUE(contains(statuses(), "PUT " + local));
        peers::remove_tree(local_dir);
    }
    // An upload of `content` onto a server file that holds its first `held` bytes: with the
    // sub-journal's record of an earlier attempt and resumed uploads allowed it goes on behind
    // them ("PUT name (held)"); otherwise it starts over.
    // `longer`: the server's file holds more than the whole content (its first `held` bytes,
    // then others), so it cannot be a part of the upload.
    void resumed_upload(const std::string& content, std::size_t held, bool written,
                        bool longer = false) {
        const std::string dst = remote_file(
            "up.bin", content.substr(0, held) + (longer ? std::string(content.size(), 'x') : ""));
        const std::string local_dir = peers::temp_dir("grell-copy");
        const std::string local = local_dir + "/up.bin";
        std::ofstream(local, std::ios::binary) << content;
        ParentReq parent(eh_);
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        ASSERT_TRUE(log);
        if (written) {
            ASSERT_TRUE(log->set_flags(0, KT_TransLogCp::kWritten));
        }
        (void)notes();
        EXPECT_EQ(run(new KT_FileReqCopy(remote(dst), parent, log.get(), remote(local), nullptr,
                                         KT_FileReqCopy::kDst, 0, 0, 0)),
                  KT_REQ_STAT_READY);
        EXPECT_EQ(digest(file_bytes(dst)), digest(content));
        const std::string word = "PUT " + local;
        EXPECT_TRUE(contains(statuses(),
                             written && !longer ? word + " (" + std::to_string(held) + ")" : word));
        peers::remove_tree(local_dir);
    }
    static std::string file_bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // SHA-256 of the bytes.
    static std::string digest(const std::string& bytes) {
        unsigned char md[32];
        unsigned n = 0;
        EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
        return std::string(reinterpret_cast<char*>(md), n);
    }

    // A listed entry as the tests build it: a name, a link target and flags.
    static KT_FileDataExt entry(const std::string& name, const std::string& lnk,
                                std::uint16_t flags) {
        KT_FileDataExt e(ku(name), KT_String(), 0, KT_String(), KT_String(), KT_String(), KT_Time(),
                         ku(lnk), KT_String());
        e.set_flags(flags);
        return e;
    }

    std::string dir_;
    RecordingEh eh_;
    std::unique_ptr<Man> man_;

private:
    unsigned uid_ = 0;
    unsigned gid_ = 0;
};

// A suite over the plain vsftpd. Base, a RemoteManTest<KT_FileManFtp>, gets for each test its
// folder on the server, its own preparation (prepare_local) and an FTP file manager with two
// workers.
template <class Base>
class OverVsftpd : public Base {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }
    void SetUp() override {
        std::string why;
        peer_ = peers::VsftpdPeers::get().plain(why);
        if (!peer_) {
            if (peers::in_ci()) FAIL() << "vsftpd did not start: " << why;
            GTEST_SKIP() << "vsftpd did not start: " << why;
        }
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        this->make_dir(setup.work, setup.uid, setup.gid);
        this->prepare_local();
        this->man_ = std::make_unique<KT_FileManFtp>();
        this->man_->set_params(vsftpd_conn(*peer_, 2));
    }

    peers::Peer* peer_ = nullptr;
};

// A suite over an sshd of its own (started once for the suite). Base, a
// RemoteManTest<KT_FileManSftp>, gets for each test its folder on the server, its own
// preparation (prepare_local) and an SFTP file manager with two workers.
template <class Base>
class OverSshd : public Base {
protected:
    static void SetUpTestSuite() { start_sshd(setup_, peer_, why_); }
    static void TearDownTestSuite() { stop_sshd(setup_, peer_); }
    void SetUp() override {
        if (!peer_) {
            if (peers::in_ci()) FAIL() << why_;
            GTEST_SKIP() << why_;
        }
        this->make_dir(setup_->work, setup_->uid, setup_->gid);
        this->prepare_local();
        this->man_ = std::make_unique<KT_FileManSftp>();
        this->man_->user().set_trusted();
        this->man_->set_params(sshd_conn(*peer_, *setup_, 2));
    }

    static inline peers::SshdSetup* setup_ = nullptr;
    static inline peers::Peer* peer_ = nullptr;
    static inline std::string why_;
};

}  // namespace engine_fixture
