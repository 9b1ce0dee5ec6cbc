/*
 * Settles a question by passing one answer value through the journal, the rules and the family
 * before the journal's prompt receives it. ask drives the other methods; ask_all and
 * set_answer_all climb the parent_ chain without locking, so ask can call them while it holds
 * l_ask_. set_rules takes no lock either and has to finish before questions start.
 */
#include "requests/kt_trans_ask.h"

std::mutex KT_TransAsk::l_ask_;

void KT_TransAsk::set_rules(const KT_DstFileRules& skip, const KT_DstFileRules& overwrite,
                            bool rule_case) {
    skip_ = skip;
    overwrite_ = overwrite;
    rule_case_ = rule_case;
}

// True with the answer untouched means that no rule matched; false means that the record was not
// written. An entry that matches both rule sets gets no, because skip_ is tested first.
bool KT_TransAsk::by_rule(const KT_PathDef& path, const KT_FileData& entry, std::uint8_t& answer) {
    if (rule_found(entry, skip_)) {
        answer = KT_LOG_ANS_NO;
    } else if (rule_found(entry, overwrite_)) {
        answer = KT_LOG_ANS_YES;
    } else {
        return true;
    }
    KT_TransLogFileGrpAns rec;
    rec.kind = KT_LOG_ASK_OVERWRITE;
    rec.ans = answer;
    rec.last = answer;
    rec.stamp = true;
    rec.rule = true;
    rec.path = path;
    return journal_.set_answer(rec);
}

bool KT_TransAsk::ask(std::uint8_t kind, std::uint8_t& answer, const KT_PathDef& path,
                      const KT_FileData& entry, KT_Informer& informer, KT_ASK dlg, void* context) {
    // Held through the prompt as well. The mutex is not recursive, so dlg must not call ask on the
    // same thread.
    std::lock_guard guard(l_ask_);
    if (journal_.forced_exec()) {
        answer = KT_LOG_ANS_YES;
        return true;
    }
    answer = journal_.answer(kind, path);
    if (answer == KT_LOG_ANS_NONE && kind == KT_LOG_ASK_OVERWRITE && !entry.name().empty() &&
        !by_rule(path, entry, answer))
        return false;
    if (answer == KT_LOG_ANS_NONE) answer = ask_all(kind);
    bool for_all = false;
    if (!journal_.prompt(kind, answer, for_all, path, informer, entry, dlg, context)) return false;
    return !for_all || set_answer_all(kind, answer);
}

std::uint8_t KT_TransAsk::ask_all(std::uint8_t kind) {
    if (parent_) {
        // The topmost answer wins: with yes at the top and no in this journal, the result is yes.
        const std::uint8_t above = parent_->ask_all(kind);
        if (above != KT_LOG_ANS_NONE) return above;
    }
    return journal_.answer(kind, KT_PathDef());
}

bool KT_TransAsk::set_answer_all(std::uint8_t kind, std::uint8_t answer) {
    if (answer == KT_LOG_ANS_NONE) return false;
    if (parent_) return parent_->set_answer_all(kind, answer);
    // The path stays empty, which is the key that ask_all looks up.
    KT_TransLogFileGrpAns rec;
    rec.kind = kind;
    rec.ans = answer;
    rec.stamp = true;
    return journal_.set_answer(rec);
}
