// The engine extractor: structures read from the files embedded in a
// stream, TIFF images decoded through a temporary file, and the page text
// and primitives read from the kept buffers.

#include "engine_test_support.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/EngineDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/MappingStores.h"
#include "batch/ocr/TextPage.h"
#include "batch/settings/AppSettings.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

using Talvo::Document::Page;

namespace {

// Puts the options in engine mode and gives each test a scratch folder for its streams, with the
// application's temporary folder inside it. Tests load a description into a document, then ask the
// extractor for the parts they check.
class EngineExtractorTest : public doctest::OptionsTest {
protected:
    void SetUp() override
    {
        // The base goes first because the next line already uses its mpOptions.
        OptionsTest::SetUp();
        mpOptions->mExecMode = Utility::Options::ExecModeEngine;
        // A folder of its own, apart from the streams written beside it, so that a test can demand
        // that it is empty once an image has been handled.
        fs::create_directories(tmp());
        Configurations::AppSettings::setPath(Configurations::AppSettings::TmpDir, tmp().string().c_str());
    }
    void TearDown() override
    {
        // The extractor and the listener are process-wide; dropping them keeps a test from meeting
        // the state of the one before. The base is torn down last, in the reverse order of SetUp.
        Talvo::Io::DocumentDataExtractorFactory::destroy();
        Talvo::Document::DocumentMappingListenerFactory::destroy();
        OptionsTest::TearDown();
    }

    fs::path tmp() const { return mScratch.path() / "tmp"; }

    // Loads a stream made from the description into the document.
    void load(const std::string& description, Talvo::Document::Document& document, const std::string& name = "stream")
    {
        const fs::path path = mScratch.path() / name;
        enginetest::makeStream(description, path);
        // The loader is gone when load returns; later reads go through the extractor, which finds
        // the file by the stream path the document keeps.
        Talvo::Io::EngineDocumentLoader loader(&document);
        loader.load(path.string().c_str());
    }

    // The dispatcher's extractor for the engine document loaded last.
    static Talvo::Io::EngineDocumentDataExtractor& extractor()
    {
        Talvo::Io::DocumentDataExtractor* dispatcher = Talvo::Io::DocumentDataExtractorFactory::create();
        // The dispatcher answers a base pointer, so the cast also proves that engine mode picked
        // the engine's extractor. A document has to be loaded before this is called.
        auto* engine = dynamic_cast<Talvo::Io::EngineDocumentDataExtractor*>(dispatcher->getExtractor());
        EXPECT_NE(nullptr, engine);
        return *engine;
    }

    // The list is the page's own and not a copy, so a later extraction shows in it. The page must
    // already have its extraction data holder.
    static std::list<CT::InterpretedMolCT>& molecules(Page* page)
    {
        return page->getPageExtractionDataHolder()->getMolecules();
    }

    // The atoms' element symbols, in atom order.
    static std::string elements(const CT::InterpretedMolCT& molecule)
    {
        std::string symbols;
        CT::MolCT::AtomRangeType atoms = molecule.allAtoms();
        for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
            const int element = molecule.getAtomElement(*it);
            // Atomic numbers 6, 7 and 8 become C, N and O and the rest "?", so ethanol reads "CCO"
            // and an explicit hydrogen would show up as an extra "?".
            symbols += element == 6 ? "C" : element == 7 ? "N" : element == 8 ? "O" : "?";
        }
        return symbols;
    }

    // As a member it outlives TearDown, so the folder is still there while the extractor is being
    // destroyed.
    doctest::ScratchDir mScratch;
};

// Wraps one or more object entries, separated by commas, in a stream description with the single
// page 0.
std::string objectStream(const std::string& objects)
{
    return R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 595, "height": 842, "objects": [)" + objects +
           "]}]}";
}

} // namespace

TEST_F(EngineExtractorTest, ObjectsBecomeMoleculesReadFromFiles)
{
    struct Case {
        const char* name;
        std::string object;
        std::vector<std::string> molecules; // element symbols per molecule
        // For ethanol the expected 2 by 0 is the atom bounds of 2.598 by 0.75, checked in the next
        // test, with the fraction dropped.
        int pixelWidth;
        int pixelHeight;
    };
    // The last two entries yield no molecule, but their object page must still exist, with no
    // size.
    const Case cases[] = {
        {"qln ethanol", R"({"kind": 3, "file": "ethanol.cml", "id": 7, "placement": [100, 100, 50, 50]})",
         {"CCO"}, 2, 0},
        {"qln with two molecules", R"({"kind": 3, "file": "two-molecules.cml", "id": 1, "placement": [0, 0, 9, 9]})",
         {"CO", "N"}, 5, 2},
        {"CDX that does not parse", R"({"kind": 1, "file": "broken.mol", "id": 2, "placement": [0, 0, 9, 9]})", {}, 0,
         0},
        {"unknown kind", R"({"kind": 9, "file": "ethanol.cml", "id": 3, "placement": [0, 0, 9, 9]})", {}, 0, 0},
    };
    for (const Case& c : cases) {
        Talvo::Document::Document document;
        load(objectStream(c.object), document);
        Page* page = document.getDocumentPage(0);
        extractor().extractEmbeddedObjects(page);
        // ASSERT, since the next line fetches the page by index.
        ASSERT_EQ(1, page->getObjectPageCount()) << c.name;
        Page* object = page->getObjectPage(0);
        std::vector<std::string> read;
        for (const CT::InterpretedMolCT& molecule : molecules(object)) {
            read.push_back(elements(molecule));
            EXPECT_TRUE(molecule.isReadFromFile()) << c.name;
        }
        // Compares the order as well as the content: "CO" has to come before "N".
        EXPECT_EQ(c.molecules, read) << c.name;
        EXPECT_EQ(c.pixelWidth, object->getPixelWidth()) << c.name;
        EXPECT_EQ(c.pixelHeight, object->getPixelHeight()) << c.name;
        // A second request reads nothing twice.
        extractor().extractEmbeddedObjects(page);
        EXPECT_EQ(c.molecules.size(), molecules(object).size()) << c.name;
    }
}

// The size comes from the atom coordinates in the file and not from the 50 by 50 placement on the
// page.
TEST_F(EngineExtractorTest, ObjectBoundsAreTheAtomBounds)
{
    Talvo::Document::Document document;
    load(objectStream(R"({"kind": 3, "file": "ethanol.cml", "id": 7, "placement": [100, 100, 50, 50]})"), document);
    extractor().extractEmbeddedObjects(document.getDocumentPage(0));
    Talvo::ExtractionData::PageExtractionDataHolder* results =
        document.getDocumentPage(0)->getObjectPage(0)->getPageExtractionDataHolder();
    ASSERT_EQ(1u, results->getMolecules().size());
    const CT::InterpretedMolCT::RectangleType bounds = results->getMolecules().front().getBounds();
    EXPECT_FLOAT_EQ(2.598f, bounds.width);
    EXPECT_FLOAT_EQ(0.75f, bounds.height);
    EXPECT_TRUE(results->hasNormalisedBounds());
}

// An image may carry a molfile next to its TIFF. A readable one replaces the picture, which is
// then not decoded at all; a broken one must leave the picture as if no molfile had been given.
TEST_F(EngineExtractorTest, ImageMolfileStandsForTheImageOrFallsBackToTheTiff)
{
    struct Case {
        const char* molfile;
        // Whether the molfile can be read, which selects the set of checks below.
        bool structure;
    };
    const Case cases[] = {{"ethanol.mol", true}, {"broken.mol", false}};
    for (const Case& c : cases) {
        Talvo::Document::Document document;
        load(std::string(R"({"source": "doc.pdf", "pages": [{"id": -3, "width": 100, "height": 100, "images": [
                 {"tiff": "blank.tif", "id": 5, "placement": [0, 0, 16, 12], "molfile": ")") +
                 c.molfile + R"("}]}]})",
             document);
        Page* image = document.getDocumentPage(0)->getImagePage(0);
        // This one call covers both routes: it reads the molfile or, failing that, decodes the
        // TIFF.
        image->rasterize(false);
        if (c.structure) {
            ASSERT_EQ(1u, molecules(image).size()) << c.molfile;
            EXPECT_EQ("CCO", elements(molecules(image).front()));
            EXPECT_TRUE(molecules(image).front().isReadFromFile());
            EXPECT_FALSE(image->isRasterized());
        } else {
            // Without a structure the holder may be absent, and molecules() goes straight through
            // it, so its presence is tested first.
            EXPECT_TRUE(!image->hasPageExtractionDataHolder() || molecules(image).empty()) << c.molfile;
            EXPECT_EQ(16, image->getBitmap().getWidth()) << c.molfile;
            EXPECT_EQ(16, image->getPixelWidth()) << c.molfile;
            EXPECT_EQ(12, image->getPixelHeight()) << c.molfile;
        }
        // Holds on both routes: the file used for decoding must be gone by the time rasterize
        // returns.
        EXPECT_TRUE(fs::is_empty(tmp())) << c.molfile;
    }
}

// A molfile stands where the TIFF should be, so decoding fails; the temporary file has to be
// removed on that path too, and the page must not count as rasterized.
TEST_F(EngineExtractorTest, UndecodableTiffLeavesNoTemporaryFile)
{
    Talvo::Document::Document document;
    load(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 100, "height": 100, "images": [
             {"tiff": "ethanol.mol", "id": 5, "placement": [0, 0, 16, 12]}]}]})",
         document);
    Page* image = document.getDocumentPage(0)->getImagePage(0);
    image->rasterize(false);
    EXPECT_FALSE(image->isRasterized());
    EXPECT_TRUE(fs::is_empty(tmp()));
}

// Page -3 with image 4 ends in "-image-0-4.tiff", page 2 with image 4 in "-image-2-4.tiff". The
// process id in the name keeps programs that share the temporary folder apart.
TEST_F(EngineExtractorTest, TemporaryImageNameUsesPageZeroForNegativeIds)
{
    const std::string negative = Talvo::Io::EngineDocumentDataExtractor::getTemporaryImagePath(-3, 4);
    const std::string positive = Talvo::Io::EngineDocumentDataExtractor::getTemporaryImagePath(2, 4);
    const std::string directory =
        Configurations::AppSettings::getPath(Configurations::AppSettings::TmpDir, nullptr);
    // Position 0 means that the path starts with the temporary folder.
    EXPECT_EQ(0u, negative.find(directory + "/")) << negative;
    EXPECT_NE(std::string::npos, negative.find("-Run" + std::to_string(getpid()) + "-image-0-4.tiff")) << negative;
    EXPECT_NE(std::string::npos, positive.find("-image-2-4.tiff")) << positive;
}

TEST_F(EngineExtractorTest, ImageIsMaskedInItsOwnFrame)
{
    // The image is 16 pixels wide on a placement 8 points wide: its region
    // (0, 0)-(4, 0)-(4, 6)-(0, 6) covers pixels 0..7 of the black picture.
    Talvo::Document::Document document;
    // The page's triangle and the image's own polygon disagree on purpose. Pixel (12, 2) is the
    // point (6, 1), inside the triangle but outside the polygon, so it turns white only if the
    // group of image 5 is the one used.
    load(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 100, "height": 100,
             "images": [{"tiff": "blank.tif", "id": 5, "placement": [0, 0, 8, 6]}],
             "regions": {"polygons": [[[0, 0], [50, 0], [50, 50]]],
                         "groups": [{"image": 5, "polygons": [[[0, 0], [4, 0], [4, 6], [0, 6]]]}]}}]})",
         document);
    Page* image = document.getDocumentPage(0)->getImagePage(0);
    image->rasterize(false);
    // The fill below relies on this width: it writes 16 * 12 pixels of 3 bytes each.
    ASSERT_EQ(16, image->getBitmap().getWidth());
    // Paint the picture black, then mask it again.
    Bitmap& bitmap = image->getBitmap();
    // Masking writes 255, so on a black picture the masked part can be told from the kept part.
    std::fill(bitmap.getBuffer(), bitmap.getBuffer() + 16 * 12 * 3, 0);
    extractor().removeUnselectedBitmapRegionsBasedOnGdk(image);
    const unsigned char* pixels = bitmap.getBuffer();
    // The index is (row * width + column) * 3, the first byte of a pixel: row 2, column 3 lies in
    // the region, and column 12 in the next check lies right of it.
    EXPECT_EQ(0, pixels[(2 * 16 + 3) * 3]);
    EXPECT_EQ(255, pixels[(2 * 16 + 12) * 3]);
}

// Both documents are loaded before either is read, and their objects share the id 1. The extractor
// must therefore go by the page's own document and not by the stream loaded or opened last; one
// molecule against two tells the files apart.
TEST_F(EngineExtractorTest, StreamsReadTheirFilesFromTheirOwnFile)
{
    Talvo::Document::Document first;
    Talvo::Document::Document second;
    load(objectStream(R"({"kind": 3, "file": "ethanol.cml", "id": 1, "placement": [0, 0, 9, 9]})"), first, "first");
    load(objectStream(R"({"kind": 3, "file": "two-molecules.cml", "id": 1, "placement": [0, 0, 9, 9]})"), second,
         "second");
    extractor().extractEmbeddedObjects(first.getDocumentPage(0));
    extractor().extractEmbeddedObjects(second.getDocumentPage(0));
    EXPECT_EQ(1u, molecules(first.getDocumentPage(0)->getObjectPage(0)).size());
    EXPECT_EQ(2u, molecules(second.getDocumentPage(0)->getObjectPage(0)).size());
}

// A failed read gives null and closes the file, so opening the same path again must really open it
// and not take it for already open.
TEST_F(EngineExtractorTest, FailedReadClosesTheStreamAndTheNextRequestReopensIt)
{
    Talvo::Document::Document document;
    load(objectStream(R"({"kind": 3, "file": "ethanol.cml", "id": 1, "placement": [0, 0, 9, 9]})"), document);
    Talvo::Io::EngineDocumentDataExtractor& engine = extractor();
    std::string path = document.getEngineStreamPath();
    ASSERT_TRUE(engine.openEngineInputFile(path));
    const uint64_t size = fs::file_size(path);
    // One byte more than the file holds. The negative offset is tried next without opening the
    // file again, and must give null as well.
    EXPECT_EQ(nullptr, engine.readBuffer(0, size + 1).get());
    EXPECT_EQ(nullptr, engine.readBuffer(-1, 1).get());
    ASSERT_TRUE(engine.openEngineInputFile(path));
    std::unique_ptr<unsigned char[]> whole = engine.readBuffer(0, size);
    ASSERT_NE(nullptr, whole.get());
    // The size is passed along because the stream may hold zero bytes, which would end a plain C
    // string early.
    EXPECT_EQ(enginetest::readBytes(path), std::string(reinterpret_cast<char*>(whole.get()), size));
}

TEST_F(EngineExtractorTest, TextOutsideTheRegionsIsDropped)
{
    // Two blocks, each of one line of one word of the character "x" with the
    // block's box: (0, 0)-(40, 40) and (800, 800)-(840, 840) in 288-dpi
    // units; the region covers (0, 0)-(100, 100) points.
    const std::string text =
        "0500000002000000000000000000000020420000204201000000000000000000000020420000204201000000000000000000000020"
        "4200002042010000000000000000000000204200002042010078000048440000484400005244000052440100000048440000484400"
        "0052440000524401000000484400004844000052440000524401000000484400004844000052440000524401007"
        "8";
    Talvo::Document::Document document;
    load(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 595, "height": 842,
             "regions": {"polygons": [[[0, 0], [100, 0], [100, 100], [0, 100]]]},
             "text": {"hex": ")" + text + R"("}}]})",
         document);
    Ocr::TextPage* textPage = document.getDocumentPage(0)->getExtractionDataHolder()->mpDocumentTextPage;
    // The region's edge at 100 points is 400 units, so the block ending at 40 stays and the one
    // starting at 800 goes; the right edge checked next shows which one is left.
    ASSERT_EQ(1, textPage->blockCount());
    EXPECT_EQ(40, textPage->getBlock(0)->GetBBox().xMax);
}

// Each coordinate is limited by itself: the far x and the far y are pulled in while their partners
// of 5 keep their value, and the point at (4, 4) is not touched.
TEST_F(EngineExtractorTest, PrimitivesFarOffThePageAreMovedToItsReach)
{
    // One line from (4e21, 5) to (5, -4e21) and one at (4, 4), on pages of
    // several sizes: the window reaches the page's own size and 1024 points
    // more beyond each side, and counts a side of at most 14400 points; the
    // primitives have four units to the point.
    const std::string primitives =
        "020000000002000000" "27d758630000a040" "0000a04027d758e3" "0001000000" "0000804000008040";
    struct Case {
        int width;
        int height;
        // The upper limit in units, 4 * (2 * width + 1024): a width of 595 gives 4 * 2214.
        float xHigh;
        // The lower limit in units, -4 * (height + 1024): a height of 842 gives 4 * -1866.
        float yLow;
    };
    // A width of -50 counts as 0 and leaves 4 * 1024; a height of 100000 is cut to 14400 and gives
    // 4 * -15424.
    const Case cases[] = {{595, 842, 4 * 2214, 4 * -1866}, {0, 0, 4 * 1024, 4 * -1024}, {-50, 100000, 4 * 1024, 4 * -15424}};
    typedef VectorGraphics::Engine::VgExtractionEngine<float> VgEngine;
    for (const Case& c : cases) {
        Talvo::Document::Document document;
        load(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": )" + std::to_string(c.width) +
                 R"(, "height": )" + std::to_string(c.height) + R"(, "vectors": {"hex": ")" + primitives + R"("}}]})",
             document);
        ASSERT_TRUE(extractor().extractVectorGraphics(document.getDocumentPage(0))) << c.width;
        ASSERT_EQ(2u, enginetest::readPrimitives().size()) << c.width;
        const auto& line = enginetest::readPrimitives()[0]->mPoints;
        ASSERT_EQ(2u, line.size());
        EXPECT_FLOAT_EQ(c.xHigh, line[0].x) << c.width;
        EXPECT_FLOAT_EQ(5.0f, line[0].y) << c.width;
        EXPECT_FLOAT_EQ(5.0f, line[1].x) << c.width;
        EXPECT_FLOAT_EQ(c.yLow, line[1].y) << c.width;
        EXPECT_FLOAT_EQ(4.0f, enginetest::readPrimitives()[1]->mPoints[0].x) << c.width;
        // The flag is static and extraction leaves it set, so it is cleared for the next page size
        // and for later tests.
        VgEngine::mPrimitiveReadFromBuffer = false;
    }
}

TEST_F(EngineExtractorTest, TextFarOffThePageIsMovedToItsReach)
{
    // The blocks of TextOutsideTheRegionsIsDropped, the second one's far
    // corner at (4e9, 4e9): on a page of 595 x 842 points, whose text has four
    // units to the point, it stops at the reach of the page's window.
    std::string text =
        "0500000002000000000000000000000020420000204201000000000000000000000020420000204201000000000000000000000020"
        "4200002042010000000000000000000000204200002042010078000048440000484400005244000052440100000048440000484400"
        "0052440000524401000000484400004844000052440000524401000000484400004844000052440000524401007"
        "8";
    // The replacement has the same eight digits, so the buffer keeps its layout. The search
    // resumes at the replaced spot, which no longer matches, and so moves on to the next one.
    for (std::string::size_type at = text.find("00005244"); at != std::string::npos; at = text.find("00005244", at))
        text.replace(at, 8, "286b6e4f");
    Talvo::Document::Document document;
    load(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 595, "height": 842,
             "text": {"hex": ")" + text + R"("}}]})",
         document);
    Ocr::TextPage* textPage = document.getDocumentPage(0)->getExtractionDataHolder()->mpDocumentTextPage;
    // This page has no regions, so the second block is moved in and not dropped.
    ASSERT_EQ(2, textPage->blockCount());
    EXPECT_EQ(40, textPage->getBlock(0)->GetBBox().xMax);
    const Ocr::TextBlock* far = textPage->getBlock(1);
    EXPECT_EQ(800, far->GetBBox().xMin);
    // 4 * (2 * 595 + 1024) is 8856 units across; the height gives 10832 in the same way.
    EXPECT_EQ(4 * (2 * 595 + 1024), far->GetBBox().xMax);
    EXPECT_EQ(4 * (2 * 842 + 1024), far->GetBBox().yMax);
    // The limit has to reach the characters too, or their boxes would stick out of their block.
    EXPECT_EQ(4 * (2 * 842 + 1024), far->lines.at(0).words.at(0).chars.at(0).GetBBox().yMax);
}

// The primitives land in one shared list, so page 1 must replace what page 0 left: 2 are expected
// and not 3. Page 1 also asks for a compressed buffer, which must read back the same way.
TEST_F(EngineExtractorTest, EachPageGetsItsOwnPrimitives)
{
    // Page 0: one primitive at (4, 4); page 1: two primitives.
    const std::string one = "0100000000010000000000804000008040";
    const std::string two = "020000000001000000000080400000804001010000000000a0400000a040";
    Talvo::Document::Document document;
    load(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 10, "height": 10, "vectors": {"hex": ")" + one +
             R"("}}, {"id": 1, "width": 10, "height": 10, "vectors": {"hex": ")" + two + R"(", "compress": true}}]})",
         document);
    typedef VectorGraphics::Engine::VgExtractionEngine<float> VgEngine;
    Talvo::Io::EngineDocumentDataExtractor& engine = extractor();
    EXPECT_TRUE(engine.extractVectorGraphics(document.getDocumentPage(0)));
    EXPECT_EQ(1u, enginetest::readPrimitives().size());
    // Still set when page 1 is requested, and it must not stop that page from being read.
    EXPECT_TRUE(VgEngine::mPrimitiveReadFromBuffer);
    EXPECT_TRUE(engine.extractVectorGraphics(document.getDocumentPage(1)));
    ASSERT_EQ(2u, enginetest::readPrimitives().size());
    EXPECT_EQ(-1, enginetest::readPrimitives()[1]->mType);
    EXPECT_FLOAT_EQ(5.0f, enginetest::readPrimitives()[1]->mPoints[0].x);
    // Cleared so that a later test does not start with primitives marked as read.
    VgEngine::mPrimitiveReadFromBuffer = false;
}
