// KT_TransLogTransOneSet: a one-manager journal (kt_trans_log_trans_one.h) that also keeps the
// request's file set: the folder and the names chosen in it. The kind writes the set among its
// own fields (write_set, read_set); a top-level journal must name at least one entry, else it is
// not read back.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_path.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_log_trans_one.h"

template <class P, KT_LOG_TYPE T>
class KT_TransLogTransOneSet : public KT_TransLogTransOne<P, T> {
public:
    KT_TransLogTransOneSet(const KT_String& file_name, const KT_TransFileSet& set, const P& params)
        : KT_TransLogTransOne<P, T>(file_name, params), set_(set) {}

    KT_TransFileSet set() {
        std::lock_guard guard(this->lock());
        return set_;
    }
    // While the request neither runs nor is paused and the set differs: it is taken.
    bool set_sets(const KT_TransFileSet& set) {
        std::lock_guard guard(this->lock());
        const std::uint32_t s = this->status_locked();
        if (s == KT_REQ_STAT_RUNNING || s == KT_REQ_STAT_PAUSED || set == set_) return false;
        set_ = set;
        return true;
    }
    // Records the folder as a description message ("Location: ...") built with the rules.
    [[nodiscard]] bool add_info(const KT_PathMan& rules) {
        return this->add_places(rules, {{u"Location", set().path()}});
    }

protected:
    [[nodiscard]] bool write_set(KT_Storage& out) const { return set_.write_bin(out); }
    // Under lock() (inside KT_TransLog::restore).
    [[nodiscard]] bool read_set(KT_Storage& in) {
        return set_.read_bin(in) && (!this->top_level() || set_.list_files().list_count() > 0);
    }

    KT_TransFileSet set_;
};
