/*
 * Holds the names and settings of the built-in CDX drawing styles and turns settings given in
 * points into the integers a style object stores. One enum value ties the parts together: it
 * indexes the name table, for lookups in either direction, and the store's vector of styles. The
 * store first builds each style with the constructor's defaults, then overwrites the settings that
 * differ, so whatever a style's block leaves out keeps its default. Lengths are stored in 1/65536
 * point, sizes and line heights in 1/20 point. Enum values outside the table read as Default.
 */
#include "molgraph/cdx/style/CdxDocumentStyle.h"

#include "utility/StringHandlers.h"

namespace IO {
namespace Cdx {

int cdxUnit()
{
    // 65536 is a power of two, so multiplying a float by it is exact and the later cast to an
    // integer is the one step that loses precision. The constructor scales the chain angle by the
    // same factor, storing 120 degrees as 7864320.
    return 65536;
}

namespace {

// The position in this table is the enum value, so entries must stay in the order of
// CdxDocumentStyleEnum. A new style needs its name here and its enum value at the same position,
// and StyleUnknown must move up with it.
const char* const kStyleNames[] = {
    "Default",
    "ACS Document 1996",
    "Adv. Synth. Catal. Document",
    "I Draw Styles",
    "J. Chin. Chem. Soc. Document",
    "J. Het. Chem.",
    "J. Mol. Mod. (1 Column)",
    "J. Mol. Mod. (2 Column)",
    "New A4 Document",
    "New Document",
    "New Slide",
    "Phytomedicine Document",
    "RSC (1 Column) Document",
    "RSC (2 Column) Document",
    "Science of Synthesis",
    "Show Terminal Carbon Labels",
    "Synthesis, Synlett Document",
    "Verlag Helv. Chim. Acta Document",
    "Wiley Document",
};
// Sizes the store's vector as well, so the name table decides how many styles exist.
const int kStyleCount = static_cast<int>(sizeof(kStyleNames) / sizeof(kStyleNames[0]));

// Cuts the fraction off instead of rounding: 14.4 points becomes 943718, not 943718.4. The result
// must fit in 32 bits, which limits the input to less than 32768 points.
int32_t toCdxUnits(float points)
{
    return static_cast<int32_t>(points * static_cast<float>(cdxUnit()));
}

// Sizes and line heights are kept in twentieths of a point.
int16_t toTwentieths(short points)
{
    // The product is computed as int and then narrowed, so 10 points gives 200, and 1638 points is
    // the largest size that still fits in 16 bits.
    return static_cast<int16_t>(points * 20);
}

// 0 and 1 are special values and must not be scaled, otherwise 1 would turn into 20 and read as a
// height of one point. A height of 7 becomes 140.
int16_t toLineHeight(short height)
{
    return (height == 0 || height == 1) ? static_cast<int16_t>(height) : toTwentieths(height);
}

} // namespace

const char* CdxDocumentStyleInfo::getName(CdxDocumentStyleEnum style)
{
    // The enum is backed by int and can carry any number, so both ends are checked before
    // indexing. StyleUnknown is 19, equal to the count, and therefore lands here too.
    if (style < StyleDefault || style >= kStyleCount)
        return kStyleNames[StyleDefault];
    return kStyleNames[style];
}

CdxDocumentStyleEnum CdxDocumentStyleInfo::getStyleFromName(const char* name)
{
    if (!name)
        return StyleUnknown;
    // A linear search that relies on the names being distinct. The text "Default" gives
    // StyleDefault, so a caller can still tell it from a name that was not found.
    for (int style = 0; style < kStyleCount; ++style)
        if (Utility::Handlers::StringHandler::caseCompare(name, kStyleNames[style]) == 0)
            return static_cast<CdxDocumentStyleEnum>(style);
    return StyleUnknown;
}

CdxDocumentStyleEnum CdxDocumentStyleInfo::getStyleFromName(const std::string& name)
{
    // Matching works on the C string, so text after an embedded NUL is ignored.
    return getStyleFromName(name.c_str());
}

// StyleUnknown comes out as "Default" and so reads back as StyleDefault; the styles in the table
// survive the round trip.
std::string CdxDocumentStyleInfo::getNameInOneWord(CdxDocumentStyleEnum style)
{
    std::string name = getName(style);
    // Changes the local copy, as the table itself is constant: "ACS Document 1996" becomes
    // "ACS_Document_1996".
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

CdxDocumentStyleEnum CdxDocumentStyleInfo::getStyleFromNameInOneWord(const char* name)
{
    // Must come before the std::string is built, because constructing one from a null pointer is
    // undefined.
    if (!name)
        return StyleUnknown;
    return getStyleFromNameInOneWord(std::string(name));
}

CdxDocumentStyleEnum CdxDocumentStyleInfo::getStyleFromNameInOneWord(const std::string& name)
{
    std::string spaced = name;
    // No name in the table contains an underscore, so turning each one into a blank restores the
    // name exactly. Text that already uses blanks passes through unchanged and matches as well.
    for (char& c : spaced)
        if (c == '_')
            c = ' ';
    return getStyleFromName(spaced);
}

// ---------------------------------------------------------------------------

CdxDocumentStyle::CdxDocumentStyle()
    : mChainAngle(120 * cdxUnit()),
      mBondSpacing(120),
      mBondSpacingAbs(-1),
      mBondLength(toCdxUnits(30.0f)),
      mBoldWidth(toCdxUnits(4.0f)),
      mLineWidth(toCdxUnits(1.0f)),
      mMarginWidth(toCdxUnits(2.0f)),
      mHashSpacing(toCdxUnits(2.7f)),
      mAtomShowQuery(true),
      mAtomShowStereo(false),
      mAtomShowEnhancedStereo(true),
      mAtomShowAtomNumber(false),
      mBondShowQuery(true),
      mBondShowStereo(false),
      mBondShowRxn(true),
      mCaptionStyleFace(0),
      mCaptionStyleColor(3),
      mCaptionStyleFont(6),
      mCaptionStyleSize(240),
      mCaptionJustification(0),
      mCaptionLineHeight(1),
      mInterpretChemically(true),
      mLabelStyleFace(96),
      mLabelStyleColor(3),
      mLabelStyleFont(3),
      mLabelStyleSize(200),
      mLabelAlignment(0),
      mLabelLineHeight(0),
      mAtomShowTerminalCarbonLabels(false),
      mAtomHideImplicitHydrogens(false),
      mBackgroundColor(2),
      mForegroundColor(3),
      mPrintMarginTop(toCdxUnits(36.0f)),
      mPrintMarginLeft(toCdxUnits(36.0f)),
      mPrintMarginBottom(toCdxUnits(36.0f)),
      mPrintMarginRight(toCdxUnits(36.0f)),
      mPageWidth(toCdxUnits(523.0f)),
      mPageHeight(toCdxUnits(770.0f))
{
}

void CdxDocumentStyle::setBondSpacingInPercent(short percent)
{
    // Stored in tenths of a percent, so 18 becomes 180. The -1 on the next line marks the absolute
    // spacing as unused.
    mBondSpacing = static_cast<int16_t>(percent * 10);
    mBondSpacingAbs = -1;
}

void CdxDocumentStyle::setBondSpacingAbsInPoints(float points)
{
    mBondSpacingAbs = toCdxUnits(points);
    // Without this the default percentage of 120 would stay set beside the absolute value, and a
    // reader could not tell which one applies.
    mBondSpacing = -1;
}

void CdxDocumentStyle::setBondLengthInPoints(float points) { mBondLength = toCdxUnits(points); }
void CdxDocumentStyle::setBoldWidthInPoints(float points) { mBoldWidth = toCdxUnits(points); }
void CdxDocumentStyle::setLineWidthInPoints(float points) { mLineWidth = toCdxUnits(points); }
void CdxDocumentStyle::setMarginWidthInPoints(float points) { mMarginWidth = toCdxUnits(points); }
void CdxDocumentStyle::setHashSpacingInPoints(float points) { mHashSpacing = toCdxUnits(points); }
void CdxDocumentStyle::setCaptionStyleFace(short face) { mCaptionStyleFace = face; }
void CdxDocumentStyle::setCaptionStyleColor(short color) { mCaptionStyleColor = color; }
void CdxDocumentStyle::setCaptionStyleSize(short points) { mCaptionStyleSize = toTwentieths(points); }
void CdxDocumentStyle::setCaptionLineHeight(short height) { mCaptionLineHeight = toLineHeight(height); }
void CdxDocumentStyle::setLabelStyleFace(short face) { mLabelStyleFace = face; }
void CdxDocumentStyle::setLabelStyleColor(short color) { mLabelStyleColor = color; }
void CdxDocumentStyle::setLabelStyleFont(short font) { mLabelStyleFont = font; }
void CdxDocumentStyle::setLabelStyleSize(short points) { mLabelStyleSize = toTwentieths(points); }
void CdxDocumentStyle::setLabelLineHeight(short height) { mLabelLineHeight = toLineHeight(height); }
void CdxDocumentStyle::setAtomShowTerminalCarbonLabels(bool show) { mAtomShowTerminalCarbonLabels = show; }
void CdxDocumentStyle::setAtomHideImplicitHydrogens(bool hide) { mAtomHideImplicitHydrogens = hide; }
void CdxDocumentStyle::setBackgroundColor(short color) { mBackgroundColor = color; }

// Overwrites caption and label colours set earlier, so a style that wants them to differ from the
// foreground has to call their setters after this one.
void CdxDocumentStyle::setForegroundColor(short color)
{
    mForegroundColor = color;
    mCaptionStyleColor = color;
    mLabelStyleColor = color;
}

void CdxDocumentStyle::setPrintMarginTopInPoints(float points) { mPrintMarginTop = toCdxUnits(points); }
void CdxDocumentStyle::setPrintMarginLeftInPoints(float points) { mPrintMarginLeft = toCdxUnits(points); }
void CdxDocumentStyle::setPrintMarginBottomInPoints(float points) { mPrintMarginBottom = toCdxUnits(points); }
void CdxDocumentStyle::setPrintMarginRightInPoints(float points) { mPrintMarginRight = toCdxUnits(points); }
void CdxDocumentStyle::setPageWidthInPoints(float points) { mPageWidth = toCdxUnits(points); }
void CdxDocumentStyle::setPageHeightInPoints(float points) { mPageHeight = toCdxUnits(points); }

// ---------------------------------------------------------------------------

CdxDocumentStyleStore::CdxDocumentStyleStore() : mStyles(kStyleCount)
{
    // The vector already holds one default-constructed style per name, which initStyles can index
    // without growing it.
    initStyles();
}

const CdxDocumentStyle& CdxDocumentStyleStore::getStyle(CdxDocumentStyleEnum style) const
{
    // Returns a reference into the store, so the store has to outlive its use.
    if (style < StyleDefault || style >= styleCount())
        return mStyles[StyleDefault];
    return mStyles[style];
}

// Writes only departures from the constructor's defaults. StyleDefault and StyleNewA4Document have
// no block here and keep those defaults entirely, so changing a default in the constructor also
// changes each style that does not override it.
void CdxDocumentStyleStore::initStyles()
{
    // Page sizes leave out the print margins: 540 by 720 plus the default 36 points on each side
    // gives 612 by 792, the US Letter sheet.
    auto setPage = [](CdxDocumentStyle& style, float width, float height) {
        style.setPageWidthInPoints(width);
        style.setPageHeightInPoints(height);
    };
    // Leaves the top and bottom margins at whatever they were, 36 points by default.
    auto setSideMargins = [](CdxDocumentStyle& style, float points) {
        style.setPrintMarginLeftInPoints(points);
        style.setPrintMarginRightInPoints(points);
    };

    {
        CdxDocumentStyle& style = mStyles[StyleAcsDocument1996];
        // 18 percent of this style's 14.4-point bond puts the lines of a double bond about 2.6
        // points apart.
        style.setBondSpacingInPercent(18);
        style.setBondLengthInPoints(14.4f);
        style.setBoldWidthInPoints(2.0f);
        style.setLineWidthInPoints(0.6f);
        style.setMarginWidthInPoints(1.6f);
        style.setHashSpacingInPoints(2.5f);
        // Written directly because the caption font has no setter. Font 3 and size 10 equal the
        // label defaults, so captions and labels look alike in size and font.
        style.mCaptionStyleFont = 3;
        style.setCaptionStyleSize(10);
        setPage(style, 540.0f, 720.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleAdvSynthCatalDocument];
        style.setBondSpacingInPercent(18);
        style.setBondLengthInPoints(17.0f);
        style.setBoldWidthInPoints(2.0f);
        style.setMarginWidthInPoints(1.6f);
        style.setHashSpacingInPoints(2.5f);
        setSideMargins(style, 121.73f);
        setPage(style, 370.0f, 721.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleIDrawStyles];
        style.setAtomHideImplicitHydrogens(true);
        setPage(style, 540.0f, 720.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleJChinChemSocDocument];
        style.setBondSpacingInPercent(20);
        style.setBondLengthInPoints(18.0f);
        style.setBoldWidthInPoints(2.5f);
        style.setHashSpacingInPoints(2.5f);
        style.mCaptionStyleFont = 3;
        // Raises labels from the default 10 points to 12, which is the default caption size.
        style.setLabelStyleSize(12);
        setPage(style, 693.0f, 918.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleJHetChem];
        // The one style with a fixed spacing: 1 point is stored as 65536 and the percentage
        // becomes -1.
        style.setBondSpacingAbsInPoints(1.0f);
        style.setBondLengthInPoints(10.8f);
        style.setBoldWidthInPoints(2.06f);
        style.setLineWidthInPoints(0.6f);
        style.setMarginWidthInPoints(1.08f);
        style.setHashSpacingInPoints(1.3f);
        style.mCaptionStyleFont = 5;
        style.setCaptionStyleSize(7);
        // 7 is an ordinary height and is stored as 140, the same number as the 7-point text size.
        style.setCaptionLineHeight(7);
        style.setLabelStyleFont(5);
        style.setLabelStyleSize(7);
        style.setLabelLineHeight(7);
        setPage(style, 540.0f, 720.0f);
    }
    // Both variants share the drawing settings and differ in side margins and page width.
    for (CdxDocumentStyleEnum id : {StyleJMolMod1Column, StyleJMolMod2Column}) {
        CdxDocumentStyle& style = mStyles[id];
        style.setBondSpacingInPercent(18);
        style.setBondLengthInPoints(14.4f);
        style.setBoldWidthInPoints(2.0f);
        style.setLineWidthInPoints(0.6f);
        style.setMarginWidthInPoints(1.6f);
        style.setHashSpacingInPoints(2.5f);
        style.setCaptionStyleSize(10);
        // Font 6 is the caption default, so here the labels are brought in line with the captions
        // instead of the reverse.
        style.setLabelStyleFont(6);
        if (id == StyleJMolMod1Column) {
            // Wider margins make the narrow column on the same sheet: 241 + 2 * 185.6 is 612.2
            // points, against 505 + 2 * 53.7 = 612.4 for two columns.
            setSideMargins(style, 185.6f);
            setPage(style, 241.0f, 720.0f);
        } else {
            setSideMargins(style, 53.7f);
            setPage(style, 505.0f, 720.0f);
        }
    }
    // Differs from Default in page width alone, 540 instead of 523 points.
    setPage(mStyles[StyleNewDocument], 540.0f, 770.0f);
    {
        CdxDocumentStyle& style = mStyles[StyleNewSlide];
        style.setBondSpacingInPercent(15);
        style.setLineWidthInPoints(1.6f);
        style.setCaptionStyleColor(2);
        style.setCaptionStyleSize(16);
        style.setLabelStyleColor(2);
        style.setLabelStyleSize(12);
        style.setBackgroundColor(8);
        // Sets the caption and label colours again, to the same 2 as above. If this value changes,
        // those two follow it unless their calls are moved below.
        style.setForegroundColor(2);
        setPage(style, 860.0f, 648.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StylePhytomedicineDocument];
        // 8 percent of the 20-point bond is 1.6 points.
        style.setBondSpacingInPercent(8);
        style.setBondLengthInPoints(20.0f);
        style.setBoldWidthInPoints(1.33f);
        style.setMarginWidthInPoints(1.25f);
        style.setHashSpacingInPoints(3.0f);
        style.mCaptionStyleFont = 3;
        style.setLabelStyleFace(97);
        style.setLabelStyleSize(12);
        setPage(style, 540.0f, 720.0f);
    }
    for (CdxDocumentStyleEnum id : {StyleRsc1ColumnDocument, StyleRsc2ColumnDocument}) {
        CdxDocumentStyle& style = mStyles[id];
        style.setBondSpacingInPercent(20);
        style.setBondLengthInPoints(12.2f);
        style.setBoldWidthInPoints(1.6f);
        style.setLineWidthInPoints(0.45f);
        style.setMarginWidthInPoints(1.25f);
        style.setHashSpacingInPoints(1.75f);
        // 96 is the default label face; with font 4 and size 7 set for both, captions and labels
        // end up in the same type.
        style.setCaptionStyleFace(96);
        style.mCaptionStyleFont = 4;
        style.setCaptionStyleSize(7);
        style.setLabelStyleFont(4);
        style.setLabelStyleSize(7);
        if (id == StyleRsc1ColumnDocument) {
            setSideMargins(style, 162.0f);
            setPage(style, 252.0f, 720.0f);
        } else {
            // The two-column page also narrows the top and bottom margins: 785 + 2 * 28.35 is
            // 841.7 points, about the height of an A4 sheet.
            style.setPrintMarginTopInPoints(28.35f);
            style.setPrintMarginBottomInPoints(28.35f);
            setSideMargins(style, 28.35f);
            setPage(style, 539.0f, 785.0f);
        }
    }
    {
        CdxDocumentStyle& style = mStyles[StyleScienceOfSynthesis];
        style.setBondSpacingInPercent(18);
        style.setBondLengthInPoints(17.0f);
        style.setBoldWidthInPoints(2.0f);
        style.setLineWidthInPoints(0.8f);
        style.setMarginWidthInPoints(2.25f);
        style.setHashSpacingInPoints(2.5f);
        style.mCaptionStyleFont = 3;
        style.setCaptionStyleSize(10);
        // The side margins differ, so the shared helper cannot be used: 25 + 561 + 9.36 is 595.36,
        // about the A4 width. The height stays at the default 770.
        style.setPrintMarginLeftInPoints(25.0f);
        style.setPrintMarginRightInPoints(9.36f);
        style.setPageWidthInPoints(561.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleShowTerminalCarbonLabels];
        style.setAtomShowTerminalCarbonLabels(true);
        setPage(style, 540.0f, 720.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleSynthesisSynlettDocument];
        style.setBondSpacingInPercent(18);
        style.setBondLengthInPoints(17.0f);
        style.setBoldWidthInPoints(2.0f);
        style.setLineWidthInPoints(0.8f);
        style.setMarginWidthInPoints(1.3f);
        style.setHashSpacingInPoints(2.5f);
        style.mCaptionStyleFont = 3;
        style.setCaptionStyleSize(10);
        // Larger top and bottom margins go with a lower page: 757 + 2 * 42.5 is 842 points, the A4
        // height.
        style.setPrintMarginTopInPoints(42.5f);
        style.setPrintMarginBottomInPoints(42.5f);
        setSideMargins(style, 127.6f);
        setPage(style, 340.0f, 757.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleVerlagHelvChimActaDocument];
        style.setBondSpacingInPercent(15);
        style.setBondLengthInPoints(17.0f);
        style.setBoldWidthInPoints(2.0f);
        style.setLineWidthInPoints(0.6f);
        style.setHashSpacingInPoints(2.0f);
        style.mCaptionStyleFont = 3;
        style.setPrintMarginTopInPoints(60.6f);
        style.setPrintMarginBottomInPoints(60.6f);
        setSideMargins(style, 59.38f);
        setPage(style, 476.0f, 721.0f);
    }
    {
        CdxDocumentStyle& style = mStyles[StyleWileyDocument];
        style.setBondSpacingInPercent(18);
        style.setBondLengthInPoints(17.0f);
        style.setBoldWidthInPoints(2.6f);
        style.setLineWidthInPoints(0.75f);
        style.setHashSpacingInPoints(2.6f);
        style.mCaptionStyleFont = 3;
        style.setLabelStyleSize(12);
        // The default page with width and height swapped, which makes it landscape.
        setPage(style, 770.0f, 523.0f);
    }
}

} // namespace Cdx
} // namespace IO
