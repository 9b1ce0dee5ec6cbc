/*
 * Crawls a web site in rounds driven by the journal, then optionally writes a site map. The start
 * pages are recorded as pending; each round takes the unprocessed pages, fetches them in batches,
 * records their outcome and adds newly found links as pending for the next round. The journal is
 * thus both the work queue and the memory of what was seen, so a page must be looked up before it
 * is recorded. Results travel on two channels: a false return ends the operation, while the
 * request's executed flag marks a round that failed but may be repeated.
 */
#include "engine/kt_grell_trans_crawl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_uri.h"
#include "core/kt_utf8.h"
#include "engine/kt_grell_trans_ops.h"
#include "http/kt_sitemap.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_crawl.h"
#include "requests/kt_trans_log_records.h"

namespace {

// Holds the state of one crawl. It keeps references to the request, its log and the manager, so
// all three must outlive it.
class CrawlRun {
public:
    CrawlRun(KT_FileReqTransCrawl& req, KT_FileReqMan& man, unsigned batch)
        : req_(req), log_(req.log()), man_(man), rules_(man.man_path()), batch_(batch) {}

    bool run() {
        // The start pages are recorded once; "." or an empty name stands for the folder itself.
        const KT_TransFileSet set = log_.set();
        for (unsigned i = 0; i < set.list_files().list_count(); ++i) {
            const KT_String& name = set.list_files().at(i);
            const bool self = name.empty() || name == u".";
            KT_PathDef path(set.path());
            if (!self && !path.append(name)) return false;
            if (!page(KT_PathDefDir(path, self), KT_FOP_PENDING)) return false;
        }
        const bool recursive = log_.params().filter().recursive();
        for (;;) {
            // The flag must be set afresh for each round, since pass() starts no batch while it is
            // off.
            req_.reset_executed();
            bool any = false;
            if (!pass(any)) return false;
            if (req_.stopped() || !any) break;
            // A failed round is repeated only while the request may retry; after a good one the
            // loop goes on, because its links may have left new pending pages.
            if (!req_.executed() && !req_.can_retry()) break;
            // Without a recursive filter only the start pages are visited.
            if (!recursive) break;
        }
        // A failed or stopped crawl writes no site map, so an incomplete one does not replace an
        // existing file.
        if (!req_.executed() || req_.stopped() || !log_.params().export_file()) return true;
        return site_map();
    }

private:
    // Records a page not recorded yet.
    bool page(const KT_PathDefDir& path, std::uint8_t state) {
        // A known page keeps its state: recording it again as pending would undo a finished visit.
        return known_page(path) || record(path, state);
    }

    bool known_page(const KT_PathDefDir& path) {
        bool found = false;
        (void)log_.status(path, nullptr, nullptr, &found);
        return found;
    }

    bool record(const KT_PathDefDir& path, std::uint8_t state) {
        KT_TransLogFileGrpFop rec;
        rec.path = path;
        rec.state = state;
        rec.op = KT_FOP_OP_CRAWL;
        return log_.set_status(rec, nullptr);
    }

    // Visits the pending pages; `any` tells whether there were some.
    bool pass(bool& any) {
        std::vector<KT_PathDefDir> pages = log_.pop_unproc();
        any = !pages.empty();
        std::stable_sort(pages.begin(), pages.end(),
                         [](const KT_PathDefDir& a, const KT_PathDefDir& b) {
                             // Folders come before files, and each group is ordered by last name
                             // without regard to case.
                             if (a.is_dir() != b.is_dir()) return a.is_dir();
                             return a.def().last().compare(b.def().last(), false) < 0;
                         });
        // Zero puts all pages into one batch. With 10 pages and a batch of 4, the rounds cover 0
        // to 3, 4 to 7 and 8 to 9.
        const std::size_t per_batch = batch_ == 0 ? pages.size() : batch_;
        for (std::size_t at = 0; at < pages.size() && req_.executed();) {
            const std::size_t end = std::min(pages.size(), at + per_batch);
            // Each observer is allocated on its own because the manager gets its raw address,
            // which must not move when the vector grows.
            std::vector<std::unique_ptr<KT_FileReqObs>> obs;
            bool ok = true;
            for (std::size_t i = at; i < end && ok && !req_.stopped(); ++i) {
                obs.push_back(std::make_unique<KT_FileReqObs>());
                std::uint32_t id = 0;
                ok = man_.add(new KT_FileReqCrawl(req_.eh(), pages[i]), &req_, obs.back().get(),
                              KT_REQ_STAT_QUEUED, &id);
                // A request that was not queued must leave no observer behind, or the wait below
                // would include it. Only the last one is dropped, so obs[i] still belongs to
                // pages[at + i].
                if (!ok) obs.pop_back();
            }
            // Every page request that was queued is waited for.
            for (auto& o : obs) o->wait();
            for (std::size_t i = 0; i < obs.size() && ok && !req_.stopped(); ++i)
                ok = visited(pages[at + i], *obs[i]);
            // Leaving only after the wait keeps the observers alive until their requests have
            // ended.
            if (!ok) return false;
            at = end;
        }
        // The cap may be hit in many rounds, but the message is written once per run.
        if (!capped_ || told_) return true;
        told_ = true;
        return log_.add_msg(KT_String::format_impl(u"The crawl stops at %u pages: further links "
                                                   u"are not followed.",
                                                   log_.max_pages()),
                            KT_LOG_MSG_OTHER, true);
    }

    bool visited(const KT_PathDefDir& path, const KT_FileReqObs& obs) {
        if (obs.status() != KT_REQ_STAT_READY) {
            // Until the error count reaches the retry limit the page gets no final state and the
            // round counts as failed; after that it is recorded as skipped and the crawl goes on
            // without it.
            if (log_.inc_err(path, req_.entry_retries()) != KT_LOG_SKIP_ERRORS) {
                req_.set_executed(false);
                return true;
            }
            return record(path, KT_FOP_SKIP_ERRORS);
        }
        return record(path, KT_FOP_DONE) && links(obs.text());
    }

    // Records the links (CR LF between them) to web pages of the server.
    bool links(const KT_String& text) {
        const KT_FileFilter filter = log_.params().filter();
        const std::uint32_t cap = log_.max_pages();
        // Counted here from the journal's figure onwards. With a cap of 100 and 98 known, three
        // new matching links give two records, and the third sets capped_.
        unsigned known = log_.pages();
        std::u16string_view rest = text.view();
        while (!rest.empty()) {
            const std::size_t end = rest.find(u"\r\n");
            const KT_String link(rest.substr(0, end));
            // The last link may lack a CR LF; the rest then becomes empty and ends the loop.
            rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 2);
            if (link.empty() || !KT_UriMan::is_html(link)) continue;
            KT_PathDef path;
            if (!rules_.split_path(link, path) || !path.set_dir_pre(rules_)) continue;
            // A closing separator makes the link a folder, and the journal key includes that flag.
            const bool is_dir = link.ends_with(KT_String(rules_.dir_sep()), true);
            const KT_PathDefDir key(path, is_dir);
            if (known_page(key)) continue;
            const bool match = filter.matches(
                KT_FileData(path.valid() ? path.last() : link, is_dir), rules_.case_sens(), false);
            if (match && known >= cap) {
                capped_ = true;
                // The loop goes on past the cap, so links the filter rejects are still recorded.
                continue;
            }
            // Rejected links are recorded as well, so known_page() stops them next time before the
            // filter runs; they do not raise the count.
            if (!record(key, match ? KT_FOP_PENDING : KT_FOP_SKIP_FILTER)) return false;
            if (match) ++known;
        }
        return true;
    }

    // The site map of the data source's document list as it is now (the pages the crawl found
    // that the list lacked were added to it) into the export file.
    bool site_map() {
        KT_String addr;
        std::vector<KT_String> paths;
        // A source without a document list has nothing to export, which is no error.
        if (!man_.site_map_docs(addr, paths)) return true;
        const KT_FileReqTransParamsCrawl p = log_.params();
        // Sorting makes the output independent of the order in which the source lists its
        // documents.
        std::sort(paths.begin(), paths.end());
        KT_Stream out(4096);
        if (!KT_SiteMapExpMan::export_map(addr, paths, p.only_web_pages(), out, p.export_type())) {
            req_.set_executed(false);
            return true;
        }
        KT_File file(p.export_path(), KT_String(u"wb"));
        if (!file.open()) {
            // The reason is copied at once, since later calls may change errno.
            const std::string why = std::strerror(errno);
            req_.set_executed(false);
            return log_.add_msg(
                KT_String::format_impl(
                    u"Couldn't open the file %s for writing (%s).", p.export_path(),
                    utf8_to_str(why.data(), static_cast<std::uint32_t>(why.size()))),
                KT_LOG_MSG_ERROR, true);
        }
        // An empty map needs no write and counts as written.
        const bool written =
            out.length() == 0 || file.write(out.data(), out.length()) == out.length();
        // close() stands first so that the file is closed even after a failed write; a failing
        // close fails the export too.
        if (!file.close() || !written) {
            req_.set_executed(false);
            return true;
        }
        return log_.add_msg(
            KT_String::format_impl(u"The file %s has been successfully created.", p.export_path()),
            KT_LOG_MSG_OTHER, true);
    }

    KT_FileReqTransCrawl& req_;
    KT_TransLogTransCrawl& log_;
    KT_FileReqMan& man_;
    // Held by value, so link splitting and case rules stay the same for the whole crawl.
    const KT_PathMan rules_;
    const unsigned batch_;
    bool capped_ = false;
    bool told_ = false;
};

// Returns false without crawling when the common start step yields no request; the worker's
// ntmpfiles setting serves as the batch size.
bool proc_crawl(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = kt_trans_op_begin<KT_FileReqTransCrawl>(run, base);
    if (!req) return false;
    CrawlRun crawl(*req, *req->man(), run.ntmpfiles);
    return crawl.run();
}

}  // namespace

void KT_GrellTransCrawl::register_ops() {
    // A second registration (the operation is there already) changes nothing.
    (void)KT_GrellTransOps::singleton().add(KT_REQ_TYPE_TRANS_CRAWL, &proc_crawl);
}
