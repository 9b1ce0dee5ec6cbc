// ClsTests: the tests of one filter, one of every kind in the fixed order 2, 3, 4, 5, 6, 7, 8, 9,
// 10, 11, 13, 14, 18, 19, 20, 21 (the order of the filter text, the file and automatic names).
// Positions are 1-based. Its element "Tests" holds one "Test" per test.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/filters/i_test.h"

class ClsTests : public IXmlObject {
public:
    ClsTests() { Clear(); }
    ClsTests(const ClsTests&) = delete;
    ClsTests& operator=(const ClsTests&) = delete;

    // A fresh test of every kind, in the fixed order (and no patterns counted as refused).
    void Clear();
    [[nodiscard]] int Count() const { return static_cast<int>(tests_.size()); }
    // nullptr when there is none.
    [[nodiscard]] ITest* ItemById(int id) const;
    [[nodiscard]] ITest* ItemByIndex(int position) const;
    // The test of that id, added at the end when missing; nullptr for an id without a class.
    ITest* GetOrCreateById(int id);
    // Throws std::out_of_range for a position that does not exist.
    void Remove(int position);
    // 0 when other is missing; position by position ITest::CompareTo, the first result that is
    // not 1; when the counts differ 2 if the other holds more, else 0.
    [[nodiscard]] int CompareTo(const ClsTests* other) const;
    // Clear, then every test of the other is absorbed by this collection's test of its id.
    void Absorb(const ClsTests* other);

    [[nodiscard]] auto begin() const { return tests_.begin(); }
    [[nodiscard]] auto end() const { return tests_.end(); }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then every "Test" child with a known Id, in document order (a later one of the same
    // Id wins); false when element is nullptr.
    bool XmlToObject(xmlNode* element) override;
    // Patterns dropped by the last XmlToObject because they held control characters.
    [[nodiscard]] int RefusedOnLastRead() const { return refused_on_read_; }

private:
    std::vector<std::unique_ptr<ITest>> tests_;
    int refused_on_read_ = 0;
};
