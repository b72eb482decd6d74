// Empties and halves each data file of the installed program tree in turn:
// the run ends 78 or 74 naming the file and changes no other data file, and
// once the files are back the next run reads the sample as before. The preferences file is the one
// that may be empty: it holds no option until one is set.

#include "program_tree.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

const fs::path kSample = fs::path(TALVO_SOURCE_DIR) / "samples" / "benzoic-acid.png";

class DataFilesTest : public frametest::ProgramTreeTest {
protected:
    fs::path home() const { return mDir / "home"; }

    Result runSample() { return run({kSample.string(), "-d", home().string()}); }

    // The sample's OH label, read as a superatom.
    bool readsTheSample(const Result& result)
    {
        const std::string sdf = frametest::readFile(home() / "benzoic-acid.sdf");
        boost::system::error_code error;
        fs::remove(home() / "benzoic-acid.sdf", error);
        return result.status == 0 && sdf.find("M  SMT   1 OH\n") != std::string::npos;
    }
};

} // namespace

TEST_F(DataFilesTest, EmptyOrHalvedDataFileIsNamedAndNeverRebuilt)
{
    ASSERT_TRUE(readsTheSample(runSample())) << "the whole tree reads the sample";
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(mRoot / "data"), end; entry != end; ++entry)
        if (entry->path().filename() != "talvo_preferences.txt")
            files.push_back(entry->path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 23u);
    std::map<fs::path, std::string> shipped;
    for (const fs::path& file : files)
        shipped[file] = frametest::readFile(file);

    for (const fs::path& file : files) {
        const std::string& whole = shipped[file];
        for (const bool halved : {false, true}) {
            const std::string what = file.filename().string() + (halved ? " halved" : " emptied");
            frametest::writeFile(file, halved ? whole.substr(0, whole.size() / 2) : std::string());
            const Result result = runSample();
            EXPECT_TRUE(result.status == 78 || result.status == 74) << what << ": " << result.status << "\n"
                                                                    << result.err;
            EXPECT_NE(std::string::npos, result.err.find(file.string())) << what << "\n" << result.err;
            EXPECT_FALSE(fs::exists(home() / "benzoic-acid.sdf")) << what;
            // Nothing of the tree was rewritten meanwhile.
            for (const fs::path& other : files)
                EXPECT_TRUE(other == file || shipped[other] == frametest::readFile(other))
                    << what << " changed " << other.filename();
        }
        frametest::writeFile(file, whole);
    }
    // Every file is back as shipped and none was rewritten meanwhile: the
    // tree reads the sample as before.
    EXPECT_TRUE(readsTheSample(runSample())) << "the restored tree";
}
