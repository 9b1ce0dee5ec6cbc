// KT_TransLogTransOne: the part that the journals of the transfer requests working on one file
// manager share (rename, delete, make directory): the request's parameter record of kind P, kept
// in the journal and written with its head for a top-level request, and the identity of the file
// manager, which the kind writes among its own fields so that a restarted request finds its
// manager again. T is the journal type byte.
//
// The undetermined state of the forced-execution box (KT_FEXEC_UNDEF) counts as on in the
// journal's copy of the parameters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_path.h"
#include "core/kt_storage.h"
#include "model/kt_trans_log_params.h"
#include "requests/kt_trans_log.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_log_trans.h"

template <class P, KT_LOG_TYPE T>
class KT_TransLogTransOne : public KT_TransLogTrans {
public:
    KT_TransLogTransOne(const KT_String& file_name, const P& params)
        : KT_TransLogTrans(file_name), params_(params) {
        if (params_.forced_exec() == KT_FEXEC_UNDEF) params_.set_forced_exec(KT_FEXEC_ON);
    }

    std::uint8_t type() const override { return T; }

    // A copy of the parameters.
    P params() {
        std::lock_guard guard(lock());
        return params_;
    }
    void set_id(const KT_FileManId& id) {
        std::lock_guard guard(lock());
        id_man_ = id;
    }
    KT_FileManId id_man() {
        std::lock_guard guard(lock());
        return id_man_;
    }
    // A scheduled start becomes now.
    void reset_tm_susp() {
        std::lock_guard guard(lock());
        params_.reset_tm_susp();
    }

protected:
    KT_FileReqTransParams* params_impl() override { return &params_; }
    // A journal neither made by a master request nor linked to a parent one.
    bool top_level() const { return id_master() == 0 && !has_link(); }
    [[nodiscard]] bool write_id(KT_Storage& out) const { return id_man_.write_bin(out); }
    // Records a description message "<label>: <folder>" for each folder, written with the
    // rules; nothing when one of the folders gives no text.
    [[nodiscard]] bool add_places(
        const KT_PathMan& rules,
        std::initializer_list<std::pair<const char16_t*, KT_PathDef>> places) {
        std::vector<KT_String> texts;
        for (const auto& [label, path] : places) {
            KT_String text;
            if (!rules.build_path(text, path, true, 0) || text.empty()) return true;
            texts.push_back(KT_String::format_impl(u"%s: %s", KT_String(label), text));
        }
        for (const KT_String& text : texts)
            if (!add_msg(text, KT_LOG_MSG_DESCR, false)) return false;
        return true;
    }
    [[nodiscard]] bool read_id(KT_Storage& in) { return id_man_.read_bin(in); }

    P params_;
    KT_FileManId id_man_;
};
