// Runs the installed talvo-batch over a white picture and checks the
// progress lines and the extraction trace in the document log.

#include "../../frame/program_tree.h"
#include "../document_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

// Keeps empty lines inside the text, which the check for the blank line before "Processing..."
// relies on. A newline at the very end adds no extra empty entry.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Counts lines and not occurrences: a line holding the part twice adds 1, since the comparison
// yields 0 or 1.
int countContaining(const std::vector<std::string>& all, const std::string& part)
{
    int count = 0;
    for (const std::string& line : all)
        count += line.find(part) != std::string::npos;
    return count;
}

// Looks past the indentation, so a trace line matches at whatever depth it is printed.
int countStarting(const std::vector<std::string>& all, const std::string& head)
{
    int count = 0;
    for (const std::string& line : all) {
        const std::string::size_type start = line.find_first_not_of(' ');
        // A blank line has no first non-space character and is skipped, because compare would
        // throw for a start of npos. A line shorter than head merely fails to match.
        count += start != std::string::npos && line.compare(start, head.size(), head) == 0;
    }
    return count;
}

// Index of the first line from start that contains part; -1 when none.
int findLine(const std::vector<std::string>& all, const std::string& part, int start = 0)
{
    // A start beyond the last line ends the loop at once and gives -1, so callers may continue
    // from i + 1 without checking the size.
    for (int i = start; i < static_cast<int>(all.size()); ++i)
        if (all[static_cast<size_t>(i)].find(part) != std::string::npos)
            return i;
    return -1;
}

// Gives npos for a line of spaces alone; the callers pass lines in which some text was already
// found.
size_t indentOf(const std::string& line)
{
    return line.find_first_not_of(' ');
}

class ExtractionProgramTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the picture is copied into its directory tree. The
        // tests then name the picture without a path.
        frametest::ProgramTreeTest::SetUp();
        fs::copy_file(doctest::fixture("blank.png"), mDir / "home" / "blank.png");
    }
};

TEST_F(ExtractionProgramTest, BlankPictureRunsEveryStateWithoutComponents)
{
    const Result result = run({"blank.png"});
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::string> out = lines(result.out);
    const int loading = findLine(out, "Loading document from '");
    ASSERT_GE(loading, 0) << result.out;
    EXPECT_NE(std::string::npos, out[static_cast<size_t>(loading)].find("blank.png'..."));
    const int loaded = findLine(out, "Document loaded successfully", loading);
    ASSERT_GT(loaded, loading) << result.out;
    // Guards the three fixed offsets below against reading past the end when the program stops
    // early.
    ASSERT_LT(loaded + 3, static_cast<int>(out.size())) << result.out;
    EXPECT_EQ("", out[static_cast<size_t>(loaded + 1)]);
    EXPECT_EQ("Processing...", out[static_cast<size_t>(loaded + 2)]);
    EXPECT_EQ("WARNING: No connected components found", out[static_cast<size_t>(loaded + 3)]);
    // State lines belong to the log. Without --log neither they nor a log file may appear.
    EXPECT_EQ(0, countContaining(out, "State : ")) << result.out;
    EXPECT_FALSE(fs::exists(mDir / "home" / "blank.log"));
}

TEST_F(ExtractionProgramTest, LogTracesPagesAndStates)
{
    // stateLines is expected twice per run, once for the lines that open a state and once for
    // those that close it. warning also tells whether the image was processed at all.
    struct Case {
        std::vector<std::string> args;
        int stateLines;
        bool warning;
    };
    // Switching -g to no takes two state lines away. With the region elsewhere the log has one
    // state line fewer than the full run, and no section for the image.
    const Case cases[] = {
        {{"--log", "blank.png"}, 13, true},
        {{"--log", "-g", "no", "blank.png"}, 11, true},
        // The picture lies outside the only region and is not extracted.
        {{"--log", "--selected-regions", "[1000,1000,1100,1100]", "blank.png"}, 12, false},
    };
    for (const Case& c : cases) {
        const fs::path log = mDir / "home" / "blank.log";
        boost::system::error_code error;
        // Removes the log of the previous round, so the trace read below comes from this run. The
        // error code keeps a log that doesn't exist yet from throwing.
        fs::remove(log, error);
        const Result result = run(c.args);
        // The first argument is --log in each case, so the second one tells the cases apart in
        // messages.
        const std::string what = c.args[1];
        EXPECT_EQ(0, result.status) << what << result.err;
        EXPECT_NE(std::string::npos, result.out.find("\nProcessing...\n")) << what << result.out;
        EXPECT_EQ(c.warning, result.out.find("WARNING: No connected components found") != std::string::npos)
            << what;
        EXPECT_EQ(std::string::npos, result.out.find("State : ")) << what;
        ASSERT_TRUE(fs::exists(log)) << what;
        const std::vector<std::string> trace = lines(frametest::readFile(log));
        EXPECT_EQ(c.stateLines, countContaining(trace, "State : ")) << what;
        EXPECT_EQ(c.stateLines, countContaining(trace, "...Done  (in ")) << what;
        // These lines are matched at their start because "Page 1 : Starting to process" also
        // occurs inside "Image 1 of Page 1 : Starting to process". Counting by content would give
        // 2 in the runs that process the image.
        for (const char* text : {"Document : Starting to process", "Page 1 : Starting to process",
                                 "Analyzing vector graphics...", "# Connection tables : 0",
                                 "Document : Ended processing"})
            EXPECT_EQ(1, countStarting(trace, text)) << what << ": " << text;
        const int imageStart = findLine(trace, "Image 1 of Page 1 : Starting to process");
        EXPECT_EQ(c.warning, imageStart >= 0) << what;
        if (c.warning) {
            EXPECT_EQ(1, countContaining(trace, "Image width  : 200")) << what;
            EXPECT_EQ(1, countContaining(trace, "Image height : 100")) << what;
            EXPECT_GE(findLine(trace, "Image 1 of Page 1 : Ended processing", imageStart), 0) << what;
        }
        // Every state line is indented below its page's start line.
        for (int i = findLine(trace, "State : "); i >= 0; i = findLine(trace, "State : ", i + 1)) {
            // Walks upwards to the nearest start line, which belongs to the page or image whose
            // state is being traced. The loop ends as soon as one is found.
            int owner = -1;
            for (int k = i; k >= 0 && owner < 0; --k)
                if (trace[static_cast<size_t>(k)].find(": Starting to process") != std::string::npos)
                    owner = k;
            // Stops the test before -1 could be used as an index in the next check.
            ASSERT_GE(owner, 0) << what;
            EXPECT_GT(indentOf(trace[static_cast<size_t>(i)]), indentOf(trace[static_cast<size_t>(owner)]))
                << what << ": " << trace[static_cast<size_t>(i)];
        }
    }
}

} // namespace

// A page of seeded binary noise holds no drawing: whatever structure is read
// from its ink is marked faulty.
TEST_F(ExtractionProgramTest, NoisePageGivesNoSoundStructure)
{
    const fs::path page = mDir / "home" / "noise.png";
    // The fixed seed makes the noise the same in each run, so a failure can be repeated.
    const std::string make = "python3 '" + (fs::path(TALVO_SOURCE_DIR) / "tools" / "bench" / "make-noise-page").string() +
                             "' --seed 1 --width 1240 --height 1754 --out '" + page.string() + "'";
    // Asserted rather than expected, as the run below means nothing without the picture.
    ASSERT_EQ(0, std::system(make.c_str())) << make;
    const Result result = run({"noise.png", "-f", "sdf"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(std::string::npos, result.err.find("ERROR")) << result.err;
    const std::vector<std::string> sdf = lines(frametest::readFile(mDir / "home" / "noise.sdf"));
    int records = 0;
    // In an SD file the value stands on the line after its tag, so the last line is left out.
    // Writing i + 1 < size also holds for an empty file, where size - 1 would wrap around.
    for (size_t i = 0; i + 1 < sdf.size(); ++i)
        if (sdf[i].find("<FAULTY>") != std::string::npos) {
            ++records;
            EXPECT_EQ("YES", sdf[i + 1]) << "record " << records;
        }
}

namespace {

// The SD records without their time-stamped header lines.
std::vector<std::string> recordsWithoutStamps(const std::vector<std::string>& sdf)
{
    std::vector<std::string> kept;
    bool header = true;
    int line = 0;
    for (const std::string& text : sdf) {
        if (!(header && line == 1))
            kept.push_back(text);
        ++line;
        if (text == "$$$$") {
            header = true;
            line = 0;
        }
    }
    return kept;
}

} // namespace

// A page of ten patent-sized two-level drawings reads as ten structures,
// magnified or not: magnified beyond the scale the recognition reads, each
// drawing came apart into several structures.
TEST_F(ExtractionProgramTest, MagnifiedPageGivesOneStructurePerDrawing)
{
    const fs::path page = mDir / "home" / "sheet.png";
    const std::string make =
        "/usr/bin/python3 '" + (fs::path(TALVO_SOURCE_DIR) / "tests" / "batch" / "document" / "extraction" /
                                "drawing_sheet.py").string() +
        "' '" + (fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "bench" / "smoke").string() + "' '" +
        page.string() + "' --scale 1.5";
    ASSERT_EQ(0, std::system(make.c_str())) << make;
    // The run without options has to stay first, since its records become the reference for the
    // magnified ones.
    const std::vector<std::vector<std::string>> runs = {
        {},
        {"--image-preprocessing-mode=mb", "--image-magnifying-factor=4"},
        {"--image-preprocessing-mode=bm", "--image-magnifying-factor=2"},
    };
    std::vector<std::string> plain;
    for (const std::vector<std::string>& options : runs) {
        const std::string what = options.empty() ? "plain" : options[0];
        std::vector<std::string> args = {"sheet.png", "-f", "sdf"};
        args.insert(args.end(), options.begin(), options.end());
        const Result result = run(args);
        EXPECT_EQ(0, result.status) << what << result.err;
        const std::vector<std::string> sdf = lines(frametest::readFile(mDir / "home" / "sheet.sdf"));
        // "$$$$" closes each SD record, so the count is the number of structures written.
        EXPECT_EQ(10, countStarting(sdf, "$$$$")) << what;
        if (options.empty()) {
            plain = recordsWithoutStamps(sdf);
            // The plain run asks for no magnification, so it has neither a warning to look for nor
            // a reference to compare with.
            continue;
        }
        // Takes the factor from the option itself: "--image-magnifying-factor=4" gives "4", and
        // the warning must then begin with "The page is not magnified by 4: its strokes are ".
        EXPECT_NE(std::string::npos, result.err.find("WARNING: The page is not magnified by " +
                                                     options[1].substr(options[1].find('=') + 1) +
                                                     ": its strokes are "))
            << what << result.err;
        // Compares inside EXPECT_TRUE, so a difference gives one short message; EXPECT_EQ would
        // print the lines of both runs.
        EXPECT_TRUE(plain == recordsWithoutStamps(sdf)) << what << ": other records than the page read as it is";
    }
}
