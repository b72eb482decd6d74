/*
 * Checks the numbered trace streams: how their file paths are built, when files are created and
 * given a header, and how indentation behaves. The stream factory is static state shared by the
 * whole process, so the fixture sets it up on a fresh temporary directory and shuts it down after
 * each test. The file tests write through the factory, flush or close the stream, then read the
 * file back and strip the dated header before comparing.
 */
#include "utility/TraceStreams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ctime>
#include <sstream>
#include <string>

namespace fs = boost::filesystem;
using Utility::Tracers::BaseStreamTracer;
using Utility::Tracers::StreamTracerFactory;

namespace {

// A file that cannot be opened reads as empty text, so a missing trace shows up as a failed
// comparison.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets three streams, numbered 0 to 2, whose files would land in a directory of its own.
class TraceStreamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // unique_path replaces each percent sign with a random hexadecimal digit, which keeps
        // parallel runs apart.
        mDirectory = fs::temp_directory_path() / fs::unique_path("basekit-trace-%%%%-%%%%");
        fs::create_directories(mDirectory);
        StreamTracerFactory::setTraceDirectoryPath(mDirectory);
        StreamTracerFactory::init({"TalvoBatch", "DefaultTrace", "Third"}, nullptr);
    }
    void TearDown() override
    {
        // The factory is shut down before its directory is deleted, and the path is reset so that
        // the next test does not inherit it.
        StreamTracerFactory::shutdown();
        StreamTracerFactory::setTraceDirectoryPath(fs::path());
        // With an error code argument remove_all reports failure instead of throwing out of the
        // teardown.
        boost::system::error_code ignored;
        fs::remove_all(mDirectory, ignored);
    }
    fs::path mDirectory;
};

// The text after the header, or "no header" when the file does not start
// with the time-stamp line and an empty line.
std::string afterHeader(const std::string& text)
{
    const std::string lead = " Local time and date:  ";
    const size_t dateLength = 24; // "Thu Jan  1 00:00:00 1970"
    // The size test covers the lead, the date and two line ends, so the substr and compare calls
    // below stay in range.
    if (text.compare(0, lead.size(), lead) != 0 || text.size() < lead.size() + dateLength + 2)
        return "no header";
    const std::string date = text.substr(lead.size(), dateLength);
    struct tm parsed = {};
    // strptime returns null on a mismatch and otherwise the first unread character, which must be
    // the end of the 24-character date.
    const char* end = strptime(date.c_str(), "%a %b %e %H:%M:%S %Y", &parsed);
    if (!end || *end != '\0' || text.compare(lead.size() + dateLength, 2, "\n\n") != 0)
        return "no header";
    return text.substr(lead.size() + dateLength + 2);
}

} // namespace

TEST(TraceStreamNames, PrefixPostfixAndDirectory)
{
    StreamTracerFactory::setTraceDirectoryPath(fs::path());
    StreamTracerFactory::init({"TalvoBatch", "DefaultTrace"}, nullptr);
    EXPECT_EQ(StreamTracerFactory::size(), 2);
    EXPECT_EQ(StreamTracerFactory::getTraceFilePath(0), fs::path("TalvoBatch.txt"));
    EXPECT_EQ(StreamTracerFactory::getTraceFilePath(1), fs::path("DefaultTrace.txt"));

    // The underscore between name and postfix is added by the factory, not by the caller.
    StreamTracerFactory::setTraceFilenamePostfix("run7", true);
    EXPECT_EQ(StreamTracerFactory::getTraceFilePath(1), fs::path("DefaultTrace_run7.txt"));

    StreamTracerFactory::setTraceDirectoryPath(std::string("/tmp/traces"));
    // Number 2 is one past the last stream, so the list grows to three. The older names are kept,
    // now under the new directory and without run7.
    StreamTracerFactory::init(2, "Late", "");
    EXPECT_EQ(StreamTracerFactory::size(), 3);
    EXPECT_EQ(StreamTracerFactory::getTraceFilePath(0), fs::path("/tmp/traces/TalvoBatch.txt"));
    EXPECT_EQ(StreamTracerFactory::getTraceFilePath(2), fs::path("/tmp/traces/Late.txt"));

    // There is no stream 5: the call is ignored, and asking for its path gives an empty one.
    StreamTracerFactory::setTraceFilePath(5, "ignored.txt");
    EXPECT_EQ(StreamTracerFactory::getTraceFilePath(5), fs::path());
    StreamTracerFactory::shutdown();
    EXPECT_EQ(StreamTracerFactory::size(), 0);
    StreamTracerFactory::setTraceDirectoryPath(fs::path());
}

// The first use opens the file and writes the header; the second use finds the stream open and
// only appends.
TEST_F(TraceStreamsTest, FirstUseWritesHeaderOnce)
{
    StreamTracerFactory::getStreamTracer(0) << "first\n";
    StreamTracerFactory::getStreamTracer(0) << "second\n";
    // The stream is still open here, so its text has to be flushed before the file can be read
    // back.
    StreamTracerFactory::flushTrace(0);
    const std::string text = readFile(mDirectory / "TalvoBatch.txt");
    EXPECT_EQ(afterHeader(text), "first\nsecond\n") << text;
    EXPECT_FALSE(fs::exists(mDirectory / "DefaultTrace.txt")); // not used, not made
}

// After a close the next use opens the file afresh, so "old run" is gone and a new header leads
// the file.
TEST_F(TraceStreamsTest, CloseThenWriteTruncatesAndWritesNewHeader)
{
    StreamTracerFactory::getStreamTracer(1) << "old run\n";
    StreamTracerFactory::close(1);
    StreamTracerFactory::getStreamTracer(1) << "new run\n";
    StreamTracerFactory::close(1);
    const std::string text = readFile(mDirectory / "DefaultTrace.txt");
    EXPECT_EQ(afterHeader(text), "new run\n") << text;

    // Set while the stream is closed, so the new path takes effect at the next use.
    StreamTracerFactory::setTraceFilePath(1, (mDirectory / "other.txt").string());
    StreamTracerFactory::getStreamTracer(1) << "moved\n";
    StreamTracerFactory::close(1);
    EXPECT_NE(readFile(mDirectory / "other.txt").find("moved\n"), std::string::npos);
}

TEST_F(TraceStreamsTest, IndentsTwoBlanksALevelUpToEighty)
{
    // 41 steps of two blanks make level 82, but only 80 blanks are written. The decrease then
    // gives 80. Had the level itself been capped at 80, the second line would show 78.
    for (int i = 0; i < 41; ++i)
        StreamTracerFactory::increaseTraceIndent(2);
    StreamTracerFactory::indentTrace(2);
    StreamTracerFactory::getStreamTracer(2) << "|\n";
    StreamTracerFactory::decreaseTraceIndent(2); // level 80, still 80 blanks
    StreamTracerFactory::indentTrace(2);
    StreamTracerFactory::getStreamTracer(2) << "|\n";
    StreamTracerFactory::clearTraceIndent(2);
    for (int i = 0; i < 3; ++i)
        StreamTracerFactory::increaseTraceIndent(2);
    StreamTracerFactory::indentTrace(2);
    StreamTracerFactory::getStreamTracer(2) << "|\n";
    // Switching indentation off makes indentTrace write nothing, although the level is still 6
    // from the three increases.
    StreamTracerFactory::setTraceIndent(2, false);
    EXPECT_FALSE(StreamTracerFactory::getTraceIndent(2));
    StreamTracerFactory::indentTrace(2);
    StreamTracerFactory::getStreamTracer(2) << "|\n";
    StreamTracerFactory::close(2);

    const std::string text = readFile(mDirectory / "Third.txt");
    const std::string body = afterHeader(text);
    EXPECT_EQ(body, std::string(80, ' ') + "|\n" + std::string(80, ' ') + "|\n" + std::string(6, ' ') + "|\n|\n");
}

// Checks on a bare tracer what the file test sees from outside: the level runs on to 82 while the
// width stops at 80, and a decrease at zero stays at zero.
TEST(BaseStreamTracer, LevelIsNeverNegativeAndNotCappedAbove)
{
    BaseStreamTracer<std::ostringstream> tracer;
    tracer.decreaseTraceIndent();
    EXPECT_EQ(tracer.getTraceIndentLevel(), 0);
    for (int i = 0; i < 41; ++i)
        tracer.increaseTraceIndent();
    EXPECT_EQ(tracer.getTraceIndentLevel(), 82);
    EXPECT_EQ(tracer.getTraceIndentWidth(), 80);
    tracer.decreaseTraceIndent();
    EXPECT_EQ(tracer.getTraceIndentLevel(), 80);
    EXPECT_EQ(tracer.getTraceIndentWidth(), 80);
    EXPECT_TRUE(tracer.is_open());
    EXPECT_TRUE(tracer.getTraceIndent());
}

TEST_F(TraceStreamsTest, InvalidStreamNumbersTouchNothing)
{
    // One number below the range, the first one past it with three streams, and one far beyond.
    for (int number : {-1, 3, 1000}) {
        StreamTracerFactory::open(number, true);
        StreamTracerFactory::increaseTraceIndent(number);
        StreamTracerFactory::decreaseTraceIndent(number);
        StreamTracerFactory::clearTraceIndent(number);
        StreamTracerFactory::indentTrace(number);
        StreamTracerFactory::setTraceIndent(number, true);
        EXPECT_FALSE(StreamTracerFactory::getTraceIndent(number));
        StreamTracerFactory::flushTrace(number);
        // An invalid number must still yield a stream that can be written to; its output is
        // discarded.
        StreamTracerFactory::getStreamTracer(number) << "dropped\n";
        StreamTracerFactory::close(number);
    }
    EXPECT_EQ(StreamTracerFactory::size(), 3);
    EXPECT_TRUE(fs::is_empty(mDirectory));
}

TEST_F(TraceStreamsTest, UnopenableFileDropsOutputSilently)
{
    // The parent directory does not exist, so the file cannot be created. Writing and flushing
    // must still return normally, and the tracer must not make the directory.
    StreamTracerFactory::setTraceFilePath(0, mDirectory / "missing-dir/file.txt");
    StreamTracerFactory::getStreamTracer(0) << "lost\n";
    StreamTracerFactory::flushTrace(0);
    EXPECT_FALSE(fs::exists(mDirectory / "missing-dir"));
}
