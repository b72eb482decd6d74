// Accuracy of the glyph matrix, holes, profiles, bars and the mark test on
// the rendered glyph sets, read the pipeline's way: PNG -> Bitmap ->
// binarised -> components -> CharBitmap(CCX*) -> OCR_Block of the set cells.
// Each test prints its rate and the glyphs that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrFeatures.h"
#include "batch/ocr/feature/OcrProfile.h"
#include "batch/ocr/feature/OcrRectangle.h"
#include "batch/ocr/support/GlyphComponents.h"
#include "batch/ocr/support/GlyphSet.h"

using GlyphTest::GlyphEntry;
using GlyphTest::GlyphFilter;
using GlyphTest::GlyphSet;

namespace {

// Loads each set on first use and keeps it for the rest of the process, so all tests share one
// copy and the returned reference stays valid. A set that failed to load is stored too, which
// means that the error is reported once and not by every later test.
const GlyphSet& loadedSet(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<GlyphSet>> sets;
    auto found = sets.find(name);
    if (found == sets.end()) {
        auto set = std::make_unique<GlyphSet>();
        std::string error;
        // ADD_FAILURE records the error and carries on. The fatal assertions of gtest return
        // without a value and cannot be used in a function that returns one.
        if (!set->load(GlyphSet::generatedFolder(name), error))
            ADD_FAILURE() << error << " (the CTest fixture ocr_glyphsets generates the sets)";
        found = sets.emplace(name, std::move(set)).first;
    }
    return *found->second;
}

// Renders (not label glyphs) of a set, clean and noisy.
std::vector<GlyphEntry> renders(const std::string& setName, const std::set<int>& sizes,
                                const std::set<std::string>& fonts = {},
                                const std::set<std::string>& texts = {})
{
    // Callers leave a set empty when they do not want to narrow the choice by it, as the mark test
    // does with sizes and fonts.
    GlyphFilter filter;
    filter.sizes = sizes;
    filter.fonts = fonts;
    filter.texts = texts;
    filter.degradations = {"clean", "noisy"};
    return loadedSet(setName).select(filter);
}

// Both sets at 32-72 px: the development sizes 32, 48, 72 and the held-out 40, 64.
std::vector<GlyphEntry> bothSetsLarge(const std::set<std::string>& texts = {})
{
    // The two folders have different sizes, so each is asked only for its own, and the results are
    // joined into one list that is scored by a single rate.
    std::vector<GlyphEntry> entries = renders("dev", {32, 48, 72}, {}, texts);
    std::vector<GlyphEntry> held = renders("heldout", {40, 64}, {}, texts);
    entries.insert(entries.end(), held.begin(), held.end());
    return entries;
}

// Liberation Sans and DejaVu Sans at 32-72 px.
std::vector<GlyphEntry> sansLarge(const std::set<std::string>& texts)
{
    // Each set contributes one font here, so the rates of the profile and bar tests say nothing
    // about other fonts.
    std::vector<GlyphEntry> entries = renders("dev", {32, 48, 72}, {"liberation-sans"}, texts);
    std::vector<GlyphEntry> held = renders("heldout", {40, 64}, {"dejavu-sans"}, texts);
    entries.insert(entries.end(), held.begin(), held.end());
    return entries;
}

// Splits the string into single bytes, so it suits plain ASCII characters only. Repeated
// characters collapse in the set.
std::set<std::string> letters(const std::string& chars)
{
    std::set<std::string> texts;
    for (char c : chars)
        texts.insert(std::string(1, c));
    return texts;
}

// The glyph's largest component as the recogniser sees it.
struct LoadedGlyph {
    // Declared before block and therefore destroyed after it, so the components outlive the block
    // made from one of them.
    std::vector<CCX> components;
    std::unique_ptr<OCR::OCR_Block> block; // null without ink
};

LoadedGlyph loadLargest(const GlyphEntry& entry)
{
    LoadedGlyph glyph;
    glyph.components = GlyphTest::componentsFromFile(entry.path);
    // The pointer is used before components can change. Parts outside the largest component, such
    // as the dot of an i, are not in the block.
    CCX* largest = GlyphTest::largestComponent(glyph.components);
    if (largest != nullptr)
        glyph.block = GlyphTest::blockOfComponent(*largest);
    return glyph;
}

// Counts glyphs that pass, prints the rate and the failures.
class Tally {
public:
    explicit Tally(std::string name) : mName(std::move(name)) {}

    // Callers may pass detail for every glyph, since it is kept only when the glyph fails.
    void add(const GlyphEntry& entry, bool passed, const std::string& detail = std::string())
    {
        ++mTotal;
        if (passed)
            ++mPassed;
        else
            mFailures.push_back(GlyphTest::describeGlyph(entry) + (detail.empty() ? "" : ": " + detail));
    }

    // The factor 100.0 comes first so that the division is not done in integers. Without glyphs
    // the rate is 0 and not a division by zero.
    double rate() const { return mTotal == 0 ? 0.0 : 100.0 * mPassed / mTotal; }
    int total() const { return mTotal; }

    std::string report() const
    {
        std::ostringstream text;
        text << mName << ": " << mPassed << "/" << mTotal << " (" << rate() << " %)";
        // Caps the list at 80 failures to keep the output readable; the rest are only counted, so
        // 95 failures end with "and 15 more".
        const size_t shown = std::min<size_t>(mFailures.size(), 80);
        for (size_t i = 0; i < shown; ++i)
            text << "\n  fails: " << mFailures[i];
        if (mFailures.size() > shown)
            text << "\n  ... and " << mFailures.size() - shown << " more";
        return text.str();
    }

    void expectAtLeast(double percent) const
    {
        // Printed on success as well, so a rate that sinks towards its threshold can be seen
        // before the test fails.
        std::cout << report() << std::endl;
        // Without this check an empty selection would show up only as a rate of 0 %, which looks
        // like poor recognition.
        EXPECT_GT(mTotal, 0) << mName << ": no glyphs (is the set generated?)";
        EXPECT_GE(rate(), percent) << report();
    }

private:
    std::string mName;
    int mTotal = 0;
    int mPassed = 0;
    std::vector<std::string> mFailures;
};

std::string count(const char* what, int value)
{
    return std::string(what) + " " + std::to_string(value);
}

} // namespace

TEST(GlyphSetMatrix, EveryComponentMatrixHasTheComponentBoxAndPixelCount)
{
    // Two questions are scored separately in one pass over the files: whether each matrix agrees
    // with its component, and whether all components together lie where the set says the ink is.
    Tally matrices("CharBitmap(CCX*) box and set cells");
    Tally boxes("binarised ink box within a pixel of the truth box");
    for (const GlyphEntry& entry : bothSetsLarge()) {
        std::vector<CCX> components = GlyphTest::componentsFromFile(entry.path);
        std::string detail;
        // Start values outside any picture, so the first component replaces them. A glyph without
        // components keeps them, and the empty() checks below make it fail.
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        for (CCX& component : components) {
            CharBitmap matrix(&component);
            int set = 0, other = 0;
            for (int x = 0; x < matrix.columns; ++x)
                for (int y = 0; y < matrix.rows; ++y) {
                    // cells is indexed by column first, then row. A cell must be either set or
                    // exactly 0; anything in between is counted in other and fails the glyph.
                    if (matrix.is_set(x, y))
                        ++set;
                    else if (matrix.cells[x][y] != 0.0f)
                        ++other;
                }
            // One bad component fails the whole glyph. If several are bad, detail describes the
            // last of them.
            if (matrix.rows != component.height || matrix.columns != component.width
                || set != static_cast<int>(component.surface) || other != 0) {
                std::ostringstream text;
                text << "component at " << component.xmin << "," << component.ymin << " "
                     << component.width << "x" << component.height << " with " << component.surface
                     << " pixels gives " << matrix.columns << "x" << matrix.rows << " with " << set
                     << " set cells and " << other << " other non-zero cells";
                detail = text.str();
            }
            left = std::min(left, static_cast<int>(component.xmin));
            top = std::min(top, static_cast<int>(component.ymin));
            // The box edges are inclusive, hence the - 1: xmin 10 with width 5 ends at column 14,
            // in the same terms as the entry's xMax.
            right = std::max(right, component.xmin + component.width - 1);
            bottom = std::max(bottom, component.ymin + component.height - 1);
        }
        matrices.add(entry, !components.empty() && detail.empty(),
                     components.empty() ? "no components" : detail);
        const bool near = !components.empty() && std::abs(left - entry.xMin) <= 1
            && std::abs(top - entry.yMin) <= 1 && std::abs(right - entry.xMax) <= 1
            && std::abs(bottom - entry.yMax) <= 1;
        boxes.add(entry, near,
                  "ink " + std::to_string(left) + "," + std::to_string(top) + "-" + std::to_string(right)
                      + "," + std::to_string(bottom));
    }
    matrices.expectAtLeast(99.0);
    // Ties the set's pictures to their truth through the real binariser.
    boxes.expectAtLeast(99.0);
}

TEST(GlyphSetHoles, FindHolesGivesTheListedHoleCounts)
{
    struct Case {
        const char* chars;
        int holes;
    };
    // The characters g, i and j are in no row, so they do not count towards the rate.
    const Case cases[] = {
        {"ADOPQRabdeopq0469", 1},
        {"B8", 2},
        {"CEFGHIJKLMNSTUVWXYZcfhklmnrstuvwxyz12357", 0},
    };
    Tally tally("find_holes hole counts");
    for (const Case& c : cases)
        for (const GlyphEntry& entry : bothSetsLarge(letters(c.chars))) {
            LoadedGlyph glyph = loadLargest(entry);
            if (!glyph.block) {
                // A picture without ink counts as a failure and is not skipped, since skipping it
                // would raise the rate.
                tally.add(entry, false, "no ink");
                continue;
            }
            tally.add(entry, glyph.block->holes() == c.holes, count("holes", glyph.block->holes()));
        }
    tally.expectAtLeast(99.0);
}

TEST(GlyphSetProfiles, MinimaOfBottomAndTopProfiles)
{
    struct Case {
        const char* chars;
        bool bottom; // the bottom profile, else the top one
        int minima;
    };
    // The bottom profile measures the distance up from the lower edge, so each leg that reaches
    // the base line makes a dip: two for n and h, three for m. The top profile does the same for
    // the open arms of u and v.
    const Case cases[] = {
        {"nhAH", true, 2},
        {"m", true, 3},
        {"uvyUV", false, 2},
    };
    Tally tally("profile minima(-1)");
    for (const Case& c : cases)
        for (const GlyphEntry& entry : sansLarge(letters(c.chars))) {
            LoadedGlyph glyph = loadLargest(entry);
            if (!glyph.block) {
                tally.add(entry, false, "no ink");
                continue;
            }
            // Level -1 below selects the default level of minima.
            OCR::OCR_Features features(*glyph.block);
            const int found = c.bottom ? features.bottom_profile.minima(-1) : features.top_profile.minima(-1);
            tally.add(entry, found == c.minima, count(c.bottom ? "bottom minima" : "top minima", found));
        }
    tally.expectAtLeast(95.0);
}

TEST(GlyphSetProfiles, LeftProfileIsConvexForRoundAndFlatsForStems)
{
    struct Case {
        const char* chars;
        bool convex; // isconvex, else isflats
    };
    // Each group is checked only for its own predicate; that an O is not flats or an L not convex
    // is not asked here.
    const Case cases[] = {
        {"OCG", true},
        {"DEFHKLPR", false},
    };
    Tally tally("left profile isconvex / isflats");
    for (const Case& c : cases)
        for (const GlyphEntry& entry : sansLarge(letters(c.chars))) {
            LoadedGlyph glyph = loadLargest(entry);
            if (!glyph.block) {
                tally.add(entry, false, "no ink");
                continue;
            }
            OCR::OCR_Features features(*glyph.block);
            const bool holds = c.convex ? features.left_profile.isconvex() : features.left_profile.isflats();
            tally.add(entry, holds, c.convex ? "not convex" : "not flats");
        }
    tally.expectAtLeast(95.0);
}

TEST(GlyphSetBars, VerticalAndHorizontalBarCounts)
{
    struct Case {
        const char* text;
        int vertical;
        int horizontal;
    };
    // Both counts must match for a glyph to pass, so an E with 1 vertical but only 2 horizontal
    // bars fails as a whole.
    const Case cases[] = {
        {"H", 2, 1},
        {"E", 1, 3},
        {"T", 1, 1},
        {"L", 1, 1},
    };
    Tally tally("bar counts");
    for (const Case& c : cases)
        for (const GlyphEntry& entry : sansLarge({c.text})) {
            LoadedGlyph glyph = loadLargest(entry);
            if (!glyph.block) {
                tally.add(entry, false, "no ink");
                continue;
            }
            OCR::OCR_Features features(*glyph.block);
            const int vertical = features.vbars();
            const int horizontal = features.hbars();
            tally.add(entry, vertical == c.vertical && horizontal == c.horizontal,
                      count("vbars", vertical) + ", " + count("hbars", horizontal));
        }
    // At 95 percent, one glyph in twenty may fail.
    tally.expectAtLeast(95.0);
}

TEST(GlyphSetMarks, TestEasyReadsMarksOfHeldOutRendersAndNotRings)
{
    Tally marks("test_easy on . - | , '");
    Tally rings("test_easy gives no answer for o O");
    const std::set<std::string> markTexts = {".", "-", "|", ",", "'"};
    for (const GlyphEntry& entry : renders("heldout", {}, {}, {".", "-", "|", ",", "'", "o", "O"})) {
        LoadedGlyph glyph = loadLargest(entry);
        const bool isMark = markTexts.count(entry.text) != 0;
        // A reference, so that add changes marks or rings themselves; a copy would lose the count.
        Tally& tally = isMark ? marks : rings;
        if (!glyph.block) {
            tally.add(entry, false, "no ink");
            continue;
        }
        // The line's cell: cap line to base line across the picture.
        OCR::OCR_Rectangle charbox(0, entry.capLine, entry.width - 1, entry.baseline);
        // A comma and an apostrophe can have nearly the same shape, so the answer depends on where
        // the block lies in charbox as well as on its cells.
        OCR::OCR_Features features(*glyph.block);
        const int answer = features.test_easy(charbox);
        if (isMark)
            tally.add(entry, answer == static_cast<int>(entry.code()), count("answer", answer));
        else
            tally.add(entry, answer == 0, count("answer", answer));
    }
    marks.expectAtLeast(95.0);
    // Not a single o or O may be taken for a mark, while a few marks may go unread.
    rings.expectAtLeast(100.0);
}
