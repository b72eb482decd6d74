/*
 * Opens pages of small PDF files with known content and checks page sizes, rasters, slices and
 * image sizes against numbers worked out from points times scale. The tests hold each opened page
 * and returned pixbuf in a handle and assert on it before reading through it. Slices are checked
 * in two ways: singly by sampling pixels, and in batches, where a callback receives the pixbufs by
 * index and the results are compared byte for byte with the same slices drawn alone.
 */
#include "PdfTestSupport.h"

using namespace PdfTest;

namespace {

// True when every pixel of an RGBA pixbuf is opaque white.
bool allOpaqueWhite(GdkPixbuf* pixbuf)
{
    // Needs a non-null pixbuf of four 8-bit channels. Alpha bytes are compared with 255 just like
    // the colours, so a transparent white pixel makes the answer false. A pixbuf without pixels
    // would give true.
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows start stride bytes apart but only width * 4 bytes of a row are pixels; the inner loop
    // stops there, so padding at a row's end is not judged.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            if (pixels[y * stride + x] != 255)
                return false;
    return true;
}

} // namespace

class PdfRasters : public PdfFixture
{
};

TEST_F(PdfRasters, PageSizeIsTheRoundedCropBoxTurnedWithThePage)
{
    struct Case
    {
        const char* file;
        int width, height;
    };
    // The turned A4 page must report its sides exchanged, 842 x 595 for the 595 x 842 of the
    // upright one.
    for (const Case& c : {Case{"a4.pdf", 595, 842}, Case{"a4-rotated.pdf", 842, 595}, Case{"raster.pdf", 200, 100}})
    {
        PageHandle page = openPage(c.file, 0);
        ASSERT_TRUE(page) << c.file;
        int width = 0, height = 0;
        poppler_page_get_page_size(page.get(), &width, &height);
        EXPECT_EQ(width, c.width) << c.file;
        EXPECT_EQ(height, c.height) << c.file;
        // Either output pointer may be null when a caller wants just one side; the other must
        // still be filled in.
        poppler_page_get_page_size(page.get(), nullptr, &height);
        poppler_page_get_page_size(page.get(), &width, nullptr);
        EXPECT_EQ(width, c.width) << c.file;
    }
}

TEST_F(PdfRasters, EmptyPageAtScaleFourIsOpaqueWhiteOfTheRoundedSize)
{
    PageHandle page = openPage("a4.pdf", 0);
    ASSERT_TRUE(page);
    PixbufHandle pixbuf(poppler_page_get_page_pixbuf(page.get(), 4.0f));
    ASSERT_NE(pixbuf, nullptr);
    // The scale applies to the unrounded page width: the reported 595 times 4 would be 2380, one
    // less than the 2381 expected here.
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 2381);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 3368);
    EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf.get()), 4);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
    EXPECT_EQ(gdk_pixbuf_get_bits_per_sample(pixbuf.get()), 8);
    // A stride of 9524 bytes means the rows follow one another without padding.
    EXPECT_EQ(gdk_pixbuf_get_rowstride(pixbuf.get()), 2381 * 4);
    EXPECT_TRUE(allOpaqueWhite(pixbuf.get()));
}

TEST_F(PdfRasters, PageRasterShowsTheContentWhereItIsDrawn)
{
    // A black square from (10, 10) to (20, 20) points.
    PageHandle page = openPage("raster.pdf", 0);
    ASSERT_TRUE(page);
    PixbufHandle pixbuf(poppler_page_get_page_pixbuf(page.get(), 2.0f));
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 400);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 200);
    // At scale 2 the square covers pixels 20 to 40 both ways. (30, 30) falls inside it, (10, 10)
    // above and to the left, and (50, 30) to the right.
    EXPECT_EQ(pixelAt(pixbuf.get(), 30, 30), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(pixbuf.get(), 10, 10), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(pixbuf.get(), 50, 30), (Rgb{255, 255, 255}));
}

TEST_F(PdfRasters, SliceIsDrawnAtItsOffsetAndHasExactlyTheAskedSize)
{
    PageHandle page = openPage("raster.pdf", 0);
    ASSERT_TRUE(page);
    // At scale 8 the square covers pixels 80 to 160 of the page.
    PixbufHandle slice(poppler_page_get_pixbuf(page.get(), 8.0f, 100, 50, 40, 40, 100, 50));
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(slice.get()), 100);
    EXPECT_EQ(gdk_pixbuf_get_height(slice.get()), 50);

    struct Case
    {
        int x, y;
        Rgb colour;
    };
    // The slice starts at page pixel (40, 40), so the square begins at slice pixel 40. (45, 45) is
    // page pixel (85, 85) and black; (60, 30) is (100, 70), above the square; (35, 45) is (75,
    // 85), left of it.
    const Case cases[] = {
        {20, 20, {255, 255, 255}}, {45, 45, {0, 0, 0}},       {95, 45, {0, 0, 0}},
        {60, 30, {255, 255, 255}}, {35, 45, {255, 255, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelAt(slice.get(), c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST_F(PdfRasters, SliceReachingPastThePageIsWhiteThere)
{
    PageHandle page = openPage("raster.pdf", 0);
    ASSERT_TRUE(page);
    // The page is 1600 x 800 pixels at scale 8.
    PixbufHandle slice(poppler_page_get_pixbuf(page.get(), 8.0f, 100, 50, 1550, 780, 100, 50));
    // Just the first 50 columns and 20 rows of this slice lie on the page. The pixbuf must keep
    // the full 100 x 50 all the same, with the remainder filled opaque white.
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(slice.get()), 100);
    EXPECT_EQ(gdk_pixbuf_get_height(slice.get()), 50);
    EXPECT_TRUE(allOpaqueWhite(slice.get()));
}

TEST_F(PdfRasters, ImpossibleRasterSizesGiveNull)
{
    PageHandle page = openPage("raster.pdf", 0);
    ASSERT_TRUE(page);
    struct Case
    {
        float scale;
        int width, height;
    };
    // The cases are a zero width, a negative height, a zero scale and a negative scale, with the
    // other two numbers of the case kept positive.
    for (const Case& c : {Case{1.0f, 0, 10}, Case{1.0f, 10, -1}, Case{0.0f, 10, 10}, Case{-2.0f, 10, 10}})
    {
        PixbufHandle pixbuf(poppler_page_get_pixbuf(page.get(), c.scale, c.width, c.height, -1, -1, -1, -1));
        EXPECT_EQ(pixbuf, nullptr) << c.scale << " " << c.width << "x" << c.height;
    }
    PixbufHandle negative(poppler_page_get_page_pixbuf(page.get(), -1.0f));
    EXPECT_EQ(negative, nullptr);
}

TEST_F(PdfRasters, ImagesAreCountedAndSizedInDrawingOrder)
{
    struct Case
    {
        const char* label;
        const char* file;
        int pageNumber;
        int count;
        std::vector<std::pair<int, int>> sizes;  // numbers 0, 1, ...; then out of range
    };
    const Case cases[] = {
        {"one RGB image", "image-rotated.pdf", 0, 1, {{300, 200}}},
        {"mask, grey and palette images", "handmade.pdf", 0, 3, {{10, 2}, {10, 2}, {10, 2}}},
        {"inline image, then one XObject twice", "handmade.pdf", 1, 3, {{120, 80}, {5, 2}, {5, 2}}},
        // Not counted inside a tiling pattern, but seen by the size device.
        {"image in a tiling pattern", "handmade.pdf", 2, 0, {{5, 2}}},
        {"no image", "raster.pdf", 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PageHandle page = openPage(c.file, c.pageNumber);
        ASSERT_TRUE(page);
        EXPECT_EQ(poppler_page_get_image_count(page.get()), c.count);
        for (size_t n = 0; n < c.sizes.size(); ++n)
        {
            // Starting from -1 exposes a call that leaves its outputs untouched, since neither a
            // real size nor the 0 expected out of range equals it.
            int width = -1, height = -1;
            poppler_page_get_image_size(page.get(), static_cast<int>(n), &width, &height);
            EXPECT_EQ(width, c.sizes[n].first) << n;
            EXPECT_EQ(height, c.sizes[n].second) << n;
        }
        // The tiling pattern case has a count of 0 and yet a size for number 0, so its count is
        // not the first invalid number. The range check runs only where count and sizes agree.
        if (c.count == static_cast<int>(c.sizes.size()))
            for (int n : {-1, c.count})
            {
                int width = -1, height = -1;
                poppler_page_get_image_size(page.get(), n, &width, &height);
                EXPECT_EQ(width, 0) << n;
                EXPECT_EQ(height, 0) << n;
            }
    }
}

namespace {

// The memcmp runs over the byte length of the first pixbuf, so differing dimensions or strides
// must return false before it.
bool samePixels(GdkPixbuf* a, GdkPixbuf* b)
{
    if (gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) || gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b)
        || gdk_pixbuf_get_rowstride(a) != gdk_pixbuf_get_rowstride(b))
        return false;
    return std::memcmp(gdk_pixbuf_get_pixels(a), gdk_pixbuf_get_pixels(b), gdk_pixbuf_get_byte_length(a)) == 0;
}

} // namespace

TEST_F(PdfRasters, SlicesDrawnTogetherMatchEachDrawnAloneToTheByte)
{
    // Strokes, fills, a curve, text, many subpaths, an image, turned pages;
    // slices at odd offsets, across content, past the page and empty.
    struct Case
    {
        const char* file;
        int pageNumber;
    };
    const Case cases[] = {{"vectors.pdf", 0}, {"vectors.pdf", 1}, {"vectors.pdf", 3}, {"vectors.pdf", 4},
                          {"vectors.pdf", 5}, {"text.pdf", 0},    {"text-rotated.pdf", 0}, {"image.pdf", 0},
                          {"image-rotated.pdf", 0}};
    // Fields are x, y, width and height in pixels at scale 8. The last slice has no width; it
    // checks that both ways of drawing agree on null.
    const std::vector<PopplerPageSlice> slices = {
        {0, 0, 800, 600}, {77, 131, 333, 97}, {403, 151, 517, 289}, {2300, 1500, 300, 200},
        {-40, -40, 120, 120}, {1, 1, 1, 1}, {160, 380, 900, 260}, {0, 0, 0, 10}};
    for (const Case& c : cases)
    {
        PageHandle page = openPage(c.file, c.pageNumber);
        ASSERT_TRUE(page) << c.file;
        std::vector<PixbufHandle> together(slices.size());
        std::vector<size_t> order;
        // The callback must come once for every slice, in list order, even for one without a
        // pixbuf; the order vector records that. Each pixbuf moves into its handle at once.
        poppler_page_take_slice_pixbufs(page.get(), 8.0f, slices, [&](size_t i, GdkPixbuf* pixbuf) {
            order.push_back(i);
            together[i].reset(pixbuf);
        });
        ASSERT_EQ(order.size(), slices.size()) << c.file;
        for (size_t i = 0; i < slices.size(); ++i)
        {
            const PopplerPageSlice& s = slices[i];
            EXPECT_EQ(order[i], i);
            PixbufHandle alone(poppler_page_get_pixbuf(page.get(), 8.0f, s.width, s.height, s.x, s.y, s.width,
                                                       s.height));
            // Null has to match null before the pixels are compared, because samePixels reads
            // through both pointers.
            ASSERT_EQ(alone == nullptr, together[i] == nullptr) << c.file << " slice " << i;
            if (alone)
            {
                EXPECT_TRUE(samePixels(alone.get(), together[i].get()))
                    << c.file << " page " << c.pageNumber << " slice " << i;
            }
        }
    }
}

TEST_F(PdfRasters, SlicesBeyondOnePassAreDrawnInTurn)
{
    // 34 slices of 1 Mpixel each need two passes over the page.
    PageHandle page = openPage("raster.pdf", 0);
    ASSERT_TRUE(page);
    std::vector<PopplerPageSlice> slices;
    // Even slices start at x 40, which puts sample (45, 45) on page pixel (85, 85), inside the
    // square. Odd ones start at 1000 and sample (1045, 85), which is white, so mixed-up slices
    // would show.
    for (int i = 0; i < 34; ++i)
        slices.push_back({i % 2 == 0 ? 40 : 1000, 40, 1024, 1024});
    int taken = 0;
    poppler_page_take_slice_pixbufs(page.get(), 8.0f, slices, [&](size_t i, GdkPixbuf* pixbuf) {
        // The handle takes the pixbuf first, so it is released even when the assertion below
        // leaves the callback. That early exit also skips the counter, and the final count of 34
        // then fails.
        PixbufHandle handle(pixbuf);
        ASSERT_NE(pixbuf, nullptr);
        EXPECT_EQ(static_cast<int>(i), taken++);
        // The square covers pixels 80 to 160 of the page.
        EXPECT_EQ(pixelAt(pixbuf, 45, 45), (i % 2 == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255})) << i;
    });
    EXPECT_EQ(taken, 34);
}
