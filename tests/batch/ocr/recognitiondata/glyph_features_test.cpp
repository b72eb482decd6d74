// Features and templates on the rendered development and held-out glyphs.
// Contour counts are the extracted component's.

#include "DataFiles.h"

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/support/GlyphCharacter.h"
#include "batch/ocr/support/GlyphComponents.h"
#include "batch/ocr/support/GlyphSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GlyphTest::GlyphEntry;
using GlyphTest::GlyphSet;

// Loads each set once per test run. The reference stays valid as later sets are added, since the
// map holds pointers and the sets themselves do not move.
const GlyphSet& loadedSet(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<GlyphSet>> sets;
    std::unique_ptr<GlyphSet>& set = sets[name];
    // The pointer is filled before loading, so a failed load is reported once and not tried again;
    // later calls get the same set back.
    if (!set) {
        set.reset(new GlyphSet);
        std::string error;
        if (!set->load(GlyphSet::generatedFolder(name), error))
            ADD_FAILURE() << error;
    }
    return *set;
}

std::vector<GlyphEntry> rendered(const std::string& set, const std::function<bool(const GlyphEntry&)>& accept)
{
    // accept is asked last, so it sees only single, non-label entries and may use e.code() on
    // them.
    return loadedSet(set).select([&](const GlyphEntry& e) { return e.single() && !e.isLabel() && accept(e); });
}

// The glyph matrix of the largest component and its contour count.
struct Glyph {
    bool read = false;
    int contours = 0;
    std::unique_ptr<CharBitmap> matrix;
};

// read stays false and matrix stays null when no component is found, so callers test read before
// they touch the matrix.
Glyph glyphOf(const GlyphEntry& entry)
{
    Glyph glyph;
    std::vector<CCX> components = GlyphTest::componentsFromFile(entry.path);
    // Points into components, so the contour count and the matrix must be taken before that vector
    // goes out of scope.
    CCX* largest = GlyphTest::largestComponent(components);
    if (!largest)
        return glyph;
    glyph.read = true;
    glyph.contours = largest->nc;
    glyph.matrix.reset(new CharBitmap(largest));
    return glyph;
}

TEST(GlyphFeaturesTest, DevelopmentGlyphsAt32To72Pixels)
{
    struct Check {
        const char* what;
        std::string text;
        std::function<bool(const Glyph&, const float*)> holds;
    };
    // f[5] is the height ratio, f[11] the middle peep hole, f[16] and f[17] the left and right
    // strokes and f[18] the top one. Contours include the outer one: C has 1, O one more for its
    // hole, B two more.
    const Check checks[] = {
        {"C has one contour", "C", [](const Glyph& g, const float*) { return g.contours == 1; }},
        {"O has two contours", "O", [](const Glyph& g, const float*) { return g.contours == 2; }},
        {"B has three contours", "B", [](const Glyph& g, const float*) { return g.contours == 3; }},
        {"O has an empty middle peep hole", "O", [](const Glyph&, const float* f) { return f[11] == 0.0f; }},
        {"H has both strokes", "H", [](const Glyph&, const float* f) { return f[16] >= 0.9f && f[17] >= 0.9f; }},
        {"l has a left stroke", "l", [](const Glyph&, const float* f) { return f[16] >= 0.9f; }},
        {"L has a left stroke", "L", [](const Glyph&, const float* f) { return f[16] >= 0.9f; }},
        {"T has a top stroke", "T", [](const Glyph&, const float* f) { return f[18] >= 0.9f; }},
        {"- is flat", "-", [](const Glyph&, const float* f) { return f[5] < 0.4f; }},
    };
    CharBitmap prototypes;
    int minDist[33] = {};
    for (const Check& check : checks) {
        const std::vector<GlyphEntry> entries =
            rendered("dev", [&](const GlyphEntry& e) { return e.text == check.text && e.size >= 32 && e.size <= 72; });
        // Without entries the percentage check below would compare 0 with 0 and pass.
        ASSERT_FALSE(entries.empty()) << check.what;
        int held = 0;
        std::string failed;
        for (const GlyphEntry& entry : entries) {
            const Glyph glyph = glyphOf(entry);
            // Zeroed so that the array is defined for an unread glyph too; such a glyph counts as
            // failed without holds being asked.
            float f[33] = {};
            if (glyph.read)
                glyph.matrix->get_CharFeatures(prototypes, minDist, f, glyph.contours);
            if (glyph.read && check.holds(glyph, f))
                ++held;
            else
                failed += " [" + GlyphTest::describeGlyph(entry) + "]";
        }
        // At least 95 % must hold, compared in whole numbers: of 20 entries 19 are enough, 1900
        // against 1900, and 18 are not.
        EXPECT_GE(held * 100, 95 * static_cast<int>(entries.size()))
            << check.what << ": " << held << " of " << entries.size() << ";" << failed;
    }
}

// Used on both the read and the expected character, so 1 and l count as the same as long as
// equalScoringClass leaves 'l' as it is. Other characters are grouped by that function alone.
unsigned scoringClass(unsigned code)
{
    return code == '1' ? 'l' : GlyphTest::equalScoringClass(code);
}

// Plain range checks, unlike std::isalnum, accept any code, including those above 255, and do not
// depend on the locale.
bool isAlphanumeric(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Templates of one font: each glyph converted to 12 x 10 and averaged over
// the clean renders at 32 and 72 pixels, in the template file format.
std::string templateFile(const std::string& font)
{
    // Ordered by character code, so the templates are written in that order. A character whose
    // glyphs could not be read gets no entry and so no template.
    std::map<unsigned, std::vector<CharBitmap>> grids;
    for (const GlyphEntry& entry : rendered("dev", [&](const GlyphEntry& e) {
             return e.font == font && (e.size == 32 || e.size == 72) && e.degradation == "clean"
                    && isAlphanumeric(e.code());
         })) {
        const Glyph glyph = glyphOf(entry);
        if (!glyph.read)
            continue;
        // Convert fills the grid it is called on, so the size given here fixes the template size
        // of 12 rows by 10 columns.
        CharBitmap grid(12, 10);
        grid.Convert(*glyph.matrix);
        grids[entry.code()].push_back(grid);
    }
    std::ostringstream out;
    for (const auto& entry : grids) {
        // A template is a line with the character, then 12 lines of 10 values, each value after a
        // blank.
        out << static_cast<char>(entry.first);
        for (int y = 0; y < 12; ++y) {
            out << "\n";
            for (int x = 0; x < 10; ++x) {
                float sum = 0;
                for (const CharBitmap& grid : entry.second)
                    sum += grid.cells[x][y];
                // The divisor is at least 1, since a key comes into the map only together with a
                // grid. Two renders with 0.4 and 1 in a cell give 0.7.
                out << " " << sum / entry.second.size();
            }
        }
        out << "\n";
    }
    return out.str();
}

// Building the templates means reading and averaging many images, so it is done once for the suite
// and shared by the tests, which only read it.
class TemplateTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new datatest::ScratchFolder;
        const std::string serif = folder->write("serif.matrix", templateFile("liberation-serif"));
        const std::string sans = folder->write("sans.matrix", templateFile("liberation-sans"));
        compare = new CharCompare;
        // Kept in a static for the tests to assert, so that each stops at once when the templates
        // are missing instead of reporting a poor accuracy.
        loaded = compare->Load(serif.c_str(), sans.c_str());
    }
    static void TearDownTestSuite()
    {
        delete compare;
        delete folder;
    }

    // Share of the entries read right, with the failures.
    static double accuracy(const std::vector<GlyphEntry>& entries, std::string& failed)
    {
        CharFilter candidates;
        // The candidates are the 62 letters and digits, the same characters templateFile writes
        // templates for.
        for (unsigned c = 0; c < 128; ++c)
            if (isAlphanumeric(c))
                candidates.Add(static_cast<int>(c));
        int right = 0;
        for (const GlyphEntry& entry : entries) {
            const Glyph glyph = glyphOf(entry);
            // '@' is not among the candidates, so it marks an unread glyph in the failure list.
            const char read = glyph.read ? compare->GetTheClosest(*glyph.matrix, candidates, 0.0f) : '@';
            // The cast keeps a negative char from turning into a huge unsigned code.
            if (scoringClass(static_cast<unsigned char>(read)) == scoringClass(entry.code()))
                ++right;
            else
                failed += " [" + GlyphTest::describeGlyph(entry) + " as " + read + "]";
        }
        // An empty list gives 0, which fails the thresholds instead of dividing by zero.
        return entries.empty() ? 0.0 : static_cast<double>(right) / entries.size();
    }

    static datatest::ScratchFolder* folder;
    static CharCompare* compare;
    static bool loaded;
};

datatest::ScratchFolder* TemplateTest::folder = nullptr;
CharCompare* TemplateTest::compare = nullptr;
bool TemplateTest::loaded = false;

TEST_F(TemplateTest, ReadsTheDevelopmentFonts)
{
    ASSERT_TRUE(loaded);
    // The fonts are those of the templates, but the sizes 20 and 48 were not averaged into them,
    // and degraded renders are included here while the templates use clean ones.
    const std::vector<GlyphEntry> entries = rendered("dev", [](const GlyphEntry& e) {
        return (e.size == 20 || e.size == 48) && isAlphanumeric(e.code())
               && (e.font == "liberation-sans" || e.font == "liberation-serif");
    });
    ASSERT_FALSE(entries.empty());
    std::string failed;
    const double share = accuracy(entries, failed);
    EXPECT_GE(share, 0.90) << entries.size() << " glyphs;" << failed;
    std::cout << "development fonts at 20 and 48 px: " << share * 100 << " % of " << entries.size() << "\n";
}

TEST_F(TemplateTest, ReadsHeldOutDejaVuSans)
{
    ASSERT_TRUE(loaded);
    // This font has no part in the templates, so the test measures how they carry over to other
    // letter shapes, and the share asked for is lower than for the template fonts.
    const std::vector<GlyphEntry> entries = rendered("heldout", [](const GlyphEntry& e) {
        return e.size == 40 && e.font == "dejavu-sans" && isAlphanumeric(e.code());
    });
    ASSERT_FALSE(entries.empty());
    std::string failed;
    const double share = accuracy(entries, failed);
    EXPECT_GE(share, 0.75) << entries.size() << " glyphs;" << failed;
    std::cout << "held-out DejaVu Sans at 40 px: " << share * 100 << " % of " << entries.size() << "\n";
}

} // namespace
