/*
 * Gives every kind of test its behaviour from two table rows, one describing the kind and one its
 * filter text, both looked up once in the constructor. The members switch on the rule named in the
 * row, so kinds differ by data and not by subclass code here. A dropped value passes through
 * AcceptsDragType, GuessFromDroppedValue and MergeDroppedValue, which check its type, turn it into
 * a pattern and add it. Windows and warnings come from the current FilterHost, and the patterns
 * live in a shared object that must never be null.
 */
#include "analyser/filters/cls_test_kinds.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>

#include "analyser/common/content_types.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "analyser/filters/filter_tests.h"
#include "analyser/filters/test_names.h"
#include "platform/report.h"

namespace {

using TestKinds::Validation;

// Ends the process for a kind without a row, because the members of TestBase read their rows
// without any further check. The report comes first so that the reason is not lost.
template <typename Row>
const Row& RowOrDie(const Row* row, int id) {
    if (row == nullptr) {
        platform::report_failure("TestBase", "no test kind " + std::to_string(id));
        std::terminate();
    }
    return *row;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The whole text as a decimal number (optional sign, digits with an optional fraction, an
// optional exponent); nullopt for anything else, hexadecimal and "inf" included.
std::optional<double> WholeNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "+" fail.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
        // An exponent sign needs digits after it: "4e2" is a number, "4e" and "4e+" are not.
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // strtod alone would also take hexadecimal, "inf" and a mere numeric beginning, hence the scan
    // above. The copy supplies the terminating null that a string_view need not have.
    return std::strtod(std::string(text).c_str(), nullptr);
}

// Accepts any spelling of a listed code, not just plain digits: "4.04e2" and "404.5" are both
// looked up as 404, and "403.5" as well, since halves go to the even neighbour.
bool IsReturnCode(std::string_view pattern) {
    const auto value = WholeNumber(TextCodec::TrimBlanks(pattern));
    if (!value) return false;
    const double rounded = std::nearbyint(*value);  // halves to the even neighbour
    // Has to precede the cast, which is undefined for a value outside int. A huge text such as
    // "1e999" becomes infinity and is turned away here.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        return false;
    const int code = static_cast<int>(rounded);
    for (int valid : TestKinds::ReturnCodes())
        if (valid == code) return true;
    return false;
}

bool StartsSlashOrStar(std::string_view p) {
    return !p.empty() && (p.front() == '/' || p.front() == '*');
}

bool IsReferrerPattern(std::string_view p) {
    const std::size_t scheme_end = p.find("://");
    if (scheme_end == std::string_view::npos) return false;
    const std::string scheme = TextCodec::AsciiLower(p.substr(0, scheme_end + 1));
    return scheme == "http:" || scheme == "https:" || scheme == "ftp:";
}

// Most rules look at the trimmed pattern, but FileName and QueryParameter test it as given, so a
// leading blank alone fails a query parameter.
bool PassesRule(Validation rule, std::string_view pattern) {
    const std::string_view trimmed = TextCodec::TrimBlanks(pattern);
    switch (rule) {
        case Validation::Always:
            return true;
        case Validation::NoSlash:
            return trimmed.find('/') == std::string_view::npos;
        case Validation::StartsSlashOrStar:
            return StartsSlashOrStar(trimmed);
        case Validation::Directory:
            // back() needs a text that is not empty, which the first condition ensures. "/docs/"
            // and a lone "*" pass, "/docs" does not.
            return StartsSlashOrStar(trimmed) && (trimmed.back() == '/' || trimmed.back() == '*');
        case Validation::Referrer:
            return IsReferrerPattern(trimmed);
        case Validation::FileName:
            return pattern.find('/') == std::string_view::npos;
        case Validation::QueryParameter:
            // A name ending in "=" is refused, while "id=5" and an empty pattern pass.
            return pattern.find(' ') == std::string_view::npos &&
                   (pattern.empty() || pattern.back() != '=');
        case Validation::ReturnCode:
            return IsReturnCode(pattern);
    }
    return false;
}

// The number made of the digits a text starts with; 0 without any, -1 when it does not fit.
int LeadingDigits(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value stays far below the limit of long long however long
        // the text is. 2147483647 is returned, 2147483648 gives -1.
        if (value > std::numeric_limits<std::int32_t>::max()) return -1;
    }
    return static_cast<int>(value);
}

template <typename NameOf>
std::string JoinNames(const ClsTestPatterns& patterns, NameOf name_of) {
    std::string out;
    for (const std::string& pattern : patterns) {
        if (!out.empty()) out += ", ";
        out += name_of(pattern);
    }
    return std::string(TextCodec::TrimBlanks(out));
}

}  // namespace

TestBase::TestBase(FilterTextFormat::FilterTestKind kind)
    : kind_(RowOrDie(TestKinds::Find(static_cast<int>(kind)), static_cast<int>(kind))),
      format_(RowOrDie(FilterTextFormat::FindTestKind(static_cast<int>(kind)),
                       static_cast<int>(kind))) {}

bool TestBase::AcceptsDragType(std::string_view drag_type) const {
    // An empty text is found in every string, so without this line an empty drag type would be
    // accepted by every kind.
    if (drag_type.empty()) return false;
    return TextCodec::AsciiLower(kind_.accepted_drops).find(TextCodec::AsciiLower(drag_type)) !=
           std::string::npos;
}

// Kinds whose patterns are numbers show the names behind them, in pattern order.
// ClsFilter::DoAutoName takes an empty result as a sign that the test is unused.
std::string TestBase::AsDisplayString() const {
    using TestKinds::Display;
    switch (kind_.display) {
        case Display::SingleLine:
            return AsSingleLine();
        case Display::ContentTypeNames:
            return JoinNames(*patterns_, [](const std::string& p) {
                return ContentTypes::PluralName(Utils::LeadingNumber(p));
            });
        case Display::BrowserBrandNames:
            return JoinNames(*patterns_, [](const std::string& p) {
                return BrowserBrands::BrandName(Utils::LeadingNumber(p));
            });
        case Display::CategoryNames:
            return JoinNames(*patterns_, [](const std::string& p) {
                return UserAgentCategories::CategoryName(LeadingDigits(p));
            });
    }
    return AsSingleLine();
}

std::string TestBase::Filter3TestPatterns() const {
    // A row with a prefix for patterns without a slash needs the file form of the text; the other
    // kinds just get the row's suffix.
    if (!format_.prefix_when_no_slash.empty()) return FilterTests::FilePatternsText(*this);
    return FilterTests::TestPatternsText(*this, format_.suffix);
}

int TestBase::CompareTo(const ITest* other) const {
    return FilterTests::CompareTests(this, other);
}

std::string TestBase::GetAutoName() const {
    return FilterTests::TestTitleAndValue(*this);
}

std::string TestBase::GuessFromDroppedValue(int drop_id, std::string_view value) const {
    using TestKinds::Guess;
    if (kind_.guess == Guess::Unchanged) return std::string(value);
    // A value dropped from the same kind is already an address or host, so it is not sent through
    // the URL conversion below.
    if (kind_.guess == Guess::IpOrHost && drop_id == kind_.id) {
        // A dropped domain suffix ".example.org" stands for every host under it.
        if (!value.empty() && value.front() == '.') return "*" + std::string(value);
        return std::string(value);
    }
    const auto url = FilterHost::Current().PatternToUrl(drop_id, value);
    // When the host can make no URL of the value, the dropped text itself is the best guess.
    if (!url) return std::string(value);
    switch (kind_.guess) {
        case Guess::IpOrHost:
            return url->Host();
        case Guess::Uri:
            return url->Uri();
        case Guess::SubdirWithSlash:
            return url->SubdirWithSlash();
        case Guess::BaseExt:
            return url->BaseExt();
        case Guess::QueryString:
            return url->QueryString();
        case Guess::FullUrl:
            return url->FullUrl();
        // Already answered at the top; listed so that the switch names each value of Guess.
        case Guess::Unchanged:
            break;
    }
    return std::string(value);
}

// Answers false when the kind's rule refuses the value, otherwise whatever Add returns.
bool TestBase::MergeDroppedValue(std::string_view dropped_value) {
    using TestKinds::Merge;
    switch (kind_.merge) {
        case Merge::Add:
            return patterns_->Add(dropped_value, true);
        case Merge::AddWhenNotEmpty:
            return !dropped_value.empty() && patterns_->Add(dropped_value, true);
        case Merge::AddWhenValid: {
            // A return code dropped from a report page is taken when it is one of the codes.
            const std::string_view code = TextCodec::TrimBlanks(dropped_value);
            return ValidatePattern(code) && patterns_->Add(code, true);
        }
        case Merge::CategoryNumber: {
            // Only categories a report link can name (1 to 15) are taken.
            const int category = Utils::LeadingNumber(dropped_value);
            if (category < 1 || category > 15) return false;
            // Stores the number written afresh, so text around it in the dropped value does not
            // get into the pattern.
            return patterns_->Add(std::to_string(category), true);
        }
    }
    return false;
}

std::unique_ptr<ITestPatternForm> TestBase::PatternForm() const {
    // Kinds without a pattern form give nullptr, which callers must expect; otherwise the caller
    // owns the form.
    if (kind_.pattern_form == TestFormKind::None) return nullptr;
    return FilterHost::Current().NewPatternForm(kind_.pattern_form);
}

// A message in the kind's row wins; without one the text is built around the kind's title.
std::string TestBase::SingleLineErrorText() const {
    if (!kind_.invalid_message.empty()) return std::string(kind_.invalid_message);
    return "There are invalid values in the \"" + std::string(kind_.title) +
           "\" field. Please select it and then click Edit.";
}

void TestBase::ShowSingleLineError() const {
    FilterHost::Current().ShowWarning(SingleLineErrorText());
}

void TestBase::SetTestPatterns(std::shared_ptr<ClsTestPatterns> patterns) {
    // The test shares the given object instead of copying it, so later changes through either
    // holder show in both. A null pointer is ignored because other members use patterns_
    // unchecked.
    if (patterns) patterns_ = std::move(patterns);
}

// The kind is fixed at construction, so the copy is first made from the same id and then takes
// over settings and patterns through Absorb.
std::unique_ptr<ITest> TestBase::Clone() const {
    std::unique_ptr<ITest> copy = FilterTests::NewTestById(kind_.id);
    copy->Absorb(*this);
    return copy;
}

std::unique_ptr<ITestForm> TestBase::EditForm() const {
    return FilterHost::Current().NewEditForm(kind_.edit_form);
}

// Takes the other test's patterns into this test's own object, unlike SetTestPatterns, which swaps
// the object. The kind does not change.
void TestBase::Absorb(const ITest& other) {
    case_sensitive_ = other.CaseSensitive();
    use_wildcards_ = other.UseWildcards();
    patterns_->Absorb(other.TestPatterns());
}

bool TestBase::ValidatePattern(std::string_view pattern) const {
    // Comes before the kind's rule, so even a kind whose rule is Always refuses a pattern with a
    // forbidden byte.
    if (FilterTextFormat::HoldsForbiddenByte(pattern)) return false;
    return PassesRule(kind_.validation, pattern);
}

bool TestBase::ValidateSingleLine(std::string_view line) const {
    return FilterTests::ValidateEachWord(line, *this);
}
