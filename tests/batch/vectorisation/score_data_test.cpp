// The shipped score tables and the vectoriser's tuning parameters.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <string>

#include "batch/geometry/IntTable.h"
#include "program_data.h"

namespace {

namespace fs = boost::filesystem;

// Compares the shipped score table files byte for byte with what a load and save and a fresh
// generator run write, then checks the values that reach the vectoriser. The file tests work in a
// scratch folder of their own. The value tests share the one Parameters object behind
// vectest::parameters(), which needs the environment registered by program_data.h to have laid out
// its data folder first.
std::string readFile(const std::string& path)
{
    // Binary mode keeps line ends untranslated, as the comparisons are about exact bytes. A path
    // that cannot be opened yields an empty string, not a failure.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string sourceData(const std::string& name)
{
    return std::string(TALVO_SOURCE_DIR) + "/data/" + name;
}

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each % becomes a random hex digit, so test programs running side by side get different
        // folders.
        mDir = fs::temp_directory_path() / fs::unique_path("score-tables-%%%%-%%%%");
        fs::create_directories(mDir);
    }
    void TearDown() override
    {
        // The error_code overload reports a failed removal through its argument instead of
        // throwing, so leftovers in the temporary folder do not fail a test.
        boost::system::error_code error;
        fs::remove_all(mDir, error);
    }
    std::string path(const std::string& name) const { return (mDir / name).string(); }

    fs::path mDir;
};

} // namespace

// TEST_F takes the fixture's name as the suite name, so the alias gives these tests a suite name
// of their own without a second class.
typedef ScratchDir ScoreTableFiles;

TEST_F(ScoreTableFiles, LoadAndSaveGiveTheCommittedBytes)
{
    for (const char* name : {"ScoreTable_Line.txt", "ScoreTable_Curve.txt"}) {
        IntTable table;
        ASSERT_TRUE(table.Load(sourceData(name).c_str())) << name;
        ASSERT_TRUE(table.Save(path("first.txt").c_str()));
        EXPECT_EQ(readFile(sourceData(name)), readFile(path("first.txt"))) << name;
        // The second round starts from the file Save wrote, not the committed one, so it shows
        // that Save's own output loads again and no longer changes. Both tables reuse first.txt
        // and second.txt, which is why the comparisons sit inside the loop.
        IntTable again;
        ASSERT_TRUE(again.Load(path("first.txt").c_str()));
        ASSERT_TRUE(again.Save(path("second.txt").c_str()));
        EXPECT_EQ(readFile(path("first.txt")), readFile(path("second.txt"))) << name;
    }
}

TEST_F(ScoreTableFiles, GeneratorWritesTheSameBytesOnEveryRun)
{
    const std::string generator = std::string(TALVO_SOURCE_DIR) + "/tools/score-tables/generate_score_tables.py";
    for (const char* run : {"one", "two"}) {
        // Single quotes keep paths with spaces together in the shell. The arguments are the source
        // text, then the line table and the curve table to write.
        const std::string command = "python3 '" + generator + "' '" + sourceData("sources/score-tables.txt") + "' '" +
                                    path(std::string(run) + "-line.txt") + "' '" +
                                    path(std::string(run) + "-curve.txt") + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }
    // Run one is held against the committed file and run two against run one, so a stale table and
    // a generator whose output varies fail on different lines.
    EXPECT_EQ(readFile(sourceData("ScoreTable_Line.txt")), readFile(path("one-line.txt")));
    EXPECT_EQ(readFile(path("one-line.txt")), readFile(path("two-line.txt")));
    EXPECT_EQ(readFile(sourceData("ScoreTable_Curve.txt")), readFile(path("one-curve.txt")));
    EXPECT_EQ(readFile(path("one-curve.txt")), readFile(path("two-curve.txt")));
}

TEST(ScoreTables, LineScoresRiseWithLengthAndFallWithError)
{
    const IntTable& line = vectest::parameters().mLineScoreTable;
    const IntTable& curve = vectest::parameters().mCurveScoreTable;
    ASSERT_TRUE(line.hasRows());
    ASSERT_TRUE(curve.hasRows());
    // The curve loop below reads column 5. Since look-ups clamp, a narrower table would quietly be
    // tested on its last column instead.
    ASSERT_GE(curve.colMax(), 5);
    for (int row = line.rowMin(); row <= line.rowMax(); ++row)
        for (int column = line.colMin(); column <= line.colMax(); ++column) {
            // The first row and column have no predecessor; a clamped look-up would compare them
            // with themselves. Equal neighbours are allowed here, while the curve scores below
            // must rise strictly.
            if (row > line.rowMin()) {
                EXPECT_GE(line(row, column), line(row - 1, column)) << row << "," << column;
            }
            if (column > line.colMin()) {
                EXPECT_LE(line(row, column), line(row, column - 1)) << row << "," << column;
            }
        }
    for (int row = curve.rowMin() + 1; row <= curve.rowMax(); ++row)
        EXPECT_GT(curve(row, 5), curve(row - 1, 5)) << row;
    // On the scale of the side-score combination: one unit of length
    // without error is poor, five or more are strong.
    EXPECT_LE(line(10, 0), 20);
    // Row 10 is one unit of length, so row 51 is just past five units; column 0 means no error.
    EXPECT_GT(line(51, 0), 100);
    // Look-ups past the ends read the last row and column.
    EXPECT_EQ(line(line.rowMax(), line.colMax()), line(100000, 100000));
    EXPECT_EQ(line(0, 0), line(-5, -5));
}

TEST(VectoriserParameters, FileLoadsCleanlyAndHoldsEveryName)
{
    Talvo::Utils::Parameters& parameters = vectest::parameters();
    const std::string file = vectest::ProgramDataEnvironment::dataDir() + "/talvo_parameters.txt";
    // The file is loaded once more so that its messages can be caught. The capture ends before the
    // first expectation, which keeps gtest's own failure output out of the searched text.
    testing::internal::CaptureStdout();
    parameters.load(file.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, out.find("Incorrect settings value")) << out;

    const char* const names[] = {
        "ImageResolution",        "ContourPolygonLevels",   "ContourPolygonStartingError",
        "ContourPolygonMaxError", "ContourPolygonSideShorting", "MinLineLength",
        "StraightFractionLength", "CurveFractionError",     "StraightFractionScore1",
        "StraightFractionScore2", "ArrowHeadBorderScore",   "CurveFractionScore",
        "ArrowHeadGarbagePercent", "ArrowHeadBorderPercent",
    };
    for (const char* name : names)
        EXPECT_EQ(1u, parameters.mParameters.count(name)) << name;

    // These values are pinned exactly, so retuning them in the data file means changing them here
    // too; the polygon settings below are only held to a range and an order.
    EXPECT_EQ(300, parameters("ImageResolution"));
    EXPECT_EQ(2, parameters("MinLineLength"));
    EXPECT_EQ(140, parameters("StraightFractionLength"));
    EXPECT_EQ(80, parameters("ArrowHeadBorderPercent"));
    EXPECT_EQ(40, parameters("ArrowHeadGarbagePercent"));
    EXPECT_GE(parameters("ContourPolygonLevels"), 1);
    EXPECT_LE(parameters("ContourPolygonLevels"), 5);
    EXPECT_LT(parameters("ContourPolygonStartingError"), parameters("ContourPolygonMaxError"));
    // A selected line piece at or below the second score is garbage, so a
    // side that starts a line must score above it.
    EXPECT_GT(parameters("StraightFractionScore1"), parameters("StraightFractionScore2"));
}
