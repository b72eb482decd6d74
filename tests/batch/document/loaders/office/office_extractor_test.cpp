// Office pages without the office program: the dispatch, the PNG decoding
// through a temporary file of its own, and pages that take nothing from an
// earlier input's PDF.

#include "../../document_test_support.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/OfficeDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/MappingStores.h"
#include "batch/settings/AppSettings.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

using Talvo::Document::Page;
using Talvo::Io::OfficeDocumentDataExtractor;

namespace {

// Reads in binary, so that the bytes of a picture arrive unchanged. A file that cannot be opened
// gives an empty string, which is why the caller checks for emptiness before it uses the result.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points the program's temporary folder at a fresh one inside the scratch folder, so that a test
// can list exactly what decoding left there.
class OfficeExtractorTest : public doctest::OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // The folder has to exist before the first decodePng(), which fails without it and does
        // not create it.
        fs::create_directories(tmp());
        Configurations::AppSettings::setPath(Configurations::AppSettings::TmpDir, tmp().string().c_str());
    }
    void TearDown() override
    {
        // These factories keep their objects beyond a single call, so they are destroyed here lest
        // the next test meet the extractor or the open PDF of this one.
        Talvo::Io::DocumentDataExtractorFactory::destroy();
        Talvo::Document::DocumentMappingListenerFactory::destroy();
        Plugins::Poppler::PopplerDocumentFactory::destroy();
        OptionsTest::TearDown();
    }

    fs::path tmp() const { return mScratch.path() / "tmp"; }
    // The order of a directory listing is not fixed; the tests therefore expect one name at most.
    std::vector<std::string> tmpNames() const
    {
        std::vector<std::string> names;
        for (fs::directory_iterator entry(tmp()), end; entry != end; ++entry)
            names.push_back(entry->path().filename().string());
        return names;
    }

    doctest::ScratchDir mScratch;
};

TEST_F(OfficeExtractorTest, PngIsDecodedThroughAFileOfItsOwnThatIsRemoved)
{
    const std::string png = readBytes(fs::path(TALVO_SOURCE_DIR) / "tests/data/plugins/officeuno/box.png");
    ASSERT_FALSE(png.empty());
    // Another run's file of the old fixed name stays as it was.
    std::ofstream(tmp() / "tmp.png") << "another run's picture";
    Talvo::Document::Document document;
    Page* page = document.addPage();
    Page* image = new Page(&document, page, true); // owned by page
    EXPECT_TRUE(OfficeDocumentDataExtractor::decodePng(png, image));
    EXPECT_GT(image->getBitmap().getWidth(), 0);
    EXPECT_EQ(image->getBitmap().getWidth(), image->getPixelWidth());
    EXPECT_EQ(image->getBitmap().getHeight(), image->getPixelHeight());
    // The one name left is the older file: the decoder used another name and removed its file
    // again.
    EXPECT_EQ((std::vector<std::string>{"tmp.png"}), tmpNames());
    EXPECT_EQ("another run's picture", readBytes(tmp() / "tmp.png"));
}

TEST_F(OfficeExtractorTest, UndecodableBytesLeaveNoFileAndNoBitmap)
{
    Talvo::Document::Document document;
    Page* page = document.addPage();
    Page* image = new Page(&document, page, true); // owned by page
    // The length of 16 is eight bytes of PNG signature, seven of text and the literal's closing
    // zero. The signature is right, so this input fails later than the empty one.
    for (const std::string& bytes : {std::string(), std::string("\x89PNG\r\n\x1a\n broken", 16)}) {
        EXPECT_FALSE(OfficeDocumentDataExtractor::decodePng(bytes, image));
        EXPECT_EQ(0, image->getBitmap().getWidth());
        EXPECT_EQ(0, image->getPixelWidth());
        EXPECT_TRUE(tmpNames().empty());
    }
    // Without its temporary folder nothing is written at all.
    Configurations::AppSettings::setPath(Configurations::AppSettings::TmpDir,
                                         (mScratch.path() / "missing").string().c_str());
    // The same picture decodes in the test above, so only the missing folder can make this fail.
    EXPECT_FALSE(OfficeDocumentDataExtractor::decodePng(
        readBytes(fs::path(TALVO_SOURCE_DIR) / "tests/data/plugins/officeuno/box.png"), image));
    EXPECT_FALSE(fs::exists(mScratch.path() / "missing"));
}

TEST_F(OfficeExtractorTest, OfficePagesTakeNothingFromAnEarlierPdf)
{
    // A PDF of an earlier input is still open in the factory.
    ASSERT_NE(nullptr, Plugins::Poppler::PopplerDocumentFactory::open(
                           (fs::path(TALVO_SOURCE_DIR) / "tests/data/vectorgraphics/benzene.pdf").string().c_str()));
    Talvo::Document::Document document;
    // The type must be set before the dispatcher is asked for an extractor, since the choice
    // follows from it.
    document.setDocumentType(Talvo::Document::OfficeDocumentType);
    Page* page = document.addPage();
    Talvo::Io::DocumentDataExtractor* dispatcher = Talvo::Io::DocumentDataExtractorFactory::create();
    dispatcher->createDocumentDataExtractor(&document);
    EXPECT_EQ(Talvo::Io::DocumentDataExtractor::OfficeKind, dispatcher->getKind());
    ASSERT_NE(nullptr, dynamic_cast<OfficeDocumentDataExtractor*>(dispatcher->getExtractor()));

    // With no office document behind the page, text and vector graphics still report success and
    // simply add nothing.
    EXPECT_TRUE(dispatcher->extractTextPage(page));
    EXPECT_TRUE(dispatcher->extractVectorGraphics(page));
    dispatcher->extractBitmap(page, true);
    dispatcher->extractBitmaps(page);
    dispatcher->extractEmbeddedObjects(page);
    dispatcher->extractDocumentCoordinates(page);
    EXPECT_FALSE(dispatcher->extractNoninterpretableVectorGraphicsBitmaps(page));
    // Zero sizes and counts show that nothing of the PDF opened above, nor any default picture,
    // reached the page.
    EXPECT_EQ(0, page->getBitmap().getWidth());
    EXPECT_EQ(0, page->getImagePageCount());
    EXPECT_EQ(0, page->getObjectPageCount());
    EXPECT_EQ(0, page->getDocumentWidth());
}

TEST_F(OfficeExtractorTest, LoaderRefusesADocumentThatAlreadyHasAType)
{
    Talvo::Document::Document document;
    document.setDocumentType(Talvo::Document::PdfDocumentType);
    Talvo::Io::OfficeDocumentLoader loader(&document);
    try {
        // A real Word document, so the refusal comes from the type set above.
        loader.load((fs::path(TALVO_SOURCE_DIR) / "tests/data/plugins/officeuno/two-pages.docx").string().c_str());
        FAIL() << "no exception";
    } catch (const Exceptions::BaseException& e) {
        EXPECT_EQ(Exceptions::InvalidInputFileType, e.mErrorCode);
    }
    // The refusal comes before a facility manager is attached, so the document holds nothing that
    // would need closing.
    EXPECT_EQ(nullptr, document.getDocumentFacilityManager());
}

} // namespace
