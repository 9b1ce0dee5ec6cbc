// Lines of an FTP control connection: the first byte is a switch, the rest is cut into lines at
// LF. Every complete reply is read for a passive address, an extended passive port and a PWD path;
// with bit 0 of the switch the reply's text is remembered as a name listed in 8-bit text and goes
// back in a command line with the PWD path (kt_ftp_names.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ftp/kt_ftp_names.h"
#include "ftp/kt_ftp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    KT_FtpReplyReader reader;
    KT_FtpNames names;
    const bool name_back = (data[0] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (reader.feed(line) != KT_FtpLine::kReply) continue;
        const KT_FtpReply& reply = reader.reply();
        (void)reply.status();
        KT_FtpPasvAddr addr;
        (void)kt_ftp_pasv_addr(reply.text, addr);
        std::uint16_t port = 0;
        (void)kt_ftp_epsv_port(reply.text, port);
        KT_String path;
        (void)kt_ftp_pwd_path(reply.text, path);
        if (!name_back) continue;
        names.note(reply.text);
        (void)names.line_bytes(KT_String(u"CWD ") + path + u"/" + reply.text);
    }
    return 0;
}
