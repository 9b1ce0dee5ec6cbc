/*
 * Tests the linked lists and the hash map built on the KTTL templates. The list tests change both
 * ends and the middle, then check the head, tail and links that such changes must keep in step.
 * The map tests cover the order within buckets, duplicate keys, and the deletion of stored objects
 * by remove and clear_destroy. An instance counter in the stored type shows which deletions took
 * place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/kttl_hmap.h"
#include "core/kttl_slist.h"
#include "log_capture.h"

namespace kttl_linked_test {

using KTTL::KT_DListVal;
using KTTL::KT_SListVal;

template <class L>
std::vector<int> linked_values(L& list) {
    std::vector<int> out;
    KTTL::KT_SListValIterator<int> it(list);
    for (; !it.at_end(); it.next()) out.push_back(it.current());
    return out;
}

TEST(KttlLinked, HeadAndTail) {
    KT_SListVal<int> list;
    ASSERT_TRUE(list.append(1));
    EXPECT_EQ(list.head(), list.tail());
    ASSERT_TRUE(list.append(2));
    auto* tail = list.tail();
    ASSERT_TRUE(list.insert_at(0, 0));
    // Inserting at the front must leave the tail node itself in place, hence the comparison of
    // pointers rather than values.
    EXPECT_EQ(list.tail(), tail);
    EXPECT_EQ(linked_values(list), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(list.remove_at(2));
    EXPECT_EQ(list.tail()->value, 1);
    // Index 2 equals the count, so this insertion appends and has to move the tail.
    ASSERT_TRUE(list.insert_at(2, 5));
    EXPECT_EQ(list.tail()->value, 5);
    ASSERT_TRUE(list.remove_at(0));
    ASSERT_TRUE(list.remove_at(0));
    ASSERT_TRUE(list.remove_at(0));
    EXPECT_EQ(list.entries(), 0u);
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);
}

TEST(KttlLinked, MissingElementsFailSilently) {
    LogCapture log;
    KT_SListVal<int> list;
    ASSERT_TRUE(list.append(1));
    EXPECT_FALSE(list.remove(7));
    EXPECT_FALSE(list.remove_at(3));
    // A missing index reads as 0 for int, which looks the same as a stored 0.
    EXPECT_EQ(list.at(3), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST(KttlLinked, DoublyLinkedWalksFromTheNearerEnd) {
    KT_DListVal<int> list;
    for (int v = 0; v < 5; ++v) ASSERT_TRUE(list.append(v * 10));
    EXPECT_EQ(list.at(3), 30);
    EXPECT_EQ(list.at(4), 40);
    EXPECT_EQ(list.at(5), 0);
    ASSERT_TRUE(list.remove_at(0));
    EXPECT_EQ(list.head()->prev, nullptr);
    // The list is 10, 20, 30, 40 by now, so 25 lands between 20 and 30. The walk along prev proves
    // that the backward links were updated too.
    ASSERT_TRUE(list.insert_at(2, 25));
    std::vector<int> backwards;
    for (auto* n = list.tail(); n; n = n->prev) backwards.push_back(n->value);
    EXPECT_EQ(backwards, (std::vector<int>{40, 30, 25, 20, 10}));
    ASSERT_TRUE(list.remove(40));
    EXPECT_EQ(list.tail()->value, 30);
    EXPECT_EQ(list.tail()->next, nullptr);
}

TEST(KttlLinked, IteratorAndCopy) {
    KT_SListVal<int> list;
    for (int v : {1, 2, 3}) ASSERT_TRUE(list.append(v));
    KTTL::KT_SListValIterator<int> it(list);
    it.skip(3);
    EXPECT_TRUE(it.at_end());
    EXPECT_EQ(it.current(), 0);
    KT_SListVal<int> copy(list);
    // Removing from the copy must not touch the source, so the two cannot share nodes.
    ASSERT_TRUE(copy.remove_at(0));
    EXPECT_EQ(linked_values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(linked_values(copy), (std::vector<int>{2, 3}));
    int found = 0;
    unsigned index = 0;
    EXPECT_TRUE(list.find(3, &found, &index));
    EXPECT_EQ(index, 2u);
}

// Counts constructed minus destroyed objects, so a test can tell whether the map deleted what it
// held.
struct Value {
    static inline int alive = 0;
    int v;
    explicit Value(int x) : v(x) { ++alive; }
    ~Value() { --alive; }
};

using Map = KTTL::KT_HMapPtr<unsigned, Value>;

std::vector<unsigned> keys(Map& map) {
    std::vector<unsigned> out;
    KTTL::KT_HMapPtrIterator<unsigned, Value> it(map);
    for (it.reset(); !it.at_end(); it.next()) out.push_back(it.key());
    return out;
}

TEST(KttlHMap, NewMap) {
    Map map;
    EXPECT_EQ(map.entries(), 0u);
    EXPECT_EQ(map.buckets(), 512u);
    KTTL::KT_HMapPtrIterator<unsigned, Value> it(map);
    EXPECT_TRUE(it.at_end());
    EXPECT_EQ(map.lookup(3), nullptr);
}

TEST(KttlHMap, IterationOrderFollowsBuckets) {
    Value::alive = 0;
    Map map;
    // With 512 buckets, 517 - 512 = 5 puts keys 517 and 5 in one bucket. Iteration visits bucket 3
    // first, then bucket 5 in insertion order.
    ASSERT_TRUE(map.insert(517, new Value(517)));
    ASSERT_TRUE(map.insert(3, new Value(3)));
    ASSERT_TRUE(map.insert(5, new Value(5)));
    EXPECT_EQ(keys(map), (std::vector<unsigned>{3, 517, 5}));
    map.clear_destroy();
    EXPECT_EQ(Value::alive, 0);
}

TEST(KttlHMap, DuplicateKeys) {
    LogCapture log;
    Value::alive = 0;
    Map map;
    Value* first = new Value(1);
    Value* second = new Value(2);
    ASSERT_TRUE(map.insert(7, first));
    ASSERT_TRUE(map.insert(7, second));
    EXPECT_EQ(map.entries(), 2u);
    EXPECT_EQ(map.lookup(7), first);
    // Removes and deletes just the earliest entry for the key, which uncovers the second one.
    EXPECT_TRUE(map.remove(7));
    EXPECT_EQ(Value::alive, 1);
    EXPECT_EQ(map.lookup(7), second);
    // Removing an absent key counts as success and logs nothing.
    EXPECT_TRUE(map.remove(12345));
    EXPECT_TRUE(log.lines().empty());
    map.clear_destroy();
    EXPECT_EQ(Value::alive, 0);
    EXPECT_EQ(map.entries(), 0u);
    // Lives on the stack, which works because the insert below is refused: after clear_destroy the
    // map takes no more entries and so never owns it.
    Value extra(9);
    EXPECT_FALSE(map.insert(1, &extra));
    EXPECT_EQ(log.count_containing("Error indicator: kttl_hmap.h, line: "), 1u);
    EXPECT_EQ(map.lookup(1), nullptr);
    EXPECT_TRUE(map.remove(1));
}

TEST(KttlHMap, IteratorSurvivesRemovalOfOtherEntries) {
    Value::alive = 0;
    Map map;
    for (unsigned k = 0; k < 2000; k += 3)
        ASSERT_TRUE(map.insert(k, new Value(static_cast<int>(k))));
    KTTL::KT_HMapPtrIterator<unsigned, Value> it(map);
    unsigned visited = 0;
    for (it.reset(); !it.at_end();) {
        const unsigned key = it.key();
        // The iterator moves on before its former entry is deleted; the other order would leave it
        // on a freed entry.
        it.next();
        ASSERT_TRUE(map.remove(key));
        ++visited;
    }
    // The keys run 0, 3, ..., 1998, and 1998 / 3 + 1 = 667.
    EXPECT_EQ(visited, 667u);
    EXPECT_EQ(map.entries(), 0u);
    EXPECT_EQ(Value::alive, 0);
}

TEST(KttlHMap, ValueMap) {
    KTTL::KT_HMapVal<unsigned, int> map;
    ASSERT_TRUE(map.insert(1024, 5));
    EXPECT_EQ(map.lookup(1024), 5);
    // Keys 0 and 1024 share bucket 0, so this fails if lookup does not compare the key itself.
    EXPECT_EQ(map.lookup(0), 0);
}

}  // namespace kttl_linked_test
