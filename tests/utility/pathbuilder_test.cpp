/*
 * Tests how command line words become paths. The builder joins words with blanks, splits them
 * where a leading run names something that exists, and sets relative results below the working
 * directory. The fixture therefore gives each test a fresh working directory and real files, and
 * restores the process-wide state afterwards. A build reports twice, through the list of paths and
 * through an output argument that receives the first one.
 */
#include "utility/FileHandlers.h"
#include "utility/PathBuilder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using Utility::Paths::PathBuilder;

namespace {

// A scratch folder that is the working directory while the test runs.
class PathBuilderTest : public ::testing::Test {
protected:
    // The working directory and the program root belong to the whole process, so both are saved
    // before a test may change them. The folder must exist before it can be entered, and its path
    // is read back only after that, because a temporary folder reached through a link would not
    // compare equal to the builder's paths.
    void SetUp() override
    {
        mOldCwd = fs::current_path();
        mDir = fs::temp_directory_path() / fs::unique_path("pathbuilder-%%%%-%%%%");
        fs::create_directories(mDir);
        fs::current_path(mDir);
        mDir = fs::current_path(); // canonical form, as the builder sees it
        mOldRoot = Utility::Paths::PathSettingsT<int>::mProgramRootDir;
    }
    // Leaves the scratch folder before deleting it. The saved directory is an absolute path, so
    // the return works even when a test has removed its own working directory.
    void TearDown() override
    {
        Utility::Paths::PathSettingsT<int>::mProgramRootDir = mOldRoot;
        fs::current_path(mOldCwd);
        fs::remove_all(mDir);
    }
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the next line runs. The parent folder has to exist already.
    static void touch(const fs::path& path) { std::ofstream(path.string()) << "x"; }

    fs::path mOldCwd;
    fs::path mOldRoot;
    fs::path mDir;
};

} // namespace

TEST_F(PathBuilderTest, SplitsWordsAtExistingLeadingRuns)
{
    touch(mDir / "My Scan.png");
    touch(mDir / "b.png");
    fs::create_directory(mDir / "out");

    struct Case {
        std::vector<std::string> words;
        std::vector<fs::path> paths;
    };
    // In the first row "My" does not exist but "My Scan.png" does, so the run ends there and b.png
    // starts a new one. Words left with no existing run are joined into one path, as in "missing
    // words here", and a leading equals sign is dropped.
    const std::vector<Case> cases = {
        {{"My", "Scan.png", "b.png"}, {mDir / "My Scan.png", mDir / "b.png"}},
        {{"=My", "Scan.png"}, {mDir / "My Scan.png"}},
        {{"out", "image.png"}, {mDir / "out", mDir / "image.png"}},
        {{"missing", "words", "here"}, {mDir / "missing words here"}},
        {{"b.png"}, {mDir / "b.png"}},
        {{"/abs/none"}, {"/abs/none"}},
    };
    for (const Case& c : cases) {
        PathBuilder builder;
        fs::path first;
        builder.build(c.words, first);
        EXPECT_EQ(c.paths, builder.getPaths()) << c.words.front();
        EXPECT_EQ(c.paths.front(), first) << c.words.front();
    }
}

// A long file list (xargs, parallel -X) splits into its files; a run of
// words longer than any path is no candidate, so the work stays near
// linear (it was quadratic in the list's length).
TEST_F(PathBuilderTest, LongFileListSplitsIntoItsFiles)
{
    std::vector<std::string> words;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "page-" + std::to_string(i) + ".png";
        touch(mDir / name);
        words.push_back((mDir / name).string());
    }
    // One word with a blank in it that names no file: it must come out as the last path, set below
    // the working directory.
    words.push_back("last missing.png");
    PathBuilder builder;
    fs::path first;
    builder.build(words, first);
    const std::vector<fs::path>& paths = builder.getPaths();
    // 1000 files and the missing one. The assertion also guards the indexing in the loop below.
    ASSERT_EQ(1001u, paths.size());
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(fs::path(words[i]), paths[i]) << i;
    EXPECT_EQ(mDir / "last missing.png", paths.back());
    EXPECT_EQ(fs::path(words.front()), first);
}

TEST_F(PathBuilderTest, EmptyTextYieldsNothingAndDropsEarlierPaths)
{
    PathBuilder builder;
    fs::path out;
    // The file does not exist, yet it yields one path; without it, the empty lists expected below
    // would prove nothing.
    builder.build({"earlier"}, out);
    ASSERT_EQ(1u, builder.getPaths().size());

    // Both inputs are empty text once the equals sign is dropped. They clear the list but leave
    // the output argument alone, whereas an empty word list, tried last, keeps the list too.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"="}, std::vector<std::string>{""}}) {
        fs::path result = "unchanged";
        builder.build(words, result);
        EXPECT_EQ(fs::path("unchanged"), result);
        EXPECT_TRUE(builder.getPaths().empty());
    }

    // No words at all: nothing is touched.
    builder.build({"again"}, out);
    fs::path result = "unchanged";
    builder.build({}, result);
    EXPECT_EQ(fs::path("unchanged"), result);
    EXPECT_EQ(1u, builder.getPaths().size());
}

TEST_F(PathBuilderTest, RelativePathsMeanTheWorkingDirectoryNotTheProgramRoot)
{
    // Names that exist below the program root only, as a user's "-d ." or
    // "data/x.txt" would there.
    const fs::path root = mDir / "root";
    fs::create_directories(root / "data");
    touch(root / "data" / "x.txt");
    touch(root / "b.png");
    fs::create_directories(mDir / "out");
    touch(mDir / "b.png");
    // From here data/x.txt can be found only through the program root, and b.png exists in both
    // places, so a lookup in the wrong folder shows up in the results.
    Utility::Paths::PathSettingsT<int>::mProgramRootDir = root;

    struct Case {
        std::vector<std::string> words;
        std::vector<fs::path> paths;
    };
    // Single dots and a trailing slash vanish from relative paths, while ".." stays as written and
    // an absolute path keeps even its dot. In the joining rows data/x.txt is not found in the
    // working directory, so both words become one name; "out" is found there and splits off.
    const std::vector<Case> cases = {
        {{"data/x.txt"}, {mDir / "data/x.txt"}},
        {{"."}, {mDir}},
        {{"./out/"}, {mDir / "out"}},
        {{"out/./x.png"}, {mDir / "out/x.png"}},
        {{"../up.png"}, {mDir / "../up.png"}},
        {{"/abs/./x"}, {"/abs/./x"}},
        // Word joining looks in the working directory too.
        {{"data/x.txt", "b.png"}, {mDir / "data/x.txt b.png"}},
        {{"out", "b.png"}, {mDir / "out", mDir / "b.png"}},
    };
    for (const Case& c : cases) {
        PathBuilder builder;
        fs::path first;
        builder.build(c.words, first);
        EXPECT_EQ(c.paths, builder.getPaths()) << c.words.front();
    }
}

TEST_F(PathBuilderTest, UnreadableWorkingDirectoryKeepsThePathAsGiven)
{
    const fs::path gone = mDir / "gone";
    fs::create_directories(gone);
    // Removing the folder while it is the working directory makes any later query for that
    // directory fail, which is the state this test needs.
    fs::current_path(gone);
    fs::remove(gone);

    PathBuilder builder;
    fs::path out;
    builder.build({"x.png"}, out);
    EXPECT_EQ(fs::path("x.png"), out);
    // An absolute path needs no working directory, so it resolves even now.
    EXPECT_EQ(fs::path("/abs/x.png"), PathBuilder::resolve("/abs/x.png"));
}
