// KT_TransAsk: the questions of one transfer request (overwrite, delete, skip after an error,
// compare anyway), answered in this order: forced execution (yes, unasked and unrecorded), the
// answer recorded for the entry, the destination rules (overwrite questions only: a skip rule
// answers no, an overwrite rule yes, both recorded as given by a rule), an answer for all in the
// request's family (the top request's journal first), and last the user through the journal's
// prompt. An answer for all lands in the top request's journal, so every child request of the
// family finds it.
//
// At most one question of all transfer requests is open at a time.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_informer.h"
#include "core/kt_path.h"
#include "model/kt_dst_rules.h"
#include "requests/kt_trans_log_trans.h"

class KT_API KT_TransAsk {
public:
    // `parent`: the questions of the parent request, or null for a top request.
    explicit KT_TransAsk(KT_TransLogTrans& journal, KT_TransAsk* parent = nullptr)
        : journal_(journal), parent_(parent) {}

    // The destination rules of overwrite questions; names compare case-sensitively when
    // `rule_case` is set.
    void set_rules(const KT_DstFileRules& skip, const KT_DstFileRules& overwrite, bool rule_case);

    // Answers a question (see above): `answer` becomes 1 (yes) or 2 (no). False when a journal
    // write or the prompt failed.
    [[nodiscard]] bool ask(std::uint8_t kind, std::uint8_t& answer, const KT_PathDef& path,
                           const KT_FileData& entry, KT_Informer& informer, KT_ASK dlg,
                           void* context);
    // The answer for all of that kind: the parent's (recursively) first, else this journal's; 0
    // when none.
    std::uint8_t ask_all(std::uint8_t kind);
    // Records an answer for all in the top request's journal; false for answer 0.
    [[nodiscard]] bool set_answer_all(std::uint8_t kind, std::uint8_t answer);

    // Whether an entry matches a rule.
    bool rule_found(const KT_FileData& entry, const KT_DstFileRules& rules) const {
        return rules.set() && rules.matches(entry, rule_case_);
    }

private:
    // Step 3: a rule's answer for an overwrite question, recorded; 0 when no rule applies.
    [[nodiscard]] bool by_rule(const KT_PathDef& path, const KT_FileData& entry,
                               std::uint8_t& answer);

    static std::mutex l_ask_;

    KT_TransLogTrans& journal_;
    KT_TransAsk* parent_;
    KT_DstFileRules skip_;
    KT_DstFileRules overwrite_;
    bool rule_case_ = false;
};
