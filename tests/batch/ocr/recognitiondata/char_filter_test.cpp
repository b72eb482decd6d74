// Character filters and the filter files.

#include "DataFiles.h"

#include "batch/ocr/CharFilter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using datatest::filterOf;
using datatest::membersOf;

// Checks the set of character codes 32 to 127 and the loader that reads a file of such sets. The
// CharFilter tests build sets from strings and read them back in ascending order, so results
// compare as plain text. The FilterSet tests write a scratch file, load it, and compare the
// members of each filter and the captured error text. An empty set has two meanings here: as the
// restriction in an intersection it lets everything through, but as the candidates it stays empty.
TEST(CharFilterTest, AllValuesLeaveOutTheBlank)
{
    CharFilter all;
    all.InitAllValues();
    EXPECT_FALSE(all.IsInFilter(32));
    EXPECT_TRUE(all.IsInFilter(127));
    // 32 to 127 are 96 codes; without the blank 95 remain, starting with '!' at 33.
    EXPECT_EQ(95, all.Number_of_Elements());
    EXPECT_EQ('!', all.GetTheFirst_inSet());
    all.InitEmpty();
    EXPECT_TRUE(all.IsEmpty());
    // 0 can stand for "no member" because codes below 32 are not accepted.
    EXPECT_EQ(0, all.GetTheFirst_inSet());
}

TEST(CharFilterTest, CodesOutsideTheRangeAreIgnored)
{
    CharFilter filter;
    for (int c : {-1, 0, 31, 128, 200, 255, 1000})
        filter.Add(c);
    // Bytes from 0x80 up are negative where char is signed, so Load has to refuse values on both
    // sides of the range.
    filter.Load("\x80\xff\x1f");
    EXPECT_TRUE(filter.IsEmpty());
    for (int c : {-1, 31, 128, 255})
        EXPECT_FALSE(filter.IsInFilter(c)) << c;
    // Both ends of the range are accepted when named, including the blank that InitAllValues
    // leaves out.
    filter.Load(" ~\x7f");
    EXPECT_EQ(" ~\x7f", membersOf(filter));
    // Starting from a code outside the range gives 0, not the first member, though the set has
    // three.
    EXPECT_EQ(0, filter.GetTheNextAfter(static_cast<char>(0xE9)));
    EXPECT_EQ(0, filter.GetTheNextAfter(10));
}

TEST(CharFilterTest, IntersectionAndEmptySets)
{
    CharFilter candidates = filterOf("abc");
    CharFilter().Intersect(&candidates);
    EXPECT_EQ("abc", membersOf(candidates)); // an empty filter restricts nothing
    // The argument is narrowed in place, and the object called on supplies the restriction.
    filterOf("bcd").Intersect(&candidates);
    EXPECT_EQ("bc", membersOf(candidates));
    CharFilter empty;
    filterOf("bcd").Intersect(&empty);
    EXPECT_TRUE(empty.IsEmpty());
    filterOf("x").Intersect(&candidates);
    EXPECT_TRUE(candidates.IsEmpty());
}

TEST(CharFilterTest, IntersectCardCountsGroups)
{
    struct Case {
        const char* a;
        const char* b;
        int groups;
    };
    // The result counts the groups that have a shared member, not the shared members: AB and ABC
    // share two capitals but score 1, while Aa with itself scores 2. In !Aa against "Ab only A is
    // shared, so the other two groups add nothing.
    const Case cases[] = {
        {"AB", "ABC", 1}, {"Aa", "Aa", 2},    {"A", "B", 0},     {"", "A", 0},
        {"A", "", 0},     {"!Aa", "\"Ab", 1}, {"!Aa", "!Aa", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.groups, filterOf(c.a).Get_IntersectCard(filterOf(c.b))) << c.a << " " << c.b;
}

TEST(CharFilterTest, WalkingTheMembers)
{
    const CharFilter filter = filterOf("zA5");
    EXPECT_EQ('5', filter.GetTheFirst_inSet());
    EXPECT_EQ('A', filter.GetTheNextAfter('5'));
    EXPECT_EQ('z', filter.GetTheNextAfter('A'));
    EXPECT_EQ(0, filter.GetTheNextAfter('z'));
    // 127 is the last code, so the walk must end there instead of looking past the range.
    EXPECT_EQ(0, filterOf("\x7f").GetTheNextAfter(127));
    EXPECT_EQ("5Az", membersOf(filter));
    EXPECT_EQ(3, filter.Number_of_Elements());
    EXPECT_TRUE(filter == filterOf("Az5"));
    EXPECT_FALSE(filter == filterOf("Az"));
}

TEST(CharFilterTest, Print)
{
    std::ostringstream out;
    filterOf("ba").Print(out);
    CharFilter().Print(out);
    EXPECT_EQ("\nList_of_val:\tab\n\nList_of_val:\tis empty !\n", out.str());
}

std::vector<std::string> loadedMembers(const FilterSet& set)
{
    std::vector<std::string> out;
    for (int i = 0; i < set.GetFilterNum(); ++i)
        out.push_back(membersOf(set.filters[i]));
    return out;
}

TEST(FilterSetTest, ReadsHeadersCommentsAndMembers)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> filters;
    };
    // A header such as 0_a starts a filter, and just the token after it gives the members. If that
    // token is another header, a comment mark or contains '=', the filter stays but is empty. Text
    // between two == marks is skipped, headers included, and an unclosed comment runs to the end.
    // The 127 equal characters are within the token limit and collapse to one member.
    const Case cases[] = {
        {"plain", "0_one abc 1_two XYZ\n", {"abc", "XYZ"}},
        {"other tokens ignored", "word 0_a ab extra more 1_b cd", {"ab", "cd"}},
        {"header in a comment", "== note 9_x hidden == 0_a ab", {"ab"}},
        {"header after header", "0_a 1_b cd", {"", "cd"}},
        {"member token like a comment", "0_a x=yz 1_b q", {"", "q"}},
        {"comment mark after a header", "0_a == 1_b cd == 2_c ef", {"", "ef"}},
        {"open comment at the end", "0_a ab == 1_b cd", {"ab"}},
        {"header at the end", "0_a ab 1_b", {"ab", ""}},
        {"no filter", "# placeholder\n", {}},
        {"empty file", "", {}},
        {"a token of 127 characters", "0_a " + std::string(127, 'q'), {"q"}},
    };
    datatest::ScratchFolder folder;
    for (const Case& c : cases) {
        FilterSet set;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(set.Load(folder.write("filters.txt", c.text).c_str())) << c.what;
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << c.what;
        EXPECT_EQ(c.filters, loadedMembers(set)) << c.what;
    }
}

TEST(FilterSetTest, LongTokenOrMissingFileFails)
{
    datatest::ScratchFolder folder;
    const std::string path = folder.path("filters.txt");
    // One character more than the longest token that loads. The cases also place long tokens where
    // their text would be ignored, so the limit holds for the whole file.
    const std::string tooLong(128, 'c');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"as the members", "0_a ab 1_b " + tooLong + "\n"},
        {"inside a comment", "== " + std::string(300, 'c') + " =="},
        {"after the last filter", "0_a ab 1_b cd " + tooLong},
        {"as a header", "0_a ab 1_" + tooLong + " cd"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, so path stays right for the expected message.
        folder.write("filters.txt", c.text);
        FilterSet set;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(set.Load(path.c_str())) << c.what;
        EXPECT_EQ("ERR: bad file format for: <" + path + ">.\n", testing::internal::GetCapturedStderr()) << c.what;
    }

    const std::string missing = folder.path("none.txt");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FilterSet().Load(missing.c_str()));
    EXPECT_EQ("ERROR: Can not open input file: <" + missing + ">.\n", testing::internal::GetCapturedStderr());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FilterSet().Load(nullptr));
    testing::internal::GetCapturedStderr();
}

TEST(FilterSetTest, LoadingAgainReplacesTheFiltersUnlessItFails)
{
    datatest::ScratchFolder folder;
    FilterSet set;
    ASSERT_TRUE(set.Load(folder.write("first.txt", "0_a ab 1_b cd 2_c ef").c_str()));
    // One filter replaces three, so leftovers of the first load would show in both the members and
    // the size.
    ASSERT_TRUE(set.Load(folder.write("second.txt", "0_x xy").c_str()));
    EXPECT_EQ(std::vector<std::string>{"xy"}, loadedMembers(set));
    EXPECT_EQ(1u, set.filters.size());

    testing::internal::CaptureStderr();
    // bad.txt has a good filter name before its long token; that xy survives shows that a failed
    // load leaves the old filters untouched.
    EXPECT_FALSE(set.Load(folder.write("bad.txt", "0_a ab " + std::string(200, 'q')).c_str()));
    EXPECT_FALSE(set.Load(folder.path("none.txt").c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<std::string>{"xy"}, loadedMembers(set));

    // An empty file is a successful load, so unlike the failures above it does clear the filters.
    ASSERT_TRUE(set.Load(folder.write("empty.txt", "").c_str()));
    EXPECT_EQ(0, set.GetFilterNum());
    EXPECT_TRUE(set.filters.empty());
}

} // namespace
