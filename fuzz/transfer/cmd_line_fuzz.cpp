// The command language over any text (the input read as UTF-16 units): the line check, the
// words and their stream form, the switches, TIMING values, request labels and the hiding of
// passwords; then the processor runs the line as one from the network, over a host whose
// factories always succeed and whose result files may land only in a folder of its own.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/kt_informer.h"
#include "datasources/kt_ds_tree.h"
#include "facade/kt_cmd_proc.h"

namespace {

class Host : public KT_CmdHost {
public:
    Host() : inf_(false), tree_(&inf_) {}
    KT_Informer& informer() override { return inf_; }
    KT_DsTree& tree() override { return tree_; }
    std::uint32_t copy(const KT_FileManId&, const KT_FileManId&, const KT_String&, const KT_String&,
                       const KT_FileReqTransParamsCp&, KT_FILEOP, KT_String&) override {
        return 1;
    }
    std::uint32_t mkdir(const KT_FileManId&, const KT_String&, const KT_FileReqTransParamsMkdir&,
                        KT_String&) override {
        return 1;
    }
    std::uint32_t rename(const KT_FileManId&, const KT_String&, const KT_String&,
                         const KT_FileReqTransParamsRm&, KT_String&) override {
        return 1;
    }
    std::uint32_t remove(const KT_FileManId&, const KT_String&, const KT_FileReqTransParamsRm&,
                         KT_String&) override {
        return 1;
    }
    std::uint32_t watch(const KT_FileManId&, const KT_FileReqTransParamsWatch&,
                        KT_String&) override {
        return 1;
    }
    KT_String file_op_tmp(const KT_String&) override { return KT_String(u"/nonexistent/f"); }
    bool set_deltemp(bool) override { return true; }
    bool upd_fman_param(KT_DsTreeNode*) override { return true; }
    bool update_ds(KT_DsTreeNode*, const KT_DsTreeNode*) override { return true; }
    bool add_task(const KT_FileReqTask&) override { return true; }
    KT_FileReqInfoMan* man_info() override { return nullptr; }
    // The errors and notifications of the last line.
    void drain() {
        while (KT_Msg* msg = inf_.pop()) KT_Informer::destroy(msg);
    }

private:
    KT_Informer inf_;
    KT_DsTree tree_;
};

std::string& result_dir() {
    static std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tvx-cmd-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}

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

    static Host host;
    KT_CmdProc proc(host);
    proc.set_net_result_dir(KT_String(std::u16string(result_dir().begin(), result_dir().end())));
    (void)proc.run(line, KT_CMD_NET);
    host.drain();
    return 0;
}
