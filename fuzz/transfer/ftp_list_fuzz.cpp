// Directory listings of FTP servers: the low three bits of the first byte pick the server type
// (codes without a type of their own give the generic one), bit 3 has the names of lines in 8-bit
// text remembered, each entry's name then going back in a command line; the rest is cut into
// lines at LF and read as two listings in a row by one server object, as a connection lists two
// folders. Every entry must convert its date without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ftp/kt_ftp_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto server = KT_FtpServer::create(data[0] & 7u);
    KT_FtpNames names;
    KT_FtpNames* remembered = (data[0] & 8) != 0 ? &names : nullptr;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    for (int pass = 0; pass < 2; ++pass) {
        KT_FtpListReader reader(*server, remembered);
        std::string_view rest = input;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            reader.line(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        const KT_FtpListing listing = reader.finish();
        for (const KT_FileDataExt& e : listing.entries) {
            if (e.name().empty() || !e.valid_name()) __builtin_trap();
            (void)e.time().as_str(u"%c");
            if (remembered) (void)names.line_bytes(KT_String(u"RETR /a/") + e.name());
        }
    }
    return 0;
}
