// HTML article pages in process: the page and table store the loader
// makes, its failures, and that no page data extractor serves them.

#include "../../document_test_support.h"
#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/HtmlDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/settings/AppSettings.h"
#include "plugins/htmltables/TableDbStreamer.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fs = boost::filesystem;

using Configurations::AppSettings;
using Talvo::Document::Document;
using Talvo::Document::Page;
using Talvo::Io::DocumentDataExtractorFactory;
using Talvo::Io::HtmlDocumentLoader;

namespace {

// The scratch folder is the working directory (table database) and holds
// the executable's folder "bin" (table files).
class HtmlDocumentTest : public doctest::OptionsTest {
protected:
    void SetUp() override
    {
        doctest::OptionsTest::SetUp();
        TalvoCore::Document::TableDbStreamer::destroy();
        mPrevious = fs::current_path();
        fs::current_path(mScratch.path());
        fs::create_directories(bin());
        mPreviousBinDir = AppSettings::getPath(AppSettings::BinDir, nullptr);
        AppSettings::setPath(AppSettings::BinDir, bin().c_str());
    }
    void TearDown() override
    {
        mDocument.destroy(true);
        DocumentDataExtractorFactory::destroy();
        TalvoCore::Document::TableDbStreamer::destroy();
        if (!mPreviousBinDir.empty())
            AppSettings::setPath(AppSettings::BinDir, mPreviousBinDir.c_str());
        fs::current_path(mPrevious);
        doctest::OptionsTest::TearDown();
    }

    fs::path bin() const { return mScratch.path() / "bin"; }

    // The error code of loading path, or -1 when it loaded.
    int load(const fs::path& path)
    {
        testing::internal::CaptureStdout();
        int code = -1;
        try {
            HtmlDocumentLoader(&mDocument).load(path.c_str());
        } catch (const Exceptions::BaseException& error) {
            code = error.mErrorCode;
            mReason = error.mMessage;
        }
        testing::internal::GetCapturedStdout();
        return code;
    }

    TalvoCore::Document::TableStore& tables()
    {
        return mDocument.getDocumentPage(0)->getPageExtractionDataHolder()->getTableStore();
    }

    doctest::ScratchDir mScratch;
    fs::path mPrevious;
    std::string mPreviousBinDir;
    Document mDocument;
    std::string mReason;
};

const fs::path kTwoTables = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "pdfhtml" / "two-tables.html";

} // namespace

TEST_F(HtmlDocumentTest, TablesOfThePageFillTheFirstPageAndTheirFiles)
{
    ASSERT_EQ(-1, load(kTwoTables));
    ASSERT_EQ(1, mDocument.getPageCount());
    EXPECT_EQ(Talvo::Document::NotLoadedDocumentType, mDocument.getDocumentType());
    ASSERT_EQ(2, tables().size());
    EXPECT_EQ("Table2", tables().last().getName());
    EXPECT_TRUE(fs::is_regular_file(bin() / "Table1.csv"));
    EXPECT_TRUE(fs::is_regular_file(bin() / "Table2.csv"));
    EXPECT_FALSE(fs::exists(bin() / "Table1.txt")) << "the text format is not used";

    // No extractor serves the page: every request leaves it as it is.
    Page* page = mDocument.getDocumentPage(0);
    Talvo::Io::DocumentDataExtractor* extractor = DocumentDataExtractorFactory::create();
    extractor->extractDocumentCoordinates(page);
    extractor->extractBitmap(page, true);
    EXPECT_FALSE(extractor->extractNoninterpretableVectorGraphicsBitmaps(page));
    EXPECT_EQ(nullptr, extractor->getExtractor());
    EXPECT_EQ(0, page->getDocumentWidth());
    EXPECT_EQ(0, page->getBitmap().getWidth());
    EXPECT_EQ(0, page->getImagePageCount());
}

TEST_F(HtmlDocumentTest, PageWithoutTablesLoadsEmpty)
{
    const fs::path page = mScratch.path() / "plain.html";
    std::ofstream(page.string()) << "<html><head><title>Notes - ACS Publications</title></head>"
                                    "<body><p>No tables here.</p></body></html>\n";
    ASSERT_EQ(-1, load(page));
    EXPECT_EQ(1, mDocument.getPageCount());
    EXPECT_TRUE(tables().empty());
    EXPECT_TRUE(fs::is_empty(bin()));
}

TEST_F(HtmlDocumentTest, FailuresEndTheLoadWithTheirCodes)
{
    EXPECT_EQ(Exceptions::InvalidInputFileFormat, load(mScratch.path() / "missing.html"));

    mDocument.destroy(true);
    fs::create_directories(bin() / "Table2.csv");
    EXPECT_EQ(Exceptions::CannotOpenOutputFile, load(kTwoTables));
    EXPECT_TRUE(fs::equivalent(bin() / "Table2.csv", mReason)) << mReason;
    EXPECT_TRUE(fs::is_regular_file(bin() / "Table1.csv"));
}
