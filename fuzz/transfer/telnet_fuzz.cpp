// The Telnet line splitter: the first byte says where the input is cut in two reads. Whatever
// arrives, the answers are whole three-byte refusals, no line is longer than 64 KiB, and the
// splitter takes everything it can (it never stalls on a command).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/kt_telnet.h"

namespace {

class Splitter : public KT_TelnetSess {
public:
    Splitter(KT_Socket& s) : KT_TelnetSess(s, nullptr, KT_InetAddr()) {}
    bool feed(KT_Stream& in, KT_Stream& out) { return process_in(in, out); }

protected:
    bool process_line(bool& consumed) override {
        if (line().length() > kMaxLine) std::abort();
        consumed = true;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    KT_Socket none;
    Splitter splitter(none);
    const std::size_t cut = 1 + data[0] % size;
    KT_Stream in(256);
    KT_Stream out(256);
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{1, cut}, {cut, size}}) {
        if (to > from && !in.append(data + from, to - from)) return 0;
        if (!splitter.feed(in, out)) return 0;  // an overlong line ends the session
        if (out.length() % 3 != 0) std::abort();
        // What stays is at most an unfinished command (IAC, IAC + verb) or a line not yet taken.
        if (in.length() > 2 && in.at(0) == 0xFF) std::abort();
    }
    return 0;
}
