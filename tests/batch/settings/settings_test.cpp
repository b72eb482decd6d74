// The path table and the settings file over an installed program tree.

#include "../frame/program_tree.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <glib.h>

#include <cstdlib>
#include <string>

namespace fs = boost::filesystem;

using Configurations::AppSettings;
using frametest::readFile;
using frametest::writeFile;

namespace {

// basekit reads HOME once, so every test of this program shares one home.
class ScratchHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The path is resolved first because the tests compare work folder paths as plain strings,
        // and a symbolic link in the temporary folder's path could make equal places look
        // different.
        mHome = fs::canonical(fs::temp_directory_path()) / fs::unique_path("frame-home-%%%%-%%%%-%%%%");
        fs::create_directories(mHome);
        // The last argument replaces a HOME that is already set, which keeps the work folder out
        // of the real home directory.
        setenv("HOME", mHome.c_str(), 1);
    }
    void TearDown() override
    {
        // With an error code passed in, remove_all reports a failure there instead of throwing
        // during the final clean-up.
        boost::system::error_code error;
        fs::remove_all(mHome, error);
    }
    static fs::path mHome;
};
// Empty until the environment's SetUp, which gtest runs before the first test. gtest takes
// ownership of the environment object registered below, so nothing here deletes it.
fs::path ScratchHome::mHome;
::testing::Environment* const gScratchHome = ::testing::AddGlobalTestEnvironment(new ScratchHome());

class SettingsTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        ProgramTreeTest::SetUp();
        // Settings and options outlive a test, and open settings would make the next init do
        // nothing. Both are cleared before the test as well as after it.
        AppSettings::shutdown();
        Options::OptionStoreFactory::destroy();
        // The tests share one home, so folders and copies left by an earlier test would hide what
        // this one's init creates.
        fs::remove_all(workDir());
    }
    void TearDown() override
    {
        AppSettings::shutdown();
        Options::OptionStoreFactory::destroy();
        ProgramTreeTest::TearDown();
    }

    static fs::path workDir() { return ScratchHome::mHome / ".talvo-batch-4-fennick"; }

    // The error text of init, or "" when it succeeds.
    std::string init(const std::string& programPath)
    {
        GError* error = nullptr;
        AppSettings::init(programPath.c_str(), &error);
        if (!error)
            return std::string();
        // Each init failure is expected to carry domain 1 and code 0, so the message is the only
        // thing that tells failures apart.
        EXPECT_EQ(1u, error->domain);
        EXPECT_EQ(0, error->code);
        // The text is copied before g_error_free releases it together with the error.
        const std::string message = error->message;
        g_error_free(error);
        return message;
    }

    // Taking an int lets a test ask for ids outside the enumeration, such as -1 and 49. The null
    // error pointer asks for the path without a check that it exists.
    static std::string path(int id) { return AppSettings::getPath(static_cast<AppSettings::PathIdType>(id), nullptr); }

    void writeSettings(const std::string& text)
    {
        // The folder may not exist yet, because this is usually called before the first init of a
        // test.
        fs::create_directories(mRoot / "etc" / "talvo-batch-5.13.16");
        writeFile(mRoot / "etc" / "talvo-batch-5.13.16" / "talvo.ini", text);
    }
};

} // namespace

TEST_F(SettingsTest, PathTableOfAWriteableProgramDirectory)
{
    // Back slashes and doubled slashes in the program path are evened out.
    ASSERT_EQ("", init(mRoot.string() + "//bin\\talvo-batch"));
    const std::string root = mRoot.string();
    const std::string work = workDir().string();
    struct Case {
        int id;
        std::string expected;
    };
    // Ids 0 and 1 agree only because no program directory option is set; a later test moves 1 away
    // from the root. Ids 7, 8 and 46 lie inside the table but have no path.
    const Case cases[] = {
        {0, root},
        {1, root},
        {2, root + "/bin"},
        {3, root + "/etc"},
        {4, root + "/share"},
        {5, root + "/data"},
        {6, root + "/help"},
        {7, ""},
        {8, ""},
        {10, work},
        {11, work + "/tmp"},
        {12, work + "/results"},
        {13, root + "/data/talvo_parameters.txt"},
        {16, root + "/data/SuperAtom.dat"},
        {17, root + "/data/SuperAtom_dat.bk"},
        {24, root + "/data/SuperAtom.ind6"},
        {31, root + "/data/SuperAtom.ind6.bk"},
        {32, root + "/data/ScoreTable_Line.txt"},
        {44, root + "/data/OCR_LineConf.txt"},
        {45, root + "/data/OCR_Rewrites.txt"},
        {46, ""},
        {47, root + "/share/poppler"},
        {48, root + "/share/fonts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, path(c.id)) << "path id " << c.id;
    EXPECT_EQ("talvo_parameters.txt", AppSettings::getFileNameWithoutPath(AppSettings::ParameterFile, nullptr));
    // Ids just outside either end of the table give an empty path instead of reading beyond it.
    EXPECT_EQ("", path(-1));
    EXPECT_EQ("", path(49));

    // This has to be a fatal check, since the next line compares the result with a std::string,
    // which must not be done with a null pointer.
    ASSERT_NE(nullptr, AppSettings::getConfigFileName());
    EXPECT_EQ(root + "/etc/talvo-batch-5.13.16/talvo.ini", AppSettings::getConfigFileName());
    EXPECT_TRUE(fs::is_directory(mRoot / "etc" / "talvo-batch-5.13.16"));
    // init creates the folder for the settings file but does not write a file into it.
    EXPECT_FALSE(fs::exists(mRoot / "etc" / "talvo-batch-5.13.16" / "talvo.ini"));
    EXPECT_TRUE(fs::is_directory(workDir() / "tmp"));
    EXPECT_TRUE(fs::is_directory(workDir() / "results"));

    AppSettings::shutdown();
    EXPECT_EQ(nullptr, AppSettings::getConfigFileName());
    EXPECT_EQ(root + "/data", path(5)); // the table outlives the settings file
}

TEST_F(SettingsTest, SettingsFileRenamesFoldersBelowTheirBase)
{
    // Each name is applied below its own base: data and help below the root, fonts below share.
    // WorkDirectory has no effect, the entry under [Other] is ignored, and the back slash in
    // doc\help comes out as a slash.
    writeSettings("# talvo\n[Environment]\nDataDirectory=mydata\nHelpDirectory=doc\\help\n"
                  "FontsDirectory=myfonts\nWorkDirectory=elsewhere\n[Other]\nDataDirectory=ignored\n");
    // The renamed folders must really exist, because init checks them and would stop at the first
    // one it cannot find.
    fs::rename(mRoot / "data", mRoot / "mydata");
    fs::create_directories(mRoot / "share" / "myfonts");

    ASSERT_EQ("", init((mRoot / "bin" / "talvo-batch").string()));
    EXPECT_EQ((mRoot / "mydata").string(), path(5));
    EXPECT_EQ((mRoot / "mydata" / "OCR_CharRules.txt").string(), path(41));
    EXPECT_EQ((mRoot / "doc/help").string(), path(6));
    EXPECT_EQ((mRoot / "share/myfonts").string(), path(48));
    EXPECT_EQ(workDir().string(), path(10));

    // Open settings: a second init changes nothing.
    ASSERT_EQ("", init("/elsewhere/bin/talvo-batch"));
    EXPECT_EQ((mRoot / "bin").string(), path(2));
}

TEST_F(SettingsTest, FailuresNameTheFirstPathThatIsMissing)
{
    struct Case {
        const char* settings;
        const char* removed; // below the root, or null
        std::string message;
    };
    const std::string root = mRoot.string();
    // Each case has a single fault, made either by a settings entry or by a file taken away, so
    // the expected message can only come from that one.
    const Case cases[] = {
        {"[Environment]\nDataDirectory=other\n", nullptr,
         "Could not open parameter file at '" + root + "/other/talvo_parameters.txt'"},
        {"[Environment]\nFontsDirectory=nowhere\n", nullptr,
         "Could not find the fonts directory at '" + root + "/share/nowhere'"},
        {"", "data/talvo_preferences.txt", "Could not open preferences file at '" + root + "/data/talvo_preferences.txt'"},
        {"", "data/PeriodicTable.txt", "Could not open periodic table file at '" + root + "/data/PeriodicTable.txt'"},
        {"", "data/SuperAtom.ind3",
         "Could not open Super Atom Database index file at '" + root + "/data/SuperAtom.ind3'"},
        {"", "data/ScoreTable_Curve.txt",
         "Could not open curve score table file at '" + root + "/data/ScoreTable_Curve.txt'"},
        {"", "data/OCR_CharComp_helvetica.matrix",
         "Could not open OCR helvetica character comparison file at '" + root + "/data/OCR_CharComp_helvetica.matrix'"},
        // Broken settings are no error: the defaults stay.
        {"[Environment\nDataDirectory", nullptr, ""},
    };
    const fs::path saved = mDir / "saved";
    for (const Case& c : cases) {
        // Without closing the settings, the init below would return at once with no error and
        // every failure case would see an empty message.
        AppSettings::shutdown();
        writeSettings(c.settings);
        if (c.removed)
            fs::rename(mRoot / c.removed, saved);
        // removed may be null here: gtest's message stream prints a null pointer as (null).
        EXPECT_EQ(c.message, init((mRoot / "bin" / "talvo-batch").string())) << c.settings << c.removed;
        // Put back at once, so that the next case starts from a complete tree.
        if (c.removed)
            fs::rename(saved, mRoot / c.removed);
    }
    AppSettings::shutdown();
    // An empty program path gives no root to start from, so this failure comes before any file is
    // looked for.
    EXPECT_EQ("Could not locate application root directory", init(""));
}

TEST_F(SettingsTest, DataFolderBelowTheWorkFolderIsFilledFromTheProgramDirectory)
{
    // Neither batch nor engine mode: the data folder is below the work folder.
    Options::OptionStoreFactory::create()->mExecMode = static_cast<Utility::Options::ExecModeType>(0);
    ASSERT_EQ("", init((mRoot / "bin" / "talvo-batch").string()));
    EXPECT_EQ((workDir() / "data").string(), path(5));
    // Checks both directions: the copied files must match their source byte for byte, and the
    // others must not appear in the work folder.
    for (int id = AppSettings::FirstDataFile; id <= AppSettings::LastDataFile; ++id) {
        const std::string name = AppSettings::getDataFileName(id);
        // Ids 17 and 25 to 31 are left out of the copying. 24, the last index file before them, is
        // copied; 17 and 31 are .bk names in the path table.
        const bool checked = id != 17 && (id < 25 || id > 31);
        EXPECT_EQ(checked, fs::exists(workDir() / "data" / name)) << name;
        if (checked) {
            EXPECT_EQ(readFile(mRoot / "data" / name), readFile(workDir() / "data" / name)) << name;
        }
    }

    // The program-directory option moves the copy source; existing copies stay.
    AppSettings::shutdown();
    const fs::path programDir = mDir / "program";
    // One file is enough in the new source, because the other copies already stand in the work
    // folder and are not fetched again.
    fs::create_directories(programDir / "data");
    writeFile(programDir / "data" / "OCR_FontConf.txt", "# from the program directory\n");
    // With its copy gone, this file must be fetched anew, which shows which folder served as the
    // source.
    fs::remove(workDir() / "data" / "OCR_FontConf.txt");
    writeFile(workDir() / "data" / "OCR_LineConf.txt", "# kept\n");
    // The option is set while the settings are closed, because it is the init below that reads it.
    Options::OptionStoreFactory::create()->mProgramDir = programDir;
    ASSERT_EQ("", init((mRoot / "bin" / "talvo-batch").string()));
    EXPECT_EQ(programDir.string(), path(1));
    EXPECT_EQ((programDir / "help").string(), path(6));
    EXPECT_EQ("# from the program directory\n", readFile(workDir() / "data" / "OCR_FontConf.txt"));
    EXPECT_EQ("# kept\n", readFile(workDir() / "data" / "OCR_LineConf.txt"));
}

TEST_F(SettingsTest, WithoutAnErrorPointerNothingIsChecked)
{
    // With an error pointer this missing folder would make init fail.
    fs::remove_all(mRoot / "share");
    AppSettings::init((mRoot / "bin" / "talvo-batch").c_str(), nullptr);
    EXPECT_EQ((mRoot / "share" / "poppler").string(), path(47));
    // Not only the checks are left out: the work folder is not created either.
    EXPECT_FALSE(fs::exists(workDir()));

    // A check after start-up reports what is missing.
    GError* error = nullptr;
    std::string poppler;
    // This overload fills in the path even when the check fails, so the caller has both the path
    // and the error.
    AppSettings::getPath(AppSettings::PopplerDataDir, poppler, &error);
    EXPECT_EQ((mRoot / "share" / "poppler").string(), poppler);
    ASSERT_NE(nullptr, error);
    EXPECT_EQ("Could not find Poppler's data directory at '" + poppler + "'", std::string(error->message));
    g_error_free(error);
}

TEST_F(SettingsTest, FailedDataCheckLeavesNoFolderItMade)
{
    // A data folder named in the settings that the tree does not hold: the
    // folder made for the copies goes again with the failure.
    writeSettings("[Environment]\nDataDirectory=other\n");
    // The path in the message lies in the folder init made itself, so the failure is found only
    // after that folder exists.
    EXPECT_EQ("Could not open parameter file at '" + (mRoot / "other/talvo_parameters.txt").string() + "'",
              init((mRoot / "bin" / "talvo-batch").string()));
    EXPECT_FALSE(fs::exists(mRoot / "other"));

    // A folder that was there stays, with what it holds.
    AppSettings::shutdown();
    // The empty text replaces the earlier settings, so the data folder is the tree's own again.
    writeSettings("");
    fs::remove(mRoot / "data" / "OCR_LineConf.txt");
    EXPECT_EQ("Could not open OCR line config file at '" + (mRoot / "data/OCR_LineConf.txt").string() + "'",
              init((mRoot / "bin" / "talvo-batch").string()));
    // Clean-up after a failure may remove only a folder that this init created; here the folder
    // and its other files were there before.
    EXPECT_TRUE(fs::is_regular_file(mRoot / "data" / "talvo_parameters.txt"));
}

TEST_F(SettingsTest, EmptyDataFileEndsLikeAMissingOne)
{
    struct Case {
        const char* name;
        std::string message; // empty: the file may be empty
    };
    const std::string data = (mRoot / "data").string();
    // The message is the same as for a missing file, so a caller cannot tell the two apart by it.
    // Only the preferences file may be empty.
    const Case cases[] = {
        {"PeriodicTable.txt", "Could not open periodic table file at '" + data + "/PeriodicTable.txt'"},
        {"talvo_parameters.txt", "Could not open parameter file at '" + data + "/talvo_parameters.txt'"},
        {"SuperAtom.dat", "Could not open Super Atom Database at '" + data + "/SuperAtom.dat'"},
        {"ScoreTable_Curve.txt", "Could not open curve score table file at '" + data + "/ScoreTable_Curve.txt'"},
        {"OCR_CharAttr.matrix", "Could not open OCR character attribute file at '" + data + "/OCR_CharAttr.matrix'"},
        {"OCR_NonStd_CharSet.txt",
         "Could not open OCR non-standard character set file at '" + data + "/OCR_NonStd_CharSet.txt'"},
        {"OCR_Rewrites.txt", "Could not open OCR rewrites file at '" + data + "/OCR_Rewrites.txt'"},
        {"SuperAtom.ind2",
         "Could not open Super Atom Database index file at '" + data + "/SuperAtom.ind2'"},
        // Empty preferences hold no option.
        {"talvo_preferences.txt", ""},
    };
    for (const Case& c : cases) {
        const fs::path file = mRoot / "data" / c.name;
        const std::string content = readFile(file);
        writeFile(file, "");
        // Closed before each init, since settings left open by a case that succeeded would skip
        // the check.
        AppSettings::shutdown();
        // In the program's own data folder the file is its own copy source.
        EXPECT_EQ(c.message, init((mRoot / "bin" / "talvo-batch").string())) << c.name;
        // Source and target are the same file here, so an attempt to copy it again must not remove
        // it.
        EXPECT_TRUE(fs::is_regular_file(file)) << c.name;
        // Restored so that the next case has only its own empty file.
        writeFile(file, content);
    }
}

TEST_F(SettingsTest, EmptyCopyInTheWorkFolderIsCopiedAgainAndCopiesArePlacedWhole)
{
    // This mode puts the data folder below the work folder, so that copies and sources are
    // different files.
    Options::OptionStoreFactory::create()->mExecMode = static_cast<Utility::Options::ExecModeType>(0);
    ASSERT_EQ("", init((mRoot / "bin" / "talvo-batch").string()));
    const fs::path copies = workDir() / "data";
    // An empty copy is treated as absent and fetched again, while the changed but non-empty one
    // beside it is kept.
    writeFile(copies / "PeriodicTable.txt", "");
    writeFile(copies / "OCR_LineConf.txt", "# kept\n");

    AppSettings::shutdown();
    ASSERT_EQ("", init((mRoot / "bin" / "talvo-batch").string()));
    EXPECT_EQ(readFile(mRoot / "data" / "PeriodicTable.txt"), readFile(copies / "PeriodicTable.txt"));
    EXPECT_EQ("# kept\n", readFile(copies / "OCR_LineConf.txt"));
    // Every copy is made under a name of its own and placed when whole.
    for (fs::directory_iterator entry(copies), end; entry != end; ++entry)
        EXPECT_NE('.', entry->path().filename().string()[0]) << entry->path();

    // An empty source gives no copy: the copy's message, and nothing placed.
    const std::string shipped = readFile(mRoot / "data" / "ScoreTable_Line.txt");
    writeFile(mRoot / "data" / "ScoreTable_Line.txt", "");
    // The copy has to go too: a filled one would be kept, and init would succeed without looking
    // at the emptied source.
    fs::remove(copies / "ScoreTable_Line.txt");
    AppSettings::shutdown();
    // The message names the place where the copy should be, not the empty source it would have
    // come from.
    EXPECT_EQ("Could not open line score table file at '" + (copies / "ScoreTable_Line.txt").string() + "'",
              init((mRoot / "bin" / "talvo-batch").string()));
    EXPECT_FALSE(fs::exists(copies / "ScoreTable_Line.txt"));
    // The failed copy must not leave its dot-named temporary file behind either.
    for (fs::directory_iterator entry(copies), end; entry != end; ++entry)
        EXPECT_NE('.', entry->path().filename().string()[0]) << entry->path();
    writeFile(mRoot / "data" / "ScoreTable_Line.txt", shipped);
}
