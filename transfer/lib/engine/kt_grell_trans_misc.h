// The transfer worker's operations for set permissions (also WebDAV lock and unlock), crawl and
// watch (KT_FileReqTransSetPerm, KT_FileReqTransCrawl, KT_FileReqTransWatch).
//
// Set permissions walks its folders with KT_TransWalk (engine/kt_grell_walk.h): the chosen
// entries and everything below the chosen folders get their bits changed (a folder after its
// contents unless the parameters say otherwise; the contents of each folder are a child
// request's, as for a delete), a lock, or their locks released. A symbolic link
// is neither changed nor followed, since the change would reach what it points to. Every entry
// gets a file-operation record (operation 4) and every lock taken or released a lock record.
//
// Crawl visits the pages recorded as found (the start pages first), each through one page request
// on the HTTP workers, records the links to pages of the same server, and goes on while pages are
// pending and the filter is recursive. At most the journal's page cap of pages is recorded. At the
// end it can write the site map of the visited pages.
//
// Watch checks the server at every polling interval and, when it changes between reachable and
// unreachable, posts one KT_MsgEmail through the request's queue: the template of the new state
// with "%DS%" (the data source's prefix), "%TM%" (the time) and "%LOG%" (the request's log)
// filled in is the mail's body, and the address must be a plain addr-spec.
#pragma once

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_GrellTransMisc {
public:
    // Registers the operations with the transfer worker (KT_GrellTransOps); once is enough.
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
