// ITest: one criterion of a hit filter. Every test kind (FilterTestKind, the id the engine's
// filter text carries) is a class implementing this interface; ClsTests holds one test of every
// kind for a filter, so a kind is in use exactly when its pattern list is not empty.
//
// Members follow the order of the interface's table of functions. Texts are UTF-8; the engine
// text (Filter3TestPatterns) is already the 8-bit text the engine receives.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analyser/filters/cls_test_patterns.h"
#include "analyser/filters/filter_host.h"

class ITest {
public:
    virtual ~ITest() = default;

    // Whether a drop of this kind ("text", "url", "lv2link", "files") can feed the test: the
    // lower-cased name occurs in the kind's lower-cased list of accepted drops.
    [[nodiscard]] virtual bool AcceptsDragType(std::string_view drag_type) const = 0;
    // The test as one line for lists and automatic names.
    [[nodiscard]] virtual std::string AsDisplayString() const = 0;
    // Whether the filter editor lets the user type the one-line text.
    [[nodiscard]] virtual bool CanEditDisplayLine() const = 0;
    // The value list of the test's block in the filter text, as engine bytes.
    [[nodiscard]] virtual std::string Filter3TestPatterns() const = 0;
    // 1 equal, 2 this test sorts first, 0 after it or the other is missing.
    [[nodiscard]] virtual int CompareTo(const ITest* other) const = 0;
    // The test's part of an automatic filter name.
    [[nodiscard]] virtual std::string GetAutoName() const = 0;
    // The pattern a dropped value stands for; callers pass the receiving test's own Id.
    [[nodiscard]] virtual std::string GuessFromDroppedValue(int drop_id,
                                                            std::string_view value) const = 0;
    // Adds the current dropped value (the drag-and-drop module's value, passed in by the caller)
    // to the patterns, as the kind does; true when a pattern was added.
    virtual bool MergeDroppedValue(std::string_view dropped_value) = 0;
    // A new window that edits one pattern of this kind, or nullptr (none for the kind, or the
    // program has no such window).
    [[nodiscard]] virtual std::unique_ptr<ITestPatternForm> PatternForm() const = 0;
    // The warning that explains what a valid line holds.
    virtual void ShowSingleLineError() const = 0;
    // Ids of report links whose values the test accepts, each framed by single blanks.
    [[nodiscard]] virtual std::string_view TestIds() const = 0;
    // Replaces the pattern list object (shared, not copied); nullptr is ignored.
    virtual void SetTestPatterns(std::shared_ptr<ClsTestPatterns> patterns) = 0;
    [[nodiscard]] virtual std::string_view Title() const = 0;
    virtual void SetAsSingleLine(std::string_view line) = 0;
    [[nodiscard]] virtual std::string AsSingleLine() const = 0;
    [[nodiscard]] virtual bool CanCaseSensitive() const = 0;
    [[nodiscard]] virtual bool CanUseWildcards() const = 0;
    virtual void SetCaseSensitive(bool value) = 0;
    [[nodiscard]] virtual bool CaseSensitive() const = 0;
    // A new test of the same kind with the same flags and patterns.
    [[nodiscard]] virtual std::unique_ptr<ITest> Clone() const = 0;
    [[nodiscard]] virtual std::string_view DescHint() const = 0;
    // A new window that edits the whole test, or nullptr when the program has none.
    [[nodiscard]] virtual std::unique_ptr<ITestForm> EditForm() const = 0;
    [[nodiscard]] virtual int Id() const = 0;
    // Copies the other's flags and patterns (duplicates dropped).
    virtual void Absorb(const ITest& other) = 0;
    [[nodiscard]] virtual ClsTestPatterns& TestPatterns() = 0;
    [[nodiscard]] virtual const ClsTestPatterns& TestPatterns() const = 0;
    [[nodiscard]] virtual std::shared_ptr<ClsTestPatterns> SharedTestPatterns() const = 0;
    virtual void SetUseWildcards(bool value) = 0;
    [[nodiscard]] virtual bool UseWildcards() const = 0;
    // Whether one pattern is valid for the kind (never when it holds a control character).
    [[nodiscard]] virtual bool ValidatePattern(std::string_view pattern) const = 0;
    // Whether a whole line is valid: every word split at single blanks passes ValidatePattern.
    [[nodiscard]] virtual bool ValidateSingleLine(std::string_view line) const = 0;
};
