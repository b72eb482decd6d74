// The engine loader on streams from the fixture writer: pages, sub-pages and
// their engine data, regions, buffers, and the bounds that refuse broken
// streams.

#include "engine_test_support.h"

#include <algorithm>

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/loaders/EngineDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/MappingStores.h"
#include "batch/ocr/TextPage.h"
#include "batch/settings/AppSettings.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

using Talvo::Document::EngineDataHolder;
using Talvo::Document::Page;

namespace {

// Plain integer pairs, because vectors of them compare with == and gtest can print them when a
// check fails.
typedef std::vector<std::pair<int, int>> PointList;

// Copies the points in their stored order, so a comparison also fails when a polygon is rotated or
// reversed, not just when a point differs.
PointList pointsOf(const BasicPolygon<int>& polygon)
{
    PointList points;
    for (const BasicPoint<int>& p : polygon.points)
        points.emplace_back(p.x, p.y);
    return points;
}

// Shared ground for the loader tests. A test writes a stream with stream(), loads it into a
// Document it owns, and then reads the pages back from that document. Tests that need a loader
// setting, the captured output or the dispatcher make their own loader and leave load() aside.
class EngineLoaderTest : public doctest::OptionsTest {
protected:
    // The base set-up comes first and the execution mode is set on top of it, so every test starts
    // in engine mode.
    void SetUp() override
    {
        OptionsTest::SetUp();
        mpOptions->mExecMode = Utility::Options::ExecModeEngine;
    }
    // Undoes the set-up in reverse: the extractor and listener factories are shared by the whole
    // process, so they are destroyed before the base class tears down the options. Without this,
    // what one test made through them could reach the next.
    void TearDown() override
    {
        Talvo::Io::DocumentDataExtractorFactory::destroy();
        Talvo::Document::DocumentMappingListenerFactory::destroy();
        OptionsTest::TearDown();
    }

    // Writes the described stream into the scratch folder and returns its path. The default name
    // is the same on each call, so a test that needs two streams at the same time must name them,
    // as "raw" and "compressed" do below.
    fs::path stream(const std::string& description, const std::string& name = "stream")
    {
        const fs::path path = mScratch.path() / name;
        enginetest::makeStream(description, path);
        return path;
    }

    // The error code of the load, 0 when it succeeds.
    static int load(const fs::path& path, Talvo::Document::Document& document, std::string* reason = nullptr)
    {
        // Only the program's own exception type becomes an error code. Anything else leaves this
        // function and fails the test by itself. The reason is written on failure alone, so a
        // caller's string stays as it was after a load that succeeds.
        try {
            // The loader is gone when this function returns, while the document belongs to the
            // caller. Whatever the tests read afterwards must therefore be held by the document
            // and not by the loader.
            Talvo::Io::EngineDocumentLoader loader(&document);
            loader.load(path.string().c_str());
        } catch (const Exceptions::BaseException& e) {
            if (reason)
                *reason = e.mMessage;
            return e.mErrorCode;
        }
        return 0;
    }

    // Holds the streams for the length of a test. They must outlast the load, because vector
    // buffers are read from the stream a second time when they are extracted.
    doctest::ScratchDir mScratch;
};

// The first page mixes entries that must be skipped with ones that must be kept: one image of size
// 0 before a real one, and an object of kind 0 and one of size 0 before a real one. The ids 4, 3
// and 7 differ from the positions in the lists, so an index used in place of an id shows up. The
// second page has a negative id and no entries.
const char* const kTwoPages = R"({
  "source": "doc.pdf",
  "pages": [
    {"id": 4, "width": 595, "height": 842,
     "images": [{"tiff_size": 0},
                {"tiff": "blank.tif", "id": 3, "placement": [10, 20, 30, 40], "molfile": "ethanol.mol"}],
     "objects": [{"kind": 0}, {"kind": 3, "size": 0},
                 {"kind": 3, "file": "ethanol.cml", "id": 7, "placement": [100, 110, 50, 60]}]},
    {"id": -3, "width": 200, "height": 100}
  ]})";

} // namespace

TEST_F(EngineLoaderTest, BuildsPagesWithSubPagesAndEngineData)
{
    const fs::path path = stream(kTwoPages);
    Talvo::Document::Document document;
    ASSERT_EQ(0, load(path, document));

    // The stream and the file it was made from have separate types: the document is an engine
    // document, and the source type follows from "doc.pdf".
    EXPECT_EQ(Talvo::Document::EngineDocumentType, document.getDocumentType());
    EXPECT_EQ(Talvo::Document::PdfDocumentType, document.getSourceDocumentType());
    // After the engine loader alone, the input path is the source named inside the stream, and the
    // stream's own path is kept apart. DocumentLoader changes this afterwards, as
    // DispatcherPutsTheStreamPathBackAsInputPath checks.
    EXPECT_EQ("doc.pdf", document.getInputPath());
    EXPECT_EQ(path.string(), document.getEngineStreamPath());
    ASSERT_EQ(2, document.getPageCount());

    Page* first = document.getDocumentPage(0);
    EXPECT_EQ(4, first->getId());
    EXPECT_EQ(4, first->getEngineDataHolder()->mPageId);
    EXPECT_EQ(595, first->getDocumentWidth());
    EXPECT_EQ(842, first->getDocumentHeight());
    // Entries ended by a zero size or kind make no sub-page.
    ASSERT_EQ(1, first->getImagePageCount());
    ASSERT_EQ(1, first->getObjectPageCount());

    // The whole stream and the fixture files are read as bytes, so that the offsets kept by the
    // loader can be checked against the real content.
    const std::string bytes = enginetest::readBytes(path);
    const std::string tiff = enginetest::readBytes(enginetest::dataDir() / "blank.tif");
    const std::string molfile = enginetest::readBytes(enginetest::dataDir() / "ethanol.mol");
    const std::string cml = enginetest::readBytes(enginetest::dataDir() / "ethanol.cml");

    Page* image = first->getImagePage(0);
    const EngineDataHolder* imageData = image->getEngineDataHolder();
    EXPECT_EQ(3, imageData->mImageId);
    EXPECT_EQ(tiff.size(), imageData->mDataSize);
    // Offsets count from the start of the stream, not from the page record. Cutting the stream at
    // the offset must give back the embedded file byte for byte.
    EXPECT_EQ(tiff, bytes.substr(static_cast<size_t>(imageData->mDataOffset), tiff.size()));
    EXPECT_EQ(molfile.size(), imageData->mMolfileSize);
    EXPECT_EQ(molfile, bytes.substr(static_cast<size_t>(imageData->mMolfileOffset), molfile.size()));
    EXPECT_EQ(10, image->getDocumentX());
    EXPECT_EQ(20, image->getDocumentY());
    EXPECT_EQ(30, image->getDocumentWidth());
    EXPECT_EQ(40, image->getDocumentHeight());
    // The lookup goes by the image id 3, although the image is the first and only one on its page.
    EXPECT_EQ(image, first->getEngineImagePage(3));

    Page* object = first->getObjectPage(0);
    const EngineDataHolder* objectData = object->getEngineDataHolder();
    // The number 3 given as "kind" in the description comes back as QlnObject.
    EXPECT_EQ(EngineDataHolder::QlnObject, objectData->mObjectKind);
    EXPECT_EQ(7, objectData->mObjectId);
    EXPECT_EQ(cml, bytes.substr(static_cast<size_t>(objectData->mDataOffset), cml.size()));
    EXPECT_EQ(100, object->getDocumentX());
    EXPECT_EQ(110, object->getDocumentY());
    EXPECT_EQ(50, object->getDocumentWidth());
    EXPECT_EQ(60, object->getDocumentHeight());

    Page* second = document.getDocumentPage(1);
    // Page ids are signed: -3 must survive the load and not turn into a large positive number.
    EXPECT_EQ(-3, second->getEngineDataHolder()->mPageId);
    EXPECT_EQ(200, second->getDocumentWidth());
    // Neither count can be negative, so a sum of 0 means that the page has no image and no object.
    EXPECT_EQ(0, second->getImagePageCount() + second->getObjectPageCount());
}

// Page regions of a PDF source are scaled by 4 and those of a bitmap source are dropped, while
// regions grouped under an image keep their numbers for both sources.
TEST_F(EngineLoaderTest, RegionsAreKeptInDeviceUnitsUnlessTheSourceIsABitmap)
{
    struct Case {
        const char* source;
        PointList pageRegion; // empty: the page keeps none
    };
    // For the PDF, each coordinate is multiplied by 4: (10, 20) becomes (40, 80), (30, 20) becomes
    // (120, 80) and (30, 40) becomes (120, 160).
    const Case cases[] = {
        {"doc.pdf", {{40, 80}, {120, 80}, {120, 160}}},
        {"doc.png", {}},
    };
    for (const Case& c : cases) {
        // Two things here must vanish without failing the load: the empty polygons "[]", on the
        // page and in the group, and the group for image 99, which no image on the page carries.
        const fs::path path = stream(std::string(R"({"source": ")") + c.source + R"(", "pages": [
            {"id": 0, "width": 595, "height": 842,
             "images": [{"tiff": "blank.tif", "id": 3, "placement": [0, 0, 16, 12]}],
             "regions": {"polygons": [[[10, 20], [30, 20], [30, 40]], []],
                         "groups": [{"image": 3, "polygons": [[[1, 2], [5, 2], [5, 6]], []]},
                                    {"image": 99, "polygons": [[[0, 0], [1, 0], [1, 1]]]}]}}]})");
        Talvo::Document::Document document;
        ASSERT_EQ(0, load(path, document)) << c.source;
        Page* page = document.getDocumentPage(0);
        const std::list<BasicPolygon<int>>& regions = page->getEngineDataHolder()->mRegions;
        if (c.pageRegion.empty()) {
            EXPECT_TRUE(regions.empty()) << c.source;
        } else {
            // Exactly one region is left of the two in the stream, since the polygon without
            // points is not kept.
            ASSERT_EQ(1u, regions.size()) << c.source;
            EXPECT_EQ(c.pageRegion, pointsOf(regions.front())) << c.source;
        }
        // Image groups stay in the image's own frame for every source.
        const std::list<BasicPolygon<int>>& imageRegions = page->getImagePage(0)->getEngineDataHolder()->mRegions;
        ASSERT_EQ(1u, imageRegions.size()) << c.source;
        EXPECT_EQ((PointList{{1, 2}, {5, 2}, {5, 6}}), pointsOf(imageRegions.front())) << c.source;
        // An image that has a region of its own keeps its data size, so it will still be decoded.
        EXPECT_NE(0u, page->getImagePage(0)->getEngineDataHolder()->mDataSize) << c.source;
    }
}

// When a page has regions, an image without a group of its own loses its data size and is not
// decoded. Without page regions, all images are decoded.
TEST_F(EngineLoaderTest, ImagesWithoutTheirOwnRegionAreNotDecodedWhenThePageHasRegions)
{
    // Both streams use the same two images, so the regions are the one difference between them.
    const std::string images = R"("images": [{"tiff": "blank.tif", "id": 1, "placement": [0, 0, 16, 12]},
                                              {"tiff": "blank.tif", "id": 2, "placement": [20, 0, 16, 12]}])";
    // The page has a region and just image 2 has a group. Image 1 is the one that must be passed
    // over.
    const fs::path withRegion = stream(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 100, "height": 100, )" +
                                           images + R"(, "regions": {"polygons": [[[0, 0], [50, 0], [50, 50]]],
                                           "groups": [{"image": 2, "polygons": [[[0, 0], [4, 0], [4, 4]]]}]}}]})",
                                       "with");
    const fs::path withoutRegion =
        stream(R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 100, "height": 100, )" + images + "}]}",
               "without");

    // The temporary folder is set inside this test's scratch folder before anything is rasterised,
    // so the images' working files do not land in a folder shared with other runs.
    fs::create_directories(mScratch.path() / "tmp");
    Configurations::AppSettings::setPath(Configurations::AppSettings::TmpDir,
                                         (mScratch.path() / "tmp").string().c_str());

    Talvo::Document::Document selected;
    ASSERT_EQ(0, load(withRegion, selected));
    Page* page = selected.getDocumentPage(0);
    // A data size of 0 is how the loader marks an image that is not to be decoded, although the
    // TIFF is in the stream.
    EXPECT_EQ(0u, page->getImagePage(0)->getEngineDataHolder()->mDataSize);
    EXPECT_NE(0u, page->getImagePage(1)->getEngineDataHolder()->mDataSize);
    // The mark does not deselect the image: it still counts as selected and just has nothing to
    // decode.
    EXPECT_TRUE(page->getImagePage(0)->isSelected());
    for (int i = 0; i < 2; ++i)
        page->getImagePage(i)->rasterize(false);
    // Both images were asked to rasterise. The first has no data size and stays without a raster,
    // while the second is decoded.
    EXPECT_FALSE(page->getImagePage(0)->isRasterized());
    EXPECT_TRUE(page->getImagePage(1)->isRasterized());

    Talvo::Document::Document all;
    ASSERT_EQ(0, load(withoutRegion, all));
    for (int i = 0; i < 2; ++i) {
        Page* image = all.getDocumentPage(0)->getImagePage(i);
        EXPECT_NE(0u, image->getEngineDataHolder()->mDataSize);
        image->rasterize(false);
        EXPECT_TRUE(image->isRasterized()) << i;
    }
}

TEST_F(EngineLoaderTest, RawAndCompressedBuffersLoadAlike)
{
    // A text buffer: page id 9, one block (10, 10)-(20, 30) holding one
    // line, word and character "x" with the same box; a primitive buffer of
    // one line (10, 10)-(20, 20), both inside the region.
    const std::string text = R"("hex": "09000000010000002041000020410000a0410000f041010000002041000020410000a04100)"
                             R"(00f041010000002041000020410000a0410000f041010000002041000020410000a0410000f041010078")";
    // The buffer is 4 bytes of count, 1 byte, 4 bytes of point count and four 4-byte coordinates:
    // 4 + 1 + 4 + 16 = 25 bytes, the size checked below.
    const std::string vectors = R"("hex": "01000000000200000000002041000020410000a0410000a041")";
    // One flag switches all three buffers together, so the two documents differ in how the buffers
    // are stored and in nothing else.
    auto description = [&](bool compress) {
        const std::string stored = compress ? R"(, "compress": true)" : "";
        return R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 100, "height": 100,
            "regions": {"polygons": [[[1, 1], [90, 1], [90, 90], [1, 90]]])" + stored + R"(},
            "text": {)" + text + stored + R"(}, "vectors": {)" + vectors + stored + "}}]}";
    };
    Talvo::Document::Document raw;
    Talvo::Document::Document compressed;
    // The streams have different names because both files are needed later, when the vectors are
    // read again.
    ASSERT_EQ(0, load(stream(description(false), "raw"), raw));
    ASSERT_EQ(0, load(stream(description(true), "compressed"), compressed));

    const EngineDataHolder* a = raw.getDocumentPage(0)->getEngineDataHolder();
    const EngineDataHolder* b = compressed.getDocumentPage(0)->getEngineDataHolder();
    ASSERT_EQ(1u, a->mRegions.size());
    ASSERT_EQ(1u, b->mRegions.size());
    EXPECT_EQ(pointsOf(a->mRegions.front()), pointsOf(b->mRegions.front()));

    // Read once at load, the buffers are freed: the text lives on in the
    // page's text page, the vectors are read again from the stream.
    auto* engine = dynamic_cast<Talvo::Io::EngineDocumentDataExtractor*>(
        Talvo::Io::DocumentDataExtractorFactory::create()->getExtractor());
    // The cast gives null when the factory returns some other extractor, so this has to hold
    // before the loop uses the pointer.
    ASSERT_NE(nullptr, engine);
    for (Talvo::Document::Document* document : {&raw, &compressed}) {
        Page* page = document->getDocumentPage(0);
        const EngineDataHolder* data = page->getEngineDataHolder();
        // The two buffers end differently. The text is consumed, so pointer and size are both
        // cleared. The vector pointer is cleared too, but its size of 25 stays, because the later
        // extraction reads the buffer again.
        EXPECT_EQ(nullptr, data->mpTextBuffer.get());
        EXPECT_EQ(0u, data->mTextBufferSize);
        EXPECT_EQ(nullptr, data->mpVectorBuffer.get());
        EXPECT_EQ(25u, data->mVectorBufferSize);
        Ocr::TextPage* textPage = page->getExtractionDataHolder()->mpDocumentTextPage;
        ASSERT_EQ(1, textPage->blockCount());
        EXPECT_EQ(20, textPage->getBlock(0)->GetBBox().xMax);
        EXPECT_EQ(30, textPage->getBlock(0)->GetBBox().yMax);
        EXPECT_TRUE(engine->extractVectorGraphics(page));
        // One primitive for each document in turn: the second extraction must not add to what the
        // first one left.
        ASSERT_EQ(1u, enginetest::readPrimitives().size());
        ASSERT_EQ(2, enginetest::readPrimitives()[0]->pointCount());
        EXPECT_FLOAT_EQ(20.0f, enginetest::readPrimitives()[0]->mPoints[1].y);
    }
    // The stored size is what the buffer takes up in the stream. It equals the 25 content bytes
    // when raw and differs from them once compressed, while mVectorBufferSize is 25 in both cases.
    EXPECT_NE(25u, compressed.getDocumentPage(0)->getEngineDataHolder()->mVectorBufferStoredSize);
    EXPECT_EQ(25u, raw.getDocumentPage(0)->getEngineDataHolder()->mVectorBufferStoredSize);
}

TEST_F(EngineLoaderTest, InflateBudgetCoversTheWholeDocument)
{
    // Compressed buffers of zero bytes against a budget of 2440: the texts
    // of pages 0 and 1 take 2000, page 2's text is past it while its
    // vectors still fit (2025), page 3's 400 bytes fit (2425), page 4's raw
    // text does not count and its vectors are past the budget.
    const std::string zeros(2000, '0');
    // Two hex digits make one byte, so the 2000 zeros are enough for at most 1000 bytes, the
    // largest size asked for here.
    auto text = [&](int bytes, bool compress) {
        return R"("text": {"hex": ")" + zeros.substr(0, static_cast<size_t>(bytes) * 2) + R"(")" +
               (compress ? R"(, "compress": true)" : "") + "}";
    };
    // Again one primitive of two points in 25 bytes, compressed in each page that uses it.
    auto vectors = R"("vectors": {"hex": "01000000000200000000000000000000000000803f0000803f", "compress": true})";
    auto page = [](int id, const std::string& fields) {
        return R"({"id": )" + std::to_string(id) + R"(, "width": 100, "height": 100, )" + fields + "}";
    };
    // The running total goes 1000, 2000, then 3000 would pass 2440 and page 2's text is refused
    // without being counted. Its vectors give 2025, page 3 gives 2425, and page 4's vectors would
    // give 2450 and are refused.
    const std::string pages[] = {page(0, text(1000, true)), page(1, text(1000, true)),
                                 page(2, text(1000, true) + ", " + vectors), page(3, text(400, true)),
                                 page(4, text(1000, false) + ", " + vectors)};
    std::string description = R"({"source": "doc.pdf", "pages": [)";
    // The first page is recognised by its address, which works because p is a reference into the
    // array. With a copy, each page would get a leading comma.
    for (const std::string& p : pages)
        description += (&p == pages ? "" : ", ") + p;
    description += "]}";
    Talvo::Document::Document document;
    // The loader is made here and not through load(), because the test sets its budget before the
    // load and asks it for the inflated size afterwards.
    Talvo::Io::EngineDocumentLoader loader(&document);
    loader.setInflateBudget(2440);
    testing::internal::CaptureStderr();
    // The exception is caught so that the captured error output is always collected below. A
    // failed load is reported without ending the test at this point.
    try {
        loader.load(stream(description).string().c_str());
    } catch (const Exceptions::BaseException& e) {
        ADD_FAILURE() << "the load failed with " << e.mErrorCode;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // One line for each buffer left out, naming the stream, the page record,
    // the buffer and its offset.
    const std::string streamPath = (mScratch.path() / "stream").string();
    // Builds the start of a warning. Page records count from 1, so the page at index 2 is record 3
    // and the one at index 4 is record 5.
    auto past = [&](int record, const char* what, const char* buffer) {
        return "WARNING: " + streamPath + ": page record " + std::to_string(record) + " goes on without its " + what +
               ": " + buffer + " at byte ";
    };
    const std::string budget = " bytes, past the inflate budget of 2440 bytes of the document\n";
    const size_t textAt = err.find(past(3, "text", "the text buffer"));
    const size_t vectorsAt = err.find(past(5, "vector graphics", "the vector-graphics buffer"));
    // Position 0 means that nothing is printed before the first warning. With the two line ends
    // counted below, the output is these two warnings alone.
    EXPECT_EQ(0u, textAt) << err;
    EXPECT_NE(std::string::npos, vectorsAt) << err;
    EXPECT_NE(std::string::npos, err.find(": it inflates to 1000" + budget)) << err;
    EXPECT_NE(std::string::npos, err.find(": it inflates to 25" + budget)) << err;
    EXPECT_EQ(2, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_EQ(std::string::npos, err.find("::")) << "no class names: " << err;
    // Refused buffers and raw buffers add nothing: 1000 + 1000 + 25 + 400 = 2425.
    EXPECT_EQ(2425u, loader.getInflatedSize());
    ASSERT_EQ(5, document.getPageCount());
    for (int i = 0; i < 5; ++i) {
        const EngineDataHolder* data = document.getDocumentPage(i)->getEngineDataHolder();
        EXPECT_EQ(nullptr, data->mpTextBuffer.get()) << i; // freed once read
        EXPECT_EQ(nullptr, data->mpVectorBuffer.get()) << i;
        EXPECT_EQ(i == 2 ? 25u : 0u, data->mVectorBufferSize) << i; // the admitted one is read again later
    }

    // A selected-regions buffer past the budget ends the load: dropping it
    // would widen the selection.
    const std::string regions = R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 100, "height": 100,
        "regions": {"polygons": [[[1, 1], [90, 1], [90, 90]]], "compress": true}}]})";
    Talvo::Document::Document refused;
    Talvo::Io::EngineDocumentLoader small(&refused);
    // The regions inflate to 36 bytes: 4 for the region count, 4 for the point count, 3 points of
    // 8 bytes and 4 for the image group count. A budget of 10 is thus too small for them.
    small.setInflateBudget(10);
    testing::internal::CaptureStderr();
    int code = 0;
    std::string reason;
    try {
        small.load(stream(regions, "regions").string().c_str());
    } catch (const Exceptions::BaseException& e) {
        code = e.mErrorCode;
        reason = e.mMessage;
    }
    // A refusal that ends the load travels in the exception alone, so no warning may be printed as
    // well.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(Exceptions::CannotReadInputFile, code);
    EXPECT_EQ((mScratch.path() / "regions").string() +
                  ": page record 1, the selected-regions buffer at byte 51: it inflates to 36 bytes, past the "
                  "inflate budget of 10 bytes of the document",
              reason);
}

// Each stream is broken in one place, and the load must end with the same error code and a reason
// that names the page record, the field and the byte where it starts.
TEST_F(EngineLoaderTest, BrokenStreamsEndWithCannotReadNamingTheFieldAndItsOffset)
{
    // "doc.pdf" makes the page record start at byte 15; without images and
    // objects its selected-regions buffer starts at byte 35, its content at
    // 51; an empty regions buffer puts the text buffer's content at 59, an
    // empty text buffer the vector buffer's at 67.
    const std::string page = R"("id": 0, "width": 100, "height": 100)";
    const std::string regions = R"("polygons": [[[1, 1], [90, 1], [90, 90]]])";
    struct Case {
        const char* name;
        std::string description;
        std::string reason; // after "<stream>: "
    };
    // The offsets follow from the layout. The page record begins at 15 and has five 4-byte
    // numbers, which leads to 35. A filled buffer has two 8-byte sizes before its content, hence
    // 51, and an empty one is a single 8-byte size, hence 59 and 67. In the case of 2^40 bytes, 17
    // bytes are left: 1 of content and 8 for each of the two empty buffers behind it.
    const Case cases[] = {
        {"compressed regions one byte short",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "regions": {)" + regions +
             R"(, "compress": true, "extra_declared": 1}}]})",
         "page record 1, the selected-regions buffer at byte 51: its "},
        {"compressed text one byte short",
         R"({"source": "doc.pdf", "pages": [{)" + page +
             R"(, "text": {"hex": "0000000000000000", "compress": true, "extra_declared": 1}}]})",
         "page record 1, the text buffer at byte 59: its "},
        {"compressed vectors with a huge declared size",
         R"({"source": "doc.pdf", "pages": [{)" + page +
             R"(, "vectors": {"hex": "00000000", "compress": true, "declared_size": 1099511627776}}]})",
         "page record 1, the vector-graphics buffer at byte 67: its "},
        {"vector count beyond its records",
         R"({"source": "doc.pdf", "pages": [{)" + page +
             R"(, "vectors": {"hex": "e803000000020000000000000000000000000020410000204100010000000000204100002041"}}]})",
         "page record 1, the vector-graphics buffer at byte 67: its 38 bytes are no primitive buffer"},
        {"raw buffer of 2^40 bytes",
         R"({"source": "doc.pdf", "pages": [{)" + page +
             R"(, "regions": {"hex": "00", "declared_size": 1099511627776, "stored_size": 1099511627776}}]})",
         "page record 1, the selected-regions buffer at byte 51: its 1099511627776 bytes run past the end (17 left)"},
        {"stored bytes beyond the end",
         R"({"source": "doc.pdf", "pages": [{)" + page +
             R"(, "regions": {"hex": "00000000", "stored_size": 4000}}]})",
         "page record 1, the selected-regions buffer at byte 51: its 4000 stored bytes run past the end"},
        {"region count beyond the buffer",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "regions": {"hex": "05000000"}}]})",
         "page record 1, the selected-regions buffer at byte 51: the region count at byte 0 of its content"},
        {"negative region count",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "regions": {"hex": "ffffffff"}}]})",
         "page record 1, the selected-regions buffer at byte 51: the region count at byte 0 of its content"},
        {"point count beyond the buffer",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "regions": {"hex": "0100000009000000"}}]})",
         "page record 1, the selected-regions buffer at byte 51: a region's points at byte 4 of its content"},
        {"regions without an image group count",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "regions": {"hex": "0100000000000000"}}]})",
         "page record 1, the selected-regions buffer at byte 51: the image group count at byte 8 of its content"},
        {"negative TIFF size",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "images": [{"tiff_size": -5}]}]})",
         "page record 1, image entry 1, the TIFF file at byte 39: its size -5 is negative"},
        {"TIFF size beyond the end",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "images": [{"tiff_size": 1099511627776}]}]})",
         "page record 1, image entry 1, the TIFF file at byte 39: its 1099511627776 bytes run past the end"},
        {"negative object size",
         R"({"source": "doc.pdf", "pages": [{)" + page + R"(, "objects": [{"kind": 3, "size": -1}]}]})",
         "page record 1, object entry 1, the structure file at byte 47: its size -1 is negative"},
        {"page count beyond the end", R"({"source": "doc.pdf", "page_count": 4294967295, "pages": []})",
         "the page count at byte 11: 4294967295 pages cannot fit in the 0 bytes left"},
        {"cut inside a page record",
         R"({"source": "doc.pdf", "truncate_after": 30, "pages": [{)" + page + "}]}",
         "the page count at byte 11: 1 pages cannot fit in the 15 bytes left"},
        {"cut inside the source path", R"({"source": "doc.pdf", "truncate_after": 6, "pages": []})",
         "the source path at byte 4: its 7 bytes run past the end (2 left)"},
        // The image leaves enough bytes for the page record that is cut.
        {"cut inside a buffer size",
         R"({"source": "doc.pdf", "truncate_after": 525, "pages": [{)" + page +
             R"(, "images": [{"tiff": "blank.tif", "id": 0, "placement": [0, 0, 1, 1]}]}]})",
         "page record 1, the selected-regions buffer's size at byte 521: the stream ends inside it"},
    };
    for (const Case& c : cases) {
        const fs::path path = stream(c.description);
        Talvo::Document::Document document;
        testing::internal::CaptureStderr();
        std::string reason;
        const int code = load(path, document, &reason);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Exceptions::CannotReadInputFile, code) << c.name;
        // Position 0 makes this a check of the beginning: the wording after the expected part is
        // free. If the load succeeds, the reason is empty and the check fails as well.
        EXPECT_EQ(0u, reason.find(path.string() + ": " + c.reason)) << c.name << "\n" << reason;
        // The one status says it all: no lines before it.
        EXPECT_EQ("", err) << c.name;
    }
}

// A stream that is not there has its own error code, distinct from the one for a stream that opens
// but is broken.
TEST_F(EngineLoaderTest, MissingStreamCannotBeOpened)
{
    Talvo::Document::Document document;
    EXPECT_EQ(Exceptions::CannotOpenInputFile, load(mScratch.path() / "absent", document));
}

TEST_F(EngineLoaderTest, StreamWithoutPagesIsAnEmptyInputFile)
{
    const fs::path path = stream(R"({"source": "doc.pdf", "pages": []})");
    Talvo::Document::Document document;
    int code = 0;
    try {
        // This goes through DocumentLoader and not load(), so it is the dispatcher's outcome that
        // is checked. If nothing is thrown, the code stays 0 and the check below fails.
        Talvo::Io::DocumentLoader().load(path, &document);
    } catch (const Exceptions::BaseException& e) {
        code = e.mErrorCode;
    }
    EXPECT_EQ(Exceptions::EmptyInputFile, code);
}

TEST_F(EngineLoaderTest, DispatcherPutsTheStreamPathBackAsInputPath)
{
    const fs::path path = stream(kTwoPages);
    Talvo::Document::Document document;
    testing::internal::CaptureStdout();
    Talvo::Io::DocumentLoader().load(path, &document);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Document loaded successfully")) << out;
    // kTwoPages names "doc.pdf" as its source, yet the input path is the stream's after the
    // dispatcher has run. The source type is left as the engine loader found it.
    EXPECT_EQ(path.string(), document.getInputPath());
    EXPECT_EQ(Talvo::Document::PdfDocumentType, document.getSourceDocumentType());
}

TEST_F(EngineLoaderTest, ReadBufferLeavesAnEmptyBufferUntouched)
{
    // The loader gets no document, because readBuffer is called directly on a string stream.
    Talvo::Io::EngineDocumentLoader loader(nullptr);
    // Eight zero bytes are one size field of 0, which is the whole of an empty buffer.
    std::istringstream in(std::string(8, '\0'));
    uint64_t size = 77;
    std::unique_ptr<unsigned char[]> data(new unsigned char[1]);
    unsigned char* kept = data.get();
    // An empty buffer counts as a success. The size of 77 and the one-byte array are there to show
    // a write: both must come back as they were, down to the same pointer.
    EXPECT_TRUE(loader.readBuffer(in, size, data));
    EXPECT_EQ(77u, size);
    EXPECT_EQ(kept, data.get());
}

TEST_F(EngineLoaderTest, AnExistingPdfSourceIsOpened)
{
    const fs::path pdf = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "plugins" / "poppler" / "vectors.pdf";
    struct Case {
        std::string source;
        bool opened;
    };
    // The missing file is the counterpart: the stream must still load with code 0, and no PDF may
    // be open afterwards.
    const Case cases[] = {{pdf.string(), true}, {(mScratch.path() / "missing.pdf").string(), false}};
    for (const Case& c : cases) {
        // The factory is shared by the process, so it is destroyed before each case. Otherwise the
        // PDF opened by the first case would still count as open in the second.
        Plugins::Poppler::PopplerDocumentFactory::destroy();
        const fs::path path =
            stream(R"({"source": ")" + c.source + R"(", "pages": [{"id": 0, "width": 9, "height": 9}]})");
        Talvo::Document::Document document;
        ASSERT_EQ(0, load(path, document)) << c.source;
        EXPECT_EQ(c.opened, Plugins::Poppler::PopplerDocumentFactory::isOpen()) << c.source;
    }
    // Closes whatever the last case left open, so that the next test does not find it.
    Plugins::Poppler::PopplerDocumentFactory::destroy();
}
