/*
 * Checks the numbered document styles, 0 to 18: their names, the unit conversions in a style
 * record's setters, and the values held for each number by the style store. The helpers turn plain
 * integers into style numbers and points into the stored fixed-point form. The largest test
 * flattens a record into a vector, patches a vector of defaults with a short list of changes per
 * style, and compares the two. That works only while the flattening order, the index enumeration
 * and the default vector agree position by position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/cdx/style/MolCTStyleStore.h"

using IO::Cdx::CdxDocumentStyle;
using IO::Cdx::CdxDocumentStyleEnum;
using IO::Cdx::CdxDocumentStyleInfo;
using IO::Cdx::CdxDocumentStyleStore;

namespace {

// Lets the tests loop over plain integers and also pass numbers that belong to no style, such as
// -1 or 19.
CdxDocumentStyleEnum style(int value)
{
    return static_cast<CdxDocumentStyleEnum>(value);
}

// Converts points to fixed point with 16 fraction bits and drops the rest: 0.6 gives 39321.6 and
// so 39321. The value goes through float first, so it carries single-precision rounding. The
// result fits 32 bits only for sizes below 32768 points.
int32_t points(double value)
{
    return static_cast<int32_t>(static_cast<float>(value) * 65536.0f);
}

// Every field of a record, in declaration order.
std::vector<int64_t> fieldsOf(const CdxDocumentStyle& s)
{
    // Widening everything to int64_t lets one vector comparison cover the whole record. A getter
    // added here needs an enumerator at the same place in Field and a value at the same place in
    // the defaults of the store test, or later positions shift.
    return {s.getChainAngle(),
            s.getBondSpacing(),
            s.getBondSpacingAbs(),
            s.getBondLength(),
            s.getBoldWidth(),
            s.getLineWidth(),
            s.getMarginWidth(),
            s.getHashSpacing(),
            s.getAtomShowQuery(),
            s.getAtomShowStereo(),
            s.getAtomShowEnhancedStereo(),
            s.getAtomShowAtomNumber(),
            s.getBondShowQuery(),
            s.getBondShowStereo(),
            s.getBondShowRxn(),
            s.getCaptionStyleFace(),
            s.getCaptionStyleColor(),
            s.getCaptionStyleFont(),
            s.getCaptionStyleSize(),
            s.getCaptionJustification(),
            s.getCaptionLineHeight(),
            s.getInterpretChemically(),
            s.getLabelStyleFace(),
            s.getLabelStyleColor(),
            s.getLabelStyleFont(),
            s.getLabelStyleSize(),
            s.getLabelAlignment(),
            s.getLabelLineHeight(),
            s.getAtomShowTerminalCarbonLabels(),
            s.getAtomHideImplicitHydrogens(),
            s.getBackgroundColor(),
            s.getForegroundColor(),
            s.getPrintMarginTop(),
            s.getPrintMarginLeft(),
            s.getPrintMarginBottom(),
            s.getPrintMarginRight(),
            s.getPageWidth(),
            s.getPageHeight()};
}

// These are indexes into the vector from fieldsOf, running from ChainAngle at 0 to PageHeight at
// 37. The enumeration is unscoped so that an enumerator can be used directly as a subscript.
enum Field {
    ChainAngle, BondSpacing, BondSpacingAbs, BondLength, BoldWidth, LineWidth, MarginWidth,
    HashSpacing, AtomShowQuery, AtomShowStereo, AtomShowEnhancedStereo, AtomShowAtomNumber,
    BondShowQuery, BondShowStereo, BondShowRxn, CaptionFace, CaptionColor, CaptionFont,
    CaptionSize, CaptionJustification, CaptionLineHeight, InterpretChemically, LabelFace,
    LabelColor, LabelFont, LabelSize, LabelAlignment, LabelLineHeight, TerminalCarbonLabels,
    HideImplicitHydrogens, BackgroundColor, ForegroundColor, MarginTop, MarginLeft, MarginBottom,
    MarginRight, PageWidth, PageHeight
};

// The value replaces the default at that index; it is not an offset from it. It is in stored
// units, so lengths are written with points().
struct Change {
    Field field;
    int64_t value;
};

} // namespace

TEST(CdxDocumentStyleInfo, NamesAndLookups)
{
    EXPECT_STREQ(CdxDocumentStyleInfo::getName(style(0)), "Default");
    EXPECT_STREQ(CdxDocumentStyleInfo::getName(style(12)), "RSC (1 Column) Document");
    EXPECT_STREQ(CdxDocumentStyleInfo::getName(style(18)), "Wiley Document");
    // Numbers just below and just above the range, and one further out, fall back to the name of
    // style 0.
    for (int outside : {-1, 19, 25})
        EXPECT_STREQ(CdxDocumentStyleInfo::getName(style(outside)), "Default") << outside;

    struct Case {
        const char* name;
        int expected;
    };
    // Lookup by name ignores case but needs the full name: "Wiley" and "J. Het. Chem" without its
    // last dot both miss. A miss gives 19, one past the last style, which getName in turn shows as
    // "Default".
    const Case byName[] = {
        {"wiley document", 18}, {"Wiley", 19},       {"DEFAULT", 0},
        {"J. Het. Chem.", 5},   {"J. Het. Chem", 19}, {"", 19},
        {"Synthesis, Synlett Document", 16},
    };
    for (const Case& c : byName)
        EXPECT_EQ(CdxDocumentStyleInfo::getStyleFromName(c.name), c.expected) << c.name;
    // A null name counts as a miss rather than an error. The cast gives the argument the type
    // const char*.
    EXPECT_EQ(CdxDocumentStyleInfo::getStyleFromName(static_cast<const char*>(nullptr)), 19);

    // The one-word lookup takes underscores in place of spaces, yet the spelling with real spaces
    // also finds style 12. A partial name still misses.
    const Case byOneWord[] = {
        {"RSC_(1_Column)_Document", 12}, {"ACS_Document_1996", 1}, {"New_A4_Document", 8},
        {"RSC (1 Column) Document", 12}, {"Wiley_", 19},
    };
    for (const Case& c : byOneWord)
        EXPECT_EQ(CdxDocumentStyleInfo::getStyleFromNameInOneWord(c.name), c.expected) << c.name;

    // Only the spaces change; dots and commas stay, as in "Synthesis,_Synlett_Document".
    EXPECT_EQ(CdxDocumentStyleInfo::getNameInOneWord(style(5)), "J._Het._Chem.");
    EXPECT_EQ(CdxDocumentStyleInfo::getNameInOneWord(style(1)), "ACS_Document_1996");
    EXPECT_EQ(CdxDocumentStyleInfo::getNameInOneWord(style(16)), "Synthesis,_Synlett_Document");
    // Round trip over the 19 styles: each one-word name must lead back to its own number, so no
    // two styles may share one.
    for (int value = 0; value < 19; ++value)
        EXPECT_EQ(CdxDocumentStyleInfo::getStyleFromNameInOneWord(
                      CdxDocumentStyleInfo::getNameInOneWord(style(value))),
                  value);
}

TEST(CdxDocumentStyle, SettersConvertUnits)
{
    CdxDocumentStyle record;
    // 14.4 * 65536 is about 943718.4, and the fraction is cut off. The store test expects the same
    // number for style 1.
    record.setBondLengthInPoints(14.4f);
    EXPECT_EQ(record.getBondLength(), 943718);
    record.setLineWidthInPoints(0.6f);
    EXPECT_EQ(record.getLineWidth(), 39321);
    // One call sets three colours: the foreground and, with it, the caption and label text
    // colours.
    record.setForegroundColor(5);
    EXPECT_EQ(record.getForegroundColor(), 5);
    EXPECT_EQ(record.getCaptionStyleColor(), 5);
    EXPECT_EQ(record.getLabelStyleColor(), 5);
    // Line heights 0 and 1 are stored unchanged, while larger ones are multiplied by 20: 2 becomes
    // 40 and 7 becomes 140. A change to the scaling must keep those two values apart.
    record.setCaptionLineHeight(1);
    EXPECT_EQ(record.getCaptionLineHeight(), 1);
    record.setCaptionLineHeight(0);
    EXPECT_EQ(record.getCaptionLineHeight(), 0);
    record.setCaptionLineHeight(2);
    EXPECT_EQ(record.getCaptionLineHeight(), 40);
    record.setLabelLineHeight(7);
    EXPECT_EQ(record.getLabelLineHeight(), 140);
    // Bond spacing is held either as a length or as a percentage, and setting one puts -1 in the
    // other. The percentage is stored in tenths, so 18 becomes 180.
    record.setBondSpacingAbsInPoints(1.0f);
    EXPECT_EQ(record.getBondSpacingAbs(), 65536);
    EXPECT_EQ(record.getBondSpacing(), -1);
    record.setBondSpacingInPercent(18);
    EXPECT_EQ(record.getBondSpacing(), 180);
    EXPECT_EQ(record.getBondSpacingAbs(), -1);
    // Text sizes are stored in twentieths of a point, so 10 becomes 200.
    record.setCaptionStyleSize(10);
    EXPECT_EQ(record.getCaptionStyleSize(), 200);
}

TEST(CdxDocumentStyleStore, EveryStyleDiffersFromDefaultOnlyAsListed)
{
    // One value per Field index, in the same order. The first row ends at HashSpacing, the second
    // at BondShowRxn, the third at InterpretChemically, the fourth at ForegroundColor, and the
    // last holds margins and page size.
    const std::vector<int64_t> defaults = {
        120 * 65536, 120, -1, points(30), points(4), points(1), points(2), points(2.7),
        1, 0, 1, 0, 1, 0, 1,
        0, 3, 6, 240, 0, 1, 1,
        96, 3, 3, 200, 0, 0, 0, 0, 2, 3,
        points(36), points(36), points(36), points(36), points(523), points(770)};
    // Changes shared by styles 6 and 7, which differ from each other in side margins and page
    // width.
    const std::vector<Change> jMolMod = {
        {BondSpacing, 180}, {BondLength, points(14.4)}, {BoldWidth, points(2)},
        {LineWidth, points(0.6)}, {MarginWidth, points(1.6)}, {HashSpacing, points(2.5)},
        {CaptionSize, 200}, {LabelFont, 6}};
    // Changes shared by styles 12 and 13, which add their own margins and page size.
    const std::vector<Change> rsc = {
        {BondSpacing, 200}, {BondLength, points(12.2)}, {BoldWidth, points(1.6)},
        {LineWidth, points(0.45)}, {MarginWidth, points(1.25)}, {HashSpacing, points(1.75)},
        {CaptionFace, 96}, {CaptionFont, 4}, {CaptionSize, 140}, {LabelFont, 4}, {LabelSize, 140}};
    // Takes base by value, so appending leaves the shared lists untouched for the next style that
    // uses them.
    auto with = [](std::vector<Change> base, std::vector<Change> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // The position in this list is the style number, so an entry that changes nothing must stay as
    // an empty list, as for 0 and 8. Style 5 is the one with an absolute bond spacing: 65536 is
    // one point, and the percentage is therefore -1.
    const std::vector<std::vector<Change>> changes = {
        {},
        {{BondSpacing, 180}, {BondLength, 943718}, {BoldWidth, points(2)}, {LineWidth, 39321},
         {MarginWidth, points(1.6)}, {HashSpacing, points(2.5)}, {CaptionFont, 3}, {CaptionSize, 200},
         {PageWidth, points(540)}, {PageHeight, points(720)}},
        {{BondSpacing, 180}, {BondLength, points(17)}, {BoldWidth, points(2)}, {MarginWidth, points(1.6)},
         {HashSpacing, points(2.5)}, {MarginLeft, points(121.73)}, {MarginRight, points(121.73)},
         {PageWidth, points(370)}, {PageHeight, points(721)}},
        {{HideImplicitHydrogens, 1}, {PageWidth, points(540)}, {PageHeight, points(720)}},
        {{BondSpacing, 200}, {BondLength, points(18)}, {BoldWidth, points(2.5)}, {HashSpacing, points(2.5)},
         {CaptionFont, 3}, {LabelSize, 240}, {PageWidth, points(693)}, {PageHeight, points(918)}},
        {{BondSpacing, -1}, {BondSpacingAbs, 65536}, {BondLength, points(10.8)}, {BoldWidth, points(2.06)},
         {LineWidth, points(0.6)}, {MarginWidth, points(1.08)}, {HashSpacing, points(1.3)},
         {CaptionFont, 5}, {CaptionSize, 140}, {CaptionLineHeight, 140}, {LabelFont, 5},
         {LabelSize, 140}, {LabelLineHeight, 140}, {PageWidth, points(540)}, {PageHeight, points(720)}},
        with(jMolMod, {{MarginLeft, points(185.6)}, {MarginRight, points(185.6)},
                       {PageWidth, points(241)}, {PageHeight, points(720)}}),
        with(jMolMod, {{MarginLeft, points(53.7)}, {MarginRight, points(53.7)},
                       {PageWidth, points(505)}, {PageHeight, points(720)}}),
        {},
        {{PageWidth, points(540)}},
        {{BondSpacing, 150}, {LineWidth, points(1.6)}, {CaptionColor, 2}, {CaptionSize, 320},
         {LabelColor, 2}, {LabelSize, 240}, {BackgroundColor, 8}, {ForegroundColor, 2},
         {PageWidth, points(860)}, {PageHeight, points(648)}},
        {{BondSpacing, 80}, {BondLength, points(20)}, {BoldWidth, points(1.33)}, {MarginWidth, points(1.25)},
         {HashSpacing, points(3)}, {CaptionFont, 3}, {LabelFace, 97}, {LabelSize, 240},
         {PageWidth, points(540)}, {PageHeight, points(720)}},
        with(rsc, {{MarginLeft, points(162)}, {MarginRight, points(162)}, {PageWidth, points(252)},
                   {PageHeight, points(720)}}),
        with(rsc, {{MarginTop, points(28.35)}, {MarginBottom, points(28.35)}, {MarginLeft, points(28.35)},
                   {MarginRight, points(28.35)}, {PageWidth, points(539)}, {PageHeight, points(785)}}),
        {{BondSpacing, 180}, {BondLength, points(17)}, {BoldWidth, points(2)}, {LineWidth, points(0.8)},
         {MarginWidth, points(2.25)}, {HashSpacing, points(2.5)}, {CaptionFont, 3}, {CaptionSize, 200},
         {MarginLeft, points(25)}, {MarginRight, points(9.36)}, {PageWidth, points(561)}},
        {{TerminalCarbonLabels, 1}, {PageWidth, points(540)}, {PageHeight, points(720)}},
        {{BondSpacing, 180}, {BondLength, points(17)}, {BoldWidth, points(2)}, {LineWidth, points(0.8)},
         {MarginWidth, points(1.3)}, {HashSpacing, points(2.5)}, {CaptionFont, 3}, {CaptionSize, 200},
         {MarginTop, points(42.5)}, {MarginBottom, points(42.5)}, {MarginLeft, points(127.6)},
         {MarginRight, points(127.6)}, {PageWidth, points(340)}, {PageHeight, points(757)}},
        {{BondSpacing, 150}, {BondLength, points(17)}, {BoldWidth, points(2)}, {LineWidth, points(0.6)},
         {HashSpacing, points(2)}, {CaptionFont, 3}, {MarginTop, points(60.6)}, {MarginBottom, points(60.6)},
         {MarginLeft, points(59.38)}, {MarginRight, points(59.38)}, {PageWidth, points(476)},
         {PageHeight, points(721)}},
        {{BondSpacing, 180}, {BondLength, points(17)}, {BoldWidth, points(2.6)}, {LineWidth, points(0.75)},
         {HashSpacing, points(2.6)}, {CaptionFont, 3}, {LabelSize, 240}, {PageWidth, points(770)},
         {PageHeight, points(523)}},
    };
    CdxDocumentStyleStore store;
    // These must stop the test on failure, because the loop below indexes changes by style number
    // up to 18.
    ASSERT_EQ(store.styleCount(), 19);
    ASSERT_EQ(changes.size(), 19u);
    EXPECT_EQ(fieldsOf(CdxDocumentStyle()), defaults);
    for (int value = 0; value < 19; ++value) {
        // Starts again from the defaults for each style, so a change listed for one cannot leak
        // into the next. Any field that differs without being listed then fails the comparison.
        std::vector<int64_t> expected = defaults;
        for (const Change& change : changes[value])
            expected[change.field] = change.value;
        EXPECT_EQ(fieldsOf(store.getStyle(style(value))), expected)
            << CdxDocumentStyleInfo::getName(style(value));
    }
    EXPECT_EQ(fieldsOf(store.getStyle(style(8))), fieldsOf(store.getStyle(style(0))));
}

TEST(CdxDocumentStyleStore, ValuesOutsideStylesGiveDefault)
{
    CdxDocumentStyleStore store;
    // Compares addresses, not values: an outside number must return the very record of style 0.
    // Equal values would prove less, since style 8 has the same ones.
    for (int outside : {-1, 19, 25, -1000})
        EXPECT_EQ(&store.getStyle(style(outside)), &store.getStyle(style(0))) << outside;
    // Shows that the address check above means something, as style 18 has a record of its own.
    EXPECT_NE(&store.getStyle(style(18)), &store.getStyle(style(0)));

    // The store reached through MolCTStyleStore must hold the same styles, checked by the count
    // and by the bond length of style 1.
    IO::Styles::MolCTStyleStore styles;
    EXPECT_EQ(styles.cdxStyleCount(), 19);
    EXPECT_EQ(styles.getCdxDocumentStyleStore().getStyle(style(1)).getBondLength(), 943718);
}
