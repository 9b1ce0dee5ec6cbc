// The sixteen filter test classes. They differ only in the row of their kind (test_kinds.h and
// filter_text_format.h), so one implementation, TestBase, serves them all; each class fixes its
// kind. New tests come from FilterTests::NewTestById (filter_tests.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analyser/filters/i_test.h"
#include "analyser/filters/test_kinds.h"
#include "filter_text_format.h"

// A test's behaviour comes from two rows picked at construction, kind_ and format_, together with
// the state it holds itself: two flags and a pattern list. Inline getters answer straight from the
// kind row, while the one-line text is forwarded to the list. The small classes below only hand
// their enumerator to the protected constructor, so a test keeps one kind for its whole life. The
// list sits behind a shared_ptr, so whoever else holds it sees changes made through this test, and
// the reverse.
class TestBase : public ITest {
public:
    [[nodiscard]] bool AcceptsDragType(std::string_view drag_type) const override;
    [[nodiscard]] std::string AsDisplayString() const override;
    [[nodiscard]] bool CanEditDisplayLine() const override { return kind_.can_edit_display_line; }
    [[nodiscard]] std::string Filter3TestPatterns() const override;
    [[nodiscard]] int CompareTo(const ITest* other) const override;
    [[nodiscard]] std::string GetAutoName() const override;
    [[nodiscard]] std::string GuessFromDroppedValue(int drop_id,
                                                    std::string_view value) const override;
    bool MergeDroppedValue(std::string_view dropped_value) override;
    [[nodiscard]] std::unique_ptr<ITestPatternForm> PatternForm() const override;
    void ShowSingleLineError() const override;
    [[nodiscard]] std::string_view TestIds() const override { return kind_.test_ids; }
    void SetTestPatterns(std::shared_ptr<ClsTestPatterns> patterns) override;
    [[nodiscard]] std::string_view Title() const override { return kind_.title; }
    // Replaces the whole list and edits it in place, so other holders of the same list see the new
    // patterns too. The line is not validated here: callers that care ask ValidateSingleLine
    // first.
    void SetAsSingleLine(std::string_view line) override { patterns_->SetAsSingleLine(line); }
    [[nodiscard]] std::string AsSingleLine() const override { return patterns_->AsSingleLine(); }
    [[nodiscard]] bool CanCaseSensitive() const override { return kind_.can_case_sensitive; }
    [[nodiscard]] bool CanUseWildcards() const override { return kind_.can_use_wildcards; }
    // Stored as given, without consulting CanCaseSensitive; the caller has to respect that answer.
    void SetCaseSensitive(bool value) override { case_sensitive_ = value; }
    [[nodiscard]] bool CaseSensitive() const override { return case_sensitive_; }
    [[nodiscard]] std::unique_ptr<ITest> Clone() const override;
    [[nodiscard]] std::string_view DescHint() const override { return kind_.desc_hint; }
    [[nodiscard]] std::unique_ptr<ITestForm> EditForm() const override;
    [[nodiscard]] int Id() const override { return kind_.id; }
    void Absorb(const ITest& other) override;
    // The reference is into the current list object. SetTestPatterns can swap that object, so code
    // that must keep the list across such a call should take SharedTestPatterns instead.
    [[nodiscard]] ClsTestPatterns& TestPatterns() override { return *patterns_; }
    [[nodiscard]] const ClsTestPatterns& TestPatterns() const override { return *patterns_; }
    [[nodiscard]] std::shared_ptr<ClsTestPatterns> SharedTestPatterns() const override {
        return patterns_;
    }
    void SetUseWildcards(bool value) override { use_wildcards_ = value; }
    [[nodiscard]] bool UseWildcards() const override { return use_wildcards_; }
    [[nodiscard]] bool ValidatePattern(std::string_view pattern) const override;
    [[nodiscard]] bool ValidateSingleLine(std::string_view line) const override;

    [[nodiscard]] const TestKinds::TestKindInfo& Kind() const { return kind_; }
    [[nodiscard]] const FilterTextFormat::TestKindFormat& Format() const { return format_; }
    // The message of ShowSingleLineError.
    [[nodiscard]] std::string SingleLineErrorText() const;

protected:
    // id must be one of the sixteen kinds.
    explicit TestBase(FilterTextFormat::FilterTestKind kind);

private:
    // Both rows are held by reference, not copied, so they must outlive every test. Reference
    // members also rule out assigning one test to another.
    const TestKinds::TestKindInfo& kind_;
    const FilterTextFormat::TestKindFormat& format_;
    // Starting values for every kind. They also stay in force when a stored test lacks the
    // matching flag element.
    bool case_sensitive_ = false;
    bool use_wildcards_ = true;
    // Must never be null, because the inline methods dereference it unchecked. It starts as an
    // empty list, and SetTestPatterns ignores nullptr to keep this true.
    std::shared_ptr<ClsTestPatterns> patterns_ = std::make_shared<ClsTestPatterns>();
};

// KindName is pasted behind the enum's scope, so it must be an exact enumerator. The closing
// semicolon is left to the line that uses the macro.
#define LV_DECLARE_TEST_CLASS(ClassName, KindName)                                         \
    class ClassName final : public TestBase {                                              \
    public:                                                                                \
        ClassName() : TestBase(FilterTextFormat::FilterTestKind::KindName) {}              \
    }

// Expands to a final class ClsTestIpOrHost whose default constructor calls TestBase with
// FilterTestKind::IpOrHost.
LV_DECLARE_TEST_CLASS(ClsTestIpOrHost, IpOrHost);
LV_DECLARE_TEST_CLASS(ClsTestUserAgent, UserAgent);
LV_DECLARE_TEST_CLASS(ClsTestAuthUserName, AuthUserName);
LV_DECLARE_TEST_CLASS(ClsTestEntryPage, EntryPage);
LV_DECLARE_TEST_CLASS(ClsTestExitPage, ExitPage);
LV_DECLARE_TEST_CLASS(ClsTestOriginatingReferrer, OriginatingReferrer);
LV_DECLARE_TEST_CLASS(ClsTestUrl, Url);
LV_DECLARE_TEST_CLASS(ClsTestDirectory, Directory);
LV_DECLARE_TEST_CLASS(ClsTestFile, File);
LV_DECLARE_TEST_CLASS(ClsTestQueryStringParameter, QueryStringParameter);
LV_DECLARE_TEST_CLASS(ClsTestContentType, ContentType);
LV_DECLARE_TEST_CLASS(ClsTestReturnCode, ReturnCode);
LV_DECLARE_TEST_CLASS(ClsTestReferrer, Referrer);
LV_DECLARE_TEST_CLASS(ClsTestUserAgentCategory, UserAgentCategory);
LV_DECLARE_TEST_CLASS(ClsTestServerName, ServerName);
LV_DECLARE_TEST_CLASS(ClsTestBrowserBrand, BrowserBrand);

#undef LV_DECLARE_TEST_CLASS
