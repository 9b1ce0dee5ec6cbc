/*
 * Two factories turn a form kind into a new window, one for forms that edit a test and one for
 * forms that edit a pattern, and ProgramHost gives both to the program's filter host. No kind
 * appears in both switches.
 */
#include "analyser/ui/filters/filter_windows.h"

#include "analyser/ui/filters/form_ip_addr.h"
#include "analyser/ui/filters/form_return_codes.h"
#include "analyser/ui/filters/form_test.h"
#include "analyser/ui/filters/pattern_forms.h"
#include "analyser/ui/filters/set_test_forms.h"
#include "analyser/site/filter_host_program.h"

namespace FilterWindows {

std::unique_ptr<ITestForm> NewEditForm(TestFormKind kind) {
    switch (kind) {
        case TestFormKind::FormTest:
            return std::make_unique<FormTest>();
        case TestFormKind::FormReturnCodes:
            return std::make_unique<FormReturnCodes>();
        case TestFormKind::FormContentTypes:
            return std::make_unique<FormContentTypes>();
        case TestFormKind::FormBrowserBrands:
            return std::make_unique<FormBrowserBrands>();
        case TestFormKind::FormUserAgentCategories:
            return std::make_unique<FormUserAgentCategories>();
        // The default also catches a kind nobody added here, so a new kind needs its own case;
        // otherwise its caller gets nullptr, on which FormFilter::EditSelectedTest, for one, opens
        // nothing.
        default:
            return nullptr;
    }
}

// Windows added here must implement ITestPatternForm. The caller owns the result, and no entries
// carry over from an earlier window.
std::unique_ptr<ITestPatternForm> NewPatternForm(TestFormKind kind) {
    switch (kind) {
        case TestFormKind::FormIpAddr:
            return std::make_unique<FormIpAddr>();
        case TestFormKind::FormTestString:
            return std::make_unique<FormTestString>();
        case TestFormKind::FormTestUrl:
            return std::make_unique<FormTestUrl>();
        case TestFormKind::FormPatternDirectory:
            return std::make_unique<FormPatternDirectory>();
        case TestFormKind::FormPatternQueryParam:
            return std::make_unique<FormPatternQueryParam>();
        case TestFormKind::FormPatternReferrer:
            return std::make_unique<FormPatternReferrer>();
        default:
            return nullptr;
    }
}

std::shared_ptr<IFilterHost> ProgramHost() {
    // The functions themselves are passed, so no window exists until one of them is called.
    return FilterHost::ProgramHost({.edit_form = NewEditForm, .pattern_form = NewPatternForm});
}

}  // namespace FilterWindows
