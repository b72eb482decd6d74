// The shipped character data read held-out glyphs (fonts and sizes never
// used to make it) as the recogniser reads a one-component box of a
// graphical region: the feature classifier from all codes with the
// component's contours and position class 0, then the templates.

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/CharFilter.h"
#include "batch/ocr/support/GlyphCharacter.h"
#include "batch/ocr/support/GlyphComponents.h"
#include "batch/ocr/support/GlyphSet.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

namespace {

using GlyphTest::GlyphEntry;

std::string dataPath(const char* name)
{
    return std::string(TALVO_SOURCE_DIR) + "/data/" + name;
}

// '1' joins the class where equalScoringClass already puts 'I' and '|', so '1', 'l', 'I' and '|'
// all count as the same reading. The true code and the read code must both pass through here
// before they are compared.
unsigned scoringClass(unsigned code)
{
    return code == '1' ? 'l' : GlyphTest::equalScoringClass(code);
}

bool isAlphanumeric(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// An empty tally gives 0.0 instead of dividing by zero, so a category that received no glyph fails
// its lower bound below. 17 right of 20 gives 0.85.
struct Share {
    int right = 0, total = 0;
    void add(bool ok)
    {
        right += ok;
        ++total;
    }
    double value() const { return total ? static_cast<double>(right) / total : 0.0; }
};

// Each glyph goes through classifier and template comparison once, and its result is added to one
// or more named shares that are checked after the loop.
TEST(ShippedOcrAccuracyTest, ReadsHeldOutGlyphs)
{
    FilterSet main, help;
    CharBitmap attributes, prototypes;
    CharCompare templates;
    attributes.Init(96, 24);
    prototypes.Init(32, 60);
    ASSERT_TRUE(main.Load(dataPath("OCR_CharFilter.txt").c_str()));
    ASSERT_TRUE(help.Load(dataPath("OCR_CharFilter_help.txt").c_str()));
    ASSERT_TRUE(attributes.Load(dataPath("OCR_CharAttr.matrix").c_str()));
    ASSERT_TRUE(prototypes.Load(dataPath("OCR_SideFuncTypes.matrix").c_str()));
    ASSERT_TRUE(templates.Load(dataPath("OCR_CharComp_times.matrix").c_str(),
                               dataPath("OCR_CharComp_helvetica.matrix").c_str()));
    // One entry more than the 32 prototype rows. The distances depend on the prototypes alone, so
    // they are computed once and reused for each glyph.
    int minDist[33] = {};
    prototypes.CalcMinDist_of_MatrixRows(minDist, 33);

    GlyphTest::GlyphSet set;
    std::string error;
    ASSERT_TRUE(set.load(GlyphTest::GlyphSet::generatedFolder("heldout"), error)) << error;
    // One size of every font, and the label glyphs.
    const std::vector<GlyphEntry> entries =
        set.select([](const GlyphEntry& e) { return e.single() && (e.size == 40 || e.isLabel()); });
    ASSERT_FALSE(entries.empty());
    std::map<std::string, Share> shares;
    std::string misread;
    for (const GlyphEntry& entry : entries) {
        std::vector<CCX> components = GlyphTest::componentsFromFile(entry.path);
        // The classifier below is given the contour count of a single component, so glyphs that
        // fall into several pieces, or none, are left out of the shares.
        if (components.size() != 1)
            continue;
        const unsigned code = entry.code();
        // The arrow (U+2192) and the delta (U+0394) lie outside ASCII, so they are scored in the
        // slots '!' and ';'. Other codes keep their own value and must lie in 33..126.
        const unsigned slot = code == 0x2192 ? '!' : code == 0x0394 ? ';' : code;
        if (slot < 33 || slot > 126)
            continue;
        CharBitmap glyph(&components.front());
        // The value returned here is needed again by the template comparison, so it is kept with
        // the normalised glyph.
        const float steep = glyph.SlantNormalization();
        CharFilter candidates;
        candidates.InitAllValues();
        glyph.CalculateCharacter(main.filters.data(), main.GetFilterNum(), help.filters.data(), help.GetFilterNum(),
                                 &candidates, components.front().nc, 0, prototypes, minDist, attributes);
        const int left = candidates.Number_of_Elements();
        // A single candidate is the answer without templates, several are settled by the closest
        // template, and an empty set is scored as '@'. The cast through unsigned char keeps a code
        // above 127 from turning into a huge unsigned value.
        const unsigned read = static_cast<unsigned char>(
            left == 1 ? candidates.GetTheFirst_inSet() : left > 1 ? templates.GetTheClosest(glyph, candidates, steep) : '@');
        const bool right = scoringClass(read) == scoringClass(slot);
        // This asks whether the exact slot survived the filters, without folding look-alikes, so a
        // loss in the classifier shows apart from a wrong template choice.
        shares["kept"].add(candidates.IsInFilter(static_cast<int>(slot)));
        // The degradation text becomes part of the key. The checks below look up "alphanumeric
        // clean" and "alphanumeric noisy" by name, so other spellings would leave those shares
        // empty and failing.
        if (isAlphanumeric(slot) && !entry.isLabel())
            shares["alphanumeric " + entry.degradation].add(right);
        if (entry.isLabel())
            shares["label"].add(right);
        if (code == 0x2192 || code == 0x0394)
            shares["arrow and delta, " + entry.font].add(right);
        if (!right)
            misread += " [" + GlyphTest::describeGlyph(entry) + " as " + static_cast<char>(read) + "]";
    }
    for (const auto& share : shares)
        std::cout << share.first << ": " << share.second.value() * 100 << " % of " << share.second.total << "\n";
    EXPECT_GE(shares["kept"].value(), 0.95);
    EXPECT_GE(shares["alphanumeric clean"].value(), 0.85) << misread;
    EXPECT_GE(shares["alphanumeric noisy"].value(), 0.80) << misread;
    EXPECT_GE(shares["label"].value(), 0.90) << misread;
    // The arrow and the delta in their slots, in every font.
    int fonts = 0;
    // rfind with start position 0 matches only at the beginning, so it works as a prefix test on
    // the key.
    for (const auto& share : shares)
        if (share.first.rfind("arrow and delta, ", 0) == 0) {
            ++fonts;
            EXPECT_GE(share.second.value(), 0.90) << share.first << misread;
        }
    // Without this, a glyph set lacking the arrow and the delta would pass, since the loop above
    // would check nothing.
    EXPECT_GT(fonts, 0);
}

} // namespace
