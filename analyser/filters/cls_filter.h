// ClsFilter: one hit filter: an action (include or exclude), a name that can be made from its
// tests, comments, the time it was made or last used, and one ClsTests holding a test of every
// kind. GetFilter3String turns it into the filter text the engine receives.
//
// Comparisons answer 1 equal, 2 this filter sorts first, 0 after it or the other is missing.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_persist.h"
#include "analyser/filters/cls_tests.h"

class ClsFilter : public IXmlObject {
public:
    static constexpr std::int32_t kExclude = 0;
    static constexpr std::int32_t kInclude = 1;
    static constexpr std::int32_t kUnknown = -1;

    ClsFilter() { Clear(); }
    ClsFilter(const ClsFilter&) = delete;
    ClsFilter& operator=(const ClsFilter&) = delete;

    [[nodiscard]] std::int32_t Action() const { return action_; }
    // 0 and 1 are stored; any other value stores -1.
    void SetAction(std::int32_t action);
    // "Include", "Exclude" or "Unknown".
    [[nodiscard]] std::string ActionAsString() const;
    // "include" (any case) stores 1, "exclude" 0, any other text -1.
    void SetActionAsString(std::string_view text);

    [[nodiscard]] const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    [[nodiscard]] bool AutoName() const { return auto_name_; }
    void SetAutoName(bool value) { auto_name_ = value; }
    [[nodiscard]] const std::string& Comments() const { return comments_; }
    void SetComments(std::string_view comments) { comments_ = comments; }
    [[nodiscard]] LvDate::DateTime LastUsedDateTime() const { return last_used_; }
    void SetLastUsedDateTime(LvDate::DateTime when) { last_used_ = when; }
    [[nodiscard]] ClsTests& Tests() { return tests_; }
    [[nodiscard]] const ClsTests& Tests() const { return tests_; }

    // Include, automatic name, no name or comments, now, and sixteen fresh tests.
    void Clear();
    // When AutoName is set: the automatic names of the used tests joined by ", " (possibly "").
    void DoAutoName();
    // The filter text for the engine (8-bit bytes); "" when no test contributes.
    [[nodiscard]] std::string GetFilter3String() const;
    // Action (include first), then the tests, then the names byte for byte.
    [[nodiscard]] int CompareTo(const ClsFilter* other) const;
    // 2 when the other's LastUsedDateTime is later, 1 equal, 0 earlier or the other is missing.
    [[nodiscard]] int CompareDateTo(const ClsFilter* other) const;
    // Takes over the other's settings and tests; nullptr changes nothing.
    void Absorb(const ClsFilter* other);
    [[nodiscard]] std::shared_ptr<ClsFilter> Clone() const;

    // Element "Filter": Action, Comments, LastUsedDateTime (ISO 8601), Name (attribute
    // AutoName, one CDATA section), Tests.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // False when element is nullptr. LastUsedDateTime is read in ISO 8601 and in the regional
    // form; a date in neither form keeps the present moment (the filter is kept).
    bool XmlToObject(xmlNode* element) override;
    // Patterns dropped by the last XmlToObject because they held control characters.
    [[nodiscard]] int RefusedOnLastRead() const { return tests_.RefusedOnLastRead(); }

private:
    std::int32_t action_ = kInclude;
    std::string name_;
    bool auto_name_ = true;
    std::string comments_;
    LvDate::DateTime last_used_{};
    ClsTests tests_;
};
