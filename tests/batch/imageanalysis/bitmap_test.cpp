/*
 * Tests the RGB raster class, its colour helper functions and the byte-reversal routine. A typical
 * test sizes a bitmap with init, which paints it white and restores the default settings, then
 * draws, and compares the exact set of coloured pixels through pixelsOf. Because init resets
 * resolution and threshold, tests that need other settings apply them after it. Other tests follow
 * the pixel buffer itself: when storage is reused, copied, adopted from outside or released. The
 * PNG test also needs a writable temporary directory and the ImageMagick identify command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/ChangeByteOrder.h"

namespace {

const unsigned long Black = 0x000000;
const unsigned long White = 0xFFFFFF;

// Pixels as (x, y) pairs. Comparing whole sets catches stray pixels as well as missing ones.
typedef std::set<std::pair<int, int>> PixelSet;

// Matches the exact colour through is_color, so the result does not depend on the background or
// the threshold, unlike is_set.
PixelSet pixelsOf(Bitmap& bitmap, unsigned long colour)
{
    PixelSet found;
    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            if (bitmap.is_color(x, y, colour))
                found.insert(std::make_pair(x, y));
    return found;
}

// Runs a shell command and returns what it prints to standard output. The exit status is dropped,
// and a pipe that cannot be opened gives an empty string, so a caller notices failure by comparing
// the text.
std::string runCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/talvo-bitmap-XXXXXX";
        const char* made = mkdtemp(pattern);
        mPath = made ? made : "/tmp";
    }
    ~TempDir() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

} // namespace

TEST(ColourHelpers, ChannelAccessShiftAndDifferences)
{
    unsigned long colour = 0x123456;
    EXPECT_EQ(0x12, GetCOLORComponent(colour, COLOR_RED));
    EXPECT_EQ(0x34, GetCOLORComponent(colour, COLOR_GREEN));
    EXPECT_EQ(0x56, GetCOLORComponent(colour, COLOR_BLUE));
    SetCOLORComponent(colour, 0xAB, COLOR_GREEN);
    EXPECT_EQ(0x12AB56UL, colour);

    struct ShiftCase {
        unsigned long colour;
        int delta;
        unsigned long expected;
    };
    // Each channel is shifted and limited by itself, so nothing carries into its neighbour: 0x80,
    // 0x40 and 0x20 plus 10 give 0x8A, 0x4A and 0x2A.
    const ShiftCase shifts[] = {
        {0x101010, -16, 0x000000}, // a result of 0 stays 0
        {0x101010, -17, 0x000000}, // below 0 clamps
        {0xF0F0F0, 14, 0xFEFEFE},  // 254 is kept
        {0xF0F0F0, 15, 0xFFFFFF},  // above 254 gives 255
        {0x804020, 10, 0x8A4A2A},
    };
    for (const ShiftCase& c : shifts) {
        unsigned long shifted = c.colour;
        shiftCOLOR(shifted, c.delta);
        EXPECT_EQ(c.expected, shifted) << std::hex << c.colour << " + " << std::dec << c.delta;
    }

    EXPECT_EQ(0x30, GetCOLORComponentDiff(0x503020UL, true));  // red - blue
    EXPECT_EQ(0x20, GetCOLORComponentDiff(0x503020UL, false)); // red - green only
    EXPECT_EQ(0x10, GetCOLORComponentDiff(0x102030UL, 0x202030UL, COLOR_RED));
    // The channels differ by 0x30, 0x30 and 0. For this pair the flag picks the largest difference
    // when true and the smallest when false.
    EXPECT_EQ(0x30, GetCOLORComponentDiff(0x102030UL, 0x405030UL, true));
    EXPECT_EQ(0x00, GetCOLORComponentDiff(0x102030UL, 0x405030UL, false));
    // Three channels at full distance: 3 x 255 = 765, the largest sum two colours can have.
    EXPECT_EQ(765, GetCOLORComponentDiffSum(Black, White));
    EXPECT_EQ(0x10, GetCOLORComponentMin(0x10FFFFUL, 0x20FFFFUL, COLOR_RED));
    EXPECT_EQ(0x20, GetCOLORComponentMax(0x10FFFFUL, 0x20FFFFUL, COLOR_RED));
}

TEST(ColourHelpers, BinaryThresholdRoundAndSwap)
{
    // The documented values for black ink on white.
    EXPECT_EQ(204, GetCOLORBinaryThreshold(White, Black, 0.27f));
    // Each channel is cut to a whole number before the three are added: 255 x 0.52 = 132.6 becomes
    // 132, and 3 x 132 = 396. Cutting the total instead would give 397.
    EXPECT_EQ(396, GetCOLORBinaryThreshold(White, Black, 0.52f));
    EXPECT_EQ(68, GetCOLORBinaryThreshold(White, Black, COLOR_GREEN, 0.27f));
    // Equal colours leave no contrast to scale, and the answer is the largest possible sum, at
    // which no pixel counts as ink.
    EXPECT_EQ(765, GetCOLORBinaryThreshold(White, White, 0.27f));

    struct RoundCase {
        double value;
        int expected;
    };
    // Halves go up, towards positive infinity, so 2.5 gives 3 but -2.5 gives -2. Values too large
    // for an int stop at its maximum.
    const RoundCase rounds[] = {{2.4, 2}, {2.5, 3}, {-2.4, -2}, {-2.5, -2}, {0.0, 0}, {1e20, 2147483647}};
    for (const RoundCase& c : rounds)
        EXPECT_EQ(c.expected, Round(c.value)) << c.value;

    // This swap puts the smaller value first rather than always exchanging: 5 and 2 become 2 and
    // 5, and the second call leaves them as they are.
    int a = 5, b = 2;
    swap(a, b);
    EXPECT_EQ(2, a);
    EXPECT_EQ(5, b);
    swap(a, b);
    EXPECT_EQ(2, a);
}

TEST(Bitmap, ConstructionInitAndImpossibleSizes)
{
    Bitmap empty;
    EXPECT_FALSE(empty.hasPixels());
    EXPECT_EQ(300, empty.getResolution());
    EXPECT_EQ(White, empty.getBackgroundColor());
    EXPECT_EQ(210, empty.getBinaryThreshold());
    // A read outside the raster returns 0, which is also the value of Black. The is_set check
    // below shows that such a pixel still does not count as ink.
    EXPECT_EQ(0UL, empty.get_color(0, 0));
    EXPECT_FALSE(empty.is_set(0, 0));

    Bitmap bitmap;
    bitmap.setResolution(150);
    bitmap.setBinaryThreshold(5);
    // Sizing the bitmap also puts resolution and threshold back to their defaults, so values set
    // earlier are lost.
    bitmap.init(4, 3);
    EXPECT_EQ(12, bitmap.getPixelCount());
    EXPECT_EQ(300, bitmap.getResolution());
    EXPECT_EQ(210, bitmap.getBinaryThreshold());
    EXPECT_EQ(12u, pixelsOf(bitmap, White).size());

    // The pixel count would not fit an int: an empty bitmap, no wrap-around.
    bitmap.init(100000, 100000);
    EXPECT_FALSE(bitmap.hasPixels());
    EXPECT_EQ(0, bitmap.getWidth());
    EXPECT_EQ(0, bitmap.getPixelCount());
    bitmap.init(-3, 4);
    EXPECT_FALSE(bitmap.hasPixels());
}

TEST(Bitmap, CoordinatesAreCheckedSeparatelyButIndexesAddressTheBuffer)
{
    Bitmap bitmap;
    bitmap.init(4, 3);
    // An x beyond the row end does not reach into the next row.
    bitmap.draw_pixel(4, 0, Black);
    bitmap.draw_pixel(-1, 1, Black);
    bitmap.draw_pixel(0, 3, Black);
    EXPECT_TRUE(pixelsOf(bitmap, Black).empty());
    // Pixel (0, 1) has linear index 4 in this raster of width 4. The pairs (4, 0) and (-4, 2)
    // would compute to the same index, so the checks below fail if only the index were tested.
    bitmap.draw_pixel(0, 1, Black);
    EXPECT_EQ(0UL, bitmap.get_color(4, 0));
    EXPECT_FALSE(bitmap.is_set(4, 0));
    EXPECT_FALSE(bitmap.is_color(4, 0, Black));
    EXPECT_FALSE(bitmap.is_color(-4, 2, Black));

    // The single-index forms keep their linear meaning.
    EXPECT_TRUE(bitmap.is_set(4));
    EXPECT_TRUE(bitmap.is_color(4, Black));
    // Index 11 is row 2, column 3 (2 x 4 + 3), the last pixel. Index 12 equals the pixel count and
    // is ignored.
    bitmap.draw_pixel(11, 0x102030);
    EXPECT_EQ(0x102030UL, bitmap.get_color(3, 2));
    bitmap.draw_pixel(12, Black);
    EXPECT_EQ(0UL, bitmap.get_color(12));
    EXPECT_FALSE(bitmap.is_set(-1));
}

TEST(Bitmap, InkRuleComparesTheChannelSumWithTheThreshold)
{
    struct Case {
        unsigned long pixel;
        unsigned long background;
        int threshold;
        bool set;
    };
    // A pixel is ink when the absolute channel differences from the background add up to more than
    // the threshold. Pure red on white differs by 0 + 255 + 255 = 510, just above 509.
    const Case cases[] = {
        {0xB8B8B8, White, 210, true},     // grey 184: 3 x 71 > 210
        {0xB9B9B9, White, 210, false},    // grey 185: 3 x 70 = 210 is not above
        {White, White, 0, false},         // the background itself never counts
        {0x123456, 0x123456, 0, false},
        {Black, White, 764, true},
        {Black, White, 765, false},       // 765 and above: nothing is ink
        {White, Black, 210, true},        // the rule is a distance, not darkness
        {0xFF0000, White, 509, true},
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        bitmap.init(1, 1);
        bitmap.draw_pixel(0, 0, c.pixel);
        // Background and threshold are set after drawing because is_set applies them when the
        // pixel is read, not when it is stored.
        bitmap.setBackgroundColor(c.background);
        bitmap.setBinaryThreshold(c.threshold);
        EXPECT_EQ(c.set, bitmap.is_set(0, 0)) << std::hex << c.pixel << " on " << c.background << std::dec
                                              << " threshold " << c.threshold;
    }
}

TEST(Bitmap, SpansClipAndVerticalLeavesItsEndRow)
{
    // For a vertical span, fixed is the column and from and to are rows; for a horizontal one it
    // is the other way round. The ends may come in either order, and a vertical span then leaves
    // out the larger row.
    struct Case {
        const char* name;
        bool vertical;
        int fixed, from, to;
        PixelSet expected;
    };
    const std::vector<Case> cases = {
        {"vertical of one row", true, 5, 2, 2, {}},
        {"horizontal of one pixel", false, 2, 5, 5, {{5, 2}}},
        {"horizontal reversed and clipped", false, 1, 3, -4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"horizontal outside", false, 8, 0, 5, {}},
        {"vertical reversed", true, 2, 4, 1, {{2, 1}, {2, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        bitmap.init(8, 8);
        if (c.vertical)
            bitmap.vertical(c.fixed, c.from, c.to, Black);
        else
            bitmap.horizontal(c.fixed, c.from, c.to, Black);
        EXPECT_EQ(c.expected, pixelsOf(bitmap, Black)) << c.name;
    }

    // Clipping the end to height - 1 then leaving the end row stops at height - 2.
    Bitmap bitmap;
    bitmap.init(3, 6);
    bitmap.vertical(1, 0, 6, Black);
    EXPECT_TRUE(bitmap.is_color(1, 4, Black));
    EXPECT_FALSE(bitmap.is_color(1, 5, Black));

    bitmap.init(6, 6);
    // The horizontal sides include both ends and supply the corners, so it does no harm that the
    // vertical sides leave out row 3.
    bitmap.rectangle(1, 1, 4, 3, Black);
    EXPECT_EQ(PixelSet({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {1, 2}, {4, 2}}),
              pixelsOf(bitmap, Black));
    bitmap.init(6, 6);
    // The corners are given in reverse and get ordered first. The larger row, 3, is then left out
    // as in a vertical span, which gives 2 rows of 4 pixels.
    bitmap.inside_rectangle(4, 3, 1, 1, Black);
    EXPECT_EQ(8u, pixelsOf(bitmap, Black).size()); // rows 1 and 2, columns 1..4
}

TEST(Bitmap, BresenhamLines)
{
    struct Case {
        int x1, y1, x2, y2;
        PixelSet expected;
    };
    // Both end points are drawn. Where the line passes exactly between two pixels, it steps on in
    // the direction of travel, so the reversed line is not the same set: forward takes (1, 1) and
    // (3, 2), backward (1, 0) and (3, 1).
    const std::vector<Case> cases = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {3, 3, 3, 3, {{3, 3}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {1, 0, 1, 3, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {-2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}}, // points outside are dropped
    };
    for (const Case& c : cases) {
        Bitmap bitmap;
        bitmap.init(6, 6);
        bitmap.draw(c.x1, c.y1, c.x2, c.y2, Black);
        EXPECT_EQ(c.expected, pixelsOf(bitmap, Black)) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }

    Bitmap bitmap;
    bitmap.init(4, 4);
    // The outline of a 4 x 4 square: 16 pixels less the 4 inner ones, which stay white.
    bitmap.trapeze(0, 0, 3, 0, 3, 3, 0, 3, Black);
    EXPECT_EQ(12u, pixelsOf(bitmap, Black).size());
}

TEST(Bitmap, TrapezeCornersRotateAndFill)
{
    int x1 = 5, y1 = 4, x2 = 1, y2 = 1, x3 = 0, y3 = 1, x4 = 7, y4 = 9;
    Bitmap bitmap;
    // Despite its name, sort keeps the corners in their cyclic order and only changes which one
    // comes first. Ordering all four by y would break the outline.
    bitmap.sort(x1, y1, x2, y2, x3, y3, x4, y4);
    // Smallest y first; of the two at y 1 the earlier corner wins.
    EXPECT_EQ(std::make_pair(1, 1), std::make_pair(x1, y1));
    EXPECT_EQ(std::make_pair(0, 1), std::make_pair(x2, y2));
    EXPECT_EQ(std::make_pair(7, 9), std::make_pair(x3, y3));
    EXPECT_EQ(std::make_pair(5, 4), std::make_pair(x4, y4));

    bitmap.init(10, 10);
    // Here the last row is filled too, unlike in inside_rectangle: columns 2..7 and rows 2..6.
    bitmap.inside_trapeze(2, 2, 7, 2, 7, 6, 2, 6, Black);
    EXPECT_EQ(30u, pixelsOf(bitmap, Black).size()); // 6 x 5 square
    bitmap.init(10, 10);
    // The diamond covers the points whose x and y distances from (4, 4) add up to at most 4. (1,
    // 4) is 3 away and inside; (1, 1) and (7, 7) are 6 away and outside.
    bitmap.inside_trapeze(4, 0, 8, 4, 4, 8, 0, 4, Black); // a diamond
    EXPECT_TRUE(bitmap.is_color(4, 4, Black));
    EXPECT_TRUE(bitmap.is_color(1, 4, Black));
    EXPECT_FALSE(bitmap.is_color(1, 1, Black));
    EXPECT_FALSE(bitmap.is_color(7, 7, Black));
}

// Under this rule drawing white leaves a pixel unchanged, and drawing black inverts it.
TEST(Bitmap, XorDrawingStoresTheComplementOfOldXorNew)
{
    Bitmap bitmap;
    bitmap.init(2, 1);
    bitmap.draw_pixel(0, 0, 0x0F00F0);
    bitmap.setXorDrawing(true);
    bitmap.draw_pixel(0, 0, 0xFF0F00);
    EXPECT_EQ(0x0FF00FUL, bitmap.get_color(0, 0)); // ~(0F^FF), ~(00^0F), ~(F0^00)
}

TEST(Bitmap, StorageReserveCopyAndPixels)
{
    Bitmap bitmap;
    bitmap.init(20, 20);
    bitmap.draw_pixel(399, Black);
    bitmap.setBinaryThreshold(7);
    bitmap.setResolution(600);
    // The smaller size reuses the storage, so the pixel count stays at 400 while the width becomes
    // 10. The whole storage turns white, even index 399 beyond the new shape. The threshold
    // returns to its default, but the resolution is kept.
    bitmap.reserve(10, 10);
    EXPECT_EQ(400, bitmap.getPixelCount());
    EXPECT_EQ(10, bitmap.getWidth());
    EXPECT_TRUE(bitmap.is_color(399, White));
    EXPECT_EQ(210, bitmap.getBinaryThreshold());
    EXPECT_EQ(600, bitmap.getResolution());

    bitmap.reserve(30, 30); // larger: a fresh raster
    EXPECT_EQ(900, bitmap.getPixelCount());
    EXPECT_EQ(300, bitmap.getResolution());

    Bitmap source;
    source.init(3, 2);
    source.draw_pixel(2, 1, 0x112233);
    source.setBackgroundColor(0x101010);
    source.setBinaryThreshold(99);
    source.setResolution(72);
    Bitmap copied(source);
    Bitmap assigned;
    // A different size beforehand makes the assignment replace an existing buffer, a step the copy
    // constructor does not have.
    assigned.init(7, 7);
    assigned = source;
    for (Bitmap* target : {&copied, &assigned}) {
        EXPECT_EQ(3, target->getWidth());
        EXPECT_EQ(6, target->getPixelCount());
        EXPECT_EQ(0x112233UL, target->get_color(2, 1));
        EXPECT_EQ(0x101010UL, target->getBackgroundColor());
        EXPECT_EQ(99, target->getBinaryThreshold());
        EXPECT_EQ(72, target->getResolution());
    }
    source.draw_pixel(2, 1, Black);
    EXPECT_EQ(0x112233UL, copied.get_color(2, 1)); // deep copy
    // Self-assignment must keep the pixels, so assignment may not free its buffer before it has
    // read from the source.
    Bitmap& alias = assigned;
    assigned = alias;
    EXPECT_EQ(0x112233UL, assigned.get_color(2, 1));

    // Replacing pixels twice frees the first buffer (checked by the leak sanitizer).
    bitmap.createPixels(10);
    bitmap.createPixels(20);
    EXPECT_EQ(20, bitmap.getPixelCount());
    EXPECT_TRUE(bitmap.hasPixels());
    bitmap.destroyPixels();
    EXPECT_FALSE(bitmap.hasPixels());
    bitmap.createPixels(0);
    EXPECT_FALSE(bitmap.hasPixels());
}

TEST(Bitmap, ReserveInUseWhitensOnlyThePixelsInUse)
{
    Bitmap bitmap;
    bitmap.init(20, 20);
    for (int i = 0; i < 400; ++i)
        bitmap.draw_pixel(i, Black);
    bitmap.setBinaryThreshold(7);
    bitmap.setResolution(600);
    // 7 x 5 uses the first 35 entries of the storage, indexes 0 to 34, and only these turn white.
    // Code that reads by linear index beyond them still meets old pixels.
    bitmap.reserveInUse(7, 5);
    EXPECT_EQ(400, bitmap.getPixelCount());
    EXPECT_EQ(7, bitmap.getWidth());
    EXPECT_EQ(5, bitmap.getHeight());
    EXPECT_EQ(210, bitmap.getBinaryThreshold());
    EXPECT_EQ(600, bitmap.getResolution());
    EXPECT_EQ(35u, pixelsOf(bitmap, White).size()); // every (x, y) of the 7 x 5
    EXPECT_FALSE(bitmap.is_set(6, 4));
    EXPECT_FALSE(bitmap.is_set(7, 0)); // outside the width
    EXPECT_TRUE(bitmap.is_color(34, White));
    EXPECT_TRUE(bitmap.is_color(35, Black)); // the storage past them is left

    // This pixel has index 4 x 7 + 6 = 34, which is (4, 6) in the 5 x 7 shape. It would show up
    // there if an equal count skipped the whitening.
    bitmap.draw_pixel(6, 4, Black);
    bitmap.reserveInUse(5, 7); // same count, other shape: all white again
    EXPECT_EQ(35u, pixelsOf(bitmap, White).size());

    bitmap.reserveInUse(30, 30); // larger: a fresh raster
    EXPECT_EQ(900, bitmap.getPixelCount());
    EXPECT_EQ(900u, pixelsOf(bitmap, White).size());
    EXPECT_EQ(300, bitmap.getResolution());

    // Xor drawing: the whole storage is painted as reserve paints it.
    Bitmap inUse, reserved;
    // Both bitmaps start with the same storage, including a coloured pixel beyond the 2 x 2 part.
    // Comparing all 16 indexes therefore covers the unused part as well.
    for (Bitmap* b : {&inUse, &reserved}) {
        b->init(4, 4);
        b->draw_pixel(15, 0x123456);
        b->setXorDrawing(true);
    }
    inUse.reserveInUse(2, 2);
    reserved.reserve(2, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(reserved.get_color(i), inUse.get_color(i)) << i;
}

TEST(Bitmap, AdoptedBufferIsReleasedOnceByWhoeverHoldsIt)
{
    // Stands in for the outside holder of a buffer: the callback frees the pixels and counts its
    // calls, so a release that is missing or repeated shows in the count.
    struct Owner {
        unsigned char* pixels;
        int releases = 0;
    };
    auto release = [](void* owner) {
        Owner* o = static_cast<Owner*>(owner);
        std::free(o->pixels);
        ++o->releases;
    };
    auto adopted = [&](Owner& owner, Bitmap& bitmap, int width, int height) {
        owner.pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height * 3 + 1));
        for (int i = 0; i < width * height * 3; ++i)
            owner.pixels[i] = static_cast<unsigned char>(i);
        return bitmap.adoptPixels(owner.pixels, width, height, release, &owner);
    };

    // Every way a bitmap lets go of its buffer releases it through the owner.
    struct Case {
        const char* how;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the bitmap as their argument.
        void (*letGo)(Bitmap&);
    };
    const Case cases[] = {
        {"destroy", [](Bitmap& b) { b.destroy(); }},
        {"init", [](Bitmap& b) { b.init(); }},
        {"init with a size", [](Bitmap& b) { b.init(3, 3); }},
        {"destroyPixels", [](Bitmap& b) { b.destroyPixels(); }},
        {"copy of another size", [](Bitmap& b) {
             Bitmap other;
             other.init(5, 5);
             b = other;
         }},
        {"adopting another", [](Bitmap& b) {
             b.adoptPixels(static_cast<unsigned char*>(std::malloc(3)), 1, 1);
         }},
    };
    for (const Case& c : cases) {
        // Declared before the bitmap and so destroyed after it; the callback may still run in the
        // bitmap's destructor and needs a live owner.
        Owner owner;
        Bitmap bitmap;
        bitmap.setResolution(600);
        ASSERT_TRUE(adopted(owner, bitmap, 2, 3)) << c.how;
        EXPECT_EQ(owner.pixels, bitmap.getBuffer()) << c.how;
        EXPECT_EQ(6, bitmap.getPixelCount()) << c.how;
        EXPECT_EQ(300, bitmap.getResolution()) << c.how; // the default
        EXPECT_EQ(0x030405ul, bitmap.get_color(1, 0)) << c.how; // bytes 3, 4, 5: read in place
        c.letGo(bitmap);
        EXPECT_EQ(1, owner.releases) << c.how;
    }

    // Exchange hands the owner over with the buffer; the destructor releases.
    Owner owner;
    {
        Bitmap other;
        {
            Bitmap bitmap;
            ASSERT_TRUE(adopted(owner, bitmap, 4, 1));
            bitmap.exchange(other);
        }
        // The inner bitmap, which adopted the buffer, is already destroyed here. A count of 0
        // shows that exchange moved the duty to release along with the pixels.
        EXPECT_EQ(0, owner.releases);
        EXPECT_EQ(4, other.getWidth());
        other.draw_pixel(3, 0, 0xABCDEF);
        EXPECT_EQ(0xABCDEFul, other.get_color(3, 0));
    }
    EXPECT_EQ(1, owner.releases);

    // An impossible size releases the buffer at once and leaves an empty bitmap.
    const int sizes[][2] = {{0, 1}, {-2, 3}, {1 << 16, 1 << 16}};
    for (const auto& size : sizes) {
        Owner refused;
        refused.pixels = static_cast<unsigned char*>(std::malloc(3));
        Bitmap bitmap;
        bitmap.init(2, 2);
        EXPECT_FALSE(bitmap.adoptPixels(refused.pixels, size[0], size[1], release, &refused)) << size[0];
        EXPECT_EQ(1, refused.releases) << size[0];
        EXPECT_EQ(nullptr, bitmap.getBuffer());
        EXPECT_EQ(0, bitmap.getWidth());
    }
}

TEST(Bitmap, PictureBudgetIsOneHundredMillionPixels)
{
    struct Case {
        long long width;
        long long height;
        bool fits;
    };
    // The limit itself still fits. Both sides must be tested for their sign, since -1 x -1 gives a
    // positive product, and 2^40 x 2^40 exceeds long long, so a plain multiplication cannot decide
    // that case.
    const Case cases[] = {
        {10000, 10000, true},         {10000, 10001, false}, {100000000, 1, true},
        {100000001, 1, false},        {7016, 9921, true}, // a 600-dpi A3 page
        {30000, 30000, false},        {32767, 32767, false}, {0, 5, false},
        {5, 0, false},                {-1, -1, false},       {1LL << 40, 1LL << 40, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits, Bitmap::fitsPictureBudget(c.width, c.height)) << c.width << " x " << c.height;
    EXPECT_EQ(100000000LL, Bitmap::MaxPicturePixels);
}

TEST(Bitmap, ClearPartErasesTowardsTheUpperLeftOnly)
{
    // "\" stroke: cleared whole from its lower-right end.
    Bitmap bitmap;
    bitmap.init(6, 6);
    for (int i = 0; i < 5; ++i)
        bitmap.draw_pixel(i, i, Black);
    // Each pixel of the stroke has the next one diagonally above and to its left, so clearing
    // reaches (0, 0).
    bitmap.ClearPart(4, 4);
    EXPECT_TRUE(pixelsOf(bitmap, Black).empty());

    // "/" stroke: only its lower-left end goes.
    bitmap.init(6, 6);
    for (int i = 0; i < 5; ++i)
        bitmap.draw_pixel(i, 4 - i, Black);
    // The next pixel of this stroke, (1, 3), lies above and to the right, a direction that is not
    // followed.
    bitmap.ClearPart(0, 4);
    EXPECT_EQ(4u, pixelsOf(bitmap, Black).size());
    EXPECT_FALSE(bitmap.is_set(0, 4));

    // At x = 0 nothing of the row above's far end is touched.
    bitmap.init(5, 3);
    bitmap.draw_pixel(4, 0, Black);
    bitmap.draw_pixel(0, 1, Black);
    // The pixel has index 5, and index 4 before it is (4, 0), the end of the row above. Stepping
    // left by index alone would erase it.
    bitmap.ClearPart(0, 1);
    EXPECT_TRUE(bitmap.is_color(4, 0, Black));
    EXPECT_FALSE(bitmap.is_set(0, 1));
}

TEST(Bitmap, ClearPartEmptiesALargeFilledSquareWithoutRecursion)
{
    Bitmap bitmap;
    bitmap.init(3002, 3002);
    bitmap.inside_rectangle(1, 1, 3000, 3001, Black); // rows and columns 1..3000
    bitmap.draw_pixel(3001, 3001, Black);
    // Nine million connected pixels are cleared from one start. One call level per pixel could
    // exhaust the stack, so the pending pixels must be kept elsewhere.
    bitmap.ClearPart(3000, 3000);
    int left = 0;
    for (int i = 0; i < bitmap.getPixelCount(); ++i)
        if (bitmap.is_set(i))
            ++left;
    EXPECT_EQ(1, left); // only the pixel below-right of the start survives
    EXPECT_TRUE(bitmap.is_set(3001, 3001));
}

TEST(Bitmap, ClearSidesRemovesInkTouchingTheChosenSides)
{
    Bitmap bitmap;
    bitmap.init(7, 7);
    bitmap.horizontal(6, 2, 4, Black);    // touches the bottom row
    bitmap.draw_pixel(3, 3, Black);        // inside
    bitmap.vertical(0, 0, 3, Black);       // touches the left column (rows 0..2)
    // The last of the four flags chooses the bottom side. With just that one set, the ink on the
    // left column has to stay until the call with nullptr.
    int bottomOnly[4] = {0, 0, 0, 1};
    bitmap.ClearSides(bottomOnly);
    EXPECT_FALSE(bitmap.is_set(2, 6));
    EXPECT_FALSE(bitmap.is_set(4, 6));
    EXPECT_TRUE(bitmap.is_set(0, 2));
    bitmap.ClearSides(nullptr);
    EXPECT_FALSE(bitmap.is_set(0, 2));
    EXPECT_TRUE(bitmap.is_set(3, 3));
}

TEST(Bitmap, GetLinePacksBitsAndWritesAtMostLength)
{
    Bitmap bitmap;
    bitmap.init(20, 2);
    for (int x : {0, 7, 8, 19})
        bitmap.draw_pixel(x, 1, Black);

    // 20 pixels need 3 bytes; the 2 extra bytes keep their fill value if nothing is written past
    // the length.
    unsigned char full[3 + 2];
    std::fill(full, full + sizeof full, 0xAA);
    bitmap.getLine(1, full, 3);
    EXPECT_EQ(0x81, full[0]);
    EXPECT_EQ(0x80, full[1]);
    // The first pixel of each byte is its highest bit. Pixel 19 is the fourth in byte 2, so it
    // gives 0x80 >> 3 = 0x10.
    EXPECT_EQ(0x10, full[2]);
    EXPECT_EQ(0xAA, full[3]); // nothing beyond length

    unsigned char shortBuffer[2 + 2];
    std::fill(shortBuffer, shortBuffer + sizeof shortBuffer, 0xAA);
    // With room for 2 bytes the line is cut after pixel 15, and pixel 19 is dropped.
    bitmap.getLine(1, shortBuffer, 2);
    EXPECT_EQ(0x81, shortBuffer[0]);
    EXPECT_EQ(0x80, shortBuffer[1]);
    EXPECT_EQ(0xAA, shortBuffer[2]);

    bitmap.getLine(5, full, 3); // outside: zeroed only
    EXPECT_EQ(0, full[0] | full[1] | full[2]);
}

TEST(Bitmap, SubImageCopiesTheBoxOrIsEmpty)
{
    Bitmap source;
    source.init(10, 8);
    source.draw_pixel(3, 2, 0x445566);
    source.draw_pixel(6, 5, Black);
    source.setBackgroundColor(0xFEFEFE);
    source.setBinaryThreshold(50);
    source.setResolution(600);

    // Both corners belong to the box, so 3..6 by 2..5 gives 4 x 4 pixels, and source pixel (6, 5)
    // lands at (3, 3).
    BasicBox<int> box(BasicPoint<int>(3, 2), BasicPoint<int>(6, 5));
    Bitmap part(&source, box);
    EXPECT_EQ(4, part.getWidth());
    EXPECT_EQ(4, part.getHeight());
    EXPECT_EQ(0x445566UL, part.get_color(0, 0));
    EXPECT_EQ(Black, part.get_color(3, 3));
    EXPECT_EQ(0xFEFEFEUL, part.getBackgroundColor());
    EXPECT_EQ(50, part.getBinaryThreshold());
    EXPECT_EQ(600, part.getResolution());

    // A box that reaches past any edge is not cropped; the result is an empty bitmap. The last
    // valid column is 9 and the last valid row 7.
    const BasicBox<int> outside[] = {
        BasicBox<int>(BasicPoint<int>(3, 2), BasicPoint<int>(10, 5)), // x max = source width
        BasicBox<int>(BasicPoint<int>(-1, 2), BasicPoint<int>(4, 5)),
        BasicBox<int>(BasicPoint<int>(3, 2), BasicPoint<int>(4, 8)),
    };
    for (const BasicBox<int>& b : outside) {
        Bitmap empty(&source, b);
        EXPECT_FALSE(empty.hasPixels());
        EXPECT_EQ(0, empty.getWidth());
        EXPECT_EQ(0, empty.getPixelCount());
    }
    Bitmap none(nullptr, box);
    EXPECT_FALSE(none.hasPixels());
}

TEST(Bitmap, BinarizedCopyKeepsInkAndPaintsTheRestBackground)
{
    Bitmap source;
    source.init(3, 1);
    source.draw_pixel(0, 0, 0x202020);
    source.draw_pixel(1, 0, 0xD0D0D0);
    source.setBackgroundColor(0xF0F0F0);
    // Measured from the background, 0x202020 differs by 3 x 208 = 624 and is ink, while 0xD0D0D0
    // differs by 3 x 32 = 96 and is not. The untouched white pixel differs by 45.
    source.setBinaryThreshold(100);
    source.setResolution(72);
    Bitmap out;
    source.createBinarizedBitmap(out);
    EXPECT_EQ(0x202020UL, out.get_color(0, 0));
    EXPECT_EQ(0xF0F0F0UL, out.get_color(1, 0));
    EXPECT_EQ(0xF0F0F0UL, out.get_color(2, 0));
    // Unlike a copy or a sub-image, the result has the default resolution and threshold, not those
    // of the source.
    EXPECT_EQ(300, out.getResolution());
    EXPECT_EQ(210, out.getBinaryThreshold());
}

TEST(Bitmap, WriteSavesAPngOrReportsTheFailure)
{
    TempDir dir;
    Bitmap bitmap;
    bitmap.init(37, 23);
    bitmap.draw(0, 0, 36, 22, Black);
    const std::string path = dir.path() + "/out.png";
    ASSERT_TRUE(bitmap.write(path, "png"));
    // The format string has no line break, so the output can be compared exactly. Unequal sides
    // would reveal a swapped width and height.
    EXPECT_EQ("37 23", runCommand("identify -format '%w %h' '" + path + "'"));

    struct Case {
        std::string path;
        const char* type;
    };
    const Case failures[] = {
        {dir.path() + "/missing/out.png", "png"},
        {dir.path() + "/out.xyz", "no-such-format"},
    };
    for (const Case& c : failures) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(bitmap.write(c.path, c.type));
        std::string errors = testing::internal::GetCapturedStderr();
        // Position 0 means the message starts with the warning prefix; the next check wants the
        // path somewhere in it.
        EXPECT_EQ(0u, errors.find("WARNING: ")) << errors;
        EXPECT_NE(std::string::npos, errors.find(c.path)) << errors;
    }

    Bitmap empty;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(empty.write(dir.path() + "/empty.png", "png"));
    EXPECT_EQ(0u, testing::internal::GetCapturedStderr().find("WARNING: "));
}

TEST(ChangeByteOrder, ReversesBytesInPlace)
{
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    ChangeByteOrder(bytes, 4);
    EXPECT_EQ(std::vector<unsigned char>({4, 3, 2, 1, 5}), std::vector<unsigned char>(bytes, bytes + 5));
    // Lengths 0 and 1 leave nothing to exchange, and a null pointer is accepted even with a length
    // of 4.
    ChangeByteOrder(bytes, 0);
    ChangeByteOrder(bytes, 1);
    EXPECT_EQ(4, bytes[0]);
    ChangeByteOrder(nullptr, 4);

    int value = 0x01020304;
    ChangeByteOrder(&value, sizeof value);
    // Reversing twice restores the value, whatever byte order the machine uses.
    ChangeByteOrder(&value, sizeof value);
    EXPECT_EQ(0x01020304, value);
}

TEST(Bitmap, TurnGoesClockwiseByQuarterTurnsAndKeepsTheSettings)
{
    // A 3 x 2 raster with its top-left pixel black and its top-right grey.
    struct Case {
        int turns;
        int width, height;
        int blackX, blackY, greyX, greyY;
    };
    // One clockwise turn of a raster of height h moves (x, y) to (h - 1 - y, x): with h = 2, black
    // (0, 0) goes to (1, 0) and grey (2, 0) to (1, 2). Turns count modulo 4, so 4 changes nothing
    // and -1 equals 3. Two marked pixels are needed to tell a turn from a mirror image.
    const Case cases[] = {{0, 3, 2, 0, 0, 2, 0},  {1, 2, 3, 1, 0, 1, 2},  {2, 3, 2, 2, 1, 0, 1},
                          {3, 2, 3, 0, 2, 0, 0},  {4, 3, 2, 0, 0, 2, 0},  {-1, 2, 3, 0, 2, 0, 0}};
    for (const Case& c : cases) {
        Bitmap bitmap;
        bitmap.init(3, 2);
        bitmap.draw_pixel(0, 0, Black);
        bitmap.draw_pixel(2, 0, 0x808080);
        bitmap.setResolution(576);
        bitmap.setBinaryThreshold(99);
        ASSERT_TRUE(bitmap.turn(c.turns)) << c.turns;
        EXPECT_EQ(c.width, bitmap.getWidth()) << c.turns;
        EXPECT_EQ(c.height, bitmap.getHeight()) << c.turns;
        EXPECT_EQ(6, bitmap.getPixelCount()) << c.turns;
        EXPECT_TRUE(bitmap.is_color(c.blackX, c.blackY, Black)) << c.turns;
        EXPECT_TRUE(bitmap.is_color(c.greyX, c.greyY, 0x808080)) << c.turns;
        EXPECT_EQ(576, bitmap.getResolution()) << c.turns;
        EXPECT_EQ(99, bitmap.getBinaryThreshold()) << c.turns;
    }
    Bitmap empty;
    // Turning an empty bitmap counts as success, and it stays empty.
    EXPECT_TRUE(empty.turn(1));
    EXPECT_EQ(0, empty.getWidth());
}
