/*
 * Exercises the element stores, which hand out elements by index, name or id, and one store that
 * keeps a single copy of equal elements. A lookup that finds nothing answers with a reference to a
 * null element instead of failing, so the tests recognise a miss by its address, an empty name or
 * an id of -1. Each test fills its own local stores, so none depends on another.
 */
#include "utility/Stores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Utility::Stores;

namespace {

// Elements may share mName, so mValue tells which of them a lookup returned.
struct Named {
    Named() = default;
    Named(const std::string& name, int value) : mName(name), mValue(value) {}
    const std::string& getName() const { return mName; }
    std::string mName;
    int mValue = 0;
};

struct Record : IdElement {
    Record() = default;
    explicit Record(int value) : mValue(value) {}
    int mValue = 0;
};

} // namespace

TEST(IndexedElementStoreTest, EmptyStoreAnswersWithNullElement)
{
    IndexedElementStore<int> store(5);
    EXPECT_FALSE(store.has(0));
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(&store.get(0), &store.getLast());
    // A write through the null reference changes nothing stored.
    store.get(3) = 42;
    EXPECT_EQ(0, store.size());
}

TEST(IndexedElementStoreTest, OutOfRangeIndexesGiveNullElement)
{
    IndexedElementStore<int> store(5);
    store.add(7);
    store.add(8);
    // Kept only for its address: a negative index, size() itself (2 here) and a far index must all
    // lead to this one object.
    const int* null = &store.get(-1);
    EXPECT_EQ(null, &store.get(store.size()));
    EXPECT_EQ(null, &store.get(1000));
    EXPECT_NE(null, &store.get(0));
    EXPECT_EQ(7, store.get(0));
    EXPECT_EQ(8, store.getLast());
    EXPECT_TRUE(store.has(1));
    EXPECT_FALSE(store.has(2));
}

TEST(IndexedElementStoreTest, CapacityGrowsByFixedStep)
{
    struct Case {
        int adds;
        int capacity;
    };
    // Capacity grows by 5, and only when a full store takes another element: 5 adds stay at 5, the
    // 6th gives 10, the 11th gives 15.
    const std::vector<Case> cases = {{1, 5}, {3, 5}, {5, 5}, {6, 10}, {10, 10}, {11, 15}};
    for (const Case& c : cases) {
        IndexedElementStore<int> store(5);
        for (int i = 0; i < c.adds; ++i)
            store.add(i);
        EXPECT_EQ(c.capacity, store.capacity()) << c.adds << " adds";
        EXPECT_EQ(c.adds, store.size());
    }
}

TEST(IndexedElementStoreTest, SortReordersAndCopiesAreIndependent)
{
    IndexedElementStore<int> store(5);
    store.sort([](const int& a, const int& b) { return a < b; }); // empty: no-op
    for (int v : {5, 1, 4, 2})
        store.add(v);
    // Taken before the second sort, so the copy keeps 5, 1, 4, 2 and still starts with 5.
    IndexedElementStore<int> copy(store);
    store.sort([](const int& a, const int& b) { return a < b; });
    EXPECT_EQ(1, store.get(0));
    EXPECT_EQ(5, store.getLast());
    EXPECT_EQ(5, copy.get(0));
    EXPECT_EQ(5u, copy.getGrowthStep());
}

// Both elements named "a" stay stored: the name leads to the later one (3), index 0 still to the
// earlier one (1).
TEST(IndexedNamedElementStoreTest, LaterElementOfSameNameWinsByName)
{
    IndexedNamedElementStore<Named> store("group");
    store.add(Named("a", 1));
    store.add(Named("b", 2));
    store.add(Named("a", 3));
    EXPECT_EQ(3, store.get("a").mValue);
    EXPECT_EQ(1, store.get(0).mValue);
    EXPECT_EQ(2, store.get("b").mValue);
    EXPECT_EQ("group", store.getName());
}

TEST(IndexedNamedElementStoreTest, UnknownNameGivesNullAndWritesDoNotLeak)
{
    IndexedNamedElementStore<Named> store;
    store.add(Named("a", 1));
    // A missing name and an index past the end share one null element; the 77 written to it must
    // not show up under "a".
    Named& missing = store.get("zzz");
    EXPECT_EQ(&missing, &store.get(99));
    missing.mValue = 77;
    EXPECT_EQ(1, store.get("a").mValue);
    EXPECT_EQ(1, store.size());
    EXPECT_FALSE(store.hasName("zzz"));
    EXPECT_TRUE(store.hasName("a"));
}

TEST(IndexedNamedElementStoreTest, NamedStoresNestAndCopyWithTheirNames)
{
    // A store has getName() just as Named does, so it can itself be an element of a named store.
    IndexedNamedElementStore<IndexedNamedElementStore<Named>> outer;
    IndexedNamedElementStore<Named> inner("inner");
    inner.add(Named("x", 9));
    outer.add(inner);
    IndexedNamedElementStore<IndexedNamedElementStore<Named>> copy = outer;
    EXPECT_EQ(9, copy.get("inner").get("x").mValue);
    EXPECT_EQ("", copy.get("missing").getName());
}

// The indexed and listed stores number from 1 in order of adding and overwrite the preset 40 to
// 42; the map store numbers from 0 as it creates.
TEST(IdStoresTest, IdsFollowInsertionOrCreation)
{
    IndexedIdElementStore<Record> indexed;
    IdElementStore<Record> listed;
    for (int i = 0; i < 3; ++i) {
        Record r(i);
        r.setId(40 + i); // ids given by the stores replace these
        indexed.add(r);
        listed.add(r);
    }
    IdElementMapStore<Record> map;
    std::vector<int> mapIds;
    for (int i = 0; i < 3; ++i)
        mapIds.push_back(map.create().getId());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i + 1, indexed.get(i).getId());
    int expected = 1;
    auto range = listed.elements();
    for (auto it = range.first; it != range.second; ++it)
        EXPECT_EQ(expected++, it->getId());
    EXPECT_EQ(3, listed.last().getId());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), mapIds);
    EXPECT_TRUE(map.has(2));
    EXPECT_EQ(-1, map.get(5).getId());
}

TEST(IdElementTest, CopyKeepsId)
{
    Record r;
    EXPECT_EQ(-1, r.getId());
    r.setId(4);
    Record copy(r);
    Record assigned;
    assigned = r;
    EXPECT_EQ(4, copy.getId());
    EXPECT_EQ(4, assigned.getId());
}

// std::less sets the order, so first() is 1 although 3 was added before it.
TEST(UniqueElementStoreTest, KeepsOneOfEachInOrder)
{
    UniqueElementStore<int, std::less<int>> store;
    EXPECT_TRUE(store.add(3));
    EXPECT_TRUE(store.add(1));
    EXPECT_FALSE(store.add(3));
    EXPECT_EQ(2, store.size());
    EXPECT_EQ(1, store.first());
    EXPECT_TRUE(store.has(3));
    EXPECT_FALSE(store.has(2));
}
