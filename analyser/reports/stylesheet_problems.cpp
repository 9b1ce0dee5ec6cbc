/*
 * Sends a stylesheet problem one of two ways: into the list of the innermost Kept on the calling
 * thread or, without one, to a message box shown once per path until Forget.
 */
#include "analyser/reports/stylesheet_problems.h"

#include <set>
#include <utility>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"

namespace StylesheetProblems {

namespace {

std::set<std::string>& Told() {
    static std::set<std::string> told;
    return told;
}

thread_local Kept* t_kept = nullptr;

}  // namespace

// The exchange makes this object current and remembers the one before, so nested ones must end in
// reverse order on their own thread.
Kept::Kept(std::vector<Problem>& into) : into_(into), previous_(std::exchange(t_kept, this)) {}

Kept::~Kept() {
    t_kept = previous_;
}

void Tell(const std::string& stylesheet_path, std::string_view error) {
    // Told is not consulted here, so repeats for one path are all collected.
    if (t_kept != nullptr) {
        t_kept->into_.push_back({stylesheet_path, std::string(error)});
        return;
    }
    if (!Told().insert(stylesheet_path).second) return;
    (void)UiHooks::MessageBox(
        "The following stylesheet could not be used:\n\n\t" + stylesheet_path + "\n\n" +
            std::string(error) +
            "\n\nTo install the standard stylesheets again, open the web site's properties, "
            "choose the 'XSL Templates' tab and click 'Install XSL Files'.",
        MsgButtons::Ok, MsgIcon::Exclamation);
}

void Forget() {
    Told().clear();
}

}  // namespace StylesheetProblems
