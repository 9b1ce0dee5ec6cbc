// What the filter model needs of the program around it, behind one small interface so that the
// model runs without windows (tests, tools) and the windows come later:
//  * the warning box a test shows for an invalid line (ShowSingleLineError) and the notice after
//    a filter library lost patterns while loading;
//  * a dropped or typed value read as a URL of the open web site (SiteUrls::PatternToUrl);
//  * the windows that edit a whole test (ITest::EditForm) or one pattern (ITest::PatternForm),
//    made by kind; until the filter windows exist the program's host answers none.
//
// The program puts its host in its services at start-up (services.h: filter_host; the host of
// site/filter_host_program.h with the windows of ui/filters); tests put their own. Without one,
// warnings go to the platform report hook, no value reads as a URL of a web site (only full
// addresses do) and no window is made.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/cls_url.h"

class ITest;

// The contract of every window that edits a test: the caller sets Test first, calls Init, shows
// the window modally and reads Result (1 after OK, 2 after Cancel); on OK an edit window has
// already written the new patterns into the test.
class ITestForm {
public:
    virtual ~ITestForm() = default;
    virtual void SetTest(ITest* test) = 0;
    virtual void Init() = 0;
    // Shows the window modally and answers Result.
    virtual int ShowModal() = 0;
    [[nodiscard]] virtual int Result() const = 0;
};

// A window that edits one pattern: AsString is the pattern, set before Init and read after OK.
class ITestPatternForm : public ITestForm {
public:
    virtual void SetAsString(std::string_view text) = 0;
    [[nodiscard]] virtual std::string AsString() const = 0;
};

// The windows named by the test kinds.
enum class TestFormKind {
    None,
    FormTest,                 // the general test editor (pattern list)
    FormIpAddr,               // one IP address or host pattern
    FormReturnCodes,          // the return-code picker
    FormTestString,           // one plain-text pattern
    FormTestUrl,              // one URL pattern
    FormPatternDirectory,     // one directory pattern
    FormPatternQueryParam,    // one query-string parameter
    FormPatternReferrer,      // one referrer URL
    FormContentTypes,         // the content-type choice
    FormBrowserBrands,        // the browser-brand choice
    FormUserAgentCategories,  // the user-agent category choice
};

class IFilterHost {
public:
    virtual ~IFilterHost() = default;
    // A warning box (exclamation icon, OK button, the program's title).
    virtual void ShowWarning(std::string_view text) = 0;
    // The value as a URL, a path being placed on the open web site's home host; nullopt when no
    // URL results (SiteUrls::PatternToUrl).
    [[nodiscard]] virtual std::optional<ClsUrl> PatternToUrl(int drop_kind,
                                                             std::string_view value) = 0;
    // A new, not yet shown window of that kind, or nullptr when the program has none.
    [[nodiscard]] virtual std::unique_ptr<ITestForm> NewEditForm(TestFormKind kind) = 0;
    [[nodiscard]] virtual std::unique_ptr<ITestPatternForm> NewPatternForm(TestFormKind kind) = 0;
};

namespace FilterHost {

// The host of the installed services, or the default described above.
[[nodiscard]] IFilterHost& Current();

}  // namespace FilterHost
