/*
 * Checks the order in which an allocator gives out, takes back and reissues ids, counting from 1.
 * Each test drives a fresh allocator through assignId and revokeId, and some then read the top
 * through highestId.
 */
#include <gtest/gtest.h>

#include "molgraph/util/IdAllocator.h"

namespace {

typedef Utility::IdAllocator<int, 1> Allocator;

TEST(IdAllocator, HandsOutIdsFromOne)
{
    Allocator ids;
    EXPECT_EQ(ids.assignId(), 1);
    EXPECT_EQ(ids.assignId(), 2);
    EXPECT_EQ(ids.assignId(), 3);
}

TEST(IdAllocator, ReusesLargestReleasedIdFirst)
{
    Allocator ids;
    for (int i = 0; i < 6; ++i)
        ids.assignId();
    EXPECT_TRUE(ids.revokeId(2));
    EXPECT_TRUE(ids.revokeId(4));
    // Ids 1 to 6 are out and 2 and 4 are back, so 4 is expected first, then 2, and only then a new
    // top of 7.
    EXPECT_EQ(ids.assignId(), 4);
    EXPECT_EQ(ids.assignId(), 2);
    EXPECT_EQ(ids.assignId(), 7);
}

TEST(IdAllocator, RevokingTopDropsReleasedIdsBelowIt)
{
    Allocator ids;
    for (int i = 0; i < 5; ++i)
        ids.assignId();
    EXPECT_TRUE(ids.revokeId(3));
    EXPECT_TRUE(ids.revokeId(4));
    EXPECT_TRUE(ids.revokeId(5)); // top falls past 4 and 3
    EXPECT_EQ(ids.highestId(), 2);
    EXPECT_TRUE(ids.releasedIds().empty());
    EXPECT_EQ(ids.assignId(), 3);
}

TEST(IdAllocator, RefusesIdsOutsideRangeAndDoubleRelease)
{
    Allocator ids;
    ids.assignId();
    ids.assignId();
    ids.assignId();
    struct Case {
        int id;
        bool expected;
    } cases[] = {{0, false}, {-4, false}, {9, false}, {2, true}, {2, false}};
    // The cases share one allocator and run in order: the second 2 fails because the first one
    // already released it.
    for (const Case& c : cases)
        EXPECT_EQ(ids.revokeId(c.id), c.expected) << "id " << c.id;
    EXPECT_EQ(ids.highestId(), 3);
}

TEST(IdAllocator, ClearStartsAgainAtOne)
{
    Allocator ids;
    ids.assignId();
    ids.assignId();
    ids.revokeId(1);
    ids.clearIds();
    EXPECT_EQ(ids.highestId(), 0);
    EXPECT_EQ(ids.assignId(), 1);
    EXPECT_EQ(ids.assignId(), 2);
}

} // namespace
