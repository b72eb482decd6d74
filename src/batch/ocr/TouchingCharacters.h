#pragma once

// Cutting a glyph of touching characters at a column of its AND projection
// into recognised pieces, left to right.

#include <vector>

#include "batch/geometry/BasicBox.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/MI_CharBox.h"

class CCX;
struct CcxVectorShape;
class CharCompare;

namespace Talvo {
namespace Utils {
class RecognitionTables;
}
} // namespace Talvo

// The recognition data the cutting reads.
struct SegmentTables {
    const CharFilter* filters = nullptr;
    int filterCount = 0;
    const CharFilter* helpFilters = nullptr;
    int helpFilterCount = 0;
    const CharBitmap* sideFunctions = nullptr;
    const int* minDistances = nullptr;
    const CharBitmap* attributes = nullptr;
    CharCompare* templates = nullptr;
};

// The cutting's view of the recogniser's tables.
SegmentTables segmentTablesOf(Talvo::Utils::RecognitionTables& tables);

// x0, y0: the page position of the glyph's top-left cell; lastCount and
// lastColumn: the projection entry tried before (0, 0 at first). The chain
// is owned by the caller; null when no cut is accepted.
MI_SubCharBox* SegmentCCX(const CCX& component, int x0, int y0, CharBitmap& glyph,
                          const AND_X_Proj_vector* projection, int lastCount, int lastColumn,
                          const SegmentTables& tables);
MI_SubCharBox* SegmentJointCCXs(const CCX& first, const CCX& second, int x0, int y0, CharBitmap& glyph,
                                const AND_X_Proj_vector* projection, int lastCount, int lastColumn,
                                const SegmentTables& tables);

// Index of the next projection entry to cut at, or -1.
int GetTheFirstAfter(int lastCount, int lastColumn, const CharBitmap& glyph, const AND_X_Proj_vector* projection);
// Narrows result (all codes first) on the slant-normalised piece; the slant.
float RecogniseSegment(CharBitmap& piece, int contours, const SegmentTables& tables, CharFilter* result);
// The 'i' test of a piece of a two-component glyph.
void RecogniseSegmentJoined(const BasicBox<int>& first, const BasicBox<int>& second, const BasicBox<int>& piece,
                            CharFilter* result);
int NumOfContours(const CCX& component, const BasicBox<int>& box);
// What a cut makes of its two pieces, by their scores: both kept, the left
// one kept and the right part cut again, or the next cut column tried.
enum class CutDecision { KeepBoth, RecutRight, NextColumn };
CutDecision DecideCut(int leftScore, int rightScore);
// 16 empty; 1 or 2 one candidate (not narrow, narrow); 4 or 8 several
// (none narrow, one narrow).
int Evaluate(const CharFilter& filter);

// A charge sign drawn touching the upper right of a letter, in one glyph: a
// plus or a minus whose arms end free at the right (a plus's at the top and
// bottom too), the bar's middle in the upper half of the glyph and the
// letter's ink left of it. box: the sign's cells in the glyph (inclusive);
// crossing: where a plus's bars cross (the box for a minus).
struct SignOnLetter {
    char sign = 0;
    BasicBox<int> box;
    BasicBox<int> crossing;
};
bool FindSignOnLetter(const CharBitmap& glyph, SignOnLetter& found);
// The glyph without the sign's ink (a plus keeps the ink below its bar and
// left of its stem, the letter's), trimmed; extent receives the kept part's
// cells in the glyph. Empty when nothing is left.
CharBitmap LetterBesideSign(const CharBitmap& glyph, const SignOnLetter& sign, BasicBox<int>& extent);

// A letter drawn touching a line, inside one line component: a connected
// cluster of short vectors spanning about one character, with a vector of
// the component leaving it. The box (inclusive page pixels) spans the
// strokes grown by half the widest of them, within the component.
// A ring letter (an O) has no strokes: the box is its outline, and its
// glyph is the ink inside the ellipse the box bounds.
struct LetterOnLine {
    BasicBox<int> box;
    std::vector<CcxVectorShape> strokes;
    std::vector<CcxVectorShape> leaving;
    bool ring = false;
};
std::vector<LetterOnLine> FindLettersOnLines(const CCX& component, int averageCharSize);
// Of the letters found sized as a mean character and as a capital (a
// letter run into a line is mostly an atom's capital, taller than the mean
// character box the lower-case letters and digits pull down), those to read:
// the mean ones, and the capital-sized letters meeting none of them when a
// line leaves them longer than BondOverLetterPercent of their height (a
// bond; a letter beside them, as the H of a touching NH, is no longer than
// they are). grown receives, for each mean letter, the one capital-sized
// letter meeting it alone, to read when the mean one does not read (its
// strokes empty when none). A capital-sized letter meeting several mean
// ones merged letters side by side.
static const int BondOverLetterPercent = 125;
std::vector<LetterOnLine> LettersSizedAsCapitals(std::vector<LetterOnLine> asMean, std::vector<LetterOnLine> asCapital,
                                                 std::vector<LetterOnLine>& grown);
// Two letters drawn one over the other and touching, alone in one component
// (the H over the N of an NH): about one character wide and two high, no
// vector longer than the two. The halves are cut at the row of least ink in
// the middle fifth; each holds the strokes within it. Empty when the
// component is no such pair.
std::vector<LetterOnLine> SplitStackedLetters(const CCX& component, int averageCharSize);
// The O's drawn touching a line, inside one line component: holes of the
// component as round and about as large as an O's, ringed by ink of even
// width. The box is the hole grown by that width.
std::vector<LetterOnLine> FindRingsOnLines(const CCX& component, int averageCharSize);
// A letter drawn at the end of a line, inside one line component, whose
// strokes got no vectors of their own: a piece of the component's ink out of
// reach of every vector, about one character tall, at an end of a vector
// leaving it. It has no strokes; the box is the piece's.
std::vector<LetterOnLine> FindBlobsOnLines(const CCX& component, int averageCharSize);
// A letter capping a line, both in one component of at most four vectors: along
// the longest vector's axis, the slices at one end up to the last as wide as
// four tenths of a character span about one character, and the rest, a third
// of a character long at least, is no wider than the line. It has no
// strokes; the box is the letter's ink, and the line leaving it stops its
// half width short of the letter.
std::vector<LetterOnLine> FindLettersCappingLines(const CCX& component, int averageCharSize);
// Letters touching an O read from its ring (inclusive page box) in one
// component: the pieces of the component's ink outside the ring's box
// grown by a pixel, each about one character in size. They have no strokes
// and no lines; the box is the piece's.
std::vector<LetterOnLine> FindLettersBesideRing(const CCX& component, const BasicBox<int>& ring, int averageCharSize);
// A component about one character tall and wide, all of it one letter: a
// letter filed with the graphics, which no line leaves.
std::vector<LetterOnLine> FindLoneLetters(const CCX& component, int averageCharSize);
// A capital with curves, which no bonds draw: a small graphic read as one is
// a letter, while one read as a capital of straight strokes (an L, a V, an
// N) may be bonds drawn small.
bool CurvedCapital(unsigned char code);
// Within reach of a stroke: its half width and one pixel more.
bool NearStroke(const BasicPoint<int>& p, const CcxVectorShape& s);
// The strokes hold the falling diagonal of an N, spanning most of the box,
// and at least one upright stem at a side of it: an N whose other stem was
// taken into the line leaving it, or cut short by it.
bool StrokesDrawPartOfN(const LetterOnLine& letter);
// The strokes draw an H: a flat bar across the middle half of the letter's
// height and upright strokes at both sides, one spanning most of the height
// past the bar both ways, the other a third of it at least and reaching the
// bar (a side may be cut in two by the bar, or its part beyond the bar taken
// by a line).
bool StrokesDrawH(const LetterOnLine& letter);
// Of an N of two strokes, a stem and the diagonal, the index of the leaving
// line that carries its other stem: rising from the diagonal's foot past the
// letter's top quarter, or falling from its head past the bottom quarter,
// steeper than two in one; -1 when none does.
int LineStandingForStem(const LetterOnLine& letter);
// The component's ink inside the letter's box without the ink of the lines
// leaving it, trimmed to its own extent; empty when nothing is left.
// extent receives the page box the glyph covers.
CharBitmap GlyphOfLetter(const CCX& component, const LetterOnLine& letter, BasicBox<int>& extent);

// A blob letter taken with the ends of the lines leaving it: its box grown
// by the lines' half width (the ink the piece lost to their reach), and each
// line stopped that reach short of the grown box, so that where a line ran
// into the letter's stroke the stroke's ink stays the letter's.
LetterOnLine BlobWithLineEnds(const CCX& component, const LetterOnLine& blob);

// The l of Cl drawn touching the bond that leaves it: an upright run of the
// line component's ink in the few columns right after the C (inclusive
// page box c), as tall as the C (up to a quarter taller where the bond's
// end runs into its top) and standing on its baseline. l receives the
// run's box.
bool FindLAfterC(const CCX& line, const BasicBox<int>& c, BasicBox<int>& l);
// The r of Br drawn into the bond that leaves it: an upright run of the line
// component's ink in the few columns right after the B (inclusive page box
// b), standing on its baseline with its top between a fifth and two thirds
// of the B below the B's top. r receives the stem's box.
bool FindRAfterB(const CCX& line, const BasicBox<int>& b, BasicBox<int>& r);
