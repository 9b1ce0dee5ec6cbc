/*
 * Connects the filter code to the running program. Warnings go to the message box, a dropped value
 * is resolved against the site open at that moment, and test windows come from the makers given at
 * construction.
 */
#include "analyser/site/filter_host_program.h"

#include <memory>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_urls.h"

namespace {

class ProgramFilterHost final : public IFilterHost {
public:
    explicit ProgramFilterHost(FilterHost::FormMakers makers) : makers_(std::move(makers)) {}

    void ShowWarning(std::string_view text) override {
        (void)UiHooks::MessageBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
    }
    std::optional<ClsUrl> PatternToUrl(int drop_kind, std::string_view value) override {
        // The site is looked up on each call and not kept, so the host stays valid when another
        // site is opened.
        return SiteUrls::PatternToUrl(drop_kind, value, Globals::CurrentWebsite());
    }
    std::unique_ptr<ITestForm> NewEditForm(TestFormKind kind) override {
        // Calling an empty std::function throws, so a missing maker gives nullptr instead.
        return makers_.edit_form ? makers_.edit_form(kind) : nullptr;
    }
    std::unique_ptr<ITestPatternForm> NewPatternForm(TestFormKind kind) override {
        return makers_.pattern_form ? makers_.pattern_form(kind) : nullptr;
    }

private:
    FilterHost::FormMakers makers_;
};

}  // namespace

namespace FilterHost {

std::shared_ptr<IFilterHost> ProgramHost(FormMakers makers) {
    return std::make_shared<ProgramFilterHost>(std::move(makers));
}

}  // namespace FilterHost
