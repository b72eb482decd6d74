// Path histories sharing one history file.

#include "batch/frame/FilePathHistory.h"
#include "program_tree.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace fs = boost::filesystem;

using Configurations::FilePathHistory;
using Configurations::HistorySettings;
using frametest::readFile;
using frametest::writeFile;

namespace {

// Gives each test a folder of its own with a random name, and in mFile the path of a history file
// that does not exist until a test writes it or a history saves it.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / fs::unique_path("history-%%%%-%%%%-%%%%");
        fs::create_directories(mDir);
        mFile = (mDir / "history.txt").string();
    }
    void TearDown() override { fs::remove_all(mDir); }

    // Reads the history through its public calls, so the order compared is the one a caller sees,
    // latest first.
    static std::vector<std::string> paths(const FilePathHistory& history)
    {
        std::vector<std::string> result;
        for (int i = 0; i < history.pathCount(); ++i)
            result.push_back(history.getPath(i));
        return result;
    }

    fs::path mDir;
    std::string mFile;
};

} // namespace

TEST_F(HistoryTest, UpdatePutsNewPathsFirstWithoutRepeats)
{
    // No file exists yet, which counts as an empty history and not as an error; 35 is the most
    // paths it holds.
    FilePathHistory files(FilePathHistory::InputFile, mFile, 35);
    EXPECT_EQ(0, files.pathCount());
    EXPECT_EQ("", files.getPath(0));
    EXPECT_EQ(nullptr, files.getPathC(0));
    EXPECT_FALSE(files.hasPath(0));

    // One call keeps the order given; a path already known moves to the front instead of appearing
    // twice.
    files.update({"/a", "/b", "/c", "/d"});
    files.update({"/c"});
    EXPECT_EQ((std::vector<std::string>{"/c", "/a", "/b", "/d"}), paths(files));
    EXPECT_EQ("/c", files.getPath(7)); // out of range: the first
    EXPECT_EQ(nullptr, files.getPathC(-1));

    // A second object on the same file sees the same list, so update() has already saved it.
    FilePathHistory reread(FilePathHistory::InputFile, mFile, 35);
    EXPECT_EQ(paths(files), paths(reread));

    std::vector<std::string> many;
    // The 40 go before the four old paths and the list is cut at 35: /new0 to /new34 stay, the
    // rest fall off.
    for (int i = 0; i < 40; ++i)
        many.push_back("/new" + std::to_string(i));
    files.update(many);
    ASSERT_EQ(35, files.pathCount());
    EXPECT_EQ("/new34", files.getPath(34));

    const std::string before = readFile(mFile);
    files.update({});
    EXPECT_EQ(before, readFile(mFile));
}

TEST_F(HistoryTest, LoadReadsOnlyItsOwnBlock)
{
    // Labels match whatever their case, text from # on and blanks around a path are dropped, and
    // lines left empty are skipped. /x and /after lie outside the block.
    writeFile(mFile, "free text\n<InputFile>\n/x\n</InputFile>\n\n<inputdir>\n# remark\n/in/one   # why\n"
                     "\n/in/two\t#\nz #c\n   # only blanks before\n</INPUTDIR>\n/after\n");
    FilePathHistory folders(FilePathHistory::InputDirectory, mFile, 10);
    EXPECT_EQ((std::vector<std::string>{"/in/one", "/in/two", "z"}), paths(folders));

    FilePathHistory one(FilePathHistory::InputDirectory, mFile, 1);
    EXPECT_EQ((std::vector<std::string>{"/in/one"}), paths(one));

    FilePathHistory outputs(FilePathHistory::OutputDirectory, mFile, 1);
    EXPECT_EQ(0, outputs.pathCount());
    EXPECT_STREQ("<OutputDir>", outputs.getStartLabel());
    EXPECT_STREQ("</OutputDir>", outputs.getEndLabel());
}

TEST_F(HistoryTest, SaveKeepsOtherBlocksAndLongLines)
{
    const std::string longPath = "/" + std::string(399, 'p');
    writeFile(mFile, "\n<InputFile>\n" + longPath + "\n/short\n</InputFile>\nnote " + std::string(400, 'n') + "\n");
    // A mode unlike the common 0644, to show that saving carries the permissions over.
    ASSERT_EQ(0, chmod(mFile.c_str(), 0640));

    FilePathHistory files(FilePathHistory::InputFile, mFile, 35);
    EXPECT_EQ((std::vector<std::string>{longPath, "/short"}), paths(files));

    // The file has no InputDir block yet, so one is added at the end after an empty line; the
    // empty line at the start of the file goes.
    FilePathHistory folders(FilePathHistory::InputDirectory, mFile, 1);
    folders.update({"/folder"});
    EXPECT_EQ("<InputFile>\n" + longPath + "\n/short\n</InputFile>\nnote " + std::string(400, 'n') +
                  "\n\n<InputDir>\n/folder\n</InputDir>\n",
              readFile(mFile));
    struct stat status;
    ASSERT_EQ(0, stat(mFile.c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777);

    // files was loaded before folders saved, yet the InputDir block survives: a save must start
    // from what the file holds now, not from what was loaded.
    files.update({"/new"});
    EXPECT_EQ("\n<InputFile>\n/new\n" + longPath + "\n/short\n</InputFile>\nnote " + std::string(400, 'n') +
                  "\n<InputDir>\n/folder\n</InputDir>\n",
              readFile(mFile));
    // Nothing is left beside the file.
    int entries = 0;
    // A temporary file left by a save would count as a second entry.
    for (fs::directory_iterator entry(mDir), end; entry != end; ++entry)
        ++entries;
    EXPECT_EQ(1, entries);
}

TEST_F(HistoryTest, BlockWithoutEndLabelIsWrittenAgainWhole)
{
    // Without an end label, "/old" and "lost" both count as the block and go. The new path then
    // stands twice: after the old start label, and in a complete block at the end.
    writeFile(mFile, "keep\n<OutputDir>\n/old\nlost\n");
    FilePathHistory outputs(FilePathHistory::OutputDirectory, mFile, 1);
    outputs.update({"/out"});
    EXPECT_EQ("keep\n\n<OutputDir>\n/out\n\n<OutputDir>\n/out\n</OutputDir>\n", readFile(mFile));
}

TEST_F(HistoryTest, UnwritableOrUnnamedFilesAreLeftAlone)
{
    FilePathHistory unnamed(FilePathHistory::InputFile, "", 35);
    // Without a file name the history lives in memory alone.
    unnamed.update({"/a"});
    EXPECT_EQ(1, unnamed.pathCount());

    FilePathHistory nowhere(FilePathHistory::InputFile, (mDir / "no" / "such.txt").string(), 35);
    // The missing folder is not created, and the failed save does not throw.
    nowhere.update({"/a"});
    EXPECT_FALSE(fs::exists(mDir / "no"));
}

TEST(HistorySettingsTest, CreatesTheThreeListsOnce)
{
    // The lists are static and shared by the whole process, so the test shuts them down again.
    HistorySettings::init();
    FilePathHistory* files = HistorySettings::getFilePathHistory(FilePathHistory::InputFile);
    ASSERT_NE(nullptr, files);
    EXPECT_EQ(35, files->maxPathCount());
    EXPECT_EQ(1, HistorySettings::getFilePathHistory(FilePathHistory::InputDirectory)->maxPathCount());
    EXPECT_EQ(FilePathHistory::OutputDirectory,
              HistorySettings::getFilePathHistory(FilePathHistory::OutputDirectory)->getType());
    // A value outside the three types gives null.
    EXPECT_EQ(nullptr, HistorySettings::getFilePathHistory(static_cast<FilePathHistory::Type>(3)));
    EXPECT_EQ(files, HistorySettings::mInFileHist);
    HistorySettings::shutdown();
    EXPECT_EQ(nullptr, HistorySettings::mInFileHist);
    EXPECT_EQ(nullptr, HistorySettings::mInDirHist);
    EXPECT_EQ(nullptr, HistorySettings::mOutDirHist);
    // A second shutdown finds the pointers already null and must do no harm.
    HistorySettings::shutdown();
}
