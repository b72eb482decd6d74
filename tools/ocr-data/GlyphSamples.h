#pragma once

// Glyph samples of the character data: the cells of the rendered sheets,
// varied by seeded degradations, binarised, split into components and
// measured as the recogniser measures a character box.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharFilter.h"
#include "batch/ocr/TouchingCharacters.h"

namespace OcrData {

// One cell of a sheet: a character drawn in one font at one pixel size.
struct Cell {
    std::string sheet;
    std::string font;
    int size = 0;
    unsigned code = 0;  // Unicode code point
    int x = 0, y = 0, width = 0, height = 0;
    int baseline = 0;   // row of the cell above the base line's pixel edge
    int unitsPerEm = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0; // outline bounds, font units, y up
};

// Reads <folder>/cells.tsv in its order; false with a reason.
bool readCells(const std::string& folder, std::vector<Cell>& cells, std::string& error);

enum { ProfilePoints = 60, GridRows = 12, GridColumns = 10, FeatureCount = 33, VariantCount = 8, WideningCount = 3 };

// The delta, read in the ';' slot: drawn again widened for its second
// template only.
bool isWidenedCode(unsigned code);

// What one variant of one cell gives.
struct Sample {
    unsigned code = 0;         // Unicode code point of the cell
    int font = 0;              // index into the font list
    int size = 0;
    int variant = 0;           // VariantCount and above: the delta widened
    int components = 0;
    bool single = false;       // exactly one component
    int contours = 0;          // the single component's contour count
    int inkHeightPx = 0;       // bottom - top of all the ink, as a box measures it
    std::array<float, FeatureCount> features{};      // side types 0 until prototypes exist
    std::array<std::array<float, ProfilePoints>, 4> profiles{}; // left, right, top, bottom
    std::array<float, GridRows * GridColumns> grid{}; // the upright glyph converted to 12 x 10, row by row
    float slant = 0.0f;                                // the slope the upright glyph lost
    int uprightRows = 0, uprightColumns = 0;
    std::vector<uint8_t> upright;                      // a single component upright, row by row, 1 for ink
};

// The single component of a sample upright, as the recogniser holds it.
CharBitmap uprightGlyph(const Sample& sample);

// Every variant of every cell of the folder's sheets, in cell order then
// variant order, each delta cell followed by its widened drawings. fonts
// receives the font names in first-seen order.
bool collectSamples(const std::string& folder, const std::vector<Cell>& cells, std::vector<std::string>& fonts,
                    std::vector<Sample>& samples, std::string& error);

// The ink components of a picture after the program's binarisation and
// component extraction, in the extractor's order.
std::vector<CCX> inkComponents(Bitmap& bitmap);

// Seeded pseudo-random numbers: the same seed gives the same numbers on
// every machine.
class Random {
public:
    explicit Random(uint64_t seed) : mState(seed) {}
    uint64_t next();
    // [0, 1)
    double uniform();
    // Mean 0, deviation 1: the sum of twelve uniforms less six.
    double normal();

private:
    uint64_t mState;
};

uint64_t seedOf(const std::string& text);

// The classifier's slot of a character: the arrow is read as '!', the delta
// as ';'.
unsigned slotOf(unsigned code);

// Characters no reader tells apart score as the first of their class.
unsigned scoringClass(unsigned c);

// An upright glyph read as the recogniser reads a one-component box of a
// graphical region: the classifier from all codes with the component's
// contours and position class 0, then the templates among the candidates
// left ('@' when none is left). candidates receives what the classifier left.
unsigned readGlyph(const CharBitmap& glyph, float slant, int contours, const SegmentTables& tables,
                   CharFilter& candidates);

} // namespace OcrData
