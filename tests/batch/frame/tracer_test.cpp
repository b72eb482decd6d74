// The document log, the trace stream names and the output names of the
// batch run.

#include "batch/frame/BatchExecuter.h"
#include "batch/settings/Options.h"
#include "batch/settings/TalvoTracer.h"
#include "program_tree.h"
#include "utility/TraceStreams.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>

namespace fs = boost::filesystem;

using Talvo::Tracers::TalvoTracer;
using Talvo::Utils::BatchExecuter;
using frametest::readFile;

// Hours and minutes appear when they are not zero, seconds in every case: 3600 gives "1 hour 0
// sec" with the minutes left out, and 10921 gives 3 hours, 2 minutes and 1 second.
TEST(TalvoTracerTest, TotalTimeNamesOnlyTheUsedUnits)
{
    struct Case {
        time_t seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "\nTotal execution time: 0 sec"},
        {5, "\nTotal execution time: 5 sec"},
        {75, "\nTotal execution time: 1 min 15 sec"},
        {3600, "\nTotal execution time: 1 hour 0 sec"},
        {3 * 3600 + 120 + 1, "\nTotal execution time: 3 hour 2 min 1 sec"},
    };
    // The start is 1000 and not 0, so a result built from the end time alone would fail.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TalvoTracer::formatTotalTime(1000, 1000 + c.seconds)) << c.seconds;
}

TEST(TalvoTracerTest, LogGoesToTheOutputFolderOrBesideTheInput)
{
    // A folder known to exist, since getLogPath uses the input's folder when it exists and
    // otherwise falls back to "./", as the third case shows. Just the last extension is replaced:
    // a.b.tif gives a.b.log.
    const fs::path existing = fs::temp_directory_path();
    struct Case {
        fs::path input;
        fs::path outputDir;
        fs::path expected;
    };
    const Case cases[] = {
        {existing / "scan.tif", "", existing / "scan.log"},
        {existing / "a.b.tif", "/out", "/out/a.b.log"},
        {"/no/such/folder/scan", "", "./scan.log"},
        {"scan.png", "", "./scan.log"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TalvoTracer::getLogPath(c.input, c.outputDir)) << c.input;
}

TEST(TalvoTracerTest, OneLogPerDocumentWithIndentedMessages)
{
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("tracer-%%%%-%%%%-%%%%");
    fs::create_directories(dir);
    ::Tracers::StreamTracerFactory::init(nullptr);
    EXPECT_EQ(15, Utility::Tracers::StreamTracerFactory::size());
    EXPECT_EQ("TalvoBatch.txt", Utility::Tracers::StreamTracerFactory::getTraceFilePath(0));
    EXPECT_EQ("VgAtomLabelGroupsTrace.txt", Utility::Tracers::StreamTracerFactory::getTraceFilePath(13));
    EXPECT_EQ("DefaultTrace.txt", Utility::Tracers::StreamTracerFactory::getTraceFilePath(14));

    // Clears a store that an earlier test may have left, so the first open() sees no log option.
    Options::OptionStoreFactory::destroy();
    TalvoTracer tracer;
    testing::internal::CaptureStdout();
    tracer.open(dir / "first.png"); // no "log" option: nothing
    tracer.writeMessage("only on screen", true);
    EXPECT_FALSE(tracer.isOpen());

    Options::OptionStoreFactory::create()->mWriteLog = true;
    tracer.open(dir / "first.png");
    ASSERT_TRUE(tracer.isOpen());
    tracer.open(dir / "ignored.png"); // already open
    // Raises the indent of stream 0, which shows up as two blanks before the messages in the
    // document log but not on the screen.
    Utility::Tracers::StreamTracerFactory::increaseTraceIndent(0);
    tracer.writeMessage("indented", false);
    // For an empty message the file still gets the two blanks of the indent, while the screen gets
    // a bare line break.
    tracer.writeMessage("", true);
    tracer.close();
    tracer.writeMessage("after close", false);
    tracer.open(dir / "second");
    tracer.writeTotalTime();
    tracer.close();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ("only on screen\n\nWriting log file under '\"" + (dir / "first.log").string() + "\"'\n\n" +
                  "\nWriting log file under '\"" + (dir / "second.log").string() + "\"'\n",
              frametest::beforeTotalTime(printed));
    const std::string first = readFile(dir / "first.log");
    const std::string second = readFile(dir / "second.log");
    // The expected tail is 14 characters long: 2 + 8 + 1 for the first message and 2 + 1 for the
    // empty one.
    EXPECT_EQ("  indented\n  \n", first.substr(first.size() - 14));
    EXPECT_EQ(first.substr(0, 120), second.substr(0, 120)); // same start time in both headers
    // With one-digit seconds the total time takes 29 characters: a line break, 27 characters of
    // text and a line break. Starting 31 from the end therefore leaves the two characters before
    // it.
    EXPECT_EQ("\n\n", frametest::beforeTotalTime(second).substr(second.size() - 31)); // header's last line
    EXPECT_FALSE(fs::exists(dir / "ignored.log"));

    Utility::Tracers::StreamTracerFactory::shutdown();
    Options::OptionStoreFactory::destroy();
    fs::remove_all(dir);
}

TEST(BatchExecuterTest, OutputNamesPerExportFormat)
{
    EXPECT_STREQ(".sdf", BatchExecuter::getExportExtension(0));
    EXPECT_STREQ(".inchi", BatchExecuter::getExportExtension(4));
    EXPECT_STREQ(".ps", BatchExecuter::getExportExtension(10));
    EXPECT_STREQ(".xml", BatchExecuter::getExportExtension(11));
    // An index below the range does not fail; it gives .xml, the same as index 11.
    EXPECT_STREQ(".xml", BatchExecuter::getExportExtension(-1));

    struct Case {
        fs::path input;
        fs::path outputDir;
        fs::path outputFile;
        const char* extension;
        fs::path expected;
    };
    // The two calls together drop one extension at most, so a.b.tif keeps a.b, and the dot in the
    // folder /in.d is not taken for one. An output file name replaces the input's name, while the
    // input's folder stays.
    const Case cases[] = {
        {"/in/scan.tif", "", "", ".sdf", "/in/scan.sdf"},
        {"/in/scan.tif", "/out", "", ".cml", "/out/scan.cml"},
        {"/in/scan.tif", "", "result", ".sdf", "/in/result.sdf"},
        {"/in/a.b.tif", "", "", ".sdf", "/in/a.b.sdf"},
        {"/in/noextension", "", "", ".mol", "/in/noextension.mol"},
        {"/in.d/scan", "", "", ".rg", "/in.d/scan.rg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected,
                  BatchExecuter::changeExtension(BatchExecuter::getOutputBasePath(c.input, c.outputDir, c.outputFile),
                                                 c.extension))
            << c.input;
    // The change is made on the same path each time.
    EXPECT_EQ("/in/scan.cml", BatchExecuter::changeExtension(fs::path("/in/scan.sdf"), ".cml"));
}
