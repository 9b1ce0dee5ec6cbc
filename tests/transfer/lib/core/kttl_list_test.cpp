/*
 * Tests the array-backed lists, which come in plain and sorted forms holding values or pointers.
 * Appending grows the storage in steps and later by doubling, and removing shrinks it; the tests
 * fix the exact capacities at these thresholds. Sorted lists place each appended element by
 * operator< and search by the same order. Pointer lists compare the objects pointed to, and delete
 * them only through clear_destroy. Failed changes are observed through both the return value and
 * the captured log.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/kt_string.h"
#include "core/kttl_hmap.h"
#include "core/kttl_list.h"
#include "core/kttl_slist.h"
#include "log_capture.h"

namespace kttl_list_test {

using KTTL::KT_ListPtr;
using KTTL::KT_ListPtrSrt;
using KTTL::KT_ListVal;
using KTTL::KT_ListValSrt;

// Reads through at and list_count, so it works for the plain and the sorted lists without an
// iterator.
template <class L>
std::vector<int> values(const L& list) {
    std::vector<int> out;
    for (unsigned i = 0; i < list.list_count(); ++i) out.push_back(list.at(i));
    return out;
}

// Counts its live instances, so tests see which objects a list deleted.
struct Tracked {
    static inline int alive = 0;
    int key;
    explicit Tracked(int k) : key(k) { ++alive; }
    ~Tracked() { --alive; }
    // The operators take a pointer, matching how pointer lists compare their elements. A null
    // operand gives false in both.
    bool operator==(const Tracked* o) const { return o && key == o->key; }
    bool operator<(const Tracked* o) const { return o && key < o->key; }
};

TEST(KttlList, EmptyListAndFirstGrowth) {
    KT_ListPtr<Tracked> list;
    EXPECT_EQ(list.entries(), 0u);
    EXPECT_EQ(list.at(0), nullptr) << "out of range reads give the placeholder";
    Tracked t(1);
    ASSERT_TRUE(list.append(&t));
    EXPECT_EQ(list.capacity(), 256u);
    // For value lists the step is 1024 bytes' worth of elements, for example 1024 / 4 = 256 for
    // unsigned.
    EXPECT_EQ(KT_ListVal<KT_String>().grow_step(), 1024u / sizeof(KT_String));
    EXPECT_EQ(KT_ListVal<unsigned>().grow_step(), 256u);
}

TEST(KttlList, GrowsGeometricallyAndShrinksToCount) {
    KT_ListVal<int> list;
    // The 257th element no longer fits the first 256 slots, and one more step gives 512.
    for (int i = 0; i < 257; ++i) ASSERT_TRUE(list.append(i));
    EXPECT_EQ(list.capacity(), 512u);
    // The 513th element overflows 512 slots; doubling adds 512, more than the step of 256, so the
    // capacity becomes 1024.
    for (int i = 257; i < 513; ++i) ASSERT_TRUE(list.append(i));
    EXPECT_EQ(list.capacity(), 1024u) << "doubles once that is more than a step";
    while (list.entries() > 257) ASSERT_TRUE(list.remove_at(0));
    EXPECT_EQ(list.capacity(), 1024u) << "more than a quarter in use is kept";
    // At 257 entries 4 * 257 = 1028 still exceeds 1024. This removal reaches 4 * 256 = 1024 and
    // triggers the shrink.
    ASSERT_TRUE(list.remove_at(0));
    EXPECT_EQ(list.entries(), 256u);
    EXPECT_EQ(list.capacity(), 256u) << "a quarter or less: shrinks to the count";
    // The values 0 to 256 were removed from the front, so 257 now comes first.
    EXPECT_EQ(list.at(0), 257) << "order is kept";
    while (list.entries() > 0) ASSERT_TRUE(list.remove_at(list.entries() - 1));
    EXPECT_EQ(list.capacity(), 0u);
}

TEST(KttlList, BadIndexesReportAndChangeNothing) {
    LogCapture log;
    KT_ListVal<int> list;
    ASSERT_TRUE(list.append(1));
    // An insertion index may equal the count but not exceed it: 2 fails with one element, and
    // succeeds further down once there are two.
    EXPECT_FALSE(list.insert_at(2, 5));
    EXPECT_EQ(log.count_containing("Error indicator: kttl_list.h, line: "), 1u);
    EXPECT_FALSE(list.remove_at(1));
    EXPECT_EQ(log.count_containing("Error indicator: kttl_list.h, line: "), 2u);
    // Removing a value that is not in the list is logged here as an error as well.
    EXPECT_FALSE(list.remove(9));
    EXPECT_EQ(log.count_containing("Error indicator: kttl_list.h, line: "), 3u);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 3u)
        << "each check names its own line";
    EXPECT_EQ(values(list), std::vector<int>{1});
    ASSERT_TRUE(list.insert_at(0, 0));
    ASSERT_TRUE(list.insert_at(2, 2));
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2}));
}

TEST(KttlList, SortedInsertionAndSearch) {
    LogCapture log;
    KT_ListValSrt<int> list;
    for (int v : {5, 3, 5, 1}) ASSERT_TRUE(list.append(v));
    EXPECT_EQ(values(list), (std::vector<int>{1, 3, 5, 5}));
    unsigned pos = 99;
    // With true, a failed search still stores where the value would go: 4 belongs before the first
    // 5, at index 2. With false, the position stays untouched, which the start value 99 reveals.
    EXPECT_FALSE(list.search(4, pos, true));
    EXPECT_EQ(pos, 2u);
    pos = 99;
    EXPECT_FALSE(list.search(4, pos, false));
    EXPECT_EQ(pos, 99u);
    EXPECT_TRUE(list.search(3, pos, false));
    EXPECT_EQ(pos, 1u);
    unsigned index = 0;
    int copy = 0;
    EXPECT_TRUE(list.find(1, &copy, &index));
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(list.remove(4));
    EXPECT_EQ(log.count_containing("Error indicator: kttl_list.h, line: "), 1u);
    // Takes out a single match, so one of the two fives remains.
    EXPECT_TRUE(list.remove(5));
    EXPECT_EQ(values(list), (std::vector<int>{1, 3, 5}));
}

TEST(KttlList, EqualElementsKeepInsertionOrder) {
    // Equality and order look at key alone, so tag can reveal the order among equal elements: the
    // three items with key 2 must keep the tags 0, 2, 3.
    struct Item {
        int key;
        int tag;
        bool operator==(const Item& o) const { return key == o.key; }
        bool operator<(const Item& o) const { return key < o.key; }
    };
    KT_ListValSrt<Item> list;
    for (Item it : {Item{2, 0}, Item{1, 1}, Item{2, 2}, Item{2, 3}, Item{0, 4}})
        ASSERT_TRUE(list.append(it));
    std::vector<int> tags;
    for (unsigned i = 0; i < list.entries(); ++i) tags.push_back(list.at(i).tag);
    EXPECT_EQ(tags, (std::vector<int>{4, 1, 0, 2, 3}));
}

TEST(KttlList, SortedThroughTheBaseInterface) {
    KT_ListValSrt<int> sorted;
    // Appending through the base reference must still sort; a plain append would leave 9, 2, 7.
    KTTL::KT_ListBase<int>& base = sorted;
    for (int v : {9, 2, 7}) ASSERT_TRUE(base.append(v));
    EXPECT_EQ(values(sorted), (std::vector<int>{2, 7, 9}));
}

TEST(KttlList, AssignmentAndCopy) {
    KT_ListVal<int> plain;
    for (int v : {3, 1, 2}) ASSERT_TRUE(plain.append(v));
    KT_ListValSrt<int> sorted;
    // This element must vanish, as assign replaces the old contents and sorts the new ones.
    ASSERT_TRUE(sorted.append(100));
    ASSERT_TRUE(sorted.assign(plain));
    EXPECT_EQ(values(sorted), (std::vector<int>{1, 2, 3}));
    KT_ListVal<int> copy(plain);
    copy.clear();
    EXPECT_EQ(values(plain), (std::vector<int>{3, 1, 2}));
    KT_ListVal<int> assigned;
    assigned = plain;
    EXPECT_EQ(values(assigned), (std::vector<int>{3, 1, 2}));
    KT_ListVal<KT_String> strings;
    // The appended argument may refer to the list's own storage, so append must keep the value
    // intact while it moves the elements to a larger block.
    ASSERT_TRUE(strings.append(u"a"));
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(strings.append(strings.at(0))) << "appending an own element";
    EXPECT_EQ(strings.at(300), u"a");
}

TEST(KttlList, PointerListsCompareObjectsAndOwnNothing) {
    Tracked::alive = 0;
    {
        KT_ListPtrSrt<Tracked> list;
        Tracked* a = new Tracked(3);
        Tracked* b = new Tracked(1);
        ASSERT_TRUE(list.append(a));
        ASSERT_TRUE(list.append(b));
        ASSERT_TRUE(list.append(nullptr));
        EXPECT_EQ(list.at(0)->key, 1) << "objects are compared, not addresses";
        EXPECT_EQ(list.at(1)->key, 3);
        EXPECT_EQ(list.at(2), nullptr) << "a null pointer is never less, so it goes last";
        // A separate object with the same key as a: finding a through it shows that the search
        // goes by key and not by address.
        Tracked probe(3);
        unsigned index = 0;
        EXPECT_TRUE(list.find(&probe, nullptr, &index));
        EXPECT_EQ(list.at(index), a);
        list.clear();
        // The three are a, b and probe.
        EXPECT_EQ(Tracked::alive, 3) << "clear keeps the objects";
        ASSERT_TRUE(list.append(a));
        ASSERT_TRUE(list.append(nullptr));
        ASSERT_TRUE(list.append(b));
        // Deletes a and b and copes with the null entry between them; probe was never in the list
        // and stays alive until the scope ends.
        list.clear_destroy();
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_EQ(list.entries(), 0u);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(KttlList, GrowStepAndResize) {
    KT_ListVal<int> list;
    // A step of 0 would never make room, so it is raised to 1; two appends then give exactly two
    // slots.
    list.set_grow_step(0);
    EXPECT_EQ(list.grow_step(), 1u);
    ASSERT_TRUE(list.append(1));
    ASSERT_TRUE(list.append(2));
    EXPECT_EQ(list.capacity(), 2u);
    ASSERT_TRUE(list.resize(10));
    EXPECT_EQ(list.capacity(), 10u);
    // Resizing below the count trims the spare slots but drops no element: the capacity falls from
    // 10 to 2, and only an empty list reaches 0.
    ASSERT_TRUE(list.resize(0));
    EXPECT_EQ(list.capacity(), 2u);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2}));
    KT_ListVal<int> empty;
    ASSERT_TRUE(empty.resize(5));
    ASSERT_TRUE(empty.resize(0));
    EXPECT_EQ(empty.capacity(), 0u);
}

TEST(KttlList, Iterators) {
    KT_ListVal<int> empty;
    KTTL::KT_ListValIterator<int> it0(empty);
    EXPECT_TRUE(it0.at_end());
    KT_ListVal<int> two;
    ASSERT_TRUE(two.append(10));
    ASSERT_TRUE(two.append(20));
    KTTL::KT_ListValIterator<int> it(two);
    std::vector<int> seen;
    for (it.reset(); !it.at_end(); it.next()) seen.push_back(it.current());
    EXPECT_EQ(seen, (std::vector<int>{10, 20}));
    it.reset();
    // Skipping three places in a list of two stops at the end instead of running past it.
    it.skip(3);
    EXPECT_TRUE(it.at_end());
    EXPECT_EQ(it.current(), 0) << "past the end: the list's placeholder";
    // An iterator without a list reports the end at once, so a loop over it does nothing.
    KTTL::KT_ListValIterator<int> none;
    EXPECT_TRUE(none.at_end());
}

}  // namespace kttl_list_test
