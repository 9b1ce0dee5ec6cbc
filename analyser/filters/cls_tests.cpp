/*
 * Owns the tests of one filter and compares, copies and stores them as a set. Clear builds the
 * full set from the kind table, and both Absorb and XmlToObject start from it, then fill the tests
 * found by id. Pointers handed out by the lookups belong to the collection and die with Clear or
 * with the removal of their test.
 */
#include "analyser/filters/cls_tests.h"

#include <charconv>
#include <string>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/filters/filter_tests.h"
#include "analyser/filters/test_kinds.h"

namespace {

// The Id attribute as an integer; nullopt when missing or not a whole number.
std::optional<int> TestIdOf(xmlNode* element) {
    const std::string text = XMLUtils::GetAttribute(element, "Id", true);
    int id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be consumed: "12" gives 12, while "12x" stops early and is rejected.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

}  // namespace

void ClsTests::Clear() {
    tests_.clear();
    refused_on_read_ = 0;
    for (const TestKinds::TestKindInfo& kind : TestKinds::All())
        tests_.push_back(FilterTests::NewTestById(kind.id));
}

ITest* ClsTests::ItemById(int id) const {
    for (const auto& test : tests_)
        if (test->Id() == id) return test.get();
    return nullptr;
}

ITest* ClsTests::ItemByIndex(int position) const {
    if (position < 1 || position > Count()) return nullptr;
    return tests_[static_cast<std::size_t>(position - 1)].get();
}

ITest* ClsTests::GetOrCreateById(int id) {
    if (ITest* found = ItemById(id)) return found;
    std::unique_ptr<ITest> created = FilterTests::NewTestById(id);
    if (!created) return nullptr;
    // Growing the vector moves only the owning pointers, so ITest pointers handed out earlier stay
    // valid.
    tests_.push_back(std::move(created));
    return tests_.back().get();
}

void ClsTests::Remove(int position) {
    if (position < 1 || position > Count())
        throw std::out_of_range("ClsTests::Remove: no test at position " + std::to_string(position));
    tests_.erase(tests_.begin() + (position - 1));
}

int ClsTests::CompareTo(const ClsTests* other) const {
    if (other == nullptr) return 0;
    if (Count() != other->Count()) return other->Count() > Count() ? 2 : 0;
    for (std::size_t i = 0; i < tests_.size(); ++i) {
        // Pairs are matched by position, not by id; 1 means equal, so the loop goes on until a
        // pair differs.
        const int result = tests_[i]->CompareTo(other->tests_[i].get());
        if (result != 1) return result;
    }
    return 1;
}

void ClsTests::Absorb(const ClsTests* other) {
    // The self check must precede Clear, which would destroy the tests about to be copied.
    if (other == nullptr || other == this) return;
    Clear();
    for (const auto& test : other->tests_)
        if (ITest* own = ItemById(test->Id())) own->Absorb(*test);
}

xmlNode* ClsTests::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "Tests");
    for (const auto& test : tests_) XMLUtils::AppendChild(element, FilterTests::TestToXml(*test, doc));
    return element;
}

bool ClsTests::XmlToObject(xmlNode* element) {
    Clear();
    if (element == nullptr) return false;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        // The node type is checked first because a CDATA node has no name, and a string_view must
        // not be built from a null pointer.
        if (child->type != XML_ELEMENT_NODE ||
            std::string_view(reinterpret_cast<const char*>(child->name)) != "Test")
            continue;
        const auto id = TestIdOf(child);
        if (!id) continue;
        // Each element is read into a fresh test, so a failed read leaves the collection's own
        // test untouched. When an Id repeats, flags missing from the later element take the
        // defaults, not the earlier element's values.
        std::unique_ptr<ITest> read = FilterTests::NewTestById(*id);
        if (!read) continue;
        if (!FilterTests::TestFromXml(read.get(), child, &refused_on_read_)) continue;
        if (ITest* own = ItemById(*id)) own->Absorb(*read);
    }
    return true;
}
