#pragma once

// Recognises the characters of one image page: builds the page structure,
// reads every box with the feature recogniser, the filter classifier and
// the templates, cuts touching characters, corrects lines by context, sets
// font sizes and styles, fills the text page with the text regions and
// hands the characters of drawings to the page strings.

#include <array>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/MI_CharBox.h"

namespace Talvo {
namespace Document {
class Page;
}
namespace Utils {
class RecognitionTables;
}
} // namespace Talvo

namespace Image {
class CcxImage;
}

namespace Ocr {
class TextPage;
}

class CharFilter;
class FilterSet;
struct LetterOnLine;

// What the recogniser reads and fills of a page.
struct OcrPageLinks {
    Image::CcxImage* image = nullptr;   // not owned
    RegionDetection* layout = nullptr;  // not owned
    Ocr::TextPage* textPage = nullptr;  // not owned
    // Receives the characters of the graphical regions, in reading order.
    std::function<void(const MI_CharBox* boxes, int count)> pageStrings;
    // Whether a text block of one short word (its characters and their
    // boxes) belongs with the drawing's texts: a counter-ion written apart.
    std::function<bool(const std::string& text, const std::vector<BasicBox<int>>& boxes)> standAloneText;
    // Takes the strokes of a letter read inside a line component out of the
    // component's vectors; the lines leaving the letter end free there.
    std::function<void(CCX& component, const BasicBox<int>& letter)> letterStrokes;
};

struct CutPiece;

class CharacterRecogniser {
public:
    // The page's parts come from its current extraction data (defined by the
    // document pipeline).
    explicit CharacterRecogniser(Talvo::Document::Page* page);
    explicit CharacterRecogniser(const OcrPageLinks& parts) : mParts(parts) {}
    ~CharacterRecogniser() = default;

    // The letterStrokes the page form gets, installed at start-up.
    typedef void (*LetterStrokes)(CCX& component, const BasicBox<int>& letter);
    static void setLetterStrokes(LetterStrokes strokes);
    static LetterStrokes letterStrokes();

    // layout and textPage replace the page's own when given.
    void Recognise(OCR_PhaseType phase, bool graphicsOnly, RegionDetection* layout, Ocr::TextPage* textPage);

    // Reads the line and font configuration; false when a file is missing.
    static bool getConfig(MI_Char_Info* info, Font_Info* fonts);
    // The same from the two files named.
    static bool getConfig(const char* linePath, const char* fontPath, MI_Char_Info* info, Font_Info* fonts);
    // Appends to strings the characters of each text block of the first count
    // boxes that holds one short word the installed test keeps.
    void addStandAloneWords(const MI_CharBox* boxes, int count, std::vector<MI_CharBox>& strings);
    // The number of characters given a style.
    int CcxsClassifying(MI_CharBox* boxes, int nChars, MI_LineBox* lines, int nLines, const MI_Char_Info* info,
                        const Font_Info* fonts, const MI_RegionBox* regions, OCR_PhaseType phase);
    void CalcChar(MI_CharBox* box, const MI_RegionBox* regions);
    void CalcJoinedChar(std::list<MI_CharBox*> group, const MI_LineBox& line);
    MI_SubCharBox* CalcTouchingJoined(const CCX& upper, const CCX& lower, CharBitmap& joined);
    // Whether to cut the unnormalised glyph rather than the straightened one.
    static bool Sholud_Cut_Original(const AND_X_Proj_vector* projection, const CharBitmap& glyph,
                                    const AND_X_Proj_vector* normalisedProjection,
                                    const CharBitmap& normalisedGlyph);
    void Calc_Char_fontSize(MI_CharBox* boxes, int n, const FilterSet& lineFilters) const;
    static signed char CalcStyle(const MI_CharBox* box, const Font_Info* fonts);
    static signed char CalcStyle(const MI_SubCharBox* piece, float bold, const Font_Info* fonts);
    int Get_CharsMax_Height() const;

    // A letter drawn touching a line (see LetterOnLineReader).
    unsigned char ReadLetterOnLine(const CCX& component, const LetterOnLine& letter, BasicBox<int>& extent);

    Talvo::Document::Page* getPage() const { return mpPage; }
    // The recognition data; made from the parameters on first use.
    void setTables(Talvo::Utils::RecognitionTables* tables) { mpTables = tables; }

private:
    // The rule states of the glyph cuts of one box and of the wide-glyph
    // split (their tables are in the source).
    struct GlyphCuts;
    struct WideGlyphCuts;

    Talvo::Utils::RecognitionTables* tables();
    // Cuts the box's component into touching characters; true when pieces
    // were found (the box's code is then 0).
    bool CutTouching(MI_CharBox* box, CharBitmap& normalised);
    // Cuts the drawings' glyphs that are two touching letters read as one
    // (see ReadWideGlyph), measured against the page's other capitals.
    void SplitWideGlyphs(MI_CharBox* boxes, int nChars, const MI_RegionBox* regions);
    // The glyph reader's answer for one letter's glyph (0 when none), and
    // the filter classifier's readings in filter.
    char ReadBothWays(const CharBitmap& glyph, int contours, CharFilter& filter);
    // A label of two capitals whose letters touch, written one over the
    // other (stacked: an N over its H) or side by side (the serifs of an N
    // and its H): two pieces, the upper or left one first, each a capital
    // both classifiers read. True when the box was so cut. twoWide: the
    // page's capitals show the box two letters wide, whatever its own
    // proportions (a condensed face).
    bool ReadTouchingCapitals(MI_CharBox* box, bool stacked, bool twoWide = false);
    // A capital with a charge sign drawn touching its upper right (see
    // FindSignOnLetter): two pieces, the letter and the sign, when both
    // classifiers read the letter without the sign as a capital and do not
    // so read the whole glyph. True when the box was so cut.
    bool ReadSignOnLetter(MI_CharBox* box);
    // A glyph wider than the reference width of the letter it reads as, by
    // about the width of a narrow letter with an upright stroke at one side:
    // cut there into that letter and a capital as wide as the narrowest one
    // drawn elsewhere on the page (peers: per capital A..Z, 0 for none) or,
    // when none is, as wide as the reference after a small letter ending the
    // symbol begun by before (the code of the box to the glyph's left, 0 for
    // none). True when so cut.
    bool ReadWideGlyph(MI_CharBox* box, int reference, const std::array<int, 26>& peers, unsigned char before);
    // Cuts the glyph across at line cut (along the columns, or the rows when
    // stacked) and reads both pieces; false unless both classifiers agree on
    // each piece (or the glyph reader's H has a bar for a middle, or its
    // stroke is a solid bar) and each is at least shortest[k] long along the
    // cut. A small letter drawn as its capital reads as the capital.
    bool ReadCutPieces(const CCX& component, const CharBitmap& whole, bool stacked, int cut, int shortest[2],
                       CutPiece (&halves)[2]);

    Talvo::Document::Page* mpPage = nullptr; // not owned
    OcrPageLinks mParts;
    Talvo::Utils::RecognitionTables* mpTables = nullptr; // not owned
};
