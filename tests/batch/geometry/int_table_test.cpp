// Integer tables and their score-table file form.

#include "../frame/program_tree.h"
#include "batch/geometry/IntTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <locale>
#include <sstream>
#include <vector>

#include <boost/filesystem.hpp>

#include <string>

namespace fs = boost::filesystem;

using frametest::readFile;
using frametest::writeFile;

namespace {

// Gives each test a fresh directory with a random name, so that parallel runs do not meet, and
// removes it with its contents afterwards, also when the test has failed.
class IntTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / fs::unique_path("int-table-%%%%-%%%%-%%%%");
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    // Returned by value, so a c_str() taken from it lasts for the call it is passed to and must
    // not be stored.
    std::string file(const std::string& name) const { return (mDir / name).string(); }

    fs::path mDir;
};

// Rows 1..2 of 12 columns holding row * 100 + column.
IntTable twelveColumns()
{
    IntTable table(1, 2, 0, 11);
    // Column 5 is lowered by 1000 to get a negative value into each row: 1 * 100 + 5 - 1000 =
    // -895.
    for (int row = 1; row <= 2; ++row)
        for (int col = 0; col <= 11; ++col)
            table.Set(row, col, row * 100 + col - (col == 5 ? 1000 : 0));
    return table;
}

// The exact bytes Save() must write. A line break comes before each group of ten values, so 12
// columns take two lines, and the row's own line end followed by the next break leaves a blank
// line between rows.
const std::string kTwelveColumnsText =
    "1\t2\trow_min, row_max\n"
    "0\t11\tcol_min, col_max\n"
    "\n100\t101\t102\t103\t104\t-895\t106\t107\t108\t109\t"
    "\n110\t111\tEnd of row 1\n"
    "\n200\t201\t202\t203\t204\t-795\t206\t207\t208\t209\t"
    "\n210\t211\tEnd of row 2\n";

} // namespace

TEST_F(IntTableTest, LookupsClampAndSetsStayInside)
{
    IntTable empty;
    // A table without cells answers a lookup with 0, refuses Set(), and fails to save without
    // leaving a file behind.
    EXPECT_EQ(0, empty(3, -7));
    EXPECT_FALSE(empty.Set(0, 0, 1));
    EXPECT_FALSE(empty.Save(file("empty.txt").c_str()));
    EXPECT_FALSE(fs::exists(file("empty.txt")));

    IntTable table(3, 4); // rows 0..2, columns 0..3
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            ASSERT_TRUE(table.Set(row, col, row * 10 + col));
    // Lookups go to the nearest cell: (-5, 10) reads (0, 3) and (9, -1) reads (2, 0).
    EXPECT_EQ(3, table(-5, 10));
    EXPECT_EQ(20, table(9, -1));
    EXPECT_EQ(12, table(1, 2));

    struct Case {
        int row;
        int col;
    };
    // Set() must not clamp. The lookup after it does, so it would show 99 had the value landed in
    // the nearest edge cell.
    for (const Case& c : {Case{-1, 0}, Case{3, 0}, Case{0, -1}, Case{0, 4}}) {
        EXPECT_FALSE(table.Set(c.row, c.col, 99)) << c.row << "," << c.col;
        EXPECT_NE(99, table(c.row, c.col));
    }
    // The last row lies before the first: Init() fails, and the table loses the rows it had.
    EXPECT_FALSE(table.Init(2, 1, 0, 0));
    EXPECT_FALSE(table.hasRows());
}

TEST_F(IntTableTest, SaveLoadSaveIsByteIdentical)
{
    ASSERT_TRUE(twelveColumns().Save(file("a.txt").c_str()));
    EXPECT_EQ(kTwelveColumnsText, readFile(file("a.txt")));

    IntTable loaded;
    ASSERT_TRUE(loaded.Load(file("a.txt").c_str()));
    EXPECT_EQ(1, loaded.rowMin());
    EXPECT_EQ(11, loaded.colMax());
    ASSERT_TRUE(loaded.Save(file("b.txt").c_str()));
    EXPECT_EQ(kTwelveColumnsText, readFile(file("b.txt")));
}

TEST_F(IntTableTest, LoadAcceptsAMissingFinalLineEndAndCarriageReturns)
{
    std::string crlf;
    for (char c : kTwelveColumnsText) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const std::string unterminated = kTwelveColumnsText.substr(0, kTwelveColumnsText.size() - 1);
    const std::string bare = "1 2\n0 11\n100 101 102 103 104 -895 106 107 108 109 110 111\n"
                             "200 201 202 203 204 -795 206 207 208 209 210 211";
    // The four layouts must load to the same table. Saving gives the standard text again, so
    // nothing of the input's line ends, separators or missing notes is kept.
    for (const std::string& text : {crlf, unterminated, bare, crlf.substr(0, crlf.size() - 2)}) {
        writeFile(file("in.txt"), text);
        IntTable table;
        ASSERT_TRUE(table.Load(file("in.txt").c_str())) << text;
        ASSERT_TRUE(table.Save(file("out.txt").c_str()));
        EXPECT_EQ(kTwelveColumnsText, readFile(file("out.txt"))) << text;
    }
}

// Values read as a stream reads an int: signs, leading zeros, the ends of
// the range; one beyond the range fails the load.
TEST_F(IntTableTest, LoadReadsValuesAsTheStreamDoes)
{
    writeFile(file("in.txt"), "0 0\n+0 4\n+5 -0 007 -2147483648 2147483647 End of row 0\n");
    IntTable table;
    ASSERT_TRUE(table.Load(file("in.txt").c_str()));
    const int expected[] = {5, 0, 7, INT_MIN, INT_MAX};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(expected[col], table(0, col)) << col;
    for (const char* text : {"0 0\n0 0\n2147483648\n", "0 0\n0 0\n-2147483649\n", "0 0\n0 1\n1 -\n"}) {
        writeFile(file("in.txt"), text);
        EXPECT_FALSE(table.Load(file("in.txt").c_str())) << text;
    }
}

// The outcome and values of a score-table file as read by a stream in the
// classic locale: the two ranges each followed by the rest of their line,
// then the values row after row, the rest of each row's line skipped.
struct StreamReading {
    bool ok = false;
    int rowMin = 0, rowMax = 0, colMin = 0, colMax = 0;
    std::vector<int> values;
};

StreamReading readByStream(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    auto skipLine = [&in]() {
        // Needed when the last value ran up to the end of the text. That sets eofbit alone, but
        // peek() on a stream that is no longer good sets failbit and would turn a complete reading
        // into a failed one.
        if (!in.good())
            return;
        for (;;) {
            const int c = in.peek();
            if (c == EOF)
                return;
            in.get();
            // For \r\n this stops after \r; the \n left over is white space that the next >>
            // skips.
            if (c == '\n' || c == '\r')
                return;
        }
    };
    StreamReading r;
    in >> r.rowMin >> r.rowMax;
    skipLine();
    in >> r.colMin >> r.colMax;
    skipLine();
    const long long size = static_cast<long long>(text.size());
    // Computed in 64 bits: -2000000000 to 2000000000 makes 4000000001 rows, too many for an int.
    const long long rows = static_cast<long long>(r.rowMax) - r.rowMin + 1;
    const long long cols = static_cast<long long>(r.colMax) - r.colMin + 1;
    // A value takes at least a digit and a separator, so the text cannot hold more than size / 2
    // of them. Limiting rows and cols first keeps their product in range.
    if (in.fail() || rows < 1 || cols < 1 || rows > size / 2 || cols > size / 2 || rows * cols > size / 2)
        return r;
    for (long long row = 0; row < rows; ++row) {
        for (long long col = 0; col < cols; ++col) {
            // Once the stream has failed, >> leaves value alone and -7 is stored; r.ok then ends
            // false and the values are not compared.
            int value = -7;
            in >> value;
            r.values.push_back(value);
        }
        skipLine();
    }
    r.ok = !in.fail();
    return r;
}

TEST_F(IntTableTest, LoadGivesWhatAStreamReads)
{
    // In "1 2x" the x belongs to the skipped rest of the line, but in "1x 2" it stands where the
    // second value is due and fails the load. Ranges and rows may also spread over several lines.
    const std::string texts[] = {
        kTwelveColumnsText,
        "0 0\n0 0\n1",
        "0 0\n0 0\n",
        "0 0 9 9\n0 0 9\n5 6 7\n",
        "0\n1\n0\n1\n1 2\n3 4\n",
        "0 1\n0 2\n1\n2\n3\n4 5 6\n",
        "0 1\n0 1\n1 2 junk\n3 4",
        "0 1\r\n0 1\r\n1 2\r\n3 4\r\n",
        "0 1\r0 1\r1 2\r3 4",
        "\v0 0\f\n0 0\n\t+7\n",
        "0 0\n0 0\n99999999999\n",
        "0 0\n0 0\n-\n",
        "0 0\n0 0\n+-1\n",
        "0 0\n0 1\n1\n",
        "0 0\n0 1\n1 2x\n",
        "0 0\n0 1\n1x 2\n",
        "-1 0\n-1 0\n-5 -6\n-7 -8\n",
        "0 0\n0 0\n0000000000000000000012\n",
        "   ",
        "0 0",
    };
    for (const std::string& text : texts) {
        writeFile(file("in.txt"), text);
        IntTable table;
        const StreamReading expected = readByStream(text);
        ASSERT_EQ(expected.ok, table.Load(file("in.txt").c_str())) << text;
        if (!expected.ok)
            continue;
        std::vector<int> values;
        for (int row = expected.rowMin; row <= expected.rowMax; ++row)
            for (int col = expected.colMin; col <= expected.colMax; ++col)
                values.push_back(table(row, col));
        EXPECT_EQ(expected.values, values) << text;
    }
}

TEST_F(IntTableTest, LoadRefusesBrokenFiles)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // The ranges 5 to 4 and 3 to 2 are empty, and the file with too few values holds 5 of the 6 it
    // needs.
    const Case cases[] = {
        {"inverted rows", "5\t4\trow_min, row_max\n0\t1\n1 2\n"},
        {"inverted columns", "0\t0\n3\t2\n1 2\n"},
        {"letters among values", "0\t0\n0\t2\n1 x 2\n"},
        {"too few values", "0\t1\n0\t2\n1 2 3\n4 5\n"},
        {"no ranges", "row_min\n"},
        {"ranges the file cannot fill", "-2000000000\t2000000000\n-2000000000\t2000000000\n1\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        writeFile(file("in.txt"), c.text);
        IntTable table;
        EXPECT_FALSE(table.Load(file("in.txt").c_str())) << c.what;
    }
    IntTable table;
    EXPECT_FALSE(table.Load(file("missing.txt").c_str()));
    EXPECT_FALSE(table.Load(nullptr));
    EXPECT_FALSE(table.Load(mDir.string().c_str())); // opens, but cannot be read
    EXPECT_FALSE(twelveColumns().Save(file("no/such/folder.txt").c_str()));
}
