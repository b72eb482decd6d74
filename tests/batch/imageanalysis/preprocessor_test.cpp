#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "fixture_images.h"

namespace {

const unsigned long Black = 0x000000;
const unsigned long White = 0xFFFFFF;

struct Binarised {
    unsigned long background;
    unsigned long foreground;
    bool blackWhite;
    int threshold;
};

Binarised binarise(Bitmap& bitmap)
{
    BitmapPreprocessor preprocessor;
    preprocessor.setBitmap(&bitmap);
    preprocessor.binarize();
    BitmapColorAnalyzer& analyzer = preprocessor.getAnalyzer();
    Binarised result;
    result.background = bitmap.getBackgroundColor();
    result.foreground = analyzer.get(analyzer.getForegroundIndex()).getColor();
    result.blackWhite = analyzer.isBlackWhite();
    result.threshold = bitmap.getBinaryThreshold();
    return result;
}

void expectThresholdBetweenFactors(const Binarised& b)
{
    const int lower = BitmapColorAnalyzer::inkThreshold(b.background, b.foreground, 0.27f);
    const int upper = BitmapColorAnalyzer::inkThreshold(b.background, b.foreground, 0.52f);
    EXPECT_GE(b.threshold, lower);
    EXPECT_LE(b.threshold, upper);
}

std::vector<bool> inkMask(Bitmap& bitmap)
{
    std::vector<bool> ink(static_cast<size_t>(bitmap.getPixelCount()));
    for (int i = 0; i < bitmap.getPixelCount(); ++i)
        ink[i] = bitmap.is_set(i);
    return ink;
}

// Share of the ink of `from` that lies within one pixel of ink in `to`.
double shareNear(const std::vector<bool>& from, const std::vector<bool>& to, int width, int height)
{
    long long total = 0;
    long long near = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!from[static_cast<size_t>(y) * width + x])
                continue;
            ++total;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    found = nx >= 0 && ny >= 0 && nx < width && ny < height
                            && to[static_cast<size_t>(ny) * width + nx];
                }
            if (found)
                ++near;
        }
    }
    return total ? static_cast<double>(near) / total : 0.0;
}

Bitmap squareOnWhite(int size, int from, int to, unsigned long ink)
{
    Bitmap bitmap;
    bitmap.init(size, size);
    for (int y = from; y <= to; ++y)
        bitmap.horizontal(y, from, to, ink);
    return bitmap;
}

bool sameRaster(Bitmap& a, Bitmap& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && a.getPixelCount() == b.getPixelCount()
           && std::memcmp(a.getBuffer(), b.getBuffer(), static_cast<size_t>(a.getPixelCount()) * 3) == 0;
}

} // namespace

TEST(Binarization, BlackAndWhiteRenderGetsAWhiteBackgroundAndARefinedThreshold)
{
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("clean.png"), bitmap));
    Binarised b = binarise(bitmap);
    EXPECT_EQ(White, b.background);
    EXPECT_TRUE(b.blackWhite);
    expectThresholdBetweenFactors(b);
    EXPECT_GE(b.threshold, 204);
    EXPECT_LE(b.threshold, 396);
}

TEST(Binarization, NoisyScanMatchesTheCleanRendersInk)
{
    Bitmap clean;
    Bitmap scan;
    ASSERT_TRUE(loadImage(fixturePath("clean.png"), clean));
    ASSERT_TRUE(loadImage(fixturePath("scan.jpg"), scan));
    ASSERT_EQ(clean.getWidth(), scan.getWidth());
    ASSERT_EQ(clean.getHeight(), scan.getHeight());
    binarise(clean);
    Binarised b = binarise(scan);

    for (COLORComponent c : {COLOR_RED, COLOR_GREEN, COLOR_BLUE})
        EXPECT_GE(GetCOLORComponent(b.background, c), 240) << std::hex << b.background;
    EXPECT_TRUE(b.blackWhite);
    expectThresholdBetweenFactors(b);

    const std::vector<bool> cleanInk = inkMask(clean);
    const std::vector<bool> scanInk = inkMask(scan);
    const int width = clean.getWidth();
    const int height = clean.getHeight();
    EXPECT_GE(shareNear(scanInk, cleanInk, width, height), 0.99);
    EXPECT_GE(shareNear(cleanInk, scanInk, width, height), 0.99);
    long long cleanCount = std::count(cleanInk.begin(), cleanInk.end(), true);
    long long scanCount = std::count(scanInk.begin(), scanInk.end(), true);
    ASSERT_GT(cleanCount, 0);
    EXPECT_LT(std::llabs(cleanCount - scanCount), cleanCount / 5);
}

TEST(Binarization, ColourRenderKeepsTheInitialThreshold)
{
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("colour.png"), bitmap));
    Binarised b = binarise(bitmap);
    EXPECT_EQ(White, b.background);
    EXPECT_FALSE(b.blackWhite);
    EXPECT_EQ(BitmapColorAnalyzer::inkThreshold(b.background, b.foreground, 0.27f), b.threshold);
}

// The threshold is a distance from the background: ink of any grey level
// on white is ink, its antialiased rim partly, and the white paper never.
TEST(Binarization, GreyInkIsInkWhateverItsLevel)
{
    for (int level : {0, 40, 100, 150, 180, 200, 220}) {
        const unsigned long ink = static_cast<unsigned long>(level) * 0x010101UL;
        // A rim halfway between the ink and white around the square.
        const int rimLevel = (level + 255) / 2;
        Bitmap bitmap = squareOnWhite(60, 20, 29, ink);
        bitmap.rectangle(19, 19, 30, 30, static_cast<unsigned long>(rimLevel) * 0x010101UL);
        Binarised b = binarise(bitmap);
        EXPECT_EQ(White, b.background) << level;
        EXPECT_EQ(ink, b.foreground) << level;
        EXPECT_TRUE(b.blackWhite) << level;
        expectThresholdBetweenFactors(b);
        int squareInk = 0, otherInk = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool inSquare = x >= 20 && x <= 29 && y >= 20 && y <= 29;
                const bool onRim = (x >= 19 && x <= 30 && y >= 19 && y <= 30) && !inSquare;
                if (inSquare)
                    squareInk += bitmap.is_set(x, y);
                else if (!onRim)
                    otherInk += bitmap.is_set(x, y);
            }
        EXPECT_EQ(100, squareInk) << level;
        EXPECT_EQ(0, otherInk) << level;
    }
}

// Black ink on white paper keeps the threshold, and so the ink, it had while
// the threshold was taken as a grey level: for black on white the two
// measures agree. The figures are those of the grey-level rule.
TEST(Binarization, BlackOnWhiteKeepsItsInk)
{
    for (float factor : {0.27f, 0.52f})
        EXPECT_EQ(GetCOLORBinaryThreshold(White, Black, factor), BitmapColorAnalyzer::inkThreshold(White, Black, factor));
    struct Case {
        std::string path;
        int threshold;
        long long ink;
    };
    const std::string smoke = std::string(TALVO_SOURCE_DIR) + "/tests/data/bench/smoke/";
    const Case cases[] = {
        {fixturePath("clean.png"), 309, 11920},
        {smoke + "aminocyclohexanol-trans-bw.png", 396, 2164},
        {smoke + "bromonitrophenol-bw.png", 396, 3057},
        {smoke + "naphthamide-bw.png", 396, 2949},
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        ASSERT_TRUE(loadImage(c.path, bitmap)) << c.path;
        Binarised b = binarise(bitmap);
        EXPECT_EQ(White, b.background) << c.path;
        EXPECT_TRUE(b.blackWhite) << c.path;
        EXPECT_EQ(c.threshold, b.threshold) << c.path;
        const std::vector<bool> ink = inkMask(bitmap);
        EXPECT_EQ(c.ink, std::count(ink.begin(), ink.end(), true)) << c.path;
    }
}

TEST(Binarization, FringeClusterAroundTheInkSetsTheThreshold)
{
    struct Case {
        const char* name;
        unsigned long grey;
        bool aroundInk; // a ring touching the square, or dots far from it
        int expected;
    };
    const Case cases[] = {
        {"grey ring touching black", 0x808080, true, 3 * 127},
        {"grey dots far from black", 0x808080, false, 396},
        {"light ring below the initial threshold", 0xC8C8C8, true, 396},
    };
    for (const Case& c : cases) {
        Bitmap bitmap = squareOnWhite(60, 20, 29, Black);
        if (c.aroundInk) {
            bitmap.rectangle(19, 19, 30, 30, c.grey);
        } else {
            for (int i = 0; i < 10; ++i)
                bitmap.draw_pixel(45 + i, 5 + (i % 2) * 40, c.grey);
        }
        Binarised b = binarise(bitmap);
        EXPECT_TRUE(b.blackWhite) << c.name;
        EXPECT_EQ(Black, b.foreground) << c.name;
        EXPECT_EQ(c.expected, b.threshold) << c.name;
    }
}

// The ink colour is that of the strokes, not of the few darkest pixels: a
// handful of near-black pixels inside a grey stroke would otherwise raise the
// threshold past the stroke itself.
TEST(Binarization, FewDarkPixelsAreNotTheInkColour)
{
    const unsigned long Grey = 0xAAAAAA;
    const unsigned long NearBlack = 0x282828;
    // One dark pixel in a grey square: the square is the ink, all of it.
    Bitmap square = squareOnWhite(60, 20, 29, Grey);
    square.draw_pixel(24, 24, NearBlack);
    Binarised b = binarise(square);
    EXPECT_EQ(Grey, b.foreground);
    const std::vector<bool> ink = inkMask(square);
    EXPECT_EQ(100, std::count(ink.begin(), ink.end(), true));

    // A dark quarter of the square is ink of its own size and stays the ink colour.
    for (int i = 0; i < 25; ++i)
        square.draw_pixel(20 + i % 5, 20 + i / 5, NearBlack);
    EXPECT_EQ(NearBlack, binarise(square).foreground);
}

namespace {

struct InkPiece {
    int size = 0;
    int xMin = 0, yMin = 0, xMax = -1, yMax = -1;
};

// The 8-connected pieces of ink with their boxes.
std::vector<InkPiece> inkPieceBoxes(const std::vector<bool>& ink, int width, int height)
{
    std::vector<bool> seen(ink.size());
    std::vector<InkPiece> pieces;
    std::vector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (!ink[start] || seen[start])
            continue;
        InkPiece piece;
        piece.xMin = width;
        piece.yMin = height;
        stack.assign(1, start);
        seen[start] = true;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++piece.size;
            piece.xMin = std::min(piece.xMin, at % width);
            piece.xMax = std::max(piece.xMax, at % width);
            piece.yMin = std::min(piece.yMin, at / width);
            piece.yMax = std::max(piece.yMax, at / width);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = at % width + dx;
                    const int y = at / width + dy;
                    const int next = y * width + x;
                    if (x >= 0 && y >= 0 && x < width && y < height && ink[next] && !seen[next]) {
                        seen[next] = true;
                        stack.push_back(next);
                    }
                }
        }
        pieces.push_back(piece);
    }
    return pieces;
}

// Sizes of the 8-connected pieces of ink.
std::vector<int> inkPieces(const std::vector<bool>& ink, int width, int height)
{
    std::vector<int> sizes;
    for (const InkPiece& piece : inkPieceBoxes(ink, width, height))
        sizes.push_back(piece.size);
    return sizes;
}

} // namespace

// A 150-dpi drawing, blurred and JPEG-compressed: its bonds are grey, with a
// few dark pixels where the letters are. Taking those for the ink colour left
// 26 pieces of ink, 17 of them specks, the largest 75 pixels: the letters and
// bits of bonds.
TEST(Binarization, BlurredLowResolutionBondsStayWhole)
{
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("scan150.jpg"), bitmap));
    Binarised b = binarise(bitmap);
    EXPECT_TRUE(b.blackWhite);
    expectThresholdBetweenFactors(b);
    const std::vector<int> pieces = inkPieces(inkMask(bitmap), bitmap.getWidth(), bitmap.getHeight());
    const long long specks = std::count_if(pieces.begin(), pieces.end(), [](int size) { return size <= 4; });
    // The two ring systems, the inner lines of their double bonds and the
    // eight label letters, each apart.
    EXPECT_LE(pieces.size(), 20u);
    EXPECT_LE(specks, 2);
    EXPECT_GE(*std::max_element(pieces.begin(), pieces.end()), 500);
}

// The same drawing: a threshold that keeps the grey bonds glues the label
// letters to them, one that keeps the letters apart breaks the bonds. Each
// letter is a piece of its own, inside its drawn box (boxes of the bench
// truth), and the bonds still hold together. The l of Cl is a lone stroke,
// taken for a line, and may stay with the bond.
TEST(Binarization, BlurredLowResolutionLettersStandApart)
{
    struct Letter {
        char c;
        int xMin, yMin, xMax, yMax;
    };
    const Letter letters[] = {{'N', 195, 67, 205, 80},  {'H', 207, 67, 217, 80}, {'N', 107, 82, 117, 94},
                              {'N', 154, 103, 164, 116}, {'N', 102, 30, 112, 43}, {'H', 114, 30, 124, 43},
                              {'C', 10, 91, 20, 104}};
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("scan150.jpg"), bitmap));
    binarise(bitmap);
    const std::vector<InkPiece> pieces = inkPieceBoxes(inkMask(bitmap), bitmap.getWidth(), bitmap.getHeight());
    for (const Letter& letter : letters) {
        const int height = letter.yMax - letter.yMin + 1;
        const bool apart = std::any_of(pieces.begin(), pieces.end(), [&](const InkPiece& piece) {
            return piece.xMin >= letter.xMin - 2 && piece.xMax <= letter.xMax + 2 && piece.yMin >= letter.yMin - 2
                   && piece.yMax <= letter.yMax + 2 && 2 * (piece.yMax - piece.yMin + 1) >= height;
        });
        EXPECT_TRUE(apart) << letter.c << " at " << letter.xMin << ", " << letter.yMin;
    }
    const auto largest = std::max_element(pieces.begin(), pieces.end(),
                                          [](const InkPiece& a, const InkPiece& b) { return a.size < b.size; });
    ASSERT_NE(largest, pieces.end());
    EXPECT_GE(largest->size, 400);
}

// A pale blurred 150-dpi drawing (grey ink): its blur makes a fringe
// cluster, whose threshold glued every O to its bonds. Each O is a piece of
// its own inside its drawn box (boxes of the bench truth).
TEST(Binarization, PaleBlurredLowResolutionLettersStandApart)
{
    struct Box {
        int xMin, yMin, xMax, yMax;
    };
    const Box letters[] = {{251, 27, 262, 40}, {298, 5, 309, 18},  {157, 71, 169, 84},
                           {95, 64, 107, 77},  {43, 98, 54, 111}, {16, 54, 27, 67}};
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("scan150pale.jpg"), bitmap));
    binarise(bitmap);
    const std::vector<InkPiece> pieces = inkPieceBoxes(inkMask(bitmap), bitmap.getWidth(), bitmap.getHeight());
    for (const Box& letter : letters) {
        const int height = letter.yMax - letter.yMin + 1;
        const bool apart = std::any_of(pieces.begin(), pieces.end(), [&](const InkPiece& piece) {
            return piece.xMin >= letter.xMin - 2 && piece.xMax <= letter.xMax + 2 && piece.yMin >= letter.yMin - 2
                   && piece.yMax <= letter.yMax + 2 && 5 * (piece.yMax - piece.yMin + 1) >= 4 * height;
        });
        EXPECT_TRUE(apart) << "O at " << letter.xMin << ", " << letter.yMin;
    }
    const auto largest = std::max_element(pieces.begin(), pieces.end(),
                                          [](const InkPiece& a, const InkPiece& b) { return a.size < b.size; });
    ASSERT_NE(largest, pieces.end());
    EXPECT_GE(largest->size, 300);
}

// A blurred 150-dpi drawing whose bonds meet in a dark spot at (159, 88),
// as dark as a letter's core but smaller than any letter's. Cut free as a
// letter, it was read as one; it stays with its bonds.
TEST(Binarization, BlurredBondJointIsNoLetter)
{
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("scan150joint.jpg"), bitmap));
    binarise(bitmap);
    const std::vector<InkPiece> pieces = inkPieceBoxes(inkMask(bitmap), bitmap.getWidth(), bitmap.getHeight());
    for (const InkPiece& piece : pieces)
        EXPECT_FALSE(piece.xMin >= 152 && piece.xMax <= 171 && piece.yMin >= 80 && piece.yMax <= 99)
            << "a piece of " << piece.size << " at " << piece.xMin << ", " << piece.yMin;
    const auto joint = std::find_if(pieces.begin(), pieces.end(), [](const InkPiece& piece) {
        return piece.xMin <= 159 && piece.xMax >= 164 && piece.yMin <= 88 && piece.yMax >= 91;
    });
    ASSERT_NE(joint, pieces.end());
    EXPECT_GE(joint->size, 300);
}

// A blurred 150-dpi NH whose H has a bar a pixel or two thin where it
// meets the left stem: sharpening lightened those pixels and cut the H in
// two, read as I and a stroke. The H is one piece inside its box again; the
// N beside it, as tall, stays apart (together they are wider than tall).
TEST(Binarization, BlurredHKeepsItsBar)
{
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("scan150h.jpg"), bitmap));
    binarise(bitmap);
    const std::vector<InkPiece> pieces = inkPieceBoxes(inkMask(bitmap), bitmap.getWidth(), bitmap.getHeight());
    const auto h = std::find_if(pieces.begin(), pieces.end(), [](const InkPiece& piece) {
        return piece.xMin >= 106 && piece.xMax <= 118 && piece.yMin >= 81 && piece.yMax <= 94;
    });
    ASSERT_NE(h, pieces.end());
    EXPECT_LE(h->xMin, 108);
    EXPECT_GE(h->xMax, 116);
    EXPECT_GE(h->yMax - h->yMin + 1, 10);
    const auto n = std::find_if(pieces.begin(), pieces.end(), [](const InkPiece& piece) {
        return piece.xMin >= 94 && piece.xMax <= 105 && piece.yMin >= 81 && piece.yMax <= 95;
    });
    ASSERT_NE(n, pieces.end());
    EXPECT_GE(n->yMax - n->yMin + 1, 10);
}

// A clean render of thin letters (as a thinned glyph is drawn): dark stems
// joined by a crossbar lighter than the faint threshold, and far off thin
// faint lines, so the page passes for blurred. A render has no blur to
// sharpen away: the crossbars stay background and every ink pixel was
// already darker than the faint threshold. The same page with scan noise is
// sharpened and its crossbars become ink.
TEST(Binarization, RenderedThinLettersAreNotSharpened)
{
    const unsigned long Stem = 0x202020, Crossbar = 0xB9B9B9, Faint = 0xA5A5A5;
    auto draw = [&](bool noisy) {
        Bitmap page;
        page.init(120, 60);
        for (int letter = 0; letter < 6; ++letter) {
            const int left = 6 + 18 * letter;
            for (int y = 6; y < 14; ++y) {
                page.horizontal(y, left, left + 3, Stem);
                page.horizontal(y, left + 8, left + 11, Stem);
            }
            page.horizontal(10, left + 4, left + 7, Crossbar);
        }
        for (int y = 30; y < 60; y += 6)
            page.horizontal(y, 4, 115, Faint);
        if (noisy) {
            unsigned state = 12345;
            unsigned char* pixel = page.getBuffer();
            for (int i = 0; i < page.getPixelCount(); ++i, pixel += 3) {
                state = state * 1103515245u + 12345u;
                const int value = std::max(0, pixel[0] - static_cast<int>((state >> 16) % 7));
                pixel[0] = pixel[1] = pixel[2] = static_cast<unsigned char>(value);
            }
        }
        return page;
    };
    auto crossbarInk = [](Bitmap& page) {
        int ink = 0;
        for (int letter = 0; letter < 6; ++letter)
            for (int x = 10 + 18 * letter; x < 14 + 18 * letter; ++x)
                ink += page.is_set(10 * page.getWidth() + x) ? 1 : 0;
        return ink;
    };

    Bitmap page = draw(false);
    Bitmap before = draw(false);
    const Binarised b = binarise(page);
    ASSERT_EQ(b.foreground, Stem);
    ASSERT_EQ(b.threshold, BitmapColorAnalyzer::inkThreshold(White, Stem, 0.37f)) << "not taken for blurred";
    EXPECT_EQ(crossbarInk(page), 0);
    before.setBackgroundColor(b.background);
    before.setBinaryThreshold(b.threshold);
    for (int i = 0; i < page.getPixelCount(); ++i) {
        if (page.is_set(i)) {
            ASSERT_TRUE(before.is_set(i)) << "ink added at " << i % page.getWidth() << ", " << i / page.getWidth();
        }
    }

    Bitmap scan = draw(true);
    binarise(scan);
    // At least the middle of every crossbar.
    EXPECT_GE(crossbarInk(scan), 12);
}

// A 300-dpi scan's faint pixels are only the fringe of its dark strokes:
// nothing is cleared, the page keeps its pixels.
TEST(Binarization, SharpScanKeepsItsPixels)
{
    Bitmap scan;
    ASSERT_TRUE(loadImage(fixturePath("scan.jpg"), scan));
    Bitmap before;
    ASSERT_TRUE(loadImage(fixturePath("scan.jpg"), before));
    binarise(scan);
    EXPECT_TRUE(sameRaster(scan, before));
}

// A 300-dpi scan blurs the close dashes of a hashed bond into a grey band
// lighter than the strokes. Its 17 dashes must come out as ink, most of them
// as pieces of their own along the bond (a few noise crumbs beside them), while
// the page's other strokes keep their pieces.
TEST(Binarization, ScannedHashedBondKeepsItsDashes)
{
    Bitmap scan;
    ASSERT_TRUE(loadImage(fixturePath("hashscan.jpg"), scan));
    binarise(scan);
    const std::vector<InkPiece> pieces = inkPieceBoxes(inkMask(scan), scan.getWidth(), scan.getHeight());
    // Dashes: small pieces whose centre lies within 5 pixels of the bond's
    // axis, between its ends.
    const double x0 = 146, y0 = 63, x1 = 119, y1 = 13;
    const double length = std::hypot(x1 - x0, y1 - y0);
    int dashes = 0;
    for (const InkPiece& piece : pieces) {
        const double cx = (piece.xMin + piece.xMax) / 2.0 - x0, cy = (piece.yMin + piece.yMax) / 2.0 - y0;
        const double along = (cx * (x1 - x0) + cy * (y1 - y0)) / length;
        const double across = std::fabs(cx * (y1 - y0) - cy * (x1 - x0)) / length;
        if (along >= -2 && along <= length + 2 && across <= 5 && piece.yMax - piece.yMin <= 8)
            ++dashes;
    }
    EXPECT_GE(dashes, 10) << pieces.size() << " pieces";
    EXPECT_LE(dashes, 24);
    // The ring bonds and labels stay few pieces, no noise crumbs.
    EXPECT_LE(pieces.size(), 60u);
}

// A 300-dpi scan whose N labels stand two or three pixels from the ends of
// bond lines: sharpening darkens the blur in those gaps, and the lower
// threshold chosen after it joined the N at (472, 321) to the inner line of
// its double bond. Every letter is a piece of its own inside its drawn box
// (boxes of the bench truth); the rings still hold together.
TEST(Binarization, SharpenedScanKeepsLettersApartFromTheirBonds)
{
    struct Letter {
        char c;
        int xMin, yMin, xMax, yMax;
    };
    const Letter letters[] = {{'N', 472, 321, 491, 347}, {'N', 500, 221, 520, 247}, {'O', 239, 256, 263, 282},
                              {'O', 269, 372, 292, 399}, {'H', 403, 147, 423, 172}, {'N', 428, 147, 447, 172},
                              {'N', 82, 50, 101, 75},    {'H', 81, 22, 101, 47}};
    Bitmap scan;
    ASSERT_TRUE(loadImage(fixturePath("letterscan.jpg"), scan));
    Bitmap before;
    ASSERT_TRUE(loadImage(fixturePath("letterscan.jpg"), before));
    binarise(scan);
    ASSERT_FALSE(sameRaster(scan, before)) << "the scan is no longer sharpened";
    const std::vector<InkPiece> pieces = inkPieceBoxes(inkMask(scan), scan.getWidth(), scan.getHeight());
    for (const Letter& letter : letters) {
        const int height = letter.yMax - letter.yMin + 1;
        const bool apart = std::any_of(pieces.begin(), pieces.end(), [&](const InkPiece& piece) {
            return piece.xMin >= letter.xMin - 2 && piece.xMax <= letter.xMax + 2 && piece.yMin >= letter.yMin - 2
                   && piece.yMax <= letter.yMax + 2 && 2 * (piece.yMax - piece.yMin + 1) >= height;
        });
        EXPECT_TRUE(apart) << letter.c << " at " << letter.xMin << ", " << letter.yMin;
    }
    const auto largest = std::max_element(pieces.begin(), pieces.end(),
                                          [](const InkPiece& a, const InkPiece& b) { return a.size < b.size; });
    ASSERT_NE(largest, pieces.end());
    EXPECT_GE(largest->size, 1500);
}

// The added ink is cleared where it joins two pieces of the ink before, a
// letter and a line or two lines; ink added alone or growing one piece stays.
TEST(Binarization, AddedInkJoiningTwoPiecesIsCleared)
{
    // Before: a letter-like block with a line to its right, and a line below
    // in two halves, black on white.
    const int width = 60, height = 40;
    auto page = [&](bool added) {
        Bitmap bitmap;
        bitmap.init(width, height);
        for (int y = 5; y <= 16; ++y)
            bitmap.horizontal(y, 5, 14, Black);
        bitmap.horizontal(10, 18, 55, Black);
        bitmap.horizontal(30, 5, 25, Black);
        bitmap.horizontal(30, 29, 55, Black);
        if (added) {
            bitmap.horizontal(10, 15, 17, Black); // letter to line
            bitmap.horizontal(30, 26, 28, Black); // line to line
            bitmap.horizontal(20, 40, 44, Black); // alone
            bitmap.horizontal(11, 50, 55, Black); // growing the line
        }
        bitmap.setBackgroundColor(White);
        bitmap.setBinaryThreshold(300);
        return bitmap;
    };
    Bitmap unsharpened = page(false);
    std::vector<unsigned char> inkBefore(static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height; ++i)
        inkBefore[i] = unsharpened.is_set(i) ? 1 : 0;
    Bitmap sharpened = page(true);
    BitmapPreprocessor preprocessor;
    preprocessor.setBitmap(&sharpened);
    EXPECT_EQ(6, preprocessor.clearAddedBridges(inkBefore));
    for (int x = 15; x <= 17; ++x) {
        EXPECT_FALSE(sharpened.is_set(x, 10)) << x;
        EXPECT_FALSE(sharpened.is_set(x + 11, 30)) << x + 11;
    }
    for (int x = 40; x <= 44; ++x)
        EXPECT_TRUE(sharpened.is_set(x, 20)) << x;
    for (int x = 50; x <= 55; ++x)
        EXPECT_TRUE(sharpened.is_set(x, 11)) << x;
    // An ink map of another size leaves the page as it is.
    Bitmap other = page(true);
    BitmapPreprocessor otherPreprocessor;
    otherPreprocessor.setBitmap(&other);
    EXPECT_EQ(0, otherPreprocessor.clearAddedBridges(std::vector<unsigned char>(10, 1)));
    EXPECT_TRUE(other.is_set(16, 10));
}

// A rendered page is left as it is: only a noisy page is sharpened.
TEST(Binarization, CleanPagesAreNotSharpened)
{
    for (const char* name : {"clean.png", "small.png", "colour.png"}) {
        Bitmap page;
        ASSERT_TRUE(loadImage(fixturePath(name), page)) << name;
        Bitmap before;
        ASSERT_TRUE(loadImage(fixturePath(name), before)) << name;
        BitmapPreprocessor preprocessor;
        preprocessor.setBitmap(&page);
        EXPECT_FALSE(preprocessor.sharpenScan()) << name;
        EXPECT_TRUE(sameRaster(page, before)) << name;
    }
}

namespace {

// A two-colour page of `width` x `height`, black on white, inked where
// `ink(x, y)` says.
template <class Ink>
Bitmap twoColourPage(int width, int height, Ink ink)
{
    Bitmap bitmap;
    bitmap.init(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y))
                bitmap.draw_pixel(x, y, Black);
    return bitmap;
}

// A stroke of four rows from x 10 to 89, its two middle rows a
// checkerboard: a grey stroke as a printer dithers it.
bool ditheredStroke(int x, int y)
{
    if (x < 10 || x > 89 || y < 20 || y > 23)
        return false;
    return y == 20 || y == 23 || (x + y) % 2 == 0;
}

} // namespace

// A dithered stroke comes out solid, in one piece, and the lone speck beside
// it is cleared; before, its holes made the vectoriser see a hairy outline.
// Below it, a bar (a letter's stroke) ends one pixel before a thin line:
// filling that pixel would join the two, so the gap stays.
TEST(Binarization, DitheredStrokeIsFilledSolid)
{
    auto bar = [](int x, int y) { return y >= 31 && y <= 33 && x >= 20 && x <= 29; };
    auto line = [](int x, int y) { return y == 32 && x >= 31 && x <= 45; };
    Bitmap page = twoColourPage(100, 40, [&](int x, int y) {
        return ditheredStroke(x, y) || (x == 70 && y == 32) || bar(x, y) || line(x, y);
    });
    binarise(page);
    for (int y = 20; y <= 23; ++y)
        for (int x = 11; x <= 88; ++x)
            EXPECT_TRUE(page.is_set(x, y)) << x << ", " << y;
    EXPECT_FALSE(page.is_set(70, 32));
    EXPECT_FALSE(page.is_set(30, 32));
    const std::vector<InkPiece> pieces = inkPieceBoxes(inkMask(page), page.getWidth(), page.getHeight());
    ASSERT_EQ(3u, pieces.size());
    EXPECT_GE(pieces[0].yMin, 19);
    EXPECT_LE(pieces[0].yMax, 24);
}

// Lone dots on a grid, a halftone screen, are cleared from under the solid
// strokes of a drawing; the strokes stay whole.
TEST(Binarization, HalftoneScreenIsCleared)
{
    auto stroke = [](int x, int y) {
        return (y >= 38 && y <= 41 && x >= 10 && x <= 109) || (x >= 58 && x <= 61 && y >= 10 && y <= 69);
    };
    Bitmap page = twoColourPage(120, 80, [&](int x, int y) { return stroke(x, y) || (x % 3 == 1 && y % 3 == 1); });
    binarise(page);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            EXPECT_EQ(stroke(x, y), page.is_set(x, y)) << x << ", " << y;
}

// Two-colour drawings whose pixel patterns are the drawing itself keep every
// pixel: thin diagonal lines (steps of one pixel), broad strokes and a ring,
// and a thin line among specks (nearly half its ink lone dots, as under a
// halftone screen, but no stroke broad enough to keep).
TEST(Binarization, TwoColourDrawingsKeepTheirPixels)
{
    struct Case {
        const char* name;
        bool (*ink)(int x, int y);
    };
    const Case cases[] = {
        {"thin diagonals",
         [](int x, int y) { return (x == y && x >= 5 && x <= 70) || (y == (x + 10) / 2 && x >= 20 && x <= 90); }},
        {"broad strokes and a ring",
         [](int x, int y) {
             const int dx = x - 50, dy = y - 40, r2 = dx * dx + dy * dy;
             return (y >= 5 && y <= 7 && x >= 5 && x <= 90) || (r2 >= 12 * 12 && r2 <= 15 * 15);
         }},
        {"thin line among specks",
         [](int x, int y) {
             return (y == 40 && x >= 5 && x <= 94) || (x % 17 == 3 && y % 13 == 5) || (x % 23 == 7 && y % 11 == 2);
         }},
    };
    for (const Case& c : cases) {
        Bitmap page = twoColourPage(100, 80, c.ink);
        Bitmap before = twoColourPage(100, 80, c.ink);
        BitmapPreprocessor preprocessor;
        preprocessor.setBitmap(&page);
        preprocessor.binarize();
        EXPECT_TRUE(sameRaster(page, before)) << c.name;
    }
}

// The texture steps look at two-colour pages only: a dithered stroke on a
// page that also holds grey is left to the steps for grey pages.
TEST(Binarization, TextureStepsSkipPagesOfMoreColours)
{
    Bitmap page = twoColourPage(100, 40, [](int x, int y) {
        return ditheredStroke(x, y) || (x % 3 == 0 && y % 3 == 0 && y > 26);
    });
    page.draw_pixel(95, 2, 0x808080);
    Bitmap before;
    before.init(100, 40);
    std::memcpy(before.getBuffer(), page.getBuffer(), static_cast<size_t>(page.getPixelCount()) * 3);
    BitmapPreprocessor preprocessor;
    preprocessor.setBitmap(&page);
    page.setBackgroundColor(White);
    page.setBinaryThreshold(300);
    EXPECT_FALSE(preprocessor.clearPrintTexture(Black));
    EXPECT_TRUE(sameRaster(page, before));
}

TEST(Binarization, ClustersFollowColumnOrderSkipMarkerPixelsAndStopAtThirty)
{
    // Column by column: (0,1) is met before (1,0).
    Bitmap order;
    order.init(2, 2);
    order.draw_pixel(0, 1, 0x0000FF);
    order.draw_pixel(1, 0, 0xFF0000);
    order.draw_pixel(0, 0, BitmapColorAnalyzer::SkippedColor);
    BitmapPreprocessor preprocessor;
    preprocessor.setBitmap(&order);
    preprocessor.binarize();
    BitmapColorAnalyzer& analyzer = preprocessor.getAnalyzer();
    ASSERT_EQ(3, analyzer.size()); // the marker pixel neither forms nor joins a cluster
    EXPECT_EQ(0x0000FFUL, analyzer.get(0).getColor());
    EXPECT_EQ(0xFF0000UL, analyzer.get(1).getColor());
    EXPECT_EQ(White, analyzer.get(2).getColor());
    EXPECT_EQ(0, analyzer.getBackgroundIndex()); // all counts 1: the earliest
    EXPECT_FALSE(analyzer.isBlackWhite());
    EXPECT_EQ(White, analyzer.get(-1).getColor()); // the default element

    // 40 colours at least 62 apart in some channel: only 30 clusters.
    Bitmap many;
    many.init(40, 1);
    for (int i = 0; i < 40; ++i) {
        unsigned long level[3] = {static_cast<unsigned long>(i % 5) * 62, static_cast<unsigned long>(i / 5 % 5) * 62,
                                  static_cast<unsigned long>(i / 25) * 62};
        many.draw_pixel(i, 0, (level[0] << 16) | (level[1] << 8) | level[2]);
    }
    preprocessor.setBitmap(&many);
    preprocessor.binarize();
    EXPECT_EQ(30, analyzer.size());
    int counted = 0;
    for (int i = 0; i < analyzer.size(); ++i)
        counted += analyzer.get(i).getCount();
    EXPECT_EQ(30, counted);
}

namespace {

// The colour survey as a plain column-by-column walk: each colour joins the
// first cluster within the tolerance, or founds one while there are fewer
// than thirty.
struct SurveyCluster {
    unsigned long colour;
    int count;
    std::vector<std::pair<int, int>> pixels;
};

std::vector<SurveyCluster> columnWalkSurvey(Bitmap& bitmap, int tolerance)
{
    std::vector<SurveyCluster> clusters;
    for (int x = 0; x < bitmap.getWidth(); ++x)
        for (int y = 0; y < bitmap.getHeight(); ++y) {
            const unsigned long colour = bitmap.get_color(x, y);
            if (colour == BitmapColorAnalyzer::SkippedColor)
                continue;
            SurveyCluster* joined = nullptr;
            for (SurveyCluster& c : clusters)
                if (GetCOLORComponentDiff(c.colour, colour, true) <= tolerance) {
                    joined = &c;
                    break;
                }
            if (!joined && static_cast<int>(clusters.size()) < BitmapColorAnalyzer::MaxClusters) {
                clusters.push_back({colour, 0, {}});
                joined = &clusters.back();
            }
            if (joined) {
                ++joined->count;
                joined->pixels.emplace_back(x, y);
            }
        }
    return clusters;
}

void expectSurveyLikeColumnWalk(Bitmap& bitmap, const std::string& name)
{
    BitmapColorAnalyzer analyzer;
    analyzer.reset(&bitmap);
    analyzer.collectBitmapColors();
    const std::vector<SurveyCluster> expected = columnWalkSurvey(bitmap, analyzer.getColorTolerance());
    ASSERT_EQ(static_cast<int>(expected.size()), analyzer.size()) << name;
    for (int i = 0; i < analyzer.size(); ++i) {
        const BitmapColor& cluster = analyzer.get(i);
        EXPECT_EQ(expected[i].colour, cluster.getColor()) << name << " cluster " << i;
        ASSERT_EQ(expected[i].count, cluster.getCount()) << name << " cluster " << i;
        const std::vector<BasicPoint<int>> pixels = analyzer.clusterPixels(i);
        ASSERT_EQ(expected[i].pixels.size(), pixels.size()) << name << " cluster " << i;
        for (size_t k = 0; k < expected[i].pixels.size(); ++k) {
            const BasicPoint<int>& p = pixels[k];
            ASSERT_EQ(expected[i].pixels[k], std::make_pair(p.x, p.y)) << name << " cluster " << i << " pixel " << k;
        }
    }
    analyzer.reset(nullptr);
}

} // namespace

TEST(Binarization, ColourSurveyGivesTheColumnWalksClustersAndPixelOrder)
{
    for (const char* name : {"clean.png", "scan.jpg", "colour.png", "small.png"}) {
        Bitmap bitmap;
        ASSERT_TRUE(loadImage(fixturePath(name), bitmap)) << name;
        expectSurveyLikeColumnWalk(bitmap, name);
    }

    // More colour families than clusters, marker pixels, runs of one colour
    // broken by others, on shapes whose width is no multiple of a strip and
    // one taller than a strip holds.
    struct Shape {
        int width, height;
    };
    for (const Shape& shape : {Shape{37, 5}, Shape{301, 223}, Shape{3, 70001}, Shape{1, 1}}) {
        Bitmap bitmap;
        bitmap.init(shape.width, shape.height);
        uint32_t state = 12345;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                state = state * 1103515245u + 12345u;
                const unsigned pick = (state >> 16) % 100;
                unsigned long colour = 0xFFFFFF;
                if (pick < 3)
                    colour = BitmapColorAnalyzer::SkippedColor;
                else if (pick < 40)
                    colour = (state >> 8) & 0xFFFFFF;
                else if (pick < 55)
                    colour = 0x000000 + ((state >> 4) & 0x0F) * 0x010101;
                bitmap.draw_pixel(x, y, colour);
            }
        expectSurveyLikeColumnWalk(bitmap, std::to_string(shape.width) + " x " + std::to_string(shape.height));
    }
}

TEST(Binarization, SingleColourPageHasNoInk)
{
    Bitmap bitmap;
    bitmap.init(8, 8);
    for (int y = 0; y < 8; ++y)
        bitmap.horizontal(y, 0, 7, 0x808080);
    Binarised b = binarise(bitmap);
    EXPECT_EQ(0x808080UL, b.background);
    for (int i = 0; i < bitmap.getPixelCount(); ++i)
        ASSERT_FALSE(bitmap.is_set(i));

    Bitmap empty;
    binarise(empty); // no pixels: nothing to do, nothing breaks
    EXPECT_EQ(White, empty.getBackgroundColor());
}

TEST(Magnification, HqxScalesTheRenderSmoothlyAndKeepsItGrey)
{
    Bitmap original;
    ASSERT_TRUE(loadImage(fixturePath("small.png"), original));
    ASSERT_EQ(500, original.getWidth());
    for (int factor : {2, 3, 4}) {
        Bitmap bitmap(original);
        bitmap.setResolution(150);
        BitmapPreprocessor preprocessor;
        preprocessor.setBitmap(&bitmap);
        preprocessor.setMode(BitmapPreprocessor::Magnify);
        preprocessor.setMagnifyingFactor(factor);
        preprocessor.preprocess();
        ASSERT_EQ(500 * factor, bitmap.getWidth()) << factor;
        ASSERT_EQ(400 * factor, bitmap.getHeight()) << factor;
        EXPECT_EQ(300, bitmap.getResolution());

        long long notGrey = 0;
        long long flatMismatches = 0;
        long long smoothed = 0;
        for (int y = 0; y < bitmap.getHeight(); ++y) {
            for (int x = 0; x < bitmap.getWidth(); ++x) {
                const unsigned long colour = bitmap.get_color(x, y);
                if (GetCOLORComponentDiff(colour, true) != 0)
                    ++notGrey;
                const int sx = x / factor, sy = y / factor;
                const unsigned long nearest = original.get_color(sx, sy);
                bool flat = true;
                for (int dy = -1; dy <= 1 && flat; ++dy)
                    for (int dx = -1; dx <= 1 && flat; ++dx) {
                        int nx = std::min(std::max(sx + dx, 0), 499), ny = std::min(std::max(sy + dy, 0), 399);
                        flat = original.get_color(nx, ny) == nearest;
                    }
                if (flat && colour != nearest)
                    ++flatMismatches;
                if (!flat && colour != nearest)
                    ++smoothed;
            }
        }
        EXPECT_EQ(0, notGrey) << factor;
        EXPECT_EQ(0, flatMismatches) << factor;
        EXPECT_GT(smoothed, 0) << factor;
    }
}

TEST(Magnification, ChannelsKeepTheirPlaceAndOtherFactorsMeanFour)
{
    Bitmap bitmap = squareOnWhite(12, 3, 8, 0xFF0000);
    bitmap.draw_pixel(0, 11, 0x0000FF);
    BitmapPreprocessor preprocessor;
    preprocessor.setBitmap(&bitmap);
    preprocessor.setMagnifyingFactor(7);
    EXPECT_TRUE(preprocessor.magnify());
    EXPECT_EQ(48, bitmap.getWidth());
    EXPECT_EQ(48, bitmap.getHeight());
    EXPECT_EQ(0xFF0000UL, bitmap.get_color(22, 22)); // inside the red square
    EXPECT_EQ(0x0000FFUL, bitmap.get_color(0, 47));  // the blue corner pixel
    EXPECT_EQ(White, bitmap.get_color(47, 0));
}

// Pages of one size share the filter set-up: each result must still be its
// own page's, whatever was magnified before it.
TEST(Magnification, PagesInTurnEachGetTheirOwnResult)
{
    auto magnified = [](Bitmap page, int factor) {
        BitmapPreprocessor preprocessor;
        preprocessor.setBitmap(&page);
        preprocessor.setMagnifyingFactor(factor);
        EXPECT_TRUE(preprocessor.magnify());
        std::vector<unsigned long> colours;
        for (int y = 0; y < page.getHeight(); ++y)
            for (int x = 0; x < page.getWidth(); ++x)
                colours.push_back(page.get_color(x, y));
        return colours;
    };
    const Bitmap red = squareOnWhite(40, 5, 20, 0xFF0000);
    const Bitmap blue = squareOnWhite(40, 15, 30, 0x0000FF);
    const Bitmap small = squareOnWhite(12, 3, 8, 0x00FF00);
    const std::vector<unsigned long> first = magnified(red, 3);
    ASSERT_EQ(size_t(120 * 120), first.size());
    EXPECT_EQ(0xFF0000UL, first[30 * 120 + 30]);

    const std::vector<unsigned long> other = magnified(blue, 3);
    EXPECT_NE(first, other);
    EXPECT_EQ(0x0000FFUL, other[60 * 120 + 60]);
    EXPECT_EQ(first, magnified(red, 3));
    EXPECT_EQ(size_t(48 * 48), magnified(small, 4).size()); // another size, then back
    EXPECT_EQ(size_t(160 * 160), magnified(red, 4).size());
    EXPECT_EQ(first, magnified(red, 3));
    EXPECT_EQ(other, magnified(blue, 3));
}

TEST(Magnification, ModesOrderBinarisationAndMagnification)
{
    struct Case {
        int mode;
        int size;         // side after preprocessing
        int clusterTotal; // pixels the clusters counted: 0 when not binarised
    };
    const Case cases[] = {
        {BitmapPreprocessor::Binarize, 10, 100},
        {BitmapPreprocessor::Magnify, 20, 0},
        {BitmapPreprocessor::BinarizeMagnify, 20, 100},
        {BitmapPreprocessor::MagnifyBinarize, 20, 400},
        {9, 10, 0},
    };
    for (const Case& c : cases) {
        Bitmap bitmap = squareOnWhite(10, 3, 6, Black);
        bitmap.setBinaryThreshold(17);
        BitmapPreprocessor preprocessor;
        preprocessor.setBitmap(&bitmap);
        preprocessor.setMode(c.mode);
        preprocessor.setMagnifyingFactor(2);
        preprocessor.preprocess();
        EXPECT_EQ(c.size, bitmap.getWidth()) << "mode " << c.mode;
        EXPECT_EQ(c.size, bitmap.getHeight()) << "mode " << c.mode;
        EXPECT_EQ(300, bitmap.getResolution());
        int total = 0;
        for (int i = 0; i < preprocessor.getAnalyzer().size(); ++i)
            total += preprocessor.getAnalyzer().get(i).getCount();
        EXPECT_EQ(c.clusterTotal, total) << "mode " << c.mode;
        if (c.clusterTotal == 0) {
            EXPECT_EQ(17, bitmap.getBinaryThreshold()) << "mode " << c.mode;
        } else {
            EXPECT_NE(17, bitmap.getBinaryThreshold()) << "mode " << c.mode; // kept through magnification
            EXPECT_TRUE(bitmap.is_set(c.size / 2, c.size / 2));
            EXPECT_FALSE(bitmap.is_set(0, 0));
        }
    }
}

TEST(Magnification, OversizedResultIsRefusedAndLeavesThePage)
{
    Bitmap bitmap;
    bitmap.init(9000, 120);
    bitmap.draw(0, 0, 8999, 119, Black);
    bitmap.setBackgroundColor(0xFEFEFE);
    bitmap.setBinaryThreshold(99);
    bitmap.setResolution(200);
    Bitmap before(bitmap);

    BitmapPreprocessor preprocessor;
    preprocessor.setBitmap(&bitmap);
    preprocessor.setMode(BitmapPreprocessor::Magnify);
    preprocessor.setMagnifyingFactor(4);
    testing::internal::CaptureStderr();
    preprocessor.preprocess();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, errors.find("WARNING: ")) << errors;
    EXPECT_TRUE(sameRaster(before, bitmap));
    EXPECT_EQ(0xFEFEFEUL, bitmap.getBackgroundColor());
    EXPECT_EQ(99, bitmap.getBinaryThreshold());
    EXPECT_EQ(200, bitmap.getResolution());

    // The same page at factor 3 (27000 wide) fits.
    preprocessor.setMagnifyingFactor(3);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(preprocessor.magnify());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(27000, bitmap.getWidth());
}

TEST(Magnification, NothingToMagnifyIsNotAnError)
{
    BitmapPreprocessor preprocessor;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(preprocessor.magnify());
    Bitmap empty;
    preprocessor.setBitmap(&empty);
    EXPECT_FALSE(preprocessor.magnify());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(empty.hasPixels());

    Bitmap single;
    single.init(1, 1);
    single.draw_pixel(0, 0, 0x123456);
    preprocessor.setBitmap(&single);
    preprocessor.setMagnifyingFactor(3);
    EXPECT_TRUE(preprocessor.magnify());
    EXPECT_EQ(9, single.getPixelCount());
    EXPECT_EQ(0x123456UL, single.get_color(2, 2));
}

TEST(PreprocessorFactory, CreatesOnceAndRecreatesAfterDestroy)
{
    BitmapPreprocessor* first = BitmapPreprocessorFactory::create();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, BitmapPreprocessorFactory::create());
    EXPECT_EQ(BitmapPreprocessor::Binarize, first->getMode());
    EXPECT_EQ(4, first->getMagnifyingFactor());
    EXPECT_EQ(30, first->getGreyTolerance());
    first->setMode(3);
    BitmapPreprocessorFactory::destroy();
    EXPECT_EQ(nullptr, BitmapPreprocessorFactory::get());
    BitmapPreprocessor* second = BitmapPreprocessorFactory::create();
    EXPECT_EQ(BitmapPreprocessor::Binarize, second->getMode());
    BitmapPreprocessorFactory::destroy();
}

namespace {

// Unsharp masking as plain per-pixel loops: a Gaussian blur of sigma 1 over
// 7 taps, rows then columns, the edge pixel repeated beyond the page, then
// each channel plus 2.5 times its difference from the blur, rounded.
std::vector<unsigned char> plainUnsharpMask(const Bitmap& page, bool grey)
{
    const int width = page.getWidth(), height = page.getHeight(), reach = 3;
    std::vector<unsigned char> pixels(page.getBuffer(), page.getBuffer() + 3 * width * height);
    std::vector<float> kernel(2 * reach + 1);
    float total = 0;
    for (int k = -reach; k <= reach; ++k)
        total += kernel[k + reach] = static_cast<float>(std::exp(-k * k / 2.0));
    for (float& weight : kernel)
        weight /= total;
    std::vector<float> rows(static_cast<size_t>(width) * height);
    for (int channel = 0; channel < (grey ? 1 : 3); ++channel) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float sum = 0;
                for (int k = -reach; k <= reach; ++k)
                    sum += kernel[k + reach] * pixels[3 * (y * width + std::min(width - 1, std::max(0, x + k))) + channel];
                rows[y * width + x] = sum;
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float blurred = 0;
                for (int k = -reach; k <= reach; ++k)
                    blurred += kernel[k + reach] * rows[std::min(height - 1, std::max(0, y + k)) * width + x];
                unsigned char* pixel = &pixels[3 * (y * width + x)];
                const float value = pixel[channel] + 2.5f * (pixel[channel] - blurred);
                pixel[channel] = static_cast<unsigned char>(std::lround(std::min(255.0f, std::max(0.0f, value))));
                if (grey)
                    pixel[1] = pixel[2] = pixel[0];
            }
    }
    return pixels;
}

} // namespace

// Sharpening a scan gives, to the bit, what the plain loops give: a real
// scan, and noisy pages in grey and in colour whose width and height are
// shorter than the blur or no multiple of anything.
TEST(Binarization, SharpeningMatchesThePlainUnsharpMask)
{
    struct Page {
        std::string name;
        Bitmap bitmap;
        bool grey;
    };
    std::vector<Page> pages;
    pages.push_back({"scan.jpg", Bitmap(), true});
    ASSERT_TRUE(loadImage(fixturePath("scan.jpg"), pages.back().bitmap));
    struct Shape {
        int width, height;
        bool grey;
    };
    for (const Shape& shape : {Shape{2, 40, false}, Shape{40, 3, true}, Shape{97, 61, true}, Shape{64, 33, false}}) {
        pages.push_back({std::to_string(shape.width) + " x " + std::to_string(shape.height), Bitmap(), shape.grey});
        Bitmap& bitmap = pages.back().bitmap;
        bitmap.init(shape.width, shape.height);
        uint32_t state = 777;
        auto next = [&state](unsigned range) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % range;
        };
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                // A noisy light background with dark strokes every few columns.
                const unsigned level = x % 9 < 2 ? 20 + next(60) : 215 + next(40);
                const unsigned long colour =
                    shape.grey ? level * 0x010101UL : (level << 16) | (next(256) << 8) | (255 - level);
                bitmap.draw_pixel(x, y, colour);
            }
    }
    for (Page& page : pages) {
        const std::vector<unsigned char> expected = plainUnsharpMask(page.bitmap, page.grey);
        BitmapPreprocessor preprocessor;
        preprocessor.setBitmap(&page.bitmap);
        ASSERT_TRUE(preprocessor.sharpenScan()) << page.name;
        const unsigned char* sharpened = page.bitmap.getBuffer();
        const size_t bytes = expected.size();
        size_t differing = 0;
        for (size_t i = 0; i < bytes; ++i)
            differing += sharpened[i] != expected[i];
        EXPECT_EQ(0u, differing) << page.name << " of " << bytes << " bytes";
    }
}

// The magnified page keeps to the picture budget, with a smaller factor as
// the fallback; past the sides that components address it is refused.
TEST(Magnification, FactorFallsBackToTheLargestThatFits)
{
    struct Case {
        int width;
        int height;
        int factor;
        int used; // 0: refused
        std::string warning;
    };
    const Case cases[] = {
        {100, 100, 4, 4, ""},
        {8000, 800, 4, 3,
         "WARNING: The page is magnified by 3, not 4: the result of 32000 x 3200 pixels would be larger than the "
         "limit of 100000000 pixels\n"},
        {5000, 2500, 4, 2,
         "WARNING: The page is magnified by 2, not 4: the result of 20000 x 10000 pixels would be larger than the "
         "limit of 100000000 pixels\n"},
        {8000, 4000, 2, 0,
         "WARNING: The page is not magnified by 2: the result of 16000 x 8000 pixels would be larger than the "
         "limit of 100000000 pixels\n"},
        {20000, 10, 2, 0,
         "WARNING: The page is not magnified by 2: the result of 40000 x 20 pixels would exceed 32767 pixels a "
         "side\n"},
    };
    for (const Case& c : cases) {
        Bitmap page;
        page.init(c.width, c.height);
        BitmapMagnifier magnifier;
        magnifier.setBitmap(&page);
        magnifier.setFactor(c.factor);
        testing::internal::CaptureStderr();
        const bool ready = magnifier.init();
        EXPECT_EQ(c.warning, testing::internal::GetCapturedStderr()) << c.width << " x " << c.height;
        EXPECT_EQ(c.used != 0, ready) << c.width << " x " << c.height;
        if (c.used != 0) {
            EXPECT_EQ(c.used, magnifier.getFactor()) << c.width << " x " << c.height;
            EXPECT_EQ(c.used * c.width, magnifier.getMagnifiedWidth()) << c.width << " x " << c.height;
            EXPECT_EQ(c.used * c.height, magnifier.getMagnifiedHeight()) << c.width << " x " << c.height;
        }
    }
}

namespace {

// The picture lit from one corner: each pixel times a light falling
// linearly from 1 at the top left to `far` at the bottom right.
void lightUnevenly(Bitmap& bitmap, double far)
{
    const int width = bitmap.getWidth(), height = bitmap.getHeight();
    unsigned char* pixels = bitmap.getBuffer();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double light = 1.0 - (1.0 - far) * (static_cast<double>(x) / width + static_cast<double>(y) / height) / 2;
            unsigned char* pixel = pixels + 3 * (static_cast<long long>(y) * width + x);
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<unsigned char>(std::lround(pixel[c] * light));
        }
}

} // namespace

TEST(Binarization, UnevenLightingIsEvenedOut)
{
    // The paper falls from white to about 150 across the page: thresholded
    // against one paper level, the dark corner was ink, or the light one.
    Bitmap clean;
    Bitmap lit;
    ASSERT_TRUE(loadImage(fixturePath("clean.png"), clean));
    ASSERT_TRUE(loadImage(fixturePath("clean.png"), lit));
    lightUnevenly(lit, 0.6);
    binarise(clean);
    binarise(lit);
    const std::vector<bool> cleanInk = inkMask(clean);
    const std::vector<bool> litInk = inkMask(lit);
    const int width = clean.getWidth(), height = clean.getHeight();
    EXPECT_GE(shareNear(litInk, cleanInk, width, height), 0.99);
    EXPECT_GE(shareNear(cleanInk, litInk, width, height), 0.99);
}

TEST(Binarization, EvenOrDarkAreaPagesKeepTheirLighting)
{
    struct Case {
        const char* what;
        bool darkHalf; // the lower half of the page one dark area
    };
    for (const Case& c : {Case{"an evenly lit drawing", false}, Case{"a drawing beside a dark area", true}}) {
        SCOPED_TRACE(c.what);
        Bitmap bitmap;
        ASSERT_TRUE(loadImage(fixturePath("clean.png"), bitmap));
        if (c.darkHalf)
            for (int y = bitmap.getHeight() / 2; y < bitmap.getHeight(); ++y)
                bitmap.horizontal(y, 0, bitmap.getWidth() - 1, 0x303030);
        Bitmap before;
        before.init(bitmap.getWidth(), bitmap.getHeight());
        std::memcpy(before.getBuffer(), bitmap.getBuffer(), static_cast<size_t>(bitmap.getPixelCount()) * 3);
        BitmapPreprocessor preprocessor;
        preprocessor.setBitmap(&bitmap);
        EXPECT_FALSE(preprocessor.evenLighting());
        EXPECT_TRUE(sameRaster(bitmap, before));
    }
}

namespace {

// The box of the 8-connected ink holding (x, y): x min, y min, x max, y max.
std::vector<int> inkPieceBox(Bitmap& bitmap, int x, int y)
{
    const int width = bitmap.getWidth(), height = bitmap.getHeight();
    std::vector<char> seen(static_cast<size_t>(width) * height, 0);
    std::vector<std::pair<int, int>> stack{{x, y}};
    std::vector<int> box{x, y, x, y};
    seen[static_cast<size_t>(y) * width + x] = 1;
    while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        box = {std::min(box[0], px), std::min(box[1], py), std::max(box[2], px), std::max(box[3], py)};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = px + dx, ny = py + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[static_cast<size_t>(ny) * width + nx]
                    || !bitmap.is_set(nx, ny))
                    continue;
                seen[static_cast<size_t>(ny) * width + nx] = 1;
                stack.emplace_back(nx, ny);
            }
    }
    return box;
}

} // namespace

TEST(Binarization, BlurredLetterStandsFreeOfItsBond)
{
    // The blur between the B of Br and the end of its bond, two pixels
    // apart, was darker than the threshold and joined them.
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("blur300.png"), bitmap));
    binarise(bitmap);
    const std::vector<int> letter{285, 104, 297, 121};
    // The stem of the B.
    int x = letter[0], y = (letter[1] + letter[3]) / 2;
    while (x <= letter[2] && !bitmap.is_set(x, y))
        ++x;
    ASSERT_LE(x, letter[2]);
    const std::vector<int> box = inkPieceBox(bitmap, x, y);
    EXPECT_GE(box[0], letter[0] - 2);
    EXPECT_GE(box[1], letter[1] - 2);
    EXPECT_LE(box[2], letter[2] + 2);
    EXPECT_LE(box[3], letter[3] + 2);
}

TEST(Binarization, ThinStrokesKeepTheirGrey)
{
    // One-pixel strokes are their own grey: along an aliased line the
    // darkness varies as much as across a halo, and nothing is cleared.
    Bitmap bitmap;
    ASSERT_TRUE(loadImage(fixturePath("blur300.png"), bitmap));
    BitmapPreprocessor preprocessor;
    preprocessor.setBitmap(&bitmap);
    preprocessor.binarize();
    Bitmap again;
    ASSERT_TRUE(loadImage(fixturePath("blur300.png"), again));
    preprocessor.setBitmap(&again);
    preprocessor.setStrokeWidthPx(1);
    preprocessor.chooseThreshold();
    EXPECT_EQ(0, preprocessor.clearStrokeHalo());
}
