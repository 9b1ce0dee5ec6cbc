// ClsFilters: an ordered list of hit filters that keeps its include filters before its exclude
// filters and counts both. It serves as the current filters of the New Report Set view, as the
// filters of a run and as a web site's filter library, saved as FilterLibrary.xml in the site's
// folder. Filters are shared by reference: Add stores the object itself; editors work on a Clone.
//
// Positions are 1-based; Item and Remove throw std::out_of_range for a position that does not
// exist (the counts are then unchanged).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/filters/cls_filter.h"

class ClsFilters : public IXmlObject, public IXmlPersist {
public:
    ClsFilters() = default;
    ClsFilters(const ClsFilters&) = delete;
    ClsFilters& operator=(const ClsFilters&) = delete;

    // Without bulk_load the filter goes before the first filter of its action that is not later
    // than it (newest first), an include filter at the latest before the first exclude filter;
    // a duplicate (same action, test lines and name) is not added. With bulk_load, or into an
    // empty list, it is appended. nullptr is ignored.
    void Add(std::shared_ptr<ClsFilter> filter, bool bulk_load);
    // Add (f, false) for every filter of the other, in its order.
    void AddFilters(const ClsFilters& other);
    void Remove(int position);
    [[nodiscard]] std::shared_ptr<ClsFilter> Item(int position) const;
    [[nodiscard]] int Count() const { return static_cast<int>(list_.size()); }
    [[nodiscard]] std::int32_t IncludeFiltersCount() const { return include_count_; }
    [[nodiscard]] std::int32_t ExcludeFiltersCount() const { return exclude_count_; }
    [[nodiscard]] auto begin() const { return list_.begin(); }
    [[nodiscard]] auto end() const { return list_.end(); }
    void Clear();
    void Init() { Clear(); }

    // SaveTo and its result.
    bool Commit(const std::string& path) { return SaveTo(path); }

    // Element "Filters" with one "Filter" per filter, in list order.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then every "/Filters/Filter" of the node's document (an absolute path: a Filters
    // element that is not the document element reads nothing), in file order, duplicates kept.
    bool XmlToObject(xmlNode* node) override;
    // Clears the list, then loads the file (a missing file leaves the list empty; a file that
    // cannot be parsed is kept and, as the user chooses, never saved over). Patterns holding
    // control characters are left out and the user is told once per load.
    bool LoadFrom(const std::string& path) override;
    // False when writing fails or the file was unreadable and the user chose to keep it.
    bool SaveTo(const std::string& path) override { return store_.Save(path, *this); }
    [[nodiscard]] const XmlFileStore& Store() const { return store_; }

    // Patterns dropped by the last XmlToObject because they held control characters.
    [[nodiscard]] int RefusedOnLastRead() const { return refused_on_read_; }

private:
    void CountAction(const ClsFilter& filter, int delta);

    std::vector<std::shared_ptr<ClsFilter>> list_;
    std::int32_t include_count_ = 0;
    std::int32_t exclude_count_ = 0;
    int refused_on_read_ = 0;
    XmlFileStore store_;
};
