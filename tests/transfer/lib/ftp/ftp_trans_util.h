// Helpers of the FTP transfer tests: downloads and uploads through the transfer actions with a
// sub-journal that writes the local file itself, the listing into a store, and the command lines
// a client sent.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file_list_store.h"
#include "ftp/kt_ftp_trans.h"
#include "ftp_test_client.h"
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
