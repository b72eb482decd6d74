// Comparison templates: the file format and the nearest template.

#include "DataFiles.h"

#include "batch/ocr/CharCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 12 x 10 glyph of value v everywhere.
CharBitmap flat(float v)
{
    // The constructor is given 12 before 10, but cells is indexed the other way round, so x stops
    // at 10 and y at 12.
    CharBitmap glyph(12, 10);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 12; ++y)
            glyph.cells[x][y] = v;
    return glyph;
}

// std::to_string writes six decimals, so values such as 0.25 and 0.5 are read back exactly and the
// distances below can be worked out by hand.
std::string flatRecord(const std::string& name, float v)
{
    return datatest::templateRecord(name, [v](int, int) { return v; });
}

// Holds the folder together with the two paths, so the files last as long as the paths. load sets
// both paths before it calls compare.Load, so a test can name the file at fault after a failure.
struct Templates {
    datatest::ScratchFolder folder;
    std::string serif;
    std::string sans;
    bool load(CharCompare& compare, const std::string& serifText, const std::string& sansText)
    {
        serif = folder.write("serif.matrix", serifText);
        sans = folder.write("sans.matrix", sansText);
        return compare.Load(serif.c_str(), sans.c_str());
    }
};

TEST(CharCompareTest, RecordsLoadByTheirFirstCharacter)
{
    Templates files;
    CharCompare compare;
    CharBitmap glyph = flat(0);
    EXPECT_FLOAT_EQ(-1.0f, compare.Compare(glyph, 'A', 1)); // before Load
    testing::internal::CaptureStderr();
    ASSERT_TRUE(files.load(compare, flatRecord("A", 1) + flatRecord("12", 0.5f) + flatRecord("A", 0.25f),
                           flatRecord("A", 0) + flatRecord("1", 1)));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // The later record of A replaced the first one.
    EXPECT_FLOAT_EQ(120 * 0.0625f, compare.Compare(glyph, 'A', 1));
    // The last argument picks the templates: 1 serif, 2 sans, 0 the nearer of both. Against the
    // zero glyph the serif A is at 120 * 0.25 * 0.25 = 7.5 and the sans A at 0, so 0 gives 0.
    EXPECT_FLOAT_EQ(0.0f, compare.Compare(glyph, 'A', 2));
    EXPECT_FLOAT_EQ(0.0f, compare.Compare(glyph, 'A', 0));
    EXPECT_FLOAT_EQ(120 * 0.25f, compare.Compare(glyph, '1', 1)); // "12" is the record of 1
    EXPECT_FLOAT_EQ(-1.0f, compare.Compare(glyph, '2', 0));
    // Where char is signed, 200 arrives as a negative value, so it must be turned down before it
    // can serve as an index.
    EXPECT_FLOAT_EQ(-1.0f, compare.Compare(glyph, static_cast<char>(200), 0));
    EXPECT_FLOAT_EQ(-1.0f, compare.Compare(glyph, 127, 0));
    // Compare does not resize the glyph: 3 x 3 gets -1 although A has a template.
    CharBitmap small(3, 3);
    EXPECT_FLOAT_EQ(-1.0f, compare.Compare(small, 'A', 1));
}

TEST(CharCompareTest, MalformedFilesFailNamingTheFile)
{
    const std::string a = flatRecord("A", 1);
    // Half of the text still holds the name but ends partway through the 120 values.
    const std::string cut = a.substr(0, a.size() / 2);
    struct Case {
        const char* what;
        std::string serif;
        std::string sans;
        bool ok;
        int failed; // 0 serif, 1 sans
        const char* message;
    };
    // a.substr(1) drops the name and keeps the values, so a row can put another name in front. A
    // name of 15 characters loads and one of 16 fails. A record named by an unusable byte only
    // warns, and the load still succeeds.
    const Case cases[] = {
        {"empty files", "", "", true, 0, ""},
        {"cut serif record", a + cut, a, false, 0, "ERR: bad file format for: <"},
        {"cut sans record", a, cut, false, 1, "ERR: bad file format for: <"},
        {"only the record token", "A\n", "", false, 0, "ERR: bad file format for: <"},
        {"a value that is no number", "A" + std::string(" x") + a.substr(1), "", false, 0,
         "ERR: bad file format for: <"},
        {"a record token of 16 characters", std::string(16, 'A') + a.substr(1), "", false, 0,
         "ERR: bad file format for: <"},
        {"a record token of 15 characters", std::string(15, 'A') + a.substr(1), "", true, 0, ""},
        {"a record of no character", a + "\x80" + a.substr(1), a, true, 0, "WARNING: "},
        {"a record of a control byte", "\x01" + a.substr(1), "", true, 0, "WARNING: "},
    };
    for (const Case& c : cases) {
        Templates files;
        CharCompare compare;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.ok, files.load(compare, c.serif, c.sans)) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string& path = c.failed ? files.sans : files.serif;
        // The message must stand at the very start of the output. An empty message is found at 0
        // in any text, which is why the rows without one also compare the whole output below.
        EXPECT_EQ(0u, err.find(c.message)) << c.what << ": " << err;
        if (*c.message)
            EXPECT_NE(std::string::npos, err.find(path)) << c.what << ": " << err;
        else
            EXPECT_EQ("", err) << c.what;
        // failedPath stays empty after a load that merely warned.
        EXPECT_EQ(c.ok ? std::string() : path, compare.failedPath()) << c.what;
    }
}

TEST(CharCompareTest, ReadingStopsAtARecordOfNoCharacter)
{
    Templates files;
    CharCompare compare;
    testing::internal::CaptureStderr();
    // Only the serif text has the unusable record. Its A comes before that record and its B after,
    // while the sans text has both, so B shows that mode 0 gives -1 when just the sans template
    // exists.
    ASSERT_TRUE(files.load(compare, flatRecord("A", 1) + flatRecord("\x7f", 1) + flatRecord("B", 1),
                           flatRecord("A", 1) + flatRecord("B", 1)));
    testing::internal::GetCapturedStderr();
    CharBitmap glyph = flat(1);
    EXPECT_FLOAT_EQ(0.0f, compare.Compare(glyph, 'A', 0));
    EXPECT_FLOAT_EQ(-1.0f, compare.Compare(glyph, 'B', 0)); // no serif template
}

TEST(CharCompareTest, MissingFiles)
{
    Templates files;
    // An empty file loads without error, so each failure here comes from the missing path, first
    // as serif and then as sans.
    files.serif = files.folder.write("serif.matrix", "");
    const std::string missing = files.folder.path("none.matrix");
    CharCompare compare;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(compare.Load(missing.c_str(), files.serif.c_str()));
    EXPECT_EQ("Unable to open input file: " + missing + "\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(missing, compare.failedPath());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(compare.Load(files.serif.c_str(), missing.c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, compare.failedPath());
}

TEST(CharCompareTest, ClosestTemplate)
{
    Templates files;
    CharCompare compare;
    // Serif: A near the glyph (value 1), B far; sans: B exact.
    ASSERT_TRUE(files.load(compare, flatRecord("A", 0.9f) + flatRecord("B", 0) + flatRecord("C", 0.9f),
                           flatRecord("A", 0.5f) + flatRecord("B", 1) + flatRecord("C", 0.9f)));
    CharBitmap glyph = flat(1);
    CharFilter ab;
    ab.Load("AB");
    // With both sets, A is at 120 * 0.01 = 1.2 by its serif template and B at 0 by its sans one,
    // so B wins. With serif alone B is at 120, so A wins.
    EXPECT_EQ('B', compare.GetTheClosest(glyph, ab, -0.1f)); // nearer of two
    EXPECT_EQ('A', compare.GetTheClosest(glyph, ab, -0.2f)); // serif alone
    CharFilter ac;
    // C is written first so that the tie at 1.2 cannot be settled by the order of the string.
    ac.Load("CA");
    EXPECT_EQ('A', compare.GetTheClosest(glyph, ac, 0.0f)); // equal distances: the smaller code
    CharFilter none;
    none.Load("xyz");
    // '@' is the answer when no member has a template. An empty filter gives it too; here it does
    // not stand for every character.
    EXPECT_EQ('@', compare.GetTheClosest(glyph, none, 0.0f));
    EXPECT_EQ('@', compare.GetTheClosest(glyph, CharFilter(), 0.0f));
    CharBitmap empty;
    // Against zeros the sans A is at 120 * 0.25 = 30, while both templates of C are at 120 * 0.81
    // = 97.2.
    EXPECT_EQ('A', compare.GetTheClosest(empty, ac, 0.0f)); // an empty glyph converts to zeros
}

} // namespace
