// PDF documents in process: loading by page ranges, and the page material
// the PDF extractor serves from the real plug-in.

#include "../../document_test_support.h"
#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/loaders/PdfDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "plugins/poppler/GlobalParamsFactory.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "plugins/poppler/glib/PopplerPageFunctions.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/ByteCursor.h"
#include "utility/Exceptions.h"
#include "utility/Ranges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

using Talvo::Document::Document;
using Talvo::Document::Page;
using Talvo::Io::DocumentDataExtractor;
using Talvo::Io::DocumentDataExtractorFactory;
using Talvo::Io::DocumentLoader;
using Talvo::Io::PdfDocumentDataExtractor;

namespace {

// The PDFs of make_pdfs.py, made once for the whole test program.
const fs::path& pdfFolder()
{
    // The initializer runs once, on the first call, and later calls return the same folder. EXPECT
    // is used because ASSERT needs a function returning void; if the script fails, the path is
    // still returned and the loads from it fail in turn.
    static const fs::path folder = [] {
        const fs::path path = fs::canonical(fs::temp_directory_path()) / fs::unique_path("pdf-fixtures-%%%%-%%%%");
        // The single quotes keep the shell from splitting a path that has spaces.
        const std::string command = "/usr/bin/python3 '" + std::string(TALVO_SOURCE_DIR) +
                                    "/tests/data/pdfhtml/make_pdfs.py' '" + path.string() + "'";
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return path;
    }();
    return folder;
}

class PdfFixtures : public ::testing::Environment {
public:
    void TearDown() override
    {
        boost::system::error_code error;
        // The overload with an error code doesn't throw, so a folder that can't be removed does
        // not break the end of the run.
        fs::remove_all(pdfFolder(), error);
    }
};
// Registered during static initialization, before main runs the tests. GoogleTest takes ownership
// of the environment and deletes it, so nothing here may.
const ::testing::Environment* const gFixtures = ::testing::AddGlobalTestEnvironment(new PdfFixtures);

class PdfDocumentTest : public doctest::OptionsTest {
protected:
    void SetUp() override
    {
        doctest::OptionsTest::SetUp();
        // Poppler's global parameters are set up before a test opens a PDF, and TearDown releases
        // them last, after the document, the extractor and the open PDF that may depend on them.
        Plugins::Poppler::GlobalParamsFactory::create("/usr/share/poppler", true);
        DocumentDataExtractorFactory::destroy();
    }
    void TearDown() override
    {
        mDocument.destroy(true);
        DocumentDataExtractorFactory::destroy();
        Plugins::Poppler::PopplerDocumentFactory::destroy();
        Plugins::Poppler::GlobalParamsFactory::destroy();
        doctest::OptionsTest::TearDown();
    }

    // Loads a fixture with the "page" option's text (none when empty); the
    // error code, or -1 when it loaded.
    int load(const fs::path& path, const std::string& pages = "")
    {
        // An empty text leaves mPageRanges as it is and does not reset it, so within one test the
        // ranges of an earlier load() stay in force.
        if (!pages.empty()) {
            EXPECT_TRUE(Utility::Ranges::RangeParser<int>::parse(pages, mpOptions->mPageRanges)) << pages;
        }
        testing::internal::CaptureStdout();
        int code = -1;
        try {
            // Goes through the general loader, which has to recognise the PDF itself; the test for
            // typed documents calls PdfDocumentLoader directly instead.
            DocumentLoader().load(path, &mDocument);
        } catch (const Exceptions::BaseException& error) {
            code = error.mErrorCode;
        }
        testing::internal::GetCapturedStdout();
        return code;
    }

    // Ids count the pages of the PDF from 0 and so differ from the index in the document: with
    // "2,5-6" the pages at index 0, 1 and 2 have the ids 1, 4 and 5.
    std::vector<int> pageIds() const
    {
        std::vector<int> ids;
        for (int i = 0; i < mDocument.getPageCount(); ++i)
            ids.push_back(mDocument.getDocumentPage(i)->getId());
        return ids;
    }

    // Asks for the shared object on each call and does not store it, so tests can set it up in one
    // call and query it in the next.
    DocumentDataExtractor* extractor() { return DocumentDataExtractorFactory::create(); }

    Document mDocument;
};

// Plain ints, so that expected colours can be written as arithmetic and failures print numbers,
// not characters.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

// GoogleTest finds this through the argument's namespace and uses it to print colours in failure
// messages.
std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    return out << "(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

// Takes rows packed without padding, three bytes a pixel in the order red, green, blue. In a
// bitmap 30 pixels wide, pixel (29, 14) starts at byte (14 * 30 + 29) * 3 = 1347. Nothing checks
// the bounds, so x and y must lie inside a bitmap that has been filled.
Rgb pixelAt(const Bitmap& bitmap, int x, int y)
{
    const unsigned char* pixel = bitmap.getBuffer() + (static_cast<size_t>(y) * bitmap.getWidth() + x) * 3;
    return Rgb{pixel[0], pixel[1], pixel[2]};
}

// Word boxes in points as pdftotext prints them, by word.
std::map<std::string, BasicBox<float>> pdftotextBoxes(const fs::path& pdf)
{
    // Only the first page is read. A word that occurs twice keeps its last box, so fixtures
    // compared this way need distinct words.
    std::map<std::string, BasicBox<float>> boxes;
    const std::string command = "pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' - 2>/dev/null";
    std::string xml;
    // If the pipe can't be opened the map stays empty, and the caller then fails on the first word
    // it looks up.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            xml.append(chunk, read);
        pclose(pipe);
    }
    for (size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
        // The record stops just before the closing tag, so whatever follows the opening tag is the
        // word itself.
        const std::string record = xml.substr(at, xml.find("</word>", at) - at);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int textStart = 0;
        // The result counts the four numbers but not %n. textStart therefore has its own check: it
        // stays 0 unless the closing quote and bracket after yMax matched too, and otherwise gives
        // the offset where the word begins.
        if (std::sscanf(record.c_str(), "<word xMin=\"%f\" yMin=\"%f\" xMax=\"%f\" yMax=\"%f\">%n", &x0, &y0, &x1, &y1,
                        &textStart)
                == 4
            && textStart > 0) {
            BasicBox<float> box;
            box.xMin = x0;
            box.yMin = y0;
            box.xMax = x1;
            box.yMax = y1;
            boxes[record.substr(static_cast<size_t>(textStart))] = box;
        }
    }
    return boxes;
}

// The pointers lead into the vectors of the given text page. They are valid only until that page
// is cleared or filled again.
std::vector<Ocr::TextWord*> wordsOf(Ocr::TextPage& text)
{
    std::vector<Ocr::TextWord*> words;
    for (Ocr::TextBlock& block : text.blocks)
        for (Ocr::TextLine& line : block.lines)
            for (Ocr::TextWord& word : line.words)
                words.push_back(&word);
    return words;
}

} // namespace

TEST_F(PdfDocumentTest, PageRangesChooseThePagesAndTheirIds)
{
    struct Case {
        std::string pages;
        int code;
        std::vector<int> ids;
    };
    // The option counts pages from 1, the ids from 0. "9-30" is cut to the ten pages there are,
    // while "20-30" leaves none and fails. The empty text must stay first: load() would otherwise
    // run it with the ranges of the case before it. Each later case relies on the parser replacing
    // the old ranges, not adding to them.
    const Case cases[] = {
        {"", -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"2,5-6", -1, {1, 4, 5}},
        {"9-30", -1, {8, 9}},
        {"20-30", Exceptions::EmptyInputFile, {}},
    };
    for (const Case& c : cases) {
        mDocument.destroy(true);
        EXPECT_EQ(c.code, load(pdfFolder() / "ten.pdf", c.pages)) << c.pages;
        EXPECT_EQ(c.ids, pageIds()) << c.pages;
        if (c.code < 0) {
            EXPECT_EQ(Talvo::Document::PdfDocumentType, mDocument.getDocumentType());
        }
    }
}

TEST_F(PdfDocumentTest, RejectsFilesThePluginCannotOpenAndTypedDocuments)
{
    doctest::ScratchDir scratch;
    const fs::path fake = scratch.path() / "fake.pdf";
    std::ofstream(fake.string()) << "just some text\n";
    EXPECT_EQ(Exceptions::CannotOpenInputFile, load(fake));
    EXPECT_EQ(0, mDocument.getPageCount());

    // A failed open also leaves no earlier PDF open to serve pages from.
    mDocument.destroy(true);
    ASSERT_EQ(-1, load(pdfFolder() / "ten.pdf"));
    mDocument.destroy(true);
    EXPECT_EQ(Exceptions::CannotOpenInputFile, load(fake));
    EXPECT_FALSE(Plugins::Poppler::PopplerDocumentFactory::isOpen());

    mDocument.destroy(true);
    // A document that already has a type is refused even though the file itself is a good PDF.
    mDocument.setDocumentType(Talvo::Document::ImageDocumentType);
    Talvo::Io::PdfDocumentLoader loader(&mDocument);
    try {
        loader.load((pdfFolder() / "ten.pdf").c_str());
        // Reached only if load() did not throw; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "a typed document was loaded";
    } catch (const Exceptions::BaseException& error) {
        EXPECT_EQ(Exceptions::InvalidInputFileType, error.mErrorCode);
    }
}

TEST_F(PdfDocumentTest, FirstPageOfARangeTakesEverythingFromItsPdfPage)
{
    // The range starts at page 3 so that index and id differ (0 and 2). Code that took the index
    // for the PDF page would read page 1 and miss the sizes, images and text checked below.
    ASSERT_EQ(-1, load(pdfFolder() / "sizes.pdf", "3-4"));
    ASSERT_EQ(2, mDocument.getPageCount());
    Page* page = mDocument.getDocumentPage(0);
    EXPECT_EQ(0, page->getIndex());
    EXPECT_EQ(2, page->getId());

    // Page 3 is 500 x 600 points and holds two 30 x 15 pixel images.
    ASSERT_EQ(2, page->getImagePageCount());
    extractor()->extractDocumentCoordinates(page);
    EXPECT_EQ(500, page->getDocumentWidth());
    EXPECT_EQ(600, page->getDocumentHeight());
    // Before rendering, the pixel width equals the width in points; once the page is rendered it
    // becomes 2000.
    EXPECT_EQ(500, page->getPixelWidth());
    for (int i = 0; i < 2; ++i) {
        Page* image = page->getImagePage(i);
        EXPECT_EQ(30, image->getPixelWidth()) << i;
        EXPECT_EQ(15, image->getPixelHeight()) << i;
        // The images stand 60 points apart, at x 20 and 80. Each is 30 x 15 pixels shown on 50 x
        // 25 points, so pixel size and placed size can't be mixed up unnoticed.
        EXPECT_EQ(20 + 60 * i, image->getDocumentX()) << i;
        EXPECT_EQ(100, image->getDocumentY()) << i;
        EXPECT_EQ(50, image->getDocumentWidth()) << i;
        EXPECT_EQ(25, image->getDocumentHeight()) << i;
        // For an image page, false is enough to get the embedded picture; a document page needs
        // true to be rendered.
        image->rasterize(false);
        ASSERT_EQ(30, image->getBitmap().getWidth()) << i;
        // The last pixel of the last row, which a wrong row length would miss. The colour tells
        // the images apart: (0, 0, 255) for the first and (40, 0, 215) for the second.
        EXPECT_EQ((Rgb{40 * i, 0, 255 - 40 * i}), pixelAt(image->getBitmap(), 29, 14)) << i;
    }

    // Its text stands at x 40 points, 160 in 288-dpi units.
    extractor()->extractTextPage(page);
    Ocr::TextPage* text = page->getExtractionDataHolder()->mpDocumentTextPage;
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(1, text->blockCount());
    // The tolerance of 8 units is 2 points, room for the space between the text origin and the
    // block's box.
    EXPECT_NEAR(160, text->getBlock(0)->GetBBox().xMin, 8);

    // Rendered at the default scale: four pixels per point.
    page->rasterize(true);
    // 500 x 600 points times 4 give 2000 x 2400 pixels, and 72 dpi times 4 gives the 288 below.
    EXPECT_EQ(2000, page->getBitmap().getWidth());
    EXPECT_EQ(2400, page->getBitmap().getHeight());
    EXPECT_EQ(2000, page->getPixelWidth());
    EXPECT_EQ(288, page->getBitmap().getResolution());

    // The second page is PDF page 4 with its three images.
    EXPECT_EQ(3, mDocument.getDocumentPage(1)->getImagePageCount());
}

TEST_F(PdfDocumentTest, RenderingFollowsTheDocumentScaleAndOnlyOnRequest)
{
    ASSERT_EQ(-1, load(pdfFolder() / "sizes.pdf", "1"));
    Page* page = mDocument.getDocumentPage(0);
    page->rasterize(false);
    EXPECT_EQ(0, page->getBitmap().getWidth()) << "a document page is rendered only when asked to";

    // Half of the default 288 dpi is 144 dpi, two pixels per point: 300 points become 600 pixels.
    mDocument.setScale(0.5f);
    page->rasterize(true);
    EXPECT_EQ(600, page->getBitmap().getWidth()); // 300 points at 144 dpi
    EXPECT_EQ(800, page->getBitmap().getHeight());
    EXPECT_EQ((Rgb{255, 255, 255}), pixelAt(page->getBitmap(), 0, 0));

    // An existing bitmap is kept.
    mDocument.setScale(1.0f);
    // A new rendering at scale 1 would be 1200 pixels wide, so 600 shows that the first bitmap was
    // not replaced.
    page->rasterize(true);
    EXPECT_EQ(600, page->getBitmap().getWidth());
}

TEST_F(PdfDocumentTest, ImagePlacementAndSizeComeFromThePage)
{
    ASSERT_EQ(-1, load(pdfFolder() / "image.pdf"));
    Page* page = mDocument.getDocumentPage(0);
    ASSERT_EQ(1, page->getImagePageCount());
    Page* image = page->getImagePage(0);
    // Asking for a sub-page fills its document page too.
    extractor()->extractDocumentCoordinates(image);
    EXPECT_EQ(595, page->getDocumentWidth());
    EXPECT_EQ(842, page->getDocumentHeight());
    // Position and size are in points, the pixel size is that of the embedded picture: 120 x 80
    // pixels are placed on 60 x 40 points.
    EXPECT_EQ(100, image->getDocumentX());
    EXPECT_EQ(200, image->getDocumentY());
    EXPECT_EQ(60, image->getDocumentWidth());
    EXPECT_EQ(40, image->getDocumentHeight());
    EXPECT_EQ(120, image->getPixelWidth());
    EXPECT_EQ(80, image->getPixelHeight());
}

TEST_F(PdfDocumentTest, PackedImageRowsAreNotSheared)
{
    // 121 pixels: three bytes a pixel leave packed rows off the pixbuf's
    // four-byte row alignment.
    ASSERT_EQ(-1, load(pdfFolder() / "pattern.pdf"));
    Page* image = mDocument.getImagePage(0, 0);
    ASSERT_NE(nullptr, image);
    image->rasterize(false);
    const Bitmap& bitmap = image->getBitmap();
    // A packed row takes 121 * 3 = 363 bytes, an aligned one 364. Taking one for the other would
    // shift each row by one more byte, and the pattern below would no longer fit.
    ASSERT_EQ(121, bitmap.getWidth());
    ASSERT_EQ(80, bitmap.getHeight());
    int wrong = 0;
    // Every pixel has a colour computed from its position. The largest values are 240, 237 and
    // 199, so the remainders change nothing at this size.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 121; ++x)
            if (!(pixelAt(bitmap, x, y) == Rgb{(2 * x) % 256, (3 * y) % 256, (x + y) % 256}))
                ++wrong;
    EXPECT_EQ(0, wrong);
}

TEST_F(PdfDocumentTest, PaddedPixbufRowsFollowTheRowStride)
{
    struct Case {
        bool alpha;
        int width;
    };
    // Width 121 gives 363 bytes in a row of 364, and width 5 gives 15 in 16. With alpha, width 7
    // fills its 28 bytes without padding, so that case tests the fourth byte of each pixel.
    const Case cases[] = {{false, 121}, {false, 5}, {true, 7}};
    for (const Case& c : cases) {
        const int height = 9;
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, c.alpha, 8, c.width, height);
        ASSERT_NE(nullptr, pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Rows are reached through the stride, never through width * channels, because
                // GdkPixbuf may pad them.
                guchar* pixel = pixels + y * stride + x * channels;
                pixel[0] = static_cast<guchar>(x);
                pixel[1] = static_cast<guchar>(y);
                pixel[2] = static_cast<guchar>(x + 100);
                // Fully transparent pixels must still come out with their plain colours: alpha is
                // dropped, not blended in.
                if (c.alpha)
                    pixel[3] = 0;
            }
        Page page(&mDocument, nullptr, false);
        // The extractor takes over the pixbuf, so it must not be unreferenced here afterwards.
        PdfDocumentDataExtractor().initPageBitmap(&page, pixbuf); // takes the reference
        ASSERT_EQ(c.width, page.getBitmap().getWidth());
        EXPECT_EQ(c.width, page.getPixelWidth());
        EXPECT_EQ(height, page.getPixelHeight());
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (!(pixelAt(page.getBitmap(), x, y) == Rgb{x, y, x + 100}))
                    ++wrong;
        EXPECT_EQ(0, wrong) << c.width << (c.alpha ? " with alpha" : "");
    }
    Page page(&mDocument, nullptr, false);
    // Neither a missing pixbuf nor a missing page may crash, and the page keeps its empty bitmap.
    PdfDocumentDataExtractor().initPageBitmap(&page, nullptr);
    PdfDocumentDataExtractor().initPageBitmap(nullptr, gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 3, 3));
    EXPECT_EQ(0, page.getBitmap().getWidth());
}

TEST_F(PdfDocumentTest, NoninterpretableRegionBecomesARenderedImagePage)
{
    ASSERT_EQ(-1, load(pdfFolder() / "ten.pdf", "1"));
    Page* page = mDocument.getDocumentPage(0);
    EXPECT_FALSE(extractor()->extractNoninterpretableVectorGraphicsBitmaps(page)) << "no region listed";

    // Regions are given in 288-dpi units, four to a point. This one starts at 100 / 4 = 25 and 200
    // / 4 = 50 points and measures 50 x 15 points, the values checked on the image page below.
    page->getExtractionDataHolder()->mpRegionDetection->AppendNoninterpretableGraphicalRegions(
        BasicBox<int>(BasicPoint<int>(100, 200), BasicPoint<int>(300, 260)));
    ASSERT_TRUE(extractor()->extractNoninterpretableVectorGraphicsBitmaps(page));
    ASSERT_EQ(1, page->getImagePageCount());
    Page* image = page->getImagePage(0);
    EXPECT_TRUE(image->isMadeFromNoninterpretableVectorGraphics());
    // The slice is rendered at 576 dpi, twice the region's units, and includes its end pixel: (300
    // - 100) * 2 + 1 = 401 wide and (260 - 200) * 2 + 1 = 121 high.
    EXPECT_EQ(401, image->getBitmap().getWidth());
    EXPECT_EQ(121, image->getBitmap().getHeight());
    EXPECT_EQ(401, image->getPixelWidth());
    EXPECT_EQ(25, image->getDocumentX());
    EXPECT_EQ(50, image->getDocumentY());
    EXPECT_EQ(50, image->getDocumentWidth());
    EXPECT_EQ(15, image->getDocumentHeight());
    EXPECT_EQ(576, image->getBitmap().getResolution());

    // Slices are cut where the boxes say: the first lies above the text
    // "Page 1" (x 72, baseline 100 points) and is blank; a second one around
    // the text holds its ink.
    auto darkPixels = [](const Bitmap& bitmap) {
        int dark = 0;
        // Black text on white paper: a red value below 128 is enough to count a pixel as ink, and
        // the comparison adds 1 or 0.
        for (int y = 0; y < bitmap.getHeight(); ++y)
            for (int x = 0; x < bitmap.getWidth(); ++x)
                dark += pixelAt(bitmap, x, y).red < 128;
        return dark;
    };
    EXPECT_EQ(0, darkPixels(image->getBitmap()));
    RegionDetection* layout = page->getExtractionDataHolder()->mpRegionDetection;
    *layout = RegionDetection();
    // The layout was replaced by an empty one first, so that the old region is not cut again; its
    // image page stays, which makes two in all. In points the new box runs from x 70 to 150 and y
    // 80 to 102.5, around the text at x 72 with its baseline at 100.
    layout->AppendNoninterpretableGraphicalRegions(BasicBox<int>(BasicPoint<int>(280, 320), BasicPoint<int>(600, 410)));
    ASSERT_TRUE(extractor()->extractNoninterpretableVectorGraphicsBitmaps(page));
    ASSERT_EQ(2, page->getImagePageCount());
    // The 641 pixels of the 576-dpi slice, its strokes some 15 px wide,
    // brought to the working scale of 3-px strokes: a fifth.
    EXPECT_EQ(129, page->getImagePage(1)->getBitmap().getWidth());
    // Shrinking must not wash out the strokes: enough pixels have to stay darker than the
    // threshold.
    EXPECT_GT(darkPixels(page->getImagePage(1)->getBitmap()), 100);
}

TEST_F(PdfDocumentTest, VectorGraphicsAreReadIntoTheEngine)
{
    typedef VectorGraphics::Engine::VgExtractionEngine<float> VgEngine;
    ASSERT_EQ(-1, load(pdfFolder() / "ten.pdf", "1"));
    // The flag is static and may have been set before, so it is cleared to make sure that this
    // call sets it.
    VgEngine::mPrimitiveReadFromBuffer = false;
    extractor()->extractGraphics(mDocument.getDocumentPage(0));
    EXPECT_TRUE(VgEngine::mPrimitiveReadFromBuffer);
    // The flag and the engine outlive the fixture, so both are reset here for the tests that
    // follow.
    VgEngine::mPrimitiveReadFromBuffer = false;
    Utility::BaseSingletonFactory<VgEngine>::destroy();
}

TEST_F(PdfDocumentTest, PagesOfAClosedPdfAreLeftAlone)
{
    ASSERT_EQ(-1, load(pdfFolder() / "image.pdf"));
    // Closes the PDF in the plug-in while the document keeps its pages. Every request after this
    // finds no PDF page to read and has to return without touching them.
    Plugins::Poppler::PopplerDocumentFactory::destroy();
    Page* page = mDocument.getDocumentPage(0);
    extractor()->extractDocumentCoordinates(page);
    extractor()->extractTextPage(page);
    page->rasterize(true);
    page->getImagePage(0)->rasterize(false);
    EXPECT_EQ(0, page->getDocumentWidth());
    EXPECT_EQ(0, page->getBitmap().getWidth());
    EXPECT_EQ(0, page->getImagePage(0)->getBitmap().getWidth());
    // The text page object exists all the same, but holds no blocks.
    EXPECT_EQ(0, page->getExtractionDataHolder()->mpDocumentTextPage->blockCount());
}

TEST_F(PdfDocumentTest, EachChangeOfDocumentKindGetsANewExtractor)
{
    ASSERT_EQ(-1, load(pdfFolder() / "ten.pdf", "1"));
    // These two documents only carry a type; no file is loaded, since the type alone decides the
    // kind of extractor.
    Document picture;
    picture.setDocumentType(Talvo::Document::ImageDocumentType);
    Document html;
    html.setDocumentType(Talvo::Document::HtmlDocumentType);
    struct Step {
        Document* document;
        int kind;
    };
    // PDF comes up a second time after the image kind, so an extractor left from the step before
    // would be noticed. The last step ends with a kind that has no extractor at all.
    const Step steps[] = {
        {&mDocument, DocumentDataExtractor::PdfKind},
        {&picture, DocumentDataExtractor::ImageKind},
        {&mDocument, DocumentDataExtractor::PdfKind},
        {&html, DocumentDataExtractor::NoKind},
    };
    for (const Step& step : steps) {
        extractor()->createDocumentDataExtractor(step.document);
        EXPECT_EQ(step.kind, extractor()->getKind());
        // The cast of a null pointer is null, so this also holds for the kind without an
        // extractor.
        const bool isPdf = dynamic_cast<PdfDocumentDataExtractor*>(extractor()->getExtractor()) != nullptr;
        EXPECT_EQ(step.kind == DocumentDataExtractor::PdfKind, isPdf);
    }
    EXPECT_EQ(nullptr, extractor()->getExtractor());
}

TEST_F(PdfDocumentTest, StructuredTextGivesTheWordsAndTheirBoxes)
{
    const fs::path pdf = pdfFolder() / "words.pdf";
    ASSERT_EQ(-1, load(pdf));

    // Straight from the plug-in: the page record fills the buffer exactly.
    PopplerPage* pdfPage = Plugins::Poppler::PopplerDocumentFactory::getPage(0);
    ASSERT_NE(nullptr, pdfPage);
    unsigned char* buffer = poppler_page_get_structured_text(pdfPage);
    ASSERT_NE(nullptr, buffer);
    // malloc_usable_size may report more than was asked for, so it only bounds the reading. That
    // the record has the right length is shown by the cursor's position further down.
    Utility::ByteCursor cursor(buffer, malloc_usable_size(buffer));
    Ocr::TextPage direct;
    EXPECT_TRUE(direct.readBuffer(cursor, 0));
    // The record has two bytes outside its blocks; with the blocks' own sizes they must add up to
    // exactly what was read.
    long size = 2;
    for (const Ocr::TextBlock& block : direct.blocks)
        size += block.GetByteSize();
    EXPECT_EQ(static_cast<uint64_t>(size), cursor.position());
    // The caller owns the buffer, which is released as an array, and also the page reference,
    // which is given back through GObject.
    delete[] buffer;
    g_object_unref(pdfPage);

    // Through the extractor: 288-dpi units, four times pdftotext's points.
    Page* page = mDocument.getDocumentPage(0);
    ASSERT_TRUE(extractor()->extractTextPage(page));
    Ocr::TextPage* text = page->getExtractionDataHolder()->mpDocumentTextPage;
    EXPECT_EQ(0, text->getPageId());
    std::vector<std::string> texts;
    const std::map<std::string, BasicBox<float>> boxes = pdftotextBoxes(pdf);
    for (Ocr::TextWord* word : wordsOf(*text)) {
        texts.push_back(word->getText());
        const auto found = boxes.find(word->getText());
        // Has to be an ASSERT: a word missing from the map gives the end iterator, which the
        // checks below must not dereference.
        ASSERT_NE(boxes.end(), found) << word->getText();
        EXPECT_NEAR(4 * found->second.xMin, word->x0, 0.01) << word->getText();
        EXPECT_NEAR(4 * found->second.yMin, word->y0, 0.01) << word->getText();
        EXPECT_NEAR(4 * found->second.xMax, word->x1, 0.01) << word->getText();
        EXPECT_NEAR(4 * found->second.yMax, word->y1, 0.01) << word->getText();
    }
    EXPECT_EQ((std::vector<std::string>{"Benzene", "apg", "Toluene", "12", "mg"}), texts);

    // A selection polygon around the first line keeps its words only.
    Ocr::TextWord* first = wordsOf(*text).front();
    Ocr::TextWord* second = wordsOf(*text)[1];
    // The box is copied out before text->clear(), after which first and second no longer point to
    // words. It is widened by 4 units, one point, on each side so that the words lie well inside.
    const BasicBox<int> around(BasicPoint<int>(first->GetBBox().xMin - 4, first->GetBBox().yMin - 4),
                               BasicPoint<int>(second->GetBBox().xMax + 4, second->GetBBox().yMax + 4));
    BasicPolygon<int> region;
    region.points = {BasicPoint<int>(around.xMin, around.yMin), BasicPoint<int>(around.xMax, around.yMin),
                     BasicPoint<int>(around.xMax, around.yMax), BasicPoint<int>(around.xMin, around.yMax)};
    // The region belongs to the page, and the next extractTextPage() call takes it into account.
    page->getEngineDataHolder()->mRegions.push_back(region);
    // Emptied so that the words found afterwards can only come from the second extraction.
    text->clear();
    ASSERT_TRUE(extractor()->extractTextPage(page));
    texts.clear();
    for (Ocr::TextWord* word : wordsOf(*text))
        texts.push_back(word->getText());
    EXPECT_EQ((std::vector<std::string>{"Benzene", "apg"}), texts);
}
