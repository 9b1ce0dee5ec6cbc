// SFTP replies and attributes as the channel receives them, with a download (first byte even)
// or a listing (odd) running: whatever arrives, the actions store nothing outside the data they
// asked for and the process never crashes or allocates by a count it was sent.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_temp.h"
#include "core/kt_file_list_store.h"
#include "core/kt_log.h"
#include "core/kt_path.h"
#include "core/kt_trans_log_cp.h"
#include "sftp/kt_sftp_man.h"
#include "sftp/kt_sftp_trans.h"

namespace {

class FuzzMan : public KT_SftpMan {
public:
    void start(KT_SftpAct& act) {
        bind(act, *this);
        (void)act.init();
        attach(&act);
        // The action's first requests get their ids (OPEN is 1, the fuzzer answers it).
        KT_SftpMsgList out;
        (void)idle(out);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string journal = (fuzz_temp::folder("sftp-fuzz") / "journal").string();
    static const bool quiet = (KT_LogMan::singleton().set_log_level(KT_LOG_OFF), true);
    (void)quiet;
    if (size < 1) return 0;
    const bool listing = data[0] & 1;
    FuzzMan man;
    KT_SshChannelSftp channel(man);
    auto log = KT_TransLogCp::kept(KT_File::from_native(journal), KT_FileDataExt());
    KT_SftpActGet get(KT_TRANS_BINARY, KT_String(u"/f"), 0, log.get(), nullptr);
    KT_PathMan syntax(u'/');
    KT_FileListStore store;
    KT_SftpListTarget target;
    target.path_man = &syntax;
    target.store = &store;
    if (!syntax.split_path(KT_String(u"/d"), target.dir)) return 0;
    KT_SftpActList list(&target, false);
    if (listing) {
        man.start(list);
    } else {
        man.start(get);
    }
    // Fed in pieces, as channel data arrive.
    for (std::size_t pos = 1; pos < size; pos += 61) {
        const std::size_t n = size - pos < 61 ? size - pos : 61;
        if (!channel.process_in(data + pos, n)) break;
        if (!channel.process_out()) break;
    }
    if (log->size() > static_cast<std::int64_t>(size)) std::abort();
    man.detach();
    log->close_data();
    ::unlink(journal.c_str());
    return 0;
}
