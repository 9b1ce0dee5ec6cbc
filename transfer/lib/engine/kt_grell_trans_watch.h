// The transfer worker's operation for a watch of a server (KT_FileReqTransWatch), and its mail.
//
// It checks the server at every polling interval and, when it changes between reachable and
// unreachable, posts one KT_MsgEmail through the request's queue: the template of the new state
// with "%DS%" (the data source's prefix), "%TM%" (the time) and "%LOG%" (the request's log)
// filled in is the mail's body, and the address must be a plain addr-spec.
#pragma once

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_GrellTransWatch {
public:
    // Registers the operation with the transfer worker (KT_GrellTransOps); once is enough.
    static void register_ops();

    // The mail texts of a watch for a reachable and an unreachable server (process-wide); no
    // mail goes out while either is empty. Texts that nobody set are loaded when the first mail
    // is due (load_watch_templates).
    static void set_watch_templates(const KT_String& ok, const KT_String& err);
    // Loads them from the definition files (by default "wpatt-ok.def" and "wpatt-err.def") of
    // the per-user data folder, else of the installation data folder; a file that neither has
    // leaves its text empty.
    static void load_watch_templates(const KT_String& ok_file = KT_String(u"wpatt-ok.def"),
                                     const KT_String& err_file = KT_String(u"wpatt-err.def"));
    // The text for a reachable (`ok`) or an unreachable server, as set or loaded.
    static KT_String watch_template(bool ok);
    // Whether a watch may mail to the address: a plain addr-spec (dot-atom local part, "@",
    // dot-atom domain) in printable ASCII, without white space and not starting with "-".
    static bool mail_addr_ok(const KT_String& addr);
};
