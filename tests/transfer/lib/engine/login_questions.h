// The user's side of the login questions a file manager asks while its workers log in: the
// password to type (a refusal when empty), how many questions came, the last login question's
// text and the password it offered. One test at a time installs the hooks (`Interactive`).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "core/kt_informer.h"
#include "test_text.h"

namespace login_questions {

inline std::string g_answer_pass;
inline std::atomic<int> g_questions{0};
inline std::string g_asked_text;
inline std::string g_offered_pass;
// Called while a question is open, on the asking thread, when set.
inline std::function<void()> g_while_asked;

inline bool block_hook() {
    return true;
}

inline void ask_hook(KT_Informer* informer, bool) {
    ++g_questions;
    if (g_while_asked) g_while_asked();
    if (informer->dlg_ask() == KT_ASK_LOGIN) {
        g_asked_text = u8(informer->msg());
        g_offered_pass = u8(static_cast<KT_PassAsk*>(informer->params())->pass);
    }
    if (informer->dlg_ask() != KT_ASK_LOGIN || g_answer_pass.empty()) {
        informer->set_ans(KT_ANS_NO);
        return;
    }
    static_cast<KT_PassAsk*>(informer->params())->pass = ku(g_answer_pass);
    informer->set_ans(KT_ANS_YES);
}

// Installs the question hooks and makes the program interactive for one test; the counts and
// texts start empty, the answer is `answer_pass`.
struct Interactive {
    explicit Interactive(std::string answer_pass = {}) {
        g_answer_pass = std::move(answer_pass);
        g_questions = 0;
        g_asked_text.clear();
        g_offered_pass = "?";
        KT_Informer::set_interactive(true);
        KT_Informer::set_impl_block(&block_hook);
        KT_Informer::set_impl_ask(&ask_hook);
    }
    ~Interactive() {
        KT_Informer::set_impl_ask(nullptr);
        KT_Informer::set_impl_block(nullptr);
        KT_Informer::set_interactive(was);
        g_while_asked = nullptr;
    }
    Interactive(const Interactive&) = delete;
    Interactive& operator=(const Interactive&) = delete;

    bool was = KT_Informer::interactive();
};

}  // namespace login_questions
