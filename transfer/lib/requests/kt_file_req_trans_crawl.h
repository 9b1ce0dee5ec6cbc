// KT_FileReqTransCrawl: the crawl request (type 20). Starting from the pages of its file set it
// visits the pages of an HTTP data source, follows the links they hold to pages of the same
// server, and can write a site map of the pages it visited afterwards. A transfer worker
// (engine/kt_grell_trans.h) runs it, one page visit at a time on the HTTP connection workers.
//
// Its journal (KT_TransLogTransCrawl, journal type 8) holds after the common body, little-
// endian: the manager identity, the start set, u32 page cap. Every page found is a file-operation
// record with operation 5: state 0 found and not yet visited, 1 visited, 4 left out by the file
// filter, 2 skipped after errors. The records drive the crawl, so a stopped crawl goes on where
// it ended. The page cap bounds the pages recorded: once that many are known, further links are
// not recorded (and a message says so once).
#pragma once

#include <cstdint>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "model/kt_req_params.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_trans_log.h"
#include "requests/kt_trans_log_trans_one_set.h"

// The file-operation code of page records.
inline constexpr std::uint8_t KT_FOP_OP_CRAWL = 5;

class KT_API KT_TransLogTransCrawl
    : public KT_TransLogTransOneSet<KT_FileReqTransParamsCrawl, KT_LOG_CRAWL> {
public:
    static constexpr std::uint32_t kMaxPagesDefault = 10000;

    using KT_TransLogTransOneSet::KT_TransLogTransOneSet;

    // The most pages a crawl records (0 counts as 1).
    std::uint32_t max_pages() {
        std::lock_guard guard(lock());
        return max_pages_;
    }
    void set_max_pages(std::uint32_t n) {
        std::lock_guard guard(lock());
        max_pages_ = n == 0 ? 1 : n;
    }
    // The paths of the pages found and not yet visited.
    std::vector<KT_PathDefDir> pop_unproc();
    // The paths of the pages visited, in path order.
    std::vector<KT_PathDefDir> visited();
    // How many pages are recorded (in any state but left out by the filter).
    unsigned pages();

protected:
    bool write_kind(KT_Stream& out) override;
    bool read_kind(KT_TransLogIn& in) override;

private:
    std::uint32_t max_pages_ = kMaxPagesDefault;
};

class KT_API KT_FileReqTransCrawl : private kt_detail::KT_TransOneLogHolder<KT_TransLogTransCrawl>,
                                    public KT_FileReqTransOne {
public:
    // A new crawl on the HTTP manager `man` (not owned, outlives the request): the start folder
    // and the start pages in it (at least one), the parameters (copied).
    KT_FileReqTransCrawl(KT_FileReqMan* man, const KT_TransFileSet& start,
                         const KT_FileReqTransParamsCrawl& params);
    ~KT_FileReqTransCrawl() override;

    static KT_FileReq* make(const KT_String& file_name);
    static void register_kind();
    void set_man_id(const KT_FileManId& id) override { log_.set_id(id); }
    KT_FileManId man_id() const override { return log_.id_man(); }
    // The page cap (KT_TransLogTransCrawl::kMaxPagesDefault unless set); set before the request
    // is added, so the journal keeps it.
    void set_max_pages(std::uint32_t n) { log_.set_max_pages(n); }

    KT_TransLogTransCrawl& log() { return log_; }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_CRAWL; }
    // The same start pages of the same data source with the same file filter.
    bool is_dupl(const KT_FileReq& added) const override;

    bool can_contain(std::uint8_t) const override { return false; }

protected:
    std::uint16_t resume_bit() const override { return 4096; }
    KT_PathDef info_path() const override { return log_.set().path(); }
    void info_sets(KT_TransFileSet* src, KT_TransFileSet*) const override {
        if (src) src->set_path(log_.set().path());
    }
    bool take_sets(const KT_TransFileSet& src, const KT_TransFileSet&) override {
        return log_.set_sets(src);
    }

private:
    explicit KT_FileReqTransCrawl(const KT_String& file_name);
};
