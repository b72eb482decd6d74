/*
 * Tests how images embedded in a page are extracted, from the coordinate and buffer helpers up to
 * the finished pixbuf. The lower tests drive rotateCoords, HiresImage and the output device
 * directly, while the others go through the page function and compare pixels with known sources.
 * Results hold packed RGB rows whatever stride the pixbuf reports, so they are read with
 * packedPixelAt. For one-bit images a page rendered by pdftoppm serves as a second opinion when
 * that program is installed.
 */
#include <sstream>

#include <Page.h>

#include "PdfTestSupport.h"
#include "plugins/poppler/CorePages.h"
#include "plugins/poppler/HiresImageOutputDev.h"

using namespace PdfTest;
using Plugins::Poppler::HiresImage;
using Plugins::Poppler::HiresImageOutputDev;
using Plugins::Poppler::rotateCoords;

namespace {

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};
const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// A binary PPM (P6) as pdftoppm writes it.
struct Ppm
{
    int width = 0, height = 0;
    std::string pixels;

    Rgb at(int x, int y) const
    {
        // The product is computed in size_t so that a large image can't overflow int.
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        // Plain char may be signed, so without the cast a channel of 255 could read as -1.
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

bool readPpm(const std::string& data, Ppm& ppm)
{
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> ppm.width >> ppm.height >> maxValue;
    if (magic != "P6" || maxValue != 255 || ppm.width <= 0 || ppm.height <= 0)
        return false;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that happen to look like spaces.
    in.get();
    ppm.pixels.assign(std::istreambuf_iterator<char>(in), {});
    // A short or overlong body is refused, so at() can rely on every pixel inside the image being
    // present.
    return ppm.pixels.size() == static_cast<size_t>(ppm.width) * ppm.height * 3;
}

} // namespace

TEST(PdfRotateCoords, TurnsPixelsWithThePage)
{
    struct Case
    {
        // With width 4 and height 3, a turn of 90 maps (x, y) to (2 - y, x), 180 to (3 - x, 2 - y)
        // and 270 to (y, 3 - x). So (3, 0) at 90 gives (2, 3). Other angles, negative ones
        // included, give (0, 0).
        int rotation, x, y, outX, outY;
    };
    // A 4 x 3 image.
    const Case cases[] = {
        {0, 1, 2, 1, 2},  {90, 0, 0, 2, 0},  {90, 0, 2, 0, 0},   {90, 3, 0, 2, 3},
        {180, 0, 0, 3, 2}, {180, 3, 2, 0, 0}, {270, 0, 0, 0, 3}, {270, 3, 2, 2, 0},
        {45, 1, 1, 0, 0},  {-90, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starting at -1 shows that the outputs are written even for an angle that isn't
        // supported.
        int outX = -1, outY = -1;
        rotateCoords(c.rotation, 4, 3, c.x, c.y, outX, outY);
        EXPECT_EQ(outX, c.outX) << c.rotation << ": " << c.x << ", " << c.y;
        EXPECT_EQ(outY, c.outY) << c.rotation << ": " << c.x << ", " << c.y;
    }
}

TEST(PdfHiresImage, KeepsPixelsInsideAndCopiesThem)
{
    HiresImage image(3, 2);
    ASSERT_NE(image.GetPixels(), nullptr);
    image.SetPixel(2, 1, 10, 20, 30);
    // Each pair lies just outside one edge. Without a check on x, (3, 0) would land on byte 9,
    // which belongs to pixel (0, 1); the others would fall outside the buffer.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, 2}, std::pair{0, -1}})
        image.SetPixel(x, y, 99, 99, 99);
    // Pixel (2, 1) starts at byte (1 * 3 + 2) * 3 = 15 and fills the last three of the 18 bytes,
    // so the loop below covers the 15 before it.
    const unsigned char* last = image.GetPixels() + (1 * 3 + 2) * 3;
    EXPECT_EQ(last[0], 10);
    EXPECT_EQ(last[2], 30);
    for (int i = 0; i < 15; ++i)
        EXPECT_NE(image.GetPixels()[i], 99) << i;

    HiresImage copy(image);
    EXPECT_NE(copy.GetPixels(), image.GetPixels());
    EXPECT_EQ(copy.GetPixels()[15], 10);

    HiresImage other(1, 1);
    // The target starts at another size, so assignment has to resize it as well as copy the
    // pixels.
    other = image;
    EXPECT_EQ(other.GetWidth(), 3);
    EXPECT_EQ(other.GetPixels()[17], 30);

    // -1 keeps a side; an unchanged pixel count keeps the buffer.
    unsigned char* before = image.GetPixels();
    image.Init(-1, 2);
    EXPECT_EQ(image.GetPixels(), before);
    // 2 x 3 and 3 x 2 are both 6 pixels, so only the dimensions change and the buffer stays.
    image.Init(2, 3);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.GetPixels(), before);
    // Here -1 keeps the width of 2 set just before, and 10 pixels no longer match the old count.
    image.Init(-1, 5);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 5);

    // Sizes beyond the limit leave the image empty instead of allocating.
    image.Init(100000, 100000);
    // The request is for 10,000,000,000 pixels, more than a 32-bit int can count.
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
}

class PdfImagePixbuf : public PdfFixture
{
};

TEST_F(PdfImagePixbuf, ImageIsDecodedAtItsOwnSizeAndTurnedWithThePage)
{
    // The source is 300 x 200 with red, green, blue and yellow quadrants
    // (top-left, top-right, bottom-left, bottom-right). Turned clockwise,
    // its bottom-left comes to the top-left.
    struct Corner
    {
        int x, y;
        Rgb colour;
    };
    struct Case
    {
        const char* file;
        int width, height;
        std::vector<Corner> corners;
    };
    const Case cases[] = {
        {"image.pdf", 300, 200, {{0, 0, kRed}, {299, 0, kGreen}, {0, 199, kBlue}, {299, 199, kYellow}}},
        {"image-rotated.pdf", 200, 300, {{0, 0, kBlue}, {199, 0, kRed}, {199, 299, kGreen}, {0, 299, kYellow}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        PageHandle page = openPage(c.file, 0);
        ASSERT_TRUE(page);
        PixbufHandle pixbuf(poppler_page_get_image_pixbuf(page.get(), 0));
        ASSERT_NE(pixbuf, nullptr);
        ASSERT_EQ(gdk_pixbuf_get_width(pixbuf.get()), c.width);
        ASSERT_EQ(gdk_pixbuf_get_height(pixbuf.get()), c.height);
        EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf.get()), 3);
        EXPECT_FALSE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
        // In the turned file a source pixel (x, y) lands at (199 - y, x): blue from (0, 199) comes
        // to (0, 0) and red from (0, 0) to (199, 0).
        for (const Corner& corner : c.corners)
            EXPECT_EQ(packedPixelAt(pixbuf.get(), corner.x, corner.y), corner.colour) << corner.x << ", " << corner.y;
    }
}

TEST_F(PdfImagePixbuf, RowsArePackedWhateverTheRowStride)
{
    // Image 1 of the page is a 5 x 2 RGB image: 15 bytes a row, stride 16.
    PageHandle page = openPage("handmade.pdf", 1);
    ASSERT_TRUE(page);
    const unsigned char source[30] = {
        255, 0,  0,  0,  255, 0,   0,   0,   255, 10,  20,  30,  40,  50,  60,
        70,  80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210,
    };
    // Images 1 and 2 of the page must decode to the same pixels.
    for (int n : {1, 2})
    {
        PixbufHandle pixbuf(poppler_page_get_image_pixbuf(page.get(), n));
        ASSERT_NE(pixbuf, nullptr) << n;
        ASSERT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 5);
        ASSERT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 2);
        EXPECT_EQ(gdk_pixbuf_get_rowstride(pixbuf.get()), 16);
        // One comparison over all 30 bytes passes only if the second row starts at byte 15. Rows
        // laid out by the stride would start it at byte 16.
        EXPECT_EQ(0, std::memcmp(gdk_pixbuf_get_pixels(pixbuf.get()), source, sizeof source)) << n;
    }
}

TEST_F(PdfImagePixbuf, NumbersOutsideThePageGiveNull)
{
    PageHandle page = openPage("handmade.pdf", 1);
    ASSERT_TRUE(page);
    // The page has images 0 to 2, so 3 is the first number past the end.
    for (int n : {-1, 3, 100})
    {
        PixbufHandle pixbuf(poppler_page_get_image_pixbuf(page.get(), n));
        EXPECT_EQ(pixbuf, nullptr) << n;
    }
}

TEST_F(PdfImagePixbuf, OnlyTheWantedDrawingIsDecoded)
{
    PageHandle page = openPage("handmade.pdf", 1);
    ASSERT_TRUE(page);
    // The device works on the engine's own page object, so the test steps below the GLib wrapper
    // to draw into it directly.
    Page* corePage = Plugins::Poppler::corePageOf(page.get());
    ASSERT_NE(corePage, nullptr);

    struct Case
    {
        const char* label;
        std::vector<int> wanted;  // empty: every image
        std::vector<bool> decoded;
    };
    const Case cases[] = {
        {"every image", {}, {true, true, true}},
        {"second drawing only", {1}, {false, true, false}},
        {"first and third", {0, 2}, {true, false, true}},
    };
    for (const Case& c : cases)
    {
        HiresImageOutputDev device;
        // The choice must be made before drawing, since images are decoded while the page is
        // drawn. With no choice made, the device decodes them all.
        if (c.wanted.size() == 1)
            device.SetImageId(c.wanted[0]);
        else if (!c.wanted.empty())
            device.SetImageId(c.wanted);
        Plugins::Poppler::drawPage(corePage, &device, 72.0);
        // Skipped drawings still count: with only number 1 wanted, the image is found at index 1,
        // not 0.
        for (size_t n = 0; n < c.decoded.size(); ++n)
            EXPECT_EQ(device.GetImage(static_cast<int>(n)) != nullptr, c.decoded[n]) << c.label << " " << n;
        EXPECT_EQ(device.GetImage(3), nullptr) << c.label;
        EXPECT_EQ(device.GetImage(-1), nullptr) << c.label;

        // A copied device must carry the decoded images, and the gaps between them, without
        // drawing again.
        const HiresImageOutputDev copy(device);
        for (size_t n = 0; n < c.decoded.size(); ++n)
            EXPECT_EQ(copy.GetImage(static_cast<int>(n)) != nullptr, c.decoded[n]) << c.label << " " << n;
    }
}

TEST_F(PdfImagePixbuf, OneBitImagesFollowDecodeArraysAndPalettesAsTheEngineDrawsThem)
{
    // Three 10 x 2 images of the same bits: an image mask and a grey image,
    // both /Decode [1 0], and a red/blue palette image. Each is drawn 100 x
    // 20 points, so a sample is 10 x 10 pixels at 72 dpi.
    const int bits[2][10] = {{1, 0, 1, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 1, 0, 1, 1, 1}};
    struct Case
    {
        const char* label;
        int n;
        int topPx;  // of the drawing on the rendered page
        // Colours expected for bits 0 and 1. /Decode [1 0] inverts the grey image, so 0 becomes
        // white; in the mask a 0 leaves the white page showing and a 1 is painted black.
        Rgb zero, one;
    };
    const Case cases[] = {
        {"image mask", 0, 10, kWhite, kBlack},
        {"1-bit grey", 1, 60, kWhite, kBlack},
        {"two-colour palette", 2, 110, kRed, kBlue},
    };

    Ppm rendered;
    // Without pdftoppm the test still checks the fixed colours and only leaves out the comparison
    // with the rendering.
    const bool haveOracle = haveProgram("pdftoppm");
    if (haveOracle)
    {
        ASSERT_TRUE(readPpm(runCommand("pdftoppm -r 72 -f 1 -l 1 '" + fixture("handmade.pdf") + "' 2>/dev/null"),
                            rendered));
    }

    PageHandle page = openPage("handmade.pdf", 0);
    ASSERT_TRUE(page);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PixbufHandle pixbuf(poppler_page_get_image_pixbuf(page.get(), c.n));
        ASSERT_NE(pixbuf, nullptr);
        ASSERT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 10);
        ASSERT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const Rgb ours = packedPixelAt(pixbuf.get(), x, y);
                EXPECT_EQ(ours, bits[y][x] ? c.one : c.zero) << x << ", " << y;
                if (haveOracle)
                {
                    // The added 5 picks the middle of each 10 x 10 block, away from its edges. For
                    // the mask, sample (3, 1) is read at (45, 25); its bit is 0, so both sides are
                    // white.
                    EXPECT_EQ(ours, rendered.at(10 + 10 * x + 5, c.topPx + 10 * y + 5)) << x << ", " << y;
                }
            }
    }
}
