/*
 * Keeps the ordered list of shared filters, finds the place of each new one and moves the list to
 * and from its XML file. Loading passes through the store to XmlToObject, which appends in file
 * order, while filters added singly are checked for duplicates and placed by action and date. Each
 * change of the list also updates the two counts.
 */
#include "analyser/filters/cls_filters.h"

#include <stdexcept>

#include "analyser/common/xml_utils.h"
#include "analyser/filters/filter_host.h"

namespace {

[[noreturn]] void ThrowNoFilter(const char* where, int position) {
    throw std::out_of_range(std::string(where) + ": no filter at position " +
                            std::to_string(position));
}

}  // namespace

// Every action but include counts as exclude, so the two counts add up to the list's length. The
// action is read on Add and again on Remove; it must not change in between, or the counts drift.
void ClsFilters::CountAction(const ClsFilter& filter, int delta) {
    if (filter.Action() == ClsFilter::kInclude)
        include_count_ += delta;
    else
        exclude_count_ += delta;
}

void ClsFilters::Add(std::shared_ptr<ClsFilter> filter, bool bulk_load) {
    if (!filter) return;
    if (bulk_load || list_.empty()) {
        CountAction(*filter, 1);
        list_.push_back(std::move(filter));
        return;
    }
    std::size_t chosen = list_.size();
    bool have_chosen = false;
    std::size_t first_exclude = list_.size();
    bool seen_exclude = false;
    // With includes of 10:00 and 8:00 followed by an exclude, an include of 9:00 passes the first,
    // stops at the second and gets index 1. The loop runs on after a place is chosen because a
    // duplicate may still follow.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const ClsFilter& listed = *list_[i];
        if (!seen_exclude && listed.Action() == ClsFilter::kExclude) {
            first_exclude = i;
            seen_exclude = true;
        }
        if (listed.Action() != filter->Action()) continue;
        if (filter->CompareTo(&listed) == 1) return;  // a duplicate, anywhere in the list
        if (!have_chosen && filter->CompareDateTo(&listed) != 2) {
            chosen = i;
            have_chosen = true;
        }
    }
    // An include older than all listed includes goes just before the first exclude; an exclude
    // older than all others stays at the end.
    if (!have_chosen && filter->Action() == ClsFilter::kInclude && seen_exclude)
        chosen = first_exclude;
    // Counted before the insert, since the move leaves filter empty.
    CountAction(*filter, 1);
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(chosen), std::move(filter));
}

void ClsFilters::AddFilters(const ClsFilters& other) {
    // Inserting into a vector invalidates its iterators, so the loop walks a copy. Only the
    // pointers are copied: both lists then share the same filter objects.
    const auto filters = other.list_;  // the other may be this list
    for (const auto& filter : filters) Add(filter, false);
}

void ClsFilters::Remove(int position) {
    if (position < 1 || position > Count()) ThrowNoFilter("ClsFilters::Remove", position);
    const auto at = list_.begin() + (position - 1);
    // Must come before erase, which may destroy the filter and invalidates the iterator.
    CountAction(**at, -1);
    list_.erase(at);
}

std::shared_ptr<ClsFilter> ClsFilters::Item(int position) const {
    if (position < 1 || position > Count()) ThrowNoFilter("ClsFilters::Item", position);
    return list_[static_cast<std::size_t>(position - 1)];
}

void ClsFilters::Clear() {
    list_.clear();
    include_count_ = 0;
    exclude_count_ = 0;
}

xmlNode* ClsFilters::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "Filters");
    for (const auto& filter : list_) XMLUtils::AppendChild(element, filter->ObjectToXml(doc));
    return element;
}

bool ClsFilters::XmlToObject(xmlNode* node) {
    Clear();
    refused_on_read_ = 0;
    if (node == nullptr || node->doc == nullptr) return false;
    xmlNode* root = xmlDocGetRootElement(node->doc);
    if (!XMLUtils::IsElementNamed(root, "Filters")) return true;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (!XMLUtils::IsElementNamed(child, "Filter")) continue;
        auto filter = std::make_shared<ClsFilter>();
        (void)filter->XmlToObject(child);
        refused_on_read_ += filter->RefusedOnLastRead();
        // Bulk loading keeps the file's order and its duplicates.
        Add(std::move(filter), true);
    }
    return true;
}

bool ClsFilters::LoadFrom(const std::string& path) {
    Clear();
    // Reset here as well, so that a load which never reaches XmlToObject cannot report the count
    // of an earlier one.
    refused_on_read_ = 0;
    const bool loaded = store_.Load(path, *this);
    if (refused_on_read_ > 0) {
        FilterHost::Current().ShowWarning(
            std::to_string(refused_on_read_) +
            (refused_on_read_ == 1 ? " pattern" : " patterns") + " in the filter library\n\n" +
            path +
            "\n\ncontained control characters and could not be used. The filters were kept "
            "without them; the file changes when the library is saved next.");
    }
    return loaded;
}
