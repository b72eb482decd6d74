#include "batch/geometry/StatTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string shown(const StatTable& table, int lineWidth)
{
    std::ostringstream out;
    table.Show(out, lineWidth);
    return out.str();
}

// Range 1..5 with counts 5, 5, 0, 0, 0.
class StatTableTwoBins : public ::testing::Test {
protected:
    StatTableTwoBins() : table(1, 5)
    {
        for (int i = 0; i < 5; ++i) {
            table.Add(1);
            table.Add(2);
        }
    }
    StatTable table;
};

TEST_F(StatTableTwoBins, WindowSearches)
{
    EXPECT_EQ(table.FindGap(2, 2, 0), 3);
    int position = 0;
    EXPECT_EQ(table.FindMaxPeak(2, 2, position), 10);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(table.FindPeakBack(2, 10), 2); // sum exactly 10
    EXPECT_EQ(table.FindPeakBack(2, 9), 1);  // sum 10 > 9
    EXPECT_EQ(table.FindPeakBack(2, 11), 2); // never reached: stops at the bottom window
}

TEST_F(StatTableTwoBins, ShowWritesOneBarPerValue)
{
    EXPECT_EQ(shown(table, 22), "1:\t-----5\n2:\t-----5\n");
    // lineWidth 12 or less counts as 13: one character per bar unit, scale 6.
    EXPECT_EQ(shown(table, 12), "1:\t5\n2:\t5\n");
    EXPECT_EQ(shown(table, -4), "1:\t5\n2:\t5\n");
}

TEST_F(StatTableTwoBins, OutOfRangeArgumentsStayInsideTheBins)
{
    // Width below 1 counts as 1, start above the range as its top; ASan
    // reports any read outside the bins.
    int position = -1;
    EXPECT_EQ(table.FindMaxPeak(2, 0, position), 5);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(table.FindMaxPeak(100, -3, position), 0);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(table.FindGap(INT_MAX, 2, 0), 5); // window 4..5 is empty
    EXPECT_EQ(table.FindGap(INT_MIN, INT_MIN, 0), 3);
    EXPECT_EQ(table.FindPeak(INT_MAX, 0, 1), 5);
    EXPECT_EQ(table.FindPeakBack(-1, 5), 2);
    // A width larger than the range is cut to it: the peak is the total.
    EXPECT_EQ(table.FindMaxPeak(1, 100, position), 10);
    EXPECT_EQ(position, 5);
}

TEST(StatTable, GapSearch)
{
    StatTable table(0, 9);
    for (int v : {0, 1, 1, 2, 4, 4, 4, 7})
        table.Add(v);
    struct Case {
        int start;
        int width;
        int threshold;
        int expected;
    };
    const Case cases[] = {
        {0, 1, 0, 3},    // first empty bin after 2
        {0, 2, 1, 3},    // window 2..3 falls to 1; the last occupied bin entering was 2
        {0, 3, 10, 3},   // first window 0..2 already at or below threshold: its last occupied + 1
        {5, 1, 0, 6},    // first window 5 already empty: its first value + 1
        {0, 10, 0, 10},  // never falls to threshold: maxValue + 1
        {7, 3, 0, 10},   // windows 5..7, 6..8, 7..9 all hold 7: maxValue + 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.FindGap(c.start, c.width, c.threshold), c.expected)
            << c.start << " " << c.width << " " << c.threshold;
}

TEST(StatTable, PeakSearchUpward)
{
    StatTable table(0, 9);
    for (int v : {3, 3, 5, 5, 5, 9})
        table.Add(v);
    struct Case {
        int start;
        int width;
        int threshold;
        int expected;
    };
    const Case cases[] = {
        {0, 1, 2, 3}, // bin 3 reaches 2 exactly: its value
        {0, 1, 3, 5}, // bin 5 reaches 3 exactly
        {0, 1, 1, 4}, // bin 3 holds 2 > 1: value + 1
        {0, 2, 5, 9}, // no window of two reaches 5: the top value
        {6, 1, 4, 9}, // never reached: the top value
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.FindPeak(c.start, c.width, c.threshold), c.expected)
            << c.start << " " << c.width << " " << c.threshold;
}

TEST(StatTable, MaxPeakKeepsTheEarlierOfEqualWindows)
{
    StatTable table(10, 19);
    for (int v : {11, 11, 15, 15, 18})
        table.Add(v);
    int position = 0;
    EXPECT_EQ(table.FindMaxPeak(0, 1, position), 2);
    EXPECT_EQ(position, 11);
    EXPECT_EQ(table.FindMaxPeak(0, 3, position), 2);
    EXPECT_EQ(position, 12);
    EXPECT_EQ(table.FindMaxPeak(13, 4, position), 3);
    EXPECT_EQ(position, 18);
}

TEST(StatTable, ShowWithOutOfRangeValuesAndScaling)
{
    StatTable fresh(1, 3);
    EXPECT_EQ(shown(fresh, 40), "");

    StatTable table(1, 3);
    table.Add(0);
    table.Add(2);
    table.Add(2);
    table.Add(9);
    EXPECT_EQ(table.belowCount, 1);
    EXPECT_EQ(table.aboveCount, 1);
    EXPECT_EQ(shown(table, 22), "Below:\t-1\n\n1:\t0\n2:\t--2\n3:\t0\n\nAbove:\t-1\n");

    // Only a value below: the chart starts at minValue and ends at the highest seen.
    StatTable below(5, 8);
    below.Add(-100);
    below.Add(6);
    EXPECT_EQ(shown(below, 22), "Below:\t-1\n\n5:\t0\n6:\t-1\n");

    // Bars are scaled so none reaches lineWidth - 12 characters.
    StatTable big(0, 0);
    for (int i = 0; i < 25; ++i)
        big.Add(0);
    EXPECT_EQ(shown(big, 22), "0:\t--------25\n"); // scale 25 / 10 + 1 = 3
}

TEST(StatTable, SizeConstructorAndBadRanges)
{
    StatTable table(4);
    EXPECT_EQ(table.minValue, 0);
    EXPECT_EQ(table.maxValue, 3);
    EXPECT_EQ(table.lowestSeen, 4);
    EXPECT_EQ(table.highestSeen, -1);
    table.Add(3);
    table.Add(4);
    EXPECT_EQ(table.lowestSeen, 3);
    EXPECT_EQ(table.highestSeen, 3);
    EXPECT_EQ(table.aboveCount, 1);

    EXPECT_THROW(StatTable(0), std::invalid_argument);
    EXPECT_THROW(StatTable(-5), std::invalid_argument);
    EXPECT_THROW(StatTable(5, 4), std::invalid_argument);
    EXPECT_THROW(StatTable(INT_MIN, INT_MAX), std::invalid_argument);

    // Ranges at the int limits count values without overflow.
    StatTable top(INT_MAX - 2, INT_MAX);
    top.Add(INT_MAX);
    top.Add(INT_MIN);
    EXPECT_EQ(top.belowCount, 1);
    EXPECT_EQ(top.FindGap(INT_MAX, 1, 0), INT_MAX);
    EXPECT_EQ(shown(top, 22), "Below:\t-1\n\n2147483645:\t0\n2147483646:\t0\n2147483647:\t-1\n");
}

} // namespace
