/*
 * Tests range lists such as "1,3,5-12": the parser turns text into ranges in a store, and the
 * store clamps, merges and orders what is added. Parser failures are told by the return value and
 * a static message. The stores here span 1 to 100000, the limits that clamped and open-ended
 * ranges take on.
 */
#include "utility/Ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Utility::Ranges::Range;
using Utility::Ranges::RangeParser;
using Utility::Ranges::RangeStore;

namespace {

typedef std::vector<std::pair<int, int>> Pairs;

// Copies the ranges in stored order, so that a comparison checks their order as well as their
// limits.
Pairs toPairs(const RangeStore<int>& store)
{
    Pairs pairs;
    for (const Range<int>& range : store)
        pairs.emplace_back(range.first, range.last);
    return pairs;
}

} // namespace

TEST(RangeParserTest, ReadsPageTexts)
{
    struct Case {
        std::string text;
        bool ok;
        Pairs ranges;
        std::string error;
    };
    // A missing end takes the store's limit: "7-" runs to 100000 and "-5" starts at 1. Reversed
    // ends are swapped and fractions cut off. Positions in messages count from 0 and include the
    // equals sign, and ranges read before the bad letter stay in the store, as "1,a" shows.
    const std::vector<Case> cases = {
        {"=1,3,5-12", true, {{1, 1}, {3, 3}, {5, 12}}, ""},
        {"1,3,5-12", true, {{1, 1}, {3, 3}, {5, 12}}, ""},
        {"12-5", true, {{5, 12}}, ""},
        {"0-3", true, {{1, 3}}, ""},
        {"200000", true, {{100000, 100000}}, ""},
        {"7-", true, {{7, 100000}}, ""},
        {"-5", true, {{1, 5}}, ""},
        {"2.9", true, {{2, 2}}, ""},
        // Far beyond the int range: clamped before the conversion.
        {"99999999999999999999999999999999999999999", true, {{100000, 100000}}, ""},
        {"1 2", false, {}, "Letter at position 1,  , is invalid"},
        {"1,a", false, {{1, 1}}, "Letter at position 2, a, is invalid"},
        {"a", false, {}, "Letter at position 0, a, is invalid"},
        {"=x", false, {}, "Letter at position 1, x, is invalid"},
        {"", false, {}, "No valid range has been specified"},
        {",-,", false, {}, "No valid range has been specified"},
    };
    for (const Case& c : cases) {
        RangeStore<int> store(1, 100000);
        store.add(Range<int>(40, 50)); // parse starts by emptying the store
        // The message is static and outlasts a call, so it is cleared to keep one row's error from
        // satisfying the next.
        RangeParser<int>::mErrorMessage.clear();
        EXPECT_EQ(c.ok, RangeParser<int>::parse(c.text, store)) << c.text;
        EXPECT_EQ(c.ranges, toPairs(store)) << c.text;
        if (!c.ok) {
            EXPECT_EQ(c.error, RangeParser<int>::mErrorMessage) << c.text;
        }
    }
}

TEST(RangeStoreTest, AddMergesOverlapsAndKeepsOrder)
{
    struct Case {
        Pairs stored;
        std::pair<int, int> added;
        Pairs expected;
    };
    // In the first row 3-8 overlaps 1-5 and stretches it to 1-8. Ranges that do not touch stay
    // apart, sorted by start, and -5 to 200000 is cut to the store's limits.
    const std::vector<Case> cases = {
        {{{1, 5}}, {3, 8}, {{1, 8}}},
        {{{2, 6}}, {1, 3}, {{1, 6}}},
        {{{2, 6}}, {3, 4}, {{2, 6}}},
        {{{5, 6}}, {1, 2}, {{1, 2}, {5, 6}}},
        {{{1, 2}}, {5, 6}, {{1, 2}, {5, 6}}},
        // An enclosing range is inserted beside the stored one.
        {{{3, 4}}, {1, 10}, {{3, 4}, {1, 10}}},
        {{}, {-5, 200000}, {{1, 100000}}},
    };
    for (const Case& c : cases) {
        RangeStore<int> store(1, 100000);
        for (const auto& range : c.stored)
            store.add(Range<int>(range.first, range.second));
        store.add(Range<int>(c.added.first, c.added.second));
        EXPECT_EQ(c.expected, toPairs(store)) << c.added.first << ".." << c.added.second;
    }
}

TEST(RangeStoreTest, ContainsAnswersForEveryStoredRange)
{
    RangeStore<int> store(1, 100000);
    EXPECT_FALSE(store.contains(1));
    // Adds 0-2, 10-12 and so on up to 110-112. The gaps keep all twelve apart, so 112 tests the
    // last range and 5 falls between two.
    for (int i = 0; i < 12; ++i) // past the first growth step
        store.add(Range<int>(i * 10, i * 10 + 2));
    EXPECT_EQ(12, store.size());
    EXPECT_TRUE(store.contains(1));
    EXPECT_TRUE(store.contains(112));
    EXPECT_FALSE(store.contains(5));
    EXPECT_EQ(1, store.get(0).first); // 0 clamped to the lower bound
}
