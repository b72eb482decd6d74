/*
 * Declares the named CDX drawing styles, the object that holds one style's settings, and the store
 * that builds them all. A caller typically turns a name into an enum value, asks the store for
 * that style and reads the settings through getters, which return the stored integers without
 * converting them back to points. Setters do the conversion on the way in. The store hands styles
 * out as const references, so the built-in settings change only while it is being constructed.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace IO {
namespace Cdx {

// CDX coordinate units in one point.
int cdxUnit();

// Named drawing styles of CDX documents; StyleUnknown answers a name that
// matches no style and reads as Default.
enum CdxDocumentStyleEnum : int {
    // The values index both the name table and the store's vector, so they have to run from 0
    // without gaps and in the same order as the names.
    StyleDefault = 0,
    StyleAcsDocument1996 = 1,
    StyleAdvSynthCatalDocument = 2,
    StyleIDrawStyles = 3,
    StyleJChinChemSocDocument = 4,
    StyleJHetChem = 5,
    StyleJMolMod1Column = 6,
    StyleJMolMod2Column = 7,
    // Has the same settings as StyleDefault; only the name differs.
    StyleNewA4Document = 8,
    StyleNewDocument = 9,
    StyleNewSlide = 10,
    StylePhytomedicineDocument = 11,
    StyleRsc1ColumnDocument = 12,
    StyleRsc2ColumnDocument = 13,
    StyleScienceOfSynthesis = 14,
    StyleShowTerminalCarbonLabels = 15,
    StyleSynthesisSynlettDocument = 16,
    StyleVerlagHelvChimActaDocument = 17,
    StyleWileyDocument = 18,
    // Equal to the number of styles, which makes it the first index out of range and sends lookups
    // to Default.
    StyleUnknown = 19
};

// Stateless conversion between enum values and names, in the spelling with blanks and the one with
// underscores.
class CdxDocumentStyleInfo {
public:
    // "Default" for 0 and for any value outside 1..18.
    static const char* getName(CdxDocumentStyleEnum style);
    // Case-insensitive; StyleUnknown when no name matches.
    static CdxDocumentStyleEnum getStyleFromName(const char* name);
    static CdxDocumentStyleEnum getStyleFromName(const std::string& name);
    // The name with blanks written as "_", as stored in files.
    static std::string getNameInOneWord(CdxDocumentStyleEnum style);
    // Null gives StyleUnknown. Names with blanks are accepted as well as names with underscores.
    static CdxDocumentStyleEnum getStyleFromNameInOneWord(const char* name);
    static CdxDocumentStyleEnum getStyleFromNameInOneWord(const std::string& name);
};

class CdxDocumentStyleStore;

// One set of CDX drawing settings. Lengths are CDX units (1/65536 point);
// sizes and line heights are 1/20 point.
class CdxDocumentStyle {
public:
    // Sets up the Default style, the base the other styles are built on: 30-point bonds, 12
    // percent spacing, 12-point captions, 10-point labels and a page of 523 by 770 points inside
    // 36-point margins, which add up to A4.
    CdxDocumentStyle();

    int32_t getChainAngle() const { return mChainAngle; }
    // In tenths of a percent, so 120 means 12 percent; -1 when the absolute spacing applies.
    int16_t getBondSpacing() const { return mBondSpacing; }
    // -1 when the percentage applies, so check for it before using the value as a length.
    int32_t getBondSpacingAbs() const { return mBondSpacingAbs; }
    int32_t getBondLength() const { return mBondLength; }
    int32_t getBoldWidth() const { return mBoldWidth; }
    int32_t getLineWidth() const { return mLineWidth; }
    int32_t getMarginWidth() const { return mMarginWidth; }
    int32_t getHashSpacing() const { return mHashSpacing; }
    bool getAtomShowQuery() const { return mAtomShowQuery; }
    bool getAtomShowStereo() const { return mAtomShowStereo; }
    bool getAtomShowEnhancedStereo() const { return mAtomShowEnhancedStereo; }
    bool getAtomShowAtomNumber() const { return mAtomShowAtomNumber; }
    bool getBondShowQuery() const { return mBondShowQuery; }
    bool getBondShowStereo() const { return mBondShowStereo; }
    bool getBondShowRxn() const { return mBondShowRxn; }
    int16_t getCaptionStyleFace() const { return mCaptionStyleFace; }
    int16_t getCaptionStyleColor() const { return mCaptionStyleColor; }
    int16_t getCaptionStyleFont() const { return mCaptionStyleFont; }
    // Divide by 20 for points: 240 is 12 points.
    int16_t getCaptionStyleSize() const { return mCaptionStyleSize; }
    int8_t getCaptionJustification() const { return mCaptionJustification; }
    // 0 and 1 are special values here, not twentieths of a point.
    int16_t getCaptionLineHeight() const { return mCaptionLineHeight; }
    bool getInterpretChemically() const { return mInterpretChemically; }
    int16_t getLabelStyleFace() const { return mLabelStyleFace; }
    int16_t getLabelStyleColor() const { return mLabelStyleColor; }
    int16_t getLabelStyleFont() const { return mLabelStyleFont; }
    int16_t getLabelStyleSize() const { return mLabelStyleSize; }
    int8_t getLabelAlignment() const { return mLabelAlignment; }
    int16_t getLabelLineHeight() const { return mLabelLineHeight; }
    bool getAtomShowTerminalCarbonLabels() const { return mAtomShowTerminalCarbonLabels; }
    bool getAtomHideImplicitHydrogens() const { return mAtomHideImplicitHydrogens; }
    int16_t getBackgroundColor() const { return mBackgroundColor; }
    int16_t getForegroundColor() const { return mForegroundColor; }
    int32_t getPrintMarginTop() const { return mPrintMarginTop; }
    int32_t getPrintMarginLeft() const { return mPrintMarginLeft; }
    int32_t getPrintMarginBottom() const { return mPrintMarginBottom; }
    int32_t getPrintMarginRight() const { return mPrintMarginRight; }
    int32_t getPageWidth() const { return mPageWidth; }
    int32_t getPageHeight() const { return mPageHeight; }

    // Percent of the bond length; turns the absolute spacing off.
    void setBondSpacingInPercent(short percent);
    // Absolute spacing; turns the percentage off.
    void setBondSpacingAbsInPoints(float points);
    // The point setters truncate to whole CDX units and do no range check.
    void setBondLengthInPoints(float points);
    void setBoldWidthInPoints(float points);
    void setLineWidthInPoints(float points);
    void setMarginWidthInPoints(float points);
    void setHashSpacingInPoints(float points);
    void setCaptionStyleFace(short face);
    void setCaptionStyleColor(short color);
    // Takes whole points, up to 1638 before the stored 16-bit value overflows.
    void setCaptionStyleSize(short points);
    // 0 and 1 are kept as the special values, anything else is points.
    void setCaptionLineHeight(short height);
    void setLabelStyleFace(short face);
    void setLabelStyleColor(short color);
    void setLabelStyleFont(short font);
    void setLabelStyleSize(short points);
    void setLabelLineHeight(short height);
    void setAtomShowTerminalCarbonLabels(bool show);
    void setAtomHideImplicitHydrogens(bool hide);
    void setBackgroundColor(short color);
    // Also recolours the caption and the labels.
    void setForegroundColor(short color);
    void setPrintMarginTopInPoints(float points);
    void setPrintMarginLeftInPoints(float points);
    void setPrintMarginBottomInPoints(float points);
    void setPrintMarginRightInPoints(float points);
    void setPageWidthInPoints(float points);
    void setPageHeightInPoints(float points);

private:
    friend class CdxDocumentStyleStore; // sets the fields that have no setter

    // Degrees times 65536. It has no setter and the store leaves it alone, so it is 120 degrees in
    // each style.
    int32_t mChainAngle;
    // One of the two spacings is in force and the other is -1; change them through their setters,
    // which keep the pair consistent.
    int16_t mBondSpacing;
    int32_t mBondSpacingAbs;
    int32_t mBondLength;
    int32_t mBoldWidth;
    int32_t mLineWidth;
    int32_t mMarginWidth;
    int32_t mHashSpacing;
    // This flag and the six after it are fixed by the constructor and are the same in each style.
    bool mAtomShowQuery;
    bool mAtomShowStereo;
    bool mAtomShowEnhancedStereo;
    bool mAtomShowAtomNumber;
    bool mBondShowQuery;
    bool mBondShowStereo;
    bool mBondShowRxn;
    int16_t mCaptionStyleFace;
    int16_t mCaptionStyleColor;
    // Has no setter; the store assigns it directly through its friendship.
    int16_t mCaptionStyleFont;
    int16_t mCaptionStyleSize;
    int8_t mCaptionJustification;
    // Starts as 1, whereas the label line height starts as 0.
    int16_t mCaptionLineHeight;
    bool mInterpretChemically;
    int16_t mLabelStyleFace;
    int16_t mLabelStyleColor;
    int16_t mLabelStyleFont;
    int16_t mLabelStyleSize;
    int8_t mLabelAlignment;
    int16_t mLabelLineHeight;
    bool mAtomShowTerminalCarbonLabels;
    bool mAtomHideImplicitHydrogens;
    int16_t mBackgroundColor;
    int16_t mForegroundColor;
    // Margins lie outside the page width and height, so the sheet is the page plus the margins on
    // both sides.
    int32_t mPrintMarginTop;
    int32_t mPrintMarginLeft;
    int32_t mPrintMarginBottom;
    int32_t mPrintMarginRight;
    int32_t mPageWidth;
    int32_t mPageHeight;
};

// The nineteen styles, indexed by CdxDocumentStyleEnum.
class CdxDocumentStyleStore {
public:
    // Builds the complete table at once, so getStyle needs no further setup.
    CdxDocumentStyleStore();

    // Default for StyleUnknown and for any value outside the styles.
    const CdxDocumentStyle& getStyle(CdxDocumentStyleEnum style) const;
    // Also the upper bound getStyle checks against.
    int styleCount() const { return static_cast<int>(mStyles.size()); }

private:
    // Run once by the constructor; expects the vector to be at full size with default settings in
    // it.
    void initStyles();

    std::vector<CdxDocumentStyle> mStyles;
};

} // namespace Cdx
} // namespace IO
