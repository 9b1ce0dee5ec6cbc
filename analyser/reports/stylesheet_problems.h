// Telling the user about a stylesheet of a web site's Xsl folder that cannot be used: the user may
// edit those files, and a broken one must not fail silently. Each stylesheet is named once until
// Forget (the run controller forgets when a run begins), so a run with one broken stylesheet
// shows one message, not one per report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace StylesheetProblems {

// A message (exclamation icon) naming the stylesheet and what went wrong, with the way to get
// the standard stylesheets back; nothing when this stylesheet was told about since Forget.
void Tell(const std::string& stylesheet_path, std::string_view error);
void Forget();

struct Problem {
    std::string stylesheet_path;
    std::string error;
};

// While one lives on a thread, Tell on that thread adds the problem to `into` instead of showing
// it: work done on a worker thread hands its problems to the thread it works for, which tells
// them (DeferredEffects).
class Kept {
public:
    explicit Kept(std::vector<Problem>& into);
    ~Kept();
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

private:
    friend void Tell(const std::string& stylesheet_path, std::string_view error);
    std::vector<Problem>& into_;
    Kept* previous_ = nullptr;
};

}  // namespace StylesheetProblems
