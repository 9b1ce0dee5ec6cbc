// Helpers of the FTP transfer tests: downloads and uploads through the transfer actions with a
// sub-journal that writes the local file itself, the listing into a store, and the command lines
// a client sent.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file_list_store.h"
#include "ftp/kt_ftp_trans.h"
#include "ftp_test_client.h"
#include "net/kt_session.h"
#include "sftp_client.h"

namespace ftptest {

using sftptest::random_bytes;
using sftptest::read_file;
using sftptest::sha256;

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline bool download(Client& c, const std::string& remote, const std::string& local,
                     std::int64_t offset = 0) {
    auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
    KT_FtpActGet get(KT_TRANS_BINARY, ku(remote), offset, log.get(), nullptr);
    c.exec(get);
    return get.success();
}

// A resumed upload begins with the form `hint`; `taken` receives the one it went with.
inline bool upload(Client& c, const std::string& local, const std::string& remote,
                   std::int64_t offset = 0, bool srv_check_ok = false,
                   KT_FTP_RESUME hint = KT_FTP_RESUME_NONE, KT_FTP_RESUME* taken = nullptr) {
    auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
    KT_FtpActPut put(log.get(), KT_TRANS_BINARY, ku(local), ku(remote), offset);
    put.set_srv_check_ok(srv_check_ok);
    put.set_resume_form(hint);
    put.set_eh(&c.errors);
    c.exec(put);
    if (taken) *taken = put.resume_form();
    return put.success();
}

// The process-wide limit of the receiving speed (bytes per second, 0: none) for a scope, lifted
// however the scope ends.
struct InLimit {
    explicit InLimit(double bytes_per_s) { KT_Session::set_bwt_speed_in(bytes_per_s); }
    ~InLimit() { KT_Session::set_bwt_speed_in(0); }
    InLimit(const InLimit&) = delete;
    InLimit& operator=(const InLimit&) = delete;
};

// A sub-journal in parts, in the local file `journal`, of the remote file `name` of `size` bytes:
// pending fragments of `part` bytes from 0 up to `upto` (the file's end when not given).
inline std::unique_ptr<KT_TransLogCp> parts_journal(const std::string& journal,
                                                    const std::string& name, std::int64_t size,
                                                    std::int64_t part, std::int64_t upto = -1) {
    KT_FileDataExt src(ku(name), KT_String(), size, KT_String(), KT_String(), KT_String(),
                       KT_Time(), KT_String(), KT_String());
    src.set_flags(KT_FD_SZ_EXACT);
    auto log = KT_TransLogCp::kept(ku(journal), src, true);
    for (std::int64_t at = 0; log && at < (upto < 0 ? size : upto); at += part)
        if (!log->frags().add(KT_FRAG_PENDING, at, std::min(at + part, size))) return nullptr;
    return log;
}

// Fetches the fragments of the sub-journal one after the other on the client's connection: each
// must succeed and end complete, holding the bytes of `content` (the whole remote file) at its
// place when that is given.
inline ::testing::AssertionResult fetch_parts(Client& c, KT_TransLogCp& log,
                                              const std::string& name,
                                              const std::string& content = std::string()) {
    for (KT_FileFrag* frag : log.frags().frags()) {
        KT_FtpActGet get(frag, ku(name), &log);
        c.exec(get);
        if (!get.success() || !frag->complete())
            return ::testing::AssertionFailure() << "the fragment at " << frag->start << " failed";
        if (content.empty()) continue;
        std::string got(static_cast<std::size_t>(frag->end - frag->start), '\0');
        std::size_t n = got.size();
        if (!log.read_frag_data(*frag, got.data(), 0, n) || n != got.size() ||
            got != content.substr(static_cast<std::size_t>(frag->start), n))
            return ::testing::AssertionFailure() << "the fragment at " << frag->start << " differs";
    }
    return ::testing::AssertionSuccess();
}

// The names of a listing of the current directory, in the order they came; the action for its
// counts.
struct Listed {
    bool ok = false;
    std::vector<std::string> names;
    std::vector<std::uint16_t> flags;
    std::vector<std::string> links;
    std::uint32_t unparsed = 0;
    std::uint32_t dropped = 0;
};

inline Listed list(Client& c) {
    KT_FileListStore store;
    KT_FtpListDest dest;
    dest.store = &store;
    KT_FtpActList act(&dest);
    c.exec(act);
    Listed out;
    out.ok = act.success();
    out.unparsed = act.unparsed();
    out.dropped = act.dropped();
    for (const auto& node : store.nodes()) {
        out.names.push_back(u8(node->data().name()));
        out.flags.push_back(node->data().flags());
        out.links.push_back(u8(node->data().lnk()));
    }
    return out;
}

// The session log, for failure messages.
inline std::string dump(Client& c) {
    std::string all;
    for (const auto& l : c.informer.lines()) all += l + "\n";
    for (const auto& e : c.errors.texts()) all += "error: " + e + "\n";
    return all;
}

// The command lines the client sent ("<<< " lines of the session log, without the marker).
inline std::vector<std::string> sent(Client& c) {
    std::vector<std::string> out;
    for (const auto& l : c.informer.lines()) {
        if (l.rfind("<<< ", 0) == 0) out.push_back(l.substr(4));
    }
    return out;
}

inline std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& p) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.rfind(p, 0) == 0;
    return n;
}

// The index of the first line starting with `p`, or -1.
inline long index_of(const std::vector<std::string>& lines, const std::string& p) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(p, 0) == 0) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace ftptest
