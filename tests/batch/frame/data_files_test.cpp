// Empties, halves and fills with random bytes each data file of the
// installed program tree in turn: an emptied file ends the run 78 or 74
// naming the file, a damaged one 74 naming the file, the field and its
// offset; no other data file changes, and once the files are back the next
// run reads the sample as before. The preferences file is the one that may
// be empty: it holds no option until one is set.

#include "program_tree.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <map>
#include <random>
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

// Bytes of no form at all, the same every run.
std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(std::max<size_t>(size, 64), '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

TEST_F(DataFilesTest, DamagedDataFileIsNamedWithItsFieldAndNeverRebuilt)
{
    ASSERT_TRUE(readsTheSample(runSample())) << "the whole tree reads the sample";
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(mRoot / "data"), end; entry != end; ++entry)
        files.push_back(entry->path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 25u);
    std::map<fs::path, std::string> shipped;
    for (const fs::path& file : files)
        shipped[file] = frametest::readFile(file);

    enum Damage { Emptied, Halved, Random };
    unsigned seed = 1;
    for (const fs::path& file : files) {
        const std::string& whole = shipped[file];
        // The preferences hold no option until one is set: empty is whole.
        const bool preferences = file.filename() == "talvo_preferences.txt";
        for (const Damage damage : {Emptied, Halved, Random}) {
            if (preferences && damage == Emptied)
                continue;
            const char* names[] = {" emptied", " halved", " of random bytes"};
            const std::string what = file.filename().string() + names[damage];
            frametest::writeFile(file, damage == Emptied  ? std::string()
                                       : damage == Halved ? whole.substr(0, whole.size() / 2)
                                                          : randomBytes(whole.size(), seed++));
            const Result result = runSample();
            EXPECT_FALSE(fs::exists(home() / "benzoic-acid.sdf")) << what;
            if (damage == Emptied) {
                // An empty file is missing: replaced from the tree, which has none.
                EXPECT_TRUE(result.status == 78 || result.status == 74) << what << ": " << result.status << "\n"
                                                                        << result.err;
                EXPECT_NE(std::string::npos, result.err.find(file.string())) << what << "\n" << result.err;
            } else {
                // A file that is there cannot be loaded: one status, the file,
                // the field and its offset.
                EXPECT_EQ(74, result.status) << what << "\n" << result.err;
                EXPECT_NE(std::string::npos, result.err.find("\nERROR: Cannot load a data file\n")) << what << "\n"
                                                                                                 << result.err;
                const std::string reason = "\nReason: " + file.string() + ": ";
                const size_t at = result.err.find(reason);
                EXPECT_NE(std::string::npos, at) << what << "\n" << result.err;
                const size_t lineEnd = result.err.find('\n', at + 1);
                const std::string line = at == std::string::npos ? "" : result.err.substr(at, lineEnd - at);
                EXPECT_NE(std::string::npos, line.find(" at byte ")) << what << "\n" << result.err;
                EXPECT_EQ(std::string::npos, result.err.find("Could not open")) << what << "\n" << result.err;
            }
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
