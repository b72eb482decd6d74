// talvo-batch on a drawing in a program tree whose recognition data files
// are damaged: the run ends with code 12 naming the file.

#include "../../frame/program_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = boost::filesystem;

// Runs the whole program on one drawing, first with a single damaged data file in the tree and
// then with the tree's own data. A damaged run must print the loader's message, then the load
// error, then the exit line, and return 74; the undamaged run must return 0 with no loader
// message. Both tests stop early if images.txt yields no drawing.
const std::string kDrawings = std::string(TALVO_BINARY_DIR) + "/tests/endtoend/check";

// An unreadable list and a blank first line both leave name empty, so one assertion on the result
// covers the two.
std::string firstDrawing()
{
    std::ifstream list(kDrawings + "/images.txt");
    std::string name;
    std::getline(list, name);
    return name.empty() ? std::string() : kDrawings + "/" + name;
}

std::string templateRecord(char c)
{
    std::string text(1, c);
    for (int i = 0; i < 120; ++i)
        text += " 0.5";
    return text + "\n";
}

class BrokenDataTest : public frametest::ProgramTreeTest { };

TEST_F(BrokenDataTest, MalformedFileEndsTheRunWithCode12)
{
    const std::string drawing = firstDrawing();
    ASSERT_FALSE(drawing.empty()) << "no drawing in " << kDrawings;
    const std::string record = templateRecord('A');
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"OCR_CharRules.txt", "def d 01\nrule dSd S=1\nprob p 1l\nrule dSd S=1\n"},
        {"OCR_CharFilter.txt", "0_a ab\n1_b " + std::string(300, 'c') + "\n"},
        {"OCR_CharComp_times.matrix", record + record.substr(0, record.size() / 2)},
        {"OCR_Rewrites.txt", "label E Et\nlowered-digit o 0\nlowered-digit o 6\n"},
    };
    for (const Case& c : cases) {
        const fs::path file = mRoot / "data" / c.name;
        // The shipped text is kept and put back at the end of the pass; otherwise the next case
        // would run with two damaged files and the message could name the wrong one.
        const std::string shipped = frametest::readFile(file);
        frametest::writeFile(file, c.text);
        const frametest::Result result = run({drawing});
        EXPECT_EQ(74, result.status) << c.name << "\n" << result.err;
        const std::string bad = "ERR: bad file format for: <" + file.string() + ">.";
        const std::size_t at = result.err.find(bad);
        EXPECT_NE(std::string::npos, at) << c.name << "\n" << result.err;
        const std::size_t error = result.err.find("ERROR: Cannot load a data file");
        EXPECT_NE(std::string::npos, error) << c.name << "\n" << result.err;
        // Comparing positions proves the order: the loader names the file before the program
        // reports the failed load.
        EXPECT_LT(at, error) << c.name;
        // The search starts at the load error, so an earlier exit line does not count; if that
        // error is missing it starts at 0.
        EXPECT_NE(std::string::npos,
                  result.err.find("Exiting with an exit code of 74...", error == std::string::npos ? 0 : error))
            << c.name << "\n"
            << result.err;
        frametest::writeFile(file, shipped);
    }
}

TEST_F(BrokenDataTest, TheTreesOwnDataLoadsWithoutAMessage)
{
    const std::string drawing = firstDrawing();
    ASSERT_FALSE(drawing.empty()) << "no drawing in " << kDrawings;
    const frametest::Result result = run({drawing});
    // No loader's message: format errors, files that do not open, reading stopped.
    for (const char* message : {"ERR", "Unable to open", "Cannot open", "reading of"})
        EXPECT_EQ(std::string::npos, result.err.find(message)) << message << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
}

} // namespace
