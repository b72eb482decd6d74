// The glyph-set reader on small hand-written tables and on the generated sets.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "batch/ocr/support/GlyphSet.h"

using GlyphTest::GlyphEntry;
using GlyphTest::GlyphFilter;
using GlyphTest::GlyphSet;

namespace {

const char* const kHeader =
    "set\tfile\ttext\tcodes\tfont\tsize\tdegradation\tsource\tbaseline\tcap_line"
    "\tx_min\ty_min\tx_max\ty_max\twidth\theight\n";

// Returns the folder rather than the table's path, because that is what GlyphSet::load takes. Each
// caller passes a name of its own, so the tests do not overwrite one another's tables.
std::string writeTable(const std::string& name, const std::string& body)
{
    const std::string root = std::string(TALVO_BINARY_DIR) + "/tests/glyphset-reader";
    // mkdir makes one level at a time, so the root must come before the folder inside it, and
    // TALVO_BINARY_DIR/tests must already exist. The result is not looked at because the folders
    // may remain from an earlier run.
    mkdir(root.c_str(), 0755);
    const std::string folder = root + "/" + name;
    mkdir(folder.c_str(), 0755);
    // The temporary stream is closed at the end of this statement, so the table is on disk before
    // a caller loads it. Truncation drops the rows of an earlier run, and binary mode keeps the
    // UTF-8 bytes and newlines as written.
    std::ofstream(folder + "/glyphs.tsv", std::ios::binary | std::ios::trunc) << body;
    return folder;
}

// The rows differ just enough to tell the filters apart: one letter in clean and noisy form, one
// larger serif arrow of three UTF-8 bytes, and one entry of two characters whose codes are joined
// by '+'. The last row alone has 13 in y_min.
const std::string kRows =
    "dev\ta.png\tA\t65\tliberation-sans\t32\tclean\trender\t29\t8\t6\t8\t26\t29\t33\t43\n"
    "dev\tan.png\tA\t65\tliberation-sans\t32\tnoisy\trender\t29\t8\t6\t8\t26\t29\t33\t43\n"
    "dev\tb.png\t\xe2\x86\x92\t8594\tliberation-serif\t72\tclean\trender\t60\t20\t9\t30\t60\t50\t70\t90\n"
    "dev\trn.png\trn\t114+110\tliberation-sans\t32\tclean\trender\t29\t8\t6\t13\t26\t29\t33\t43\n";

} // namespace

TEST(GlyphSetReader, ReadsEntriesWithTheirTruth)
{
    GlyphSet set;
    std::string error;
    const std::string folder = writeTable("good", kHeader + kRows);
    ASSERT_TRUE(set.load(folder, error)) << error;
    EXPECT_EQ(set.name(), "dev");
    ASSERT_EQ(set.entries().size(), 4u);

    // Entries keep the order of the table, so index 2 is the arrow. Its row has a different number
    // in nearly every column, which makes a swapped pair of columns show up.
    const GlyphEntry& arrow = set.entries()[2];
    EXPECT_EQ(arrow.path, folder + "/b.png");
    EXPECT_EQ(arrow.text, "\xe2\x86\x92");
    // The table holds the code in decimal: 8594 is 0x2192, the code point that the bytes e2 86 92
    // encode.
    EXPECT_EQ(arrow.codes, std::vector<unsigned>{0x2192});
    EXPECT_TRUE(arrow.single());
    EXPECT_EQ(arrow.code(), 0x2192u);
    EXPECT_EQ(arrow.font, "liberation-serif");
    EXPECT_EQ(arrow.size, 72);
    EXPECT_EQ(arrow.degradation, "clean");
    EXPECT_EQ(arrow.baseline, 60);
    EXPECT_EQ(arrow.capLine, 20);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<int>{arrow.xMin, arrow.yMin, arrow.xMax, arrow.yMax}),
              (std::vector<int>{9, 30, 60, 50}));
    EXPECT_EQ(arrow.width, 70);
    EXPECT_EQ(arrow.height, 90);

    const GlyphEntry& pair = set.entries()[3];
    EXPECT_EQ(pair.codes, (std::vector<unsigned>{114, 110}));
    EXPECT_FALSE(pair.single());
    // An entry with several codes has no single code to give, and code() answers 0 for it.
    EXPECT_EQ(pair.code(), 0u);
}

TEST(GlyphSetReader, FiltersByFontSizeDegradationAndText)
{
    GlyphSet set;
    std::string error;
    ASSERT_TRUE(set.load(writeTable("filter", kHeader + kRows), error)) << error;
    struct Case {
        const char* name;
        GlyphFilter filter;
        std::vector<std::string> files;
    };
    // A filter with no field set lets everything through.
    GlyphFilter all;
    GlyphFilter sans;
    sans.fonts = {"liberation-sans"};
    GlyphFilter big;
    // The values in one field are alternatives: no row has size 48, yet the row of size 72 is
    // still selected.
    big.sizes = {48, 72};
    GlyphFilter noisy;
    noisy.degradations = {"noisy"};
    GlyphFilter text;
    text.texts = {"A", "rn"};
    GlyphFilter singles;
    singles.singlesOnly = true;
    GlyphFilter none;
    // Different fields must hold together. The sans rows have size 32 and the one row of size 72
    // is serif, so nothing is left.
    none.fonts = {"liberation-sans"};
    none.sizes = {72};
    const Case cases[] = {
        {"all", all, {"a.png", "an.png", "b.png", "rn.png"}},
        {"font", sans, {"a.png", "an.png", "rn.png"}},
        {"size", big, {"b.png"}},
        {"degradation", noisy, {"an.png"}},
        {"text", text, {"a.png", "an.png", "rn.png"}},
        {"singles", singles, {"a.png", "an.png", "b.png"}},
        {"nothing", none, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> files;
        for (const GlyphEntry& entry : set.select(c.filter))
            files.push_back(entry.file);
        EXPECT_EQ(files, c.files) << c.name;
    }
    // select also takes a predicate, for conditions that GlyphFilter is not used for here.
    EXPECT_EQ(set.select([](const GlyphEntry& e) { return e.yMin == 13; }).size(), 1u);
}

TEST(GlyphSetReader, RefusesMissingAndMalformedTables)
{
    struct Case {
        const char* name;
        std::string body;
        const char* reason;
    };
    // Placed before a bad row, this one moves the reported line from 2 to 3 and gives the reader
    // an entry it must drop again.
    const std::string good = "dev\ta.png\tA\t65\tliberation-sans\t32\tclean\trender\t29\t8\t6\t8\t26\t29\t33\t43\n";
    // Each body breaks one rule. In "codes" the text A is given 66 although its code is 65; in
    // "path" the file name climbs out of the folder; in "mixed-sets" a second set name follows the
    // first; in "overflow" the size has twenty digits, more than a 64-bit integer holds.
    const Case cases[] = {
        {"header", "file\ttext\n" + good, "not a glyph table"},
        {"empty", kHeader, "no glyphs"},
        {"columns", kHeader + std::string("dev\ta.png\tA\t65\n"), "bad line 2"},
        {"number", kHeader + good + "dev\tb.png\tB\t66\tliberation-sans\tbig\tclean\trender\t29\t8\t6\t8\t26\t29\t33\t43\n",
         "bad line 3"},
        {"codes", kHeader + std::string("dev\ta.png\tA\t66\tliberation-sans\t32\tclean\trender\t29\t8\t6\t8\t26\t29\t33\t43\n"),
         "bad line 2"},
        {"path", kHeader + std::string("dev\t../a.png\tA\t65\tliberation-sans\t32\tclean\trender\t29\t8\t6\t8\t26\t29\t33\t43\n"),
         "bad line 2"},
        {"mixed-sets", kHeader + good + "heldout\tb.png\tA\t65\tfreesans\t40\tclean\trender\t29\t8\t6\t8\t26\t29\t33\t43\n",
         "bad line 3"},
        {"overflow", kHeader + std::string("dev\ta.png\tA\t65\tliberation-sans\t99999999999999999999\tclean\trender"
                                           "\t29\t8\t6\t8\t26\t29\t33\t43\n"),
         "bad line 2"},
    };
    for (const Case& c : cases) {
        GlyphSet set;
        std::string error;
        const std::string folder = writeTable(std::string("bad-") + c.name, c.body);
        EXPECT_FALSE(set.load(folder, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(set.entries().empty()) << c.name;
    }
    GlyphSet set;
    std::string error;
    EXPECT_FALSE(set.load(std::string(TALVO_BINARY_DIR) + "/tests/glyphset-reader/absent", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(GlyphSetReader, DecodesUtf8AndReplacesBrokenBytes)
{
    struct Case {
        std::string text;
        std::vector<unsigned> codes;
    };
    // A broken sequence costs one U+FFFD per unusable byte, and reading resumes at the next byte:
    // e2 86 gives two of them, while the '(' after c3 survives as 40. The literal "\x80" "A" is in
    // two parts because A is a hex digit and would otherwise join the escape.
    const Case cases[] = {
        {"A", {65}},
        {"\xce\x94", {0x394}},
        {"\xe2\x86\x92", {0x2192}},
        {"\xf0\x9f\x98\x80", {0x1F600}},
        {"\xe2\x86", {0xFFFD, 0xFFFD}},     // cut short
        {"\x80" "A", {0xFFFD, 65}},         // stray continuation byte
        {"\xc3(", {0xFFFD, 40}},            // bad continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphTest::utf8CodePoints(c.text), c.codes);
}

// Needs the fixture ocr_glyphsets: the generated sets hold what the
// recognition tests select.
TEST(GlyphSetGenerated, BothSetsHoldEveryGlyphInEveryFontSizeAndDegradation)
{
    struct Case {
        const char* name;
        std::set<std::string> fonts;
        std::set<int> sizes;
    };
    const Case cases[] = {
        {"dev", {"liberation-sans", "liberation-serif"}, {20, 32, 48, 72}},
        {"heldout", {"dejavu-sans", "dejavu-serif", "freesans", "freeserif"}, {24, 40, 64}},
    };
    const size_t glyphs = 94 + 2 + 7;
    for (const Case& c : cases) {
        GlyphSet set;
        std::string error;
        // ASSERT leaves the whole test, so if the first set does not load, the second is not
        // examined.
        ASSERT_TRUE(set.load(GlyphSet::generatedFolder(c.name), error)) << error;
        EXPECT_EQ(set.name(), c.name);
        std::set<std::string> fonts;
        std::set<int> sizes;
        size_t labels = 0;
        for (const GlyphEntry& entry : set.entries()) {
            // Labels are counted apart and skipped, so that their fonts and sizes do not enter the
            // sets compared below.
            if (entry.isLabel()) {
                ++labels;
                EXPECT_TRUE(entry.font == "dejavu-sans" || entry.font == "freesans") << entry.font;
                continue;
            }
            fonts.insert(entry.font);
            sizes.insert(entry.size);
            // Rows count downwards, so the cap line above the baseline has the smaller number.
            EXPECT_LT(entry.capLine, entry.baseline) << GlyphTest::describeGlyph(entry);
        }
        EXPECT_EQ(fonts, c.fonts);
        EXPECT_EQ(sizes, c.sizes);
        // The factor 2 stands for the two degradations. With 103 glyphs, dev needs 2 * 4 * 2 * 103
        // = 1648 entries and heldout 4 * 3 * 2 * 103 = 2472, labels not counted.
        EXPECT_EQ(set.entries().size() - labels, c.fonts.size() * c.sizes.size() * 2 * glyphs);
        EXPECT_EQ(labels > 0, std::string(c.name) == "heldout");
        GlyphFilter filter;
        filter.texts = {"\xe2\x86\x92"};
        filter.degradations = {"noisy"};
        // One text in one degradation leaves one entry per font and size: 8 for dev and 12 for
        // heldout.
        EXPECT_EQ(set.select(filter).size(), c.fonts.size() * c.sizes.size()) << c.name;
    }
}
