/*
 * Turns sheets of drawn glyphs into measured samples. readCells parses the table that says where
 * each glyph sits; collectSamples then takes one sheet at a time, cuts out its glyphs, redraws
 * each in several distorted variants and lays the glyphs of one variant on a shared page. That
 * page is binarised and split into connected components once, and the components are sorted back
 * to their glyphs and measured. Random distortion is seeded from font, size, code and variant, so
 * equal input gives equal samples. Binarising switches off two recognition rules on first use.
 */
#include "GlyphSamples.h"

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "batch/settings/RecognitionRules.h"
#include "batch/imageanalysis/CcxExtractor.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharBitmap.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <sstream>

namespace OcrData {

uint64_t Random::next()
{
    // splitmix64
    uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
// lies in [0, 1) and never reaches 1.
double Random::uniform()
{
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

// Each uniform draw has mean 1/2 and variance 1/12, so twelve of them minus 6 have mean 0 and
// variance 1, within [-6, 6). Each call uses exactly twelve draws, which keeps the sequence
// predictable.
double Random::normal()
{
    double sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += uniform();
    return sum - 6.0;
}

uint64_t seedOf(const std::string& text)
{
    uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a
    // Bytes are taken as unsigned, so a character above 127 hashes the same whether or not plain
    // char is signed.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// U+0394 is the Greek capital delta. collectSamples gives such a glyph WideningCount more samples
// than the others.
bool isWidenedCode(unsigned code)
{
    return code == 0x0394;
}

// Rebuilds the bitmap that measureComponents flattened. The sample is stored row after row while
// cells is indexed column first, and only a glyph of one component has its cells stored.
CharBitmap uprightGlyph(const Sample& sample)
{
    CharBitmap glyph(sample.uprightRows, sample.uprightColumns);
    for (int y = 0; y < sample.uprightRows; ++y)
        for (int x = 0; x < sample.uprightColumns; ++x)
            glyph.cells[x][y] = sample.upright[static_cast<size_t>(y) * sample.uprightColumns + x];
    return glyph;
}

// Appends to cells in table order, which collectSamples relies on to group them by sheet. After a
// failure, the cells read before the bad line stay in the vector.
bool readCells(const std::string& folder, std::vector<Cell>& cells, std::string& error)
{
    const std::string path = folder + "/cells.tsv";
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    std::getline(in, line); // header
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty())
            continue;
        std::istringstream fields(line);
        Cell cell;
        // Sheet and font are split at tabs because they may contain spaces; the numbers after them
        // are split at any white space and read as decimal.
        std::getline(fields, cell.sheet, '\t');
        std::getline(fields, cell.font, '\t');
        fields >> cell.size >> cell.code >> cell.x >> cell.y >> cell.width >> cell.height >> cell.baseline
            >> cell.unitsPerEm >> cell.xMin >> cell.yMin >> cell.xMax >> cell.yMax;
        // A failed extraction leaves the stream failed, so one test after the whole chain catches
        // a short line or a non-number in any field. The position is checked later, once the size
        // of the sheet is known.
        if (!fields || cell.width <= 0 || cell.height <= 0 || cell.size <= 0 || cell.unitsPerEm <= 0) {
            error = path + ": bad line " + std::to_string(number);
            return false;
        }
        cells.push_back(cell);
    }
    return true;
}

namespace {

// A grey picture, white 255, row after row.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    Grey(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 255) {}
    // Reading outside the picture gives white, so the filters need no special case at the edges.
    // The writing operator below has no such check and needs coordinates in range.
    uint8_t at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 255 : pixels[static_cast<size_t>(y) * width + x];
    }
    uint8_t& operator()(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// White margin around a cut glyph, giving blur and thickening room to spread. Rows move down by
// this much, so a baseline counted from the top of the cell needs it added.
const int kPad = 4;

// The cell must lie inside the sheet, which collectSamples checks first. Only the low byte of each
// colour is kept as the grey value.
Grey cutCell(const Bitmap& sheet, const Cell& cell)
{
    Grey grey(cell.width + 2 * kPad, cell.height + 2 * kPad);
    Bitmap& source = const_cast<Bitmap&>(sheet);
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            grey(x + kPad, y + kPad) = static_cast<uint8_t>(source.get_color(cell.x + x, cell.y + y) & 0xFF);
    return grey;
}

// Binomial 3 x 3 blur.
Grey blur(const Grey& in)
{
    // Weights 1-2-1 along the rows, then down the columns; adding 2 before dividing by 4 rounds to
    // nearest. A lone black pixel on white becomes 128 after the first pass and 192 after the
    // second, while plain white stays 255.
    Grey across(in.width, in.height), out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            across(x, y) = static_cast<uint8_t>((in.at(x - 1, y) + 2 * in.at(x, y) + in.at(x + 1, y) + 2) / 4);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out(x, y) = static_cast<uint8_t>((across.at(x, y - 1) + 2 * across.at(x, y) + across.at(x, y + 1) + 2) / 4);
    return out;
}

Grey noise(const Grey& in, double sigma, Random& random)
{
    Grey out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            // Clamped before narrowing, since a value such as 260 would otherwise wrap to 4 and
            // turn white paper into ink.
            const long value = std::lround(in.at(x, y) + sigma * random.normal());
            out(x, y) = static_cast<uint8_t>(std::min(255L, std::max(0L, value)));
        }
    return out;
}

// Ink one pixel wider to the right and down (darkest of a 2 x 2 block), or
// one pixel narrower (lightest).
Grey morph(const Grey& in, bool thicken)
{
    Grey out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            // The block reaches left and up, so thickening turns ink in columns 3 to 5 into 3 to 6
            // and thinning turns it into 4 to 5. A stroke one pixel wide disappears when thinned.
            const uint8_t a = in.at(x, y), b = in.at(x - 1, y), c = in.at(x, y - 1), d = in.at(x - 1, y - 1);
            out(x, y) = thicken ? std::min(std::min(a, b), std::min(c, d)) : std::max(std::max(a, b), std::max(c, d));
        }
    return out;
}

// Rows resampled: source column = (x - shift(y)) / scale, linear between columns.
Grey resample(const Grey& in, double scale, double shear, int baselineRow)
{
    // Room on both sides for the largest shift of a row. With width 40, height 50, scale 1 and
    // shear 0.15, extra is 8 + 2 = 10 and the result is 60 wide.
    const int extra = static_cast<int>(std::ceil(std::fabs(shear) * in.height)) + 2;
    const int width = static_cast<int>(std::ceil(in.width * scale)) + 2 * extra;
    Grey out(width, in.height);
    for (int y = 0; y < in.height; ++y) {
        // The baseline row is moved by extra alone; with a positive shear, rows above it lean
        // right and rows below it lean left.
        const double shift = extra + shear * (baselineRow - y);
        for (int x = 0; x < width; ++x) {
            // The halves map pixel centres to pixel centres. With scale 1 and shift 3.5, column 10
            // reads from 6.5, the mean of columns 6 and 7. The position can be negative, hence
            // floor and not a plain cast, which would round towards zero.
            const double source = (x + 0.5 - shift) / scale - 0.5;
            const int left = static_cast<int>(std::floor(source));
            const double t = source - left;
            const double value = (1.0 - t) * in.at(left, y) + t * in.at(left + 1, y);
            out(x, y) = static_cast<uint8_t>(std::lround(value));
        }
    }
    return out;
}

// The widths the delta is drawn again at: the width variant spans 0.85 to
// 1.15 at random; these cover the wide half in even steps.
const double kWidenings[WideningCount] = {1.05, 1.10, 1.15};

Grey variantOf(const Grey& clean, int variant, int baselineRow, Random& random)
{
    // Variants from VariantCount up index kWidenings and draw nothing from random. The variant
    // must stay below VariantCount + WideningCount.
    if (variant >= VariantCount)
        return resample(clean, kWidenings[variant - VariantCount], 0.0, baselineRow);
    switch (variant) {
    case 1:
        return blur(clean);
    case 2:
        return noise(blur(clean), 8.0, random);
    case 3:
        return morph(clean, true);
    case 4:
        return morph(clean, false);
    case 5: {
        // Shear lies in [-0.15, 0.15). It is drawn before the noise takes its own numbers, so
        // swapping the two would change the samples.
        const double shear = 0.3 * random.uniform() - 0.15;
        return noise(resample(clean, 1.0, shear, baselineRow), 6.0, random);
    }
    case 6: {
        const double scale = 0.85 + 0.3 * random.uniform();
        return noise(resample(clean, scale, 0.0, baselineRow), 6.0, random);
    }
    case 7:
        return noise(morph(clean, true), 8.0, random);
    // Variant 0 lands here and is the glyph as cut from the sheet.
    default:
        return clean;
    }
}

void binarise(Bitmap& bitmap)
{
    // The glyphs are binarised as drawn, without the repairs meant for
    // scanned pages (uneven light, blur halo): the noise added to them
    // stands for print, not for a scanner's light.
    static const bool asDrawn = [] {
        // A local static is initialised once, on the first call, so both rules are off before the
        // first page is processed, and nothing here turns them on again.
        Talvo::Rules::disableRule("EvenLighting");
        Talvo::Rules::disableRule("StrokeHalo");
        return true;
    }();
    (void)asDrawn;
    BitmapPreprocessor preprocessor;
    preprocessor.setMode(BitmapPreprocessor::Binarize);
    preprocessor.setBitmap(&bitmap);
    preprocessor.preprocess();
    // The bitmap belongs to the caller, so it is detached before the preprocessor is destroyed.
    preprocessor.setBitmap(nullptr);
    preprocessor.getAnalyzer().reset(nullptr);
}

// Sides 0 to 3 are left, right, top and bottom. The buffer is as long as the larger dimension, so
// it serves both row and column functions, and has at least one element even for an empty glyph.
void profile60(const CharBitmap& glyph, int side, float* out)
{
    std::vector<int> f(static_cast<size_t>(std::max(std::max(glyph.rows, glyph.columns), 1)));
    switch (side) {
    case 0:
        glyph.Calc_Left_Function(f.data());
        glyph.LengthNorm_of_VertFunction(f.data(), out);
        break;
    case 1:
        glyph.Calc_Right_Function(f.data());
        glyph.LengthNorm_of_VertFunction(f.data(), out);
        break;
    case 2:
        glyph.Calc_Top_Function(f.data());
        glyph.LengthNorm_of_HorizFunction(f.data(), out);
        break;
    default:
        glyph.Calc_Bottom_Function(f.data());
        glyph.LengthNorm_of_HorizFunction(f.data(), out);
        break;
    }
}

void fillGrid(CharBitmap& upright, Sample& sample)
{
    CharBitmap grid(GridRows, GridColumns);
    grid.Convert(upright);
    for (int y = 0; y < GridRows; ++y)
        for (int x = 0; x < GridColumns; ++x)
            sample.grid[y * GridColumns + x] = grid.cells[x][y];
}

} // namespace

// Binarises first, then returns the components by value, because the image they are extracted into
// is destroyed on return.
std::vector<CCX> inkComponents(Bitmap& bitmap)
{
    binarise(bitmap);
    Image::CcxImage image;
    image.Init(&bitmap);
    Image::CcxExtractor extractor;
    extractor.extract(&bitmap, &image);
    std::vector<CCX> components(image.components().begin(), image.components().end());
    for (CCX& c : components) {
        // The copies outlive the image.
        c.holder = nullptr;
        c.index = -1;
    }
    return components;
}

namespace {

// Measures the components of one glyph: one component as itself, several
// joined as the recogniser joins a group.
void measureComponents(std::vector<CCX*>& components, Sample& sample)
{
    // A glyph without ink records zero components and returns, leaving the remaining measurements
    // as the sample was created.
    sample.components = static_cast<int>(components.size());
    sample.single = components.size() == 1;
    if (components.empty())
        return;
    int top = components.front()->ymin, bottom = top + components.front()->height - 1;
    for (const CCX* c : components) {
        top = std::min(top, static_cast<int>(c->ymin));
        bottom = std::max(bottom, c->ymin + c->height - 1);
    }
    // Distance from the first to the last ink row, not a count of rows: a top of 10 and a height
    // of 20 give 19.
    sample.inkHeightPx = bottom - top;

    std::unique_ptr<CharBitmap> upright;
    if (sample.single) {
        upright.reset(new CharBitmap(components.front()));
        sample.contours = components.front()->nc;
    } else {
        // Bitmaps and corners are matched by position, so both lists are filled in the same loop.
        // The corners are page coordinates.
        std::list<CharBitmap> parts;
        std::list<BasicPoint<int>> corners;
        for (CCX* c : components) {
            parts.emplace_back(c);
            corners.emplace_back(c->xmin, c->ymin);
        }
        upright.reset(new CharBitmap(parts, corners));
        sample.contours = 0;
    }
    // Must come before everything below: the stored cells, features, profiles and grid are all
    // taken from the bitmap as this call leaves it.
    sample.slant = upright->SlantNormalization();
    if (sample.single) {
        sample.uprightRows = upright->rows;
        sample.uprightColumns = upright->columns;
        sample.upright.resize(static_cast<size_t>(upright->rows) * upright->columns);
        for (int y = 0; y < upright->rows; ++y)
            for (int x = 0; x < upright->columns; ++x)
                sample.upright[static_cast<size_t>(y) * upright->columns + x] = upright->cells[x][y] != 0.0f;
    }
    const CharBitmap noPrototypes;
    const int noDistances[33] = {};
    // Starts at zero, so an entry that the call does not set is copied into the sample as 0.
    float features[FeatureCount] = {};
    upright->get_CharFeatures(noPrototypes, noDistances, features, sample.contours);
    std::copy(features, features + FeatureCount, sample.features.begin());
    for (int side = 0; side < 4; ++side)
        profile60(*upright, side, sample.profiles[side].data());
    fillGrid(*upright, sample);
}

// The glyphs of one sheet in one variant, each in its own slot of a page,
// so that the page is binarised and its components extracted once.
void measurePage(const std::vector<Grey>& glyphs, std::vector<Sample>& samples)
{
    // Glyphs and samples run in parallel: samples[i] receives the measurements of glyphs[i]. Every
    // slot fits the largest glyph plus a gap of 8 pixels, which keeps neighbours from joining into
    // one component.
    const int perRow = 16, space = 8;
    // Starting at 1 keeps the divisions by slot size valid when there are no glyphs, as on a
    // widened page for a sheet without a delta.
    int slotWidth = 1, slotHeight = 1;
    for (const Grey& g : glyphs) {
        slotWidth = std::max(slotWidth, g.width + space);
        slotHeight = std::max(slotHeight, g.height + space);
    }
    // Rounds up: 40 glyphs give (40 + 15) / 16 = 3 rows of slots.
    const int rowsOfSlots = (static_cast<int>(glyphs.size()) + perRow - 1) / perRow;
    Bitmap page;
    page.init(perRow * slotWidth, rowsOfSlots * slotHeight);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const int left = static_cast<int>(i % perRow) * slotWidth, top = static_cast<int>(i / perRow) * slotHeight;
        for (int y = 0; y < glyphs[i].height; ++y)
            for (int x = 0; x < glyphs[i].width; ++x) {
                const unsigned long g = glyphs[i].at(x, y);
                // White is skipped, which counts on init leaving the page white. The factor
                // repeats the grey in all three colour bytes, so 0x80 becomes 0x808080.
                if (g != 255)
                    page.draw_pixel(left + x, top + y, g * 0x010101UL);
            }
    }
    std::vector<CCX> components = inkComponents(page);
    // Holds pointers into components, which must not be resized or moved until the measuring below
    // is done.
    std::vector<std::vector<CCX*>> bySlot(glyphs.size());
    for (CCX& c : components) {
        // The top left corner decides the slot. With slots 60 wide and 70 high, a component at x
        // 130, y 75 falls in row 1, column 2, slot 18. The check after it drops anything in the
        // unused slots of the last row.
        const int slot = (c.ymin / slotHeight) * perRow + c.xmin / slotWidth;
        if (slot >= 0 && slot < static_cast<int>(glyphs.size()))
            bySlot[slot].push_back(&c);
    }
    for (size_t i = 0; i < glyphs.size(); ++i)
        measureComponents(bySlot[i], samples[i]);
}

} // namespace

// Appends to fonts and samples, so several folders can share them. After a failure, the samples of
// the sheets finished before it remain.
bool collectSamples(const std::string& folder, const std::vector<Cell>& cells, std::vector<std::string>& fonts,
                    std::vector<Sample>& samples, std::string& error)
{
    // Cells of one sheet follow each other.
    for (size_t first = 0; first < cells.size();) {
        // Finds the run of cells that name the same sheet, so that the picture is decoded once for
        // all of them. A sheet split over two runs would be decoded again.
        size_t end = first;
        while (end < cells.size() && cells[end].sheet == cells[first].sheet)
            ++end;
        Bitmap sheet;
        const std::string path = folder + "/" + cells[first].sheet;
        std::string failure;
        if (!Talvo::Io::ImageLoader::decode(path.c_str(), sheet, &failure)) {
            error = "cannot decode " + path + ": " + failure;
            return false;
        }
        std::vector<Grey> clean;
        for (size_t i = first; i < end; ++i) {
            const Cell& cell = cells[i];
            // cutCell reads without bounds checks of its own, so a cell reaching past the sheet
            // has to stop here.
            if (cell.x < 0 || cell.y < 0 || cell.x + cell.width > sheet.getWidth()
                || cell.y + cell.height > sheet.getHeight()) {
                error = cell.sheet + ": a cell leaves the sheet";
                return false;
            }
            clean.push_back(cutCell(sheet, cell));
        }
        // The first cell supplies the font for all samples of the sheet, so a sheet must hold a
        // single font.
        const Cell& head = cells[first];
        auto known = std::find(fonts.begin(), fonts.end(), head.font);
        // Taken before push_back, which may invalidate the iterator. For an unknown font the
        // distance is the old size, exactly the index the new name gets: 3 when three fonts are
        // known.
        const int font = static_cast<int>(known - fonts.begin());
        if (known == fonts.end())
            fonts.push_back(head.font);
        // The widened glyphs have pages of their own: the other pages stay
        // as they are.
        std::vector<std::vector<Sample>> byVariant(VariantCount + WideningCount);
        for (int variant = 0; variant < VariantCount + WideningCount; ++variant) {
            std::vector<Grey> glyphs;
            std::vector<Sample>& page = byVariant[variant];
            for (size_t i = first; i < end; ++i) {
                const Cell& cell = cells[i];
                if (variant >= VariantCount && !isWidenedCode(cell.code))
                    continue;
                // Each glyph and variant has its own generator, so adding, removing or reordering
                // cells leaves the distortion of the others unchanged. The separators keep size 1,
                // code 23 apart from size 12, code 3.
                Random random(seedOf(cell.font + "|" + std::to_string(cell.size) + "|" + std::to_string(cell.code)
                                     + "|" + std::to_string(variant)));
                glyphs.push_back(variantOf(clean[i - first], variant, cell.baseline + kPad, random));
                Sample sample;
                sample.code = cell.code;
                sample.font = font;
                sample.size = cell.size;
                sample.variant = variant;
                page.push_back(sample);
            }
            measurePage(glyphs, page);
        }
        // Cell order, then variant order.
        size_t widened = 0;
        // The ordinary variants have one sample per cell, indexed by i. The widened pages hold
        // only the widened cells and need their own counter: if cells 1 and 3 are deltas, the
        // second is at index 1 there.
        for (size_t i = 0; i < end - first; ++i) {
            for (int variant = 0; variant < VariantCount; ++variant)
                samples.push_back(byVariant[variant][i]);
            if (!isWidenedCode(cells[first + i].code))
                continue;
            for (int variant = VariantCount; variant < VariantCount + WideningCount; ++variant)
                samples.push_back(byVariant[variant][widened]);
            ++widened;
        }
        first = end;
    }
    return true;
}

} // namespace OcrData
