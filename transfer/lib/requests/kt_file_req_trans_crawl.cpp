/*
 * Keeps a crawl's progress as page records in its journal and builds the request around that
 * journal. The page lists and the count are worked out afresh from the record states on each call,
 * so no second list has to be kept in step. A request made from a file name starts with an empty
 * set and no manager; reading the journal brings back the set and page cap.
 */
#include "requests/kt_file_req_trans_crawl.h"

#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_req_kinds.h"

// ---- journal ----

std::vector<KT_PathDefDir> KT_TransLogTransCrawl::pop_unproc() {
    // Nothing is removed: a page comes back on each call until its record leaves KT_FOP_PENDING.
    std::vector<KT_PathDefDir> out;
    for (const FopState& f : fop_states(KT_FOP_OP_CRAWL))
        if (f.state == KT_FOP_PENDING) out.push_back(f.path);
    return out;
}

std::vector<KT_PathDefDir> KT_TransLogTransCrawl::visited() {
    std::vector<KT_PathDefDir> out;
    for (const FopState& f : fop_states(KT_FOP_OP_CRAWL))
        if (f.state == KT_FOP_DONE) out.push_back(f.path);
    return out;
}

unsigned KT_TransLogTransCrawl::pages() {
    unsigned n = 0;
    // Pages skipped after errors count too: 3 pending, 5 visited, 1 skipped after errors and 2
    // filtered out give 9.
    for (const FopState& f : fop_states(KT_FOP_OP_CRAWL))
        if (f.state != KT_FOP_SKIP_FILTER) ++n;
    return n;
}

bool KT_TransLogTransCrawl::write_kind(KT_Stream& out) {
    // read_kind takes the same fields in the same order; the first failure stops the rest.
    KT_Stat st(write_id(out), KT_STAT_AT);
    if (st) st = write_set(out);
    if (st) st = out.write_le(max_pages_);
    return st;
}

// Runs inside KT_TransLog::restore, which holds lock().
bool KT_TransLogTransCrawl::read_kind(KT_TransLogIn& in) {
    KT_Stat st(read_id(in), KT_STAT_AT);
    if (st) st = read_set(in);
    std::uint32_t n = 0;
    if (st) st = in.read_le(n);
    // Set directly, since set_max_pages takes lock() itself; a failed read leaves the cap as it
    // was.
    if (st) max_pages_ = n == 0 ? 1 : n;
    return st;
}

// ---- request ----

KT_FileReqTransCrawl::KT_FileReqTransCrawl(KT_FileReqMan* man, const KT_TransFileSet& start,
                                           const KT_FileReqTransParamsCrawl& params)
    : KT_TransOneLogHolder(KT_String(), start, params), KT_FileReqTransOne(log_, man) {}

KT_FileReqTransCrawl::KT_FileReqTransCrawl(const KT_String& file_name)
    : KT_TransOneLogHolder(file_name, KT_TransFileSet(), KT_FileReqTransParamsCrawl()),
      KT_FileReqTransOne(log_, nullptr) {}

KT_FileReqTransCrawl::~KT_FileReqTransCrawl() {
    set_term_status();
}

KT_FileReq* KT_FileReqTransCrawl::make(const KT_String& file_name) {
    if (file_name.empty()) return nullptr;
    return new KT_FileReqTransCrawl(file_name);
}

void KT_FileReqTransCrawl::register_kind() {
    (void)KT_TransReqKinds::singleton().add(KT_LOG_CRAWL, &KT_FileReqTransCrawl::make);
}

const char16_t* KT_FileReqTransCrawl::op_word() {
    const KT_PathDef start = log_.set().path();
    return describe_on_man(last_name(start), start, u"Create Site Map");
}

bool KT_FileReqTransCrawl::is_dupl(const KT_FileReq& added) const {
    const auto* o = dynamic_cast<const KT_FileReqTransCrawl*>(&added);
    if (!o || !same_man(*o)) return false;
    const KT_TransFileSet mine = log_.set();
    const KT_TransFileSet other = o->log_.set();
    if (!mine.path().is_equal(other.path(), names_case(), false)) return false;
    if (!same_names(mine.list_files(), other.list_files())) return false;
    // The page cap is not compared: with all else equal, caps of 100 and 10000 still make
    // duplicates.
    return static_cast<const KT_FileReqTransParams&>(log_.params()) == o->log_.params();
}
