// The command language over any text (the input read as UTF-16 units): the line check, the
// words and their stream form, the switches, TIMING values, request labels and the hiding of
// passwords; then the processor runs the line as one from the network, over a host whose
// factories always succeed and whose result files may land only in a folder of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmd_fuzz_host.h"
#include "facade/kt_cmd_proc.h"

namespace {

void check_words(const KT_String& line) {
    KT_CmdWords raw;
    if (!KT_CmdLine::split(line, raw)) return;
    std::uint32_t chars = 0;
    for (unsigned i = 0; i < raw.entries(); ++i) {
        if (raw.at(i).empty()) std::abort();  // empty words are dropped
        chars += raw.at(i).length();
    }
    if (chars > line.length()) std::abort();
    KT_Stream stream(64);
    KT_CmdWords back, words, switches;
    if (!KT_CmdLine::write_words(raw, stream) || !KT_CmdLine::read_words(stream, back)) return;
    if (back.entries() != raw.entries()) std::abort();
    for (unsigned i = 0; i < raw.entries(); ++i)
        if (!(back.at(i) == raw.at(i))) std::abort();
    if (!KT_CmdLine::separate(back, words, switches)) return;
    if (words.entries() + switches.entries() > raw.entries()) std::abort();
    for (const char16_t* name : {u"RESULT", u"TIMING", u"FORCE", u"NOREST"}) {
        KT_String value;
        const unsigned before = switches.entries();
        const bool found = KT_CmdLine::pop_param(switches, KT_String(name), &value);
        if (switches.entries() != before - (found ? 1 : 0)) std::abort();
    }
}

void check_values(const KT_String& text) {
    KT_CmdTiming t{.mirror_tm = 9, .dayspec = 0, .tm_def = 0};
    if (KT_CmdLine::parse_timing(text, t)) {
        if (t.tm_def >= 86400) std::abort();
        if (t.mirror_tm == 3 && t.dayspec > 6) std::abort();
        if (t.mirror_tm == 4 && (t.dayspec < 1 || t.dayspec > 31)) std::abort();
    }
    std::uint32_t label = 0;
    (void)KT_CmdLine::parse_label(text, label);
    const KT_String hidden = KT_CmdLine::redact(text);
    if (!(KT_CmdLine::redact(hidden) == hidden)) std::abort();
    const KT_String whole = KT_CmdLine::redact_uri(text);
    if (!(KT_CmdLine::redact_uri(whole) == whole)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const KT_String line{std::u16string_view(units)};
    (void)KT_CmdLine::check(line);
    check_words(line);
    check_values(line);

    static cmd_fuzz::Host host;
    KT_CmdProc proc(host);
    proc.set_net_result_dir(cmd_fuzz::result_dir_text());
    (void)proc.run(line, KT_CMD_NET);
    host.drain();
    return 0;
}
