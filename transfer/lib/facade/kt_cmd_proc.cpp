/*
 * Takes a command line from its text to the handler of its verb. The public run checks the line
 * and passes its words through a stream to the second run, which separates switches from
 * arguments, applies the network limits and calls process_cmd; that asks the host's verbs first
 * and then looks the verb up in a table. origin_ holds the source of the line while it runs, and
 * the network checks depend on it. Refusals go to the informer and, for verbs that take RESULT, to
 * the result file, both with passwords masked.
 */
#include "facade/kt_cmd_proc.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "facade/kt_cmd_host_tvx.h"
#include "model/kt_req_types.h"
#include "model/kt_result_file.h"

KT_CmdHost::~KT_CmdHost() = default;

// own_host_ is declared before host_ and so is initialized first, which the reference needs.
// Copies share the host through the shared_ptr, so their host_ stays valid when the first
// processor is gone.
KT_CmdProc::KT_CmdProc(KT_Tvx& tvx)
    : own_host_(std::make_shared<KT_CmdHostTvx>(tvx)), host_(*own_host_) {}

KT_CmdProc::KT_CmdProc(KT_CmdHost& host) : host_(host) {}

KT_CmdProc::~KT_CmdProc() = default;

namespace {

// The automatic-end switches in their order of precedence.
struct AutoEnd {
    const char16_t* name;
    KT_MSG_STD_NTF ntf;
    bool net_ok;
};
// process_cmd takes the first row whose switch is present and stops, so a second automatic-end
// switch stays in the list and reaches the handler.
constexpr AutoEnd kAutoEnd[] = {
    {.name = u"AUTO_EXIT", .ntf = KT_STD_NTF_AUTO_EXIT, .net_ok = true},
    {.name = u"AUTO_PWROFF", .ntf = KT_STD_NTF_AUTO_PWROFF, .net_ok = false},
    {.name = u"AUTO_SUSPEND", .ntf = KT_STD_NTF_AUTO_SUSPEND, .net_ok = false},
};

// A verb of the language: how many words its line has (the verb included), whether its handler
// takes RESULT, whether lines from the network may use it, and its handler.
struct KT_CmdVerb {
    using Call = bool (*)(KT_CmdProc& proc, KT_CmdWords& switches, const KT_String& arg1,
                          const KT_String& arg2);

    // In upper case, because find compares exactly and its callers pass the verb in upper case.
    const char16_t* name;
    unsigned min_words;
    unsigned max_words;
    bool takes_result;
    bool net_ok;
    Call call;

    static const KT_CmdVerb* find(const KT_String& verb);
};

// The mode is a template argument so that each variant is a plain function with the common
// signature, which the table can hold as a pointer.
template <std::uint8_t Mode>
bool call_cp(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String& a2) {
    return p.cmd_cp(sw, a1, a2, KT_FILEOP_NONE, Mode);
}
template <KT_FILEOP Fop>
bool call_fileop(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String&) {
    return p.cmd_cp(sw, a1, KT_String(), Fop, KT_CmdProc::KT_CMD_CP_COPY);
}
template <KT_CmdProc::KT_CMD_REQ_OP Op>
bool call_req_op(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String&) {
    return p.cmd_req_op(sw, a1, Op);
}
bool call_reg(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String& a2) {
    return p.cmd_reg(sw, a1, a2);
}
bool call_unreg(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String&) {
    return p.cmd_unreg(sw, a1);
}
bool call_ren(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String& a2) {
    return p.cmd_ren(sw, a1, a2);
}
bool call_rm(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String&) {
    return p.cmd_rm(sw, a1);
}
bool call_mkdir(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String&) {
    return p.cmd_mkdir(sw, a1);
}
bool call_watch(KT_CmdProc& p, KT_CmdWords& sw, const KT_String& a1, const KT_String&) {
    return p.cmd_watch(sw, a1);
}
bool call_help(KT_CmdProc& p, KT_CmdWords& sw, const KT_String&, const KT_String&) {
    return p.cmd_help(sw);
}
bool call_quit(KT_CmdProc& p, KT_CmdWords& sw, const KT_String&, const KT_String&) {
    return p.cmd_quit(sw);
}

using P = KT_CmdProc;
// Both word limits count the verb, so 2 and 3 for CP mean a source and an optional destination.
// The call functions that ignore an argument rely on max_words to refuse lines that give it.
constexpr KT_CmdVerb kVerbs[] = {
    {.name = u"CP",
     .min_words = 2,
     .max_words = 3,
     .takes_result = true,
     .net_ok = true,
     .call = call_cp<P::KT_CMD_CP_COPY>},
    {.name = u"SYNCHRO",
     .min_words = 2,
     .max_words = 3,
     .takes_result = true,
     .net_ok = true,
     .call = call_cp<P::KT_CMD_CP_SYNCHRO>},
    {.name = u"MIRROR1",
     .min_words = 2,
     .max_words = 3,
     .takes_result = true,
     .net_ok = true,
     .call = call_cp<P::KT_CMD_CP_MIRROR1>},
    {.name = u"MIRROR2",
     .min_words = 2,
     .max_words = 3,
     .takes_result = true,
     .net_ok = true,
     .call = call_cp<P::KT_CMD_CP_MIRROR2>},
    {.name = u"OPEN",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = false,
     .call = call_fileop<KT_FILEOP_OPEN>},
    {.name = u"VIEW",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = false,
     .call = call_fileop<KT_FILEOP_VIEW>},
    {.name = u"EDIT",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = false,
     .call = call_fileop<KT_FILEOP_EDIT>},
    {.name = u"PRINT",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = false,
     .call = call_fileop<KT_FILEOP_PRINT>},
    {.name = u"REG",
     .min_words = 2,
     .max_words = 3,
     .takes_result = true,
     .net_ok = true,
     .call = call_reg},
    {.name = u"UNREG",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = true,
     .call = call_unreg},
    {.name = u"REN",
     .min_words = 2,
     .max_words = 3,
     .takes_result = true,
     .net_ok = true,
     .call = call_ren},
    {.name = u"RM",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = true,
     .call = call_rm},
    {.name = u"MKDIR",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = true,
     .call = call_mkdir},
    {.name = u"WATCH",
     .min_words = 2,
     .max_words = 2,
     .takes_result = true,
     .net_ok = true,
     .call = call_watch},
    {.name = u"STOP",
     .min_words = 2,
     .max_words = 2,
     .takes_result = false,
     .net_ok = true,
     .call = call_req_op<P::KT_CMD_REQ_STOP>},
    {.name = u"RESTART",
     .min_words = 2,
     .max_words = 2,
     .takes_result = false,
     .net_ok = true,
     .call = call_req_op<P::KT_CMD_REQ_RESTART>},
    {.name = u"PAUSE",
     .min_words = 2,
     .max_words = 2,
     .takes_result = false,
     .net_ok = true,
     .call = call_req_op<P::KT_CMD_REQ_PAUSE>},
    {.name = u"RESUME",
     .min_words = 2,
     .max_words = 2,
     .takes_result = false,
     .net_ok = true,
     .call = call_req_op<P::KT_CMD_REQ_RESUME>},
    {.name = u"DROP",
     .min_words = 2,
     .max_words = 2,
     .takes_result = false,
     .net_ok = true,
     .call = call_req_op<P::KT_CMD_REQ_DROP>},
    {.name = u"HELP",
     .min_words = 1,
     .max_words = 1,
     .takes_result = false,
     .net_ok = true,
     .call = call_help},
    {.name = u"QUIT",
     .min_words = 1,
     .max_words = 1,
     .takes_result = false,
     .net_ok = true,
     .call = call_quit},
    {.name = u"EXIT",
     .min_words = 1,
     .max_words = 1,
     .takes_result = false,
     .net_ok = true,
     .call = call_quit},
};

const KT_CmdVerb* KT_CmdVerb::find(const KT_String& verb) {
    for (const KT_CmdVerb& row : kVerbs)
        if (verb == row.name) return &row;
    return nullptr;
}

// The result file named by a switch list, left in it.
KT_String result_of(const KT_CmdWords& switches) {
    // pop_param removes what it finds, so it works on a copy and the handler can still take RESULT
    // itself. The name is empty when the line gave none.
    KT_CmdWords copy(switches);
    KT_String file;
    KT_CmdLine::pop_param(copy, KT_String(u"RESULT"), &file);
    return file;
}

}  // namespace

bool KT_CmdProc::run(const KT_String& line, KT_CMD_ORIGIN origin) {
    KT_LogMan::singleton().log_format(KT_LOG_DEBUG, u"Processing command: %s",
                                      KT_CmdLine::redact(line));
    origin_ = origin;
    id_new_ = 0;
    bool ok = false;
    const KT_String why = KT_CmdLine::check(line);
    if (!why.empty()) {
        ok = refuse_line(line, why);
    } else {
        KT_CmdWords raw;
        KT_Stream stream(256);
        ok = KT_CmdLine::split(line, raw) && KT_CmdLine::write_words(raw, stream) && run(stream);
    }
    // Both branches come through here, so a network origin does not carry over to a later direct
    // call of run with a stream, which takes origin_ as it stands.
    origin_ = KT_CMD_LOCAL;
    return ok;
}

bool KT_CmdProc::run(KT_Stream& stream) {
    id_new_ = 0;
    KT_CmdWords raw, words, switches;
    if (!KT_CmdLine::read_words(stream, raw) || !KT_CmdLine::separate(raw, words, switches))
        return false;
    // A line of blanks only has no words and counts as done. The test also guards the words.at(0)
    // in net_allowed and process_cmd.
    if (words.entries() == 0) return true;
    if (net() && !net_allowed(words, switches)) return false;
    return process_cmd(words, switches);
}

bool KT_CmdProc::process_cmd(const KT_CmdWords& words, KT_CmdWords& switches) {
    // When run_verb returns true the host has dealt with the verb: done is the result, and neither
    // the automatic-end switches nor the table below are looked at.
    if (bool done = false; verbs_ && verbs_->run_verb(*this, words, switches, done)) return done;
    const KT_String verb = words.at(0).upper();
    const AutoEnd* end = nullptr;
    for (const AutoEnd& a : kAutoEnd) {
        if (pop_param(switches, KT_String(a.name), nullptr)) {
            end = &a;
            break;
        }
    }
    bool ok = false;
    const KT_CmdVerb* row = KT_CmdVerb::find(verb);
    const unsigned n = words.entries();
    if (!row) {
        KT_String msg;
        msg.format(u"Unrecognized command %s.", verb);
        report(msg);
    } else if (n < row->min_words || n > row->max_words) {
        const KT_String msg(u"Invalid number of parameters.");
        report(msg);
        if (row->takes_result) result(result_of(switches), false, msg);
    } else {
        const KT_String arg1 = n > 1 ? words.at(1) : KT_String();
        const KT_String arg2 = n > 2 ? words.at(2) : KT_String();
        ok = row->call(*this, switches, arg1, arg2);
    }
    // The automatic end is sent even when the command failed or its verb is unknown. release gives
    // up ownership along with the raw pointer.
    if (end) host_.informer().send(std::make_unique<KT_MsgStdNtf>(end->ntf).release());
    return ok;
}

// Runs before process_cmd, so a host's own verbs pass through it too. Such a verb has no row
// unless the table holds the same name; then only its RESULT and automatic-end switches are
// checked. The first refusal supplies the message.
bool KT_CmdProc::net_allowed(const KT_CmdWords& words, const KT_CmdWords& switches) {
    const KT_String verb = words.at(0).upper();
    const KT_CmdVerb* row = KT_CmdVerb::find(verb);
    KT_String file = result_of(switches);
    KT_String msg;
    if (!file.empty() && !net_result_ok(file)) {
        msg.format(u"The result file %s is outside the folder of remote commands.", file);
        // Clearing the name makes result below return at once, so the refusal is not written to
        // the refused path.
        file = KT_String();
    } else if (row && !row->net_ok) {
        msg.format(u"The command %s is not accepted from the network.", verb);
    } else {
        for (const AutoEnd& a : kAutoEnd) {
            KT_CmdWords copy(switches);
            // Precedence plays no part here: AUTO_EXIT together with AUTO_PWROFF is refused,
            // although process_cmd would act on AUTO_EXIT alone.
            if (!a.net_ok && KT_CmdLine::pop_param(copy, KT_String(a.name), nullptr)) {
                msg.format(u"The parameter %s is not accepted from the network.", a.name);
                break;
            }
        }
    }
    if (msg.empty()) return true;
    report(msg);
    if (row && row->takes_result) result(file, false, msg);
    return false;
}

// Compares resolved paths, not the text given: weakly_canonical follows symbolic links in the part
// that exists and removes "..". An error while resolving either path counts as outside, and so
// does a relative name or one that ends in a separator.
bool KT_CmdProc::net_result_ok(const KT_String& file) const {
    if (net_result_dir_.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(KT_File::native(file));
    if (!target.is_absolute()) return false;
    const fs::path dir = fs::weakly_canonical(fs::path(KT_File::native(net_result_dir_)), ec);
    if (ec) return false;
    const fs::path real = fs::weakly_canonical(target, ec);
    if (ec || !real.has_filename()) return false;
    // Inside: the folder's names are the first names of the file's folder.
    const fs::path parent = real.parent_path();
    // Names are compared whole. With the folder /data/out, the file /data/out/a/r.txt has the
    // parent /data/out/a and passes, while /data/output/r.txt fails at "output", which a
    // comparison of text prefixes would let through.
    auto d = dir.begin();
    auto p = parent.begin();
    for (; d != dir.end(); ++d, ++p) {
        if (d->empty()) continue;  // a trailing separator of the folder
        if (p == parent.end() || *d != *p) return false;
    }
    return true;
}

// Splits the refused line once more only to find its verb and RESULT. An unclosed quote does not
// prevent this, since split still gives the words, the last one reaching to the line's end. The
// answer is false in every case.
bool KT_CmdProc::refuse_line(const KT_String& line, const KT_String& why) {
    report(why);
    KT_CmdWords raw, words, switches;
    if (!KT_CmdLine::split(line, raw) || !KT_CmdLine::separate(raw, words, switches) ||
        words.entries() == 0)
        return false;
    const KT_CmdVerb* row = KT_CmdVerb::find(words.at(0).upper());
    if (!row || !row->takes_result) return false;
    const KT_String file = result_of(switches);
    // A result file outside the network folder is left out without a second message; why was
    // already reported above.
    if (!net() || net_result_ok(file)) result(file, false, why);
    return false;
}

void KT_CmdProc::report(const KT_String& msg) {
    // Masking here covers callers that put parts of the line, such as the verb or a file name,
    // into the message.
    host_.informer().set_err(2, KT_CmdLine::redact(msg));
}

void KT_CmdProc::result(const KT_String& file, bool ok, const KT_String& msg) {
    if (file.empty()) return;
    // A failed write goes to the log only and does not change the result of the command.
    if (!KT_ResultFile::send(file, ok, KT_CmdLine::redact(msg), KT_String()))
        KT_LogMan::singleton().log_format(KT_LOG_WARN, u"The result file %s was not written.",
                                          file);
}
