// KT_CmdVerbs: verbs a host adds to the command language. A host implements this interface and
// hands it to the processor (KT_CmdProc::set_verbs); it does not derive from the processor. The
// processor asks the host's verbs first, once a line passed its checks (those of lines from the
// network included) and before it takes the automatic-end switches; a verb the host does not
// know goes on to the processor's own table. A host's verb is built of the processor's public
// pieces: its switches (KT_CmdProc::outcome, pop_param), its URI and candidates
// (KT_CmdProc::split, candidates, made_node), its failure (KT_CmdProc::fail, report, result) and
// the origin of the line (KT_CmdProc::origin).
#pragma once

#include "core/kt_export.h"
#include "facade/kt_cmd_line.h"

class KT_CmdProc;

class KT_API KT_CmdVerbs {
public:
    KT_CmdVerbs() = default;
    KT_CmdVerbs(const KT_CmdVerbs&) = default;
    KT_CmdVerbs& operator=(const KT_CmdVerbs&) = default;
    virtual ~KT_CmdVerbs();

    // `words` holds the verb (as typed) and the arguments, `switches` what is left of the
    // line's switches. When the verb is one of the host's: runs it, sets `ok` to whether the
    // command took effect and answers true. Otherwise answers false and leaves everything as it
    // was.
    virtual bool run_verb(KT_CmdProc& proc, const KT_CmdWords& words, KT_CmdWords& switches,
                          bool& ok) = 0;
};
