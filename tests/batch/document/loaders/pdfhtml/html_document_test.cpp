// HTML article pages in process: the page and table store the loader
// makes, where its table files go, where the plug-in's lines go, its
// failures, and that no page data extractor serves them.

#include "../../document_test_support.h"
#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/HtmlDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/TalvoTracer.h"
#include "plugins/htmltables/TableDbStreamer.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = boost::filesystem;

using Configurations::AppSettings;
using Talvo::Document::Document;
using Talvo::Document::Page;
using Talvo::Io::DocumentDataExtractorFactory;
using Talvo::Io::HtmlDocumentLoader;

namespace {

// The scratch folder is the working directory; the executable's folder
// "bin" and the input folder "in" lie in it.
class HtmlDocumentTest : public doctest::OptionsTest {
protected:
    // Saves the working directory and the process-wide BinDir setting before changing them,
    // because TearDown restores both. The input page is a copy in the scratch folder, so tables
    // written beside it never land in the source tree.
    void SetUp() override
    {
        doctest::OptionsTest::SetUp();
        TalvoCore::Document::TableDbStreamer::destroy();
        mPrevious = fs::current_path();
        fs::current_path(mScratch.path());
        fs::create_directories(bin());
        fs::create_directories(in());
        fs::copy_file(kTwoTables, page());
        mPreviousBinDir = AppSettings::getPath(AppSettings::BinDir, nullptr);
        AppSettings::setPath(AppSettings::BinDir, bin().c_str());
    }
    void TearDown() override
    {
        // The log is closed and the document, extractor and table streamer are dropped while the
        // scratch folder is still the working directory. The fixture's members, mScratch among
        // them, are destroyed only after TearDown has left that folder.
        Talvo::Tracers::TalvoTracerFactory::create()->close();
        mDocument.destroy(true);
        DocumentDataExtractorFactory::destroy();
        TalvoCore::Document::TableDbStreamer::destroy();
        if (!mPreviousBinDir.empty())
            AppSettings::setPath(AppSettings::BinDir, mPreviousBinDir.c_str());
        fs::current_path(mPrevious);
        doctest::OptionsTest::TearDown();
    }

    fs::path bin() const { return mScratch.path() / "bin"; }
    fs::path in() const { return mScratch.path() / "in"; }
    fs::path page() const { return in() / "two-tables.html"; }

    // The error code of loading path, or -1 when it loaded.
    int load(const fs::path& path)
    {
        // The loader's standard output is kept in mOut for the tests to search. The capture ends
        // after the catch, so a loaded page and a BaseException both close it.
        testing::internal::CaptureStdout();
        int code = -1;
        try {
            HtmlDocumentLoader(&mDocument).load(path.c_str());
        } catch (const Exceptions::BaseException& error) {
            code = error.mErrorCode;
            // Set on failure only: after a later successful load it still holds the earlier
            // message.
            mReason = error.mMessage;
        }
        mOut = testing::internal::GetCapturedStdout();
        return code;
    }

    TalvoCore::Document::TableStore& tables()
    {
        // Needs a page 0, so call it only after load() has returned -1.
        return mDocument.getDocumentPage(0)->getPageExtractionDataHolder()->getTableStore();
    }

    static std::set<std::string> namesIn(const fs::path& folder)
    {
        // Lists files and folders alike without descending, which is why "Tables" shows up as one
        // name. A set makes the comparison independent of the directory's order, which is
        // unspecified.
        std::set<std::string> names;
        for (fs::directory_iterator entry(folder), end; entry != end; ++entry)
            names.insert(entry->path().filename().string());
        return names;
    }

    static std::string readFile(const fs::path& path)
    {
        // Binary mode keeps the byte order mark and line ends as written. A file that can't be
        // opened reads as an empty string, so a search in it finds nothing.
        std::ifstream file(path.string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    const fs::path kTwoTables = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "pdfhtml" / "two-tables.html";

    // Declared before mDocument, so it is destroyed after it.
    doctest::ScratchDir mScratch;
    fs::path mPrevious;
    std::string mPreviousBinDir;
    Document mDocument;
    std::string mReason;
    std::string mOut;
};

} // namespace

TEST_F(HtmlDocumentTest, TablesOfThePageFillTheFirstPageAndTheirFiles)
{
    ASSERT_EQ(-1, load(page()));
    ASSERT_EQ(1, mDocument.getPageCount());
    // The type stays "not loaded" even after a successful load, so it can't be used to tell
    // whether an HTML page is present.
    EXPECT_EQ(Talvo::Document::NotLoadedDocumentType, mDocument.getDocumentType());
    ASSERT_EQ(2, tables().size());
    EXPECT_EQ("Table2", tables().last().getName());

    // Without an output folder the tables go beside the page, as the
    // structure outputs do; the text format is not used.
    EXPECT_EQ((std::set<std::string>{"two-tables.html", "Table1.csv", "Table2.csv", "Tables"}), namesIn(in()));
    EXPECT_TRUE(fs::is_empty(bin()));
    EXPECT_EQ((std::set<std::string>{"bin", "in"}), namesIn(mScratch.path())) << "nothing in the working directory";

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

TEST_F(HtmlDocumentTest, EachOutputFolderGetsItsOwnTables)
{
    const fs::path first = mScratch.path() / "first";
    // A path with a space and an equals sign has to come through to the output files whole.
    const fs::path second = mScratch.path() / "second out=2";
    for (const fs::path& folder : {first, second}) {
        SCOPED_TRACE(folder.string());
        fs::create_directories(folder);
        mpOptions->mOutputDir = folder;
        // The same document is used again, so it is emptied before each load. The table streamer
        // is not destroyed between the rounds: the second load has to move to its own folder by
        // itself.
        mDocument.destroy(true);
        ASSERT_EQ(-1, load(page()));
        EXPECT_EQ((std::set<std::string>{"Table1.csv", "Table2.csv", "Tables"}), namesIn(folder));
        // Position 0 means the file starts with the UTF-8 byte order mark and the caption follows
        // at once. The hex escape ends at "T" because that is no hex digit; a caption starting
        // with A to F would be read into the escape.
        EXPECT_EQ(0u, readFile(folder / "Table1.csv").find("\xEF\xBB\xBFTable 1. Yields in two solvents\n"));
        EXPECT_NE(std::string::npos, readFile(folder / "Table1.csv").find("\n\"THF\",\"81a\"\n"))
            << "the body rows come from this folder's database";
    }
    EXPECT_EQ((std::set<std::string>{"two-tables.html"}), namesIn(in()));
    EXPECT_TRUE(fs::is_empty(bin()));

    // An output file name with a folder part moves the outputs there.
    fs::create_directories(first / "named");
    mpOptions->mOutputDir = first;
    // Only the folder part matters to the tables: they go to first/named, and loading makes no
    // result.sdf there.
    mpOptions->mOutputFile = "named/result.sdf";
    mDocument.destroy(true);
    ASSERT_EQ(-1, load(page()));
    EXPECT_EQ((std::set<std::string>{"Table1.csv", "Table2.csv", "Tables"}), namesIn(first / "named"));
}

TEST_F(HtmlDocumentTest, PlugInLinesGoToTheLogNotToStandardOutput)
{
    // Without a log the statements and rows go nowhere.
    ASSERT_EQ(-1, load(page()));
    for (const char* line : {"create table", "insert into", "drop table", "| Solvent |", "1: THF | 81a"})
        EXPECT_EQ(std::string::npos, mOut.find(line)) << line << "\n" << mOut;

    // With one they end the document's log.
    mDocument.destroy(true);
    ::Tracers::StreamTracerFactory::init(nullptr);
    // Set before the tracer is opened, so that open() makes a log.
    mpOptions->mWriteLog = true;
    Talvo::Tracers::TalvoTracer* tracer = Talvo::Tracers::TalvoTracerFactory::create();
    testing::internal::CaptureStdout();
    tracer->open(page());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(tracer->isOpen());
    ASSERT_EQ(-1, load(page()));
    // Closed before the file is read, so that all buffered lines are in it. The log lies beside
    // the page under its name: two-tables.html gives two-tables.log.
    tracer->close();
    EXPECT_EQ(std::string::npos, mOut.find("insert into")) << mOut;
    const std::string log = readFile(in() / "two-tables.log");
    // The line ends around each text make it match a whole line of the log, not a part of a longer
    // one.
    for (const char* line :
         {"\ndrop table if exists Table1\n", "\n | Solvent | Yield |\n",
          "\ncreate table Table1 (Id integer not null, Column1 varchar(100), Column2 varchar(100))\n",
          "\n1: THF | 81a\n", "\ninsert into Table1(Id, Column1, Column2) values(1, 'THF', '81a')\n",
          "\ninsert into Table2(Id, Column1, Column2, Column3) values(1, 'Pd(OAc)2', '5', '2 h')\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
}

TEST_F(HtmlDocumentTest, PageWithoutTablesLoadsEmpty)
{
    const fs::path plain = in() / "plain.html";
    // The temporary stream is closed at the end of this statement, so the page is complete on disk
    // before it is loaded.
    std::ofstream(plain.string()) << "<html><head><title>Notes - ACS Publications</title></head>"
                                     "<body><p>No tables here.</p></body></html>\n";
    ASSERT_EQ(-1, load(plain));
    EXPECT_EQ(1, mDocument.getPageCount());
    EXPECT_TRUE(tables().empty());
    // With no table found, neither a CSV file nor the "Tables" folder is made.
    EXPECT_EQ((std::set<std::string>{"two-tables.html", "plain.html"}), namesIn(in()));
    EXPECT_TRUE(fs::is_empty(bin()));
}

TEST_F(HtmlDocumentTest, FailuresEndTheLoadWithTheirCodes)
{
    EXPECT_EQ(Exceptions::InvalidInputFileFormat, load(in() / "missing.html"));

    mDocument.destroy(true);
    // A folder that already has the name of the second table's file makes opening that file for
    // writing fail.
    fs::create_directories(in() / "Table2.csv");
    EXPECT_EQ(Exceptions::CannotOpenOutputFile, load(page()));
    // Compares the file system entry, not the spelling, so the message may name the path in
    // another form.
    EXPECT_TRUE(fs::equivalent(in() / "Table2.csv", mReason)) << mReason;
    // The first table was written before the failure and is not taken back.
    EXPECT_TRUE(fs::is_regular_file(in() / "Table1.csv"));
}
