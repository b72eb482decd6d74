// Drawings shown turned on a PDF page, read by the installed talvo-batch:
// their letters tell the reading direction and the drawings are read upright.

#include "../../frame/program_tree.h"
#include "../document_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

std::vector<std::string> expectedInchis()
{
    std::vector<std::string> inchis;
    std::ifstream in(doctest::fixture("turned/expected.txt").string());
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            inchis.push_back(line);
    std::sort(inchis.begin(), inchis.end());
    return inchis;
}

// The first line of every InChI file in the folder, sorted.
std::vector<std::string> writtenInchis(const fs::path& folder)
{
    std::vector<std::string> inchis;
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        if (it->path().extension() != ".inchi")
            continue;
        std::ifstream in(it->path().string());
        std::string line;
        std::getline(in, line);
        inchis.push_back(line);
    }
    std::sort(inchis.begin(), inchis.end());
    return inchis;
}

class TurnedDrawings : public frametest::ProgramTreeTest { };

// A page given /Rotate 90 over upright drawings, and drawings drawn turned a
// quarter the other way on an upright page; each holds three drawings with
// outlined labels, one (glycerol) with no letter but O and H.
TEST_F(TurnedDrawings, SidewaysPageReadsAsUpright)
{
    const std::vector<std::string> expected = expectedInchis();
    ASSERT_EQ(3u, expected.size());
    for (const char* name : {"sideways.pdf", "turned-270.pdf"}) {
        SCOPED_TRACE(name);
        const fs::path out = mDir / (std::string(name) + ".out");
        fs::create_directories(out);
        fs::copy_file(doctest::fixture(std::string("turned/") + name), mDir / "home" / name);
        const frametest::Result result = run({(mDir / "home" / name).string(), "-d", out.string(), "-f", "inchi"});
        ASSERT_EQ(0, result.status) << result.out << result.err;
        EXPECT_EQ(expected, writtenInchis(out)) << result.out;
        EXPECT_EQ(std::string::npos, result.out.find("is marked faulty")) << result.out;
    }
}

} // namespace
