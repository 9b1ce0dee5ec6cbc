/*
 * Builds, compares, copies and stores one hit filter, leaving the conditions themselves to the
 * tests it holds. Construction and XmlToObject both begin with Clear, so a saved element without a
 * readable date, a name or tests keeps the defaults set there. The name does not follow the tests
 * by itself: DoAutoName has to run after they change and before the name is compared or saved.
 * ObjectToXml and XmlToObject share their element names, which must change together.
 */
#include "analyser/filters/cls_filter.h"

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/filters/lv_utils_tests.h"
#include "filter_text_format.h"

void ClsFilter::SetAction(std::int32_t action) {
    action_ = (action == kInclude || action == kExclude) ? action : kUnknown;
}

std::string ClsFilter::ActionAsString() const {
    if (action_ == kInclude) return "Include";
    if (action_ == kExclude) return "Exclude";
    return "Unknown";
}

void ClsFilter::SetActionAsString(std::string_view text) {
    const std::string lower = TextCodec::AsciiLower(text);
    if (lower == "include")
        action_ = kInclude;
    else if (lower == "exclude")
        action_ = kExclude;
    else
        action_ = kUnknown;
}

void ClsFilter::Clear() {
    action_ = kInclude;
    auto_name_ = true;
    comments_.clear();
    name_.clear();
    last_used_ = LvDate::Now();
    tests_.Clear();
}

void ClsFilter::DoAutoName() {
    if (!auto_name_) return;
    std::string name;
    for (const auto& test : tests_) {
        // An empty display text marks an unused test. Skipping it before the separator is added
        // keeps it from leaving an empty place between commas.
        if (test->AsDisplayString().empty()) continue;
        if (!name.empty()) name += ", ";
        name += test->GetAutoName();
    }
    // Replaces the old name even when no test was used; the name is then empty.
    name_ = std::move(name);
}

std::string ClsFilter::GetFilter3String() const {
    using namespace FilterTextFormat;
    std::string text;
    text += kFilterSeparator;
    text += action_ == kInclude ? kActionInclude : kActionExclude;
    text += kFilterSeparator;
    // Marks where the blocks of the tests begin. A text still this long after the loop holds only
    // the action and its separators, and is answered as "".
    const std::size_t head = text.size();
    for (const auto& test : tests_) {
        const std::string block = LvUtils::TestFilter3String(*test);
        if (block.empty()) continue;
        text += block;
        text += kFilterSeparator;
    }
    if (text.size() == head) return {};
    return text;
}

int ClsFilter::CompareTo(const ClsFilter* other) const {
    if (other == nullptr) return 0;
    // The action outranks tests and names: include against exclude gives 2, exclude against
    // include gives 0.
    if (action_ != other->action_) return other->action_ == kExclude ? 2 : 0;
    const int tests = tests_.CompareTo(&other->tests_);
    // Only 1 (equal) goes on to the names. With equal tests, "Bots" against "Images" compares
    // below zero and gives 2.
    if (tests != 1) return tests;
    const int names = name_.compare(other->name_);
    if (names == 0) return 1;
    return names < 0 ? 2 : 0;
}

// ClsFilters::Add steps past listed filters for as long as this answers 2, which keeps each
// action's filters newest first.
int ClsFilter::CompareDateTo(const ClsFilter* other) const {
    if (other == nullptr) return 0;
    if (other->last_used_ > last_used_) return 2;
    if (other->last_used_ == last_used_) return 1;
    return 0;
}

void ClsFilter::Absorb(const ClsFilter* other) {
    if (other == nullptr || other == this) return;
    auto_name_ = other->auto_name_;
    last_used_ = other->last_used_;
    action_ = other->action_;
    comments_ = other->comments_;
    name_ = other->name_;
    tests_.Absorb(&other->tests_);
}

// Copy construction is deleted, so a copy is a fresh filter that absorbs this one. A member added
// to the class must also be added to Absorb, or clones lose it.
std::shared_ptr<ClsFilter> ClsFilter::Clone() const {
    auto copy = std::make_shared<ClsFilter>();
    copy->Absorb(this);
    return copy;
}

// The element is returned unattached; the caller puts it into a tree, as ClsFilters::ObjectToXml
// does.
xmlNode* ClsFilter::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "Filter");
    XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, "Action", ActionAsString()));
    XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, "Comments", comments_));
    XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, "LastUsedDateTime",
                                                            LvDate::FormatIsoDateTime(last_used_)));
    xmlNode* name = XMLUtils::NewCDataElement(doc, name_, "Name");
    XMLUtils::SetAttribute(name, "AutoName", auto_name_ ? "True" : "False");
    XMLUtils::AppendChild(element, name);
    XMLUtils::AppendChild(element, tests_.ObjectToXml(doc));
    return element;
}

bool ClsFilter::XmlToObject(xmlNode* element) {
    Clear();
    if (element == nullptr) return false;
    SetActionAsString(TextCodec::TrimSpace(XMLUtils::GetNodeText(element, "Action")));
    comments_ = XMLUtils::GetNodeText(element, "Comments");
    // A date written under another regional setting must not cost the filter (nor the ones
    // after it): a text in neither accepted form keeps the present moment.
    const std::string date = XMLUtils::GetNodeText(element, "LastUsedDateTime");
    if (const auto when = LvDate::ParseDateText(TextCodec::TrimSpace(date))) last_used_ = *when;
    if (xmlNode* name = XMLUtils::FirstChildElement(element, "Name")) {
        auto_name_ = XMLUtils::GetAttributeBool(name, "AutoName", true);
        name_ = XMLUtils::GetNodeText(element, "Name");
    }
    if (xmlNode* tests = XMLUtils::FirstChildElement(element, "Tests"))
        (void)tests_.XmlToObject(tests);
    return true;
}
