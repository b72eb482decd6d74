// Eight runs of the installed talvo-batch at once, one document each, with
// one HOME and one output folder, as a scheduler starts them: every run
// writes what it writes alone, and the work folder keeps nothing of them.

#include "../loaders/engine/engine_test_support.h"
#include "../program_runs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

std::string pageWith(const std::string& fields)
{
    return R"({"id": 0, "width": 595, "height": 842, )" + fields + "}";
}

std::string streamOf(const std::string& page)
{
    return R"({"source": "doc.pdf", "pages": [)" + page + "]}";
}

const char* const kEthanolImage = R"({"tiff": "blank.tif", "id": 0, "placement": [10, 10, 16, 12]})";

// One document and its options; inputs sharing a base name write different
// formats, so only their temporary files could meet.
struct Job {
    std::string input;
    std::vector<std::string> options;
};

const std::vector<Job> kJobs = {
    {"ethanol", {"--engine", "-f", "sdf,xml"}},
    {"picture", {"--engine", "-f", "xml", "--create-empty-output"}},
    {"mixed", {"--engine", "-f", "mol,cml", "-l"}},
    {"doc4", {"--engine", "-f", "sdf"}},
    {"image.pdf", {"-f", "xml", "--create-empty-output", "-l"}},
    {"pattern.pdf", {"-f", "xml", "--create-empty-output"}},
    {"sizes.pdf", {"-f", "xml,sdf", "--create-empty-output", "-l"}},
    {"doc4.pdf", {"-f", "xml", "--create-empty-output", "-p", "1-2"}},
};

// What may differ between two runs of one document: the times of writing
// in MDL header lines, the log's start time, the time each step took and
// the run's total time.
std::string withoutStepTimes(std::string line)
{
    for (std::string::size_type at = line.find("(in "); at != std::string::npos; at = line.find("(in ", at + 1)) {
        const std::string::size_type end = line.find(" sec)", at);
        if (end != std::string::npos && line.find_first_not_of("0123456789.", at + 4) == end)
            line.replace(at + 4, end - at - 4, "<time>");
    }
    return line;
}

std::string withoutTimes(const std::string& text)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        line = withoutStepTimes(line);
        if (line.find("$MDL  REV") != std::string::npos || line.find("TalvoBat") != std::string::npos)
            line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }),
                       line.end());
        if (line.compare(0, 17, " Time and date:  ") == 0 || line.compare(0, 22, "Total execution time: ") == 0)
            line = "<time>";
        kept += line + "\n";
    }
    return kept;
}

// Every file below folder by its name, times taken out.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (fs::directory_iterator entry(folder), end; entry != end; ++entry)
        files[entry->path().filename().string()] = withoutTimes(frametest::readFile(entry->path()));
    return files;
}

class ConcurrentRunsTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        ProgramTreeTest::SetUp();
        fs::create_directories(inputs());
        const std::string pdfs = "/usr/bin/python3 '" + std::string(TALVO_SOURCE_DIR)
                                 + "/tests/data/pdfhtml/make_pdfs.py' '" + inputs().string() + "'";
        ASSERT_EQ(0, std::system(pdfs.c_str())) << pdfs;
        fs::rename(inputs() / "ten.pdf", inputs() / "doc4.pdf");
        const std::string ethanol = R"({"kind": 3, "file": "ethanol.cml", "id": 7, "placement": [100, 100, 50, 50]})";
        const std::string pair = R"({"kind": 3, "file": "two-molecules.cml", "id": 3, "placement": [300, 80, 90, 60]})";
        enginetest::makeStream(streamOf(pageWith(R"("objects": [)" + ethanol + "]")), inputs() / "ethanol");
        enginetest::makeStream(streamOf(pageWith(R"("images": [)" + std::string(kEthanolImage) + "]")),
                               inputs() / "picture");
        enginetest::makeStream(streamOf(pageWith(R"("images": [{"tiff": "blank.tif", "id": 0,
                                   "placement": [10, 10, 16, 12], "molfile": "ethanol.mol"}], "objects": [)"
                                                 + pair + "]")),
                               inputs() / "mixed");
        enginetest::makeStream(streamOf(pageWith(R"("images": [)" + std::string(kEthanolImage) + R"(], "objects": [)"
                                                 + ethanol + ", " + pair + "]")),
                               inputs() / "doc4");
    }

    fs::path home() const { return mDir / "home"; }
    fs::path inputs() const { return home() / "in"; }
    fs::path output() const { return home() / "out"; }

    runtest::Run runOf(const Job& job, const std::string& stem) const
    {
        std::vector<std::string> args = job.options;
        args.insert(args.end(), {"-d", output().string(), inputs().string() + "/" + job.input});
        return runtest::Run{args, home(), home(), mDir / stem, mUnprivileged};
    }

    // As nobody when the test may drop privileges: the tree stays root's,
    // so the first runs also copy the data files into the one work folder.
    void prepareUser()
    {
        mUnprivileged = geteuid() == 0;
        if (!mUnprivileged)
            return;
        const auto open = [](const fs::path& path) {
            const fs::file_status status = fs::symlink_status(path);
            if (!fs::is_symlink(status))
                fs::permissions(path, fs::add_perms | fs::others_read
                                          | (fs::is_directory(status) || (status.permissions() & fs::owner_exe)
                                                 ? fs::others_exe
                                                 : fs::no_perms));
        };
        open(mDir);
        for (fs::recursive_directory_iterator entry(mDir), end; entry != end; ++entry)
            open(entry->path());
        ASSERT_EQ(0, lchown(home().c_str(), frametest::kNobody, frametest::kNobody));
        for (fs::recursive_directory_iterator entry(home()), end; entry != end; ++entry)
            ASSERT_EQ(0, lchown(entry->path().c_str(), frametest::kNobody, frametest::kNobody)) << entry->path();
    }

    bool mUnprivileged = false;
};

} // namespace

TEST_F(ConcurrentRunsTest, EightRunsAtOnceWriteWhatEachWritesAlone)
{
    fs::create_directories(output());
    // Fontconfig makes its cache folder on first use; eight runs making it
    // at once may find it taken and say so on the error stream.
    fs::create_directories(home() / ".cache" / "fontconfig");
    prepareUser();

    // All at once first, on a fresh work folder.
    std::vector<runtest::Run> runs;
    for (size_t i = 0; i < kJobs.size(); ++i)
        runs.push_back(runOf(kJobs[i], "together" + std::to_string(i)));
    const std::vector<Result> together = runtest::runTogether(mProgram, runs);
    const std::map<std::string, std::string> togetherFiles = filesIn(output());

    // Then each alone, its outputs taken away before the next.
    std::map<std::string, std::string> aloneFiles;
    for (size_t i = 0; i < kJobs.size(); ++i) {
        const std::string what = kJobs[i].input;
        fs::remove_all(output());
        fs::create_directories(output());
        if (mUnprivileged) {
            ASSERT_EQ(0, lchown(output().c_str(), frametest::kNobody, frametest::kNobody));
        }
        const Result alone = runtest::finish(runtest::start(mProgram, runOf(kJobs[i], "alone")));
        EXPECT_EQ(alone.status, together[i].status) << what << "\n" << together[i].err;
        EXPECT_EQ(alone.err, together[i].err) << what;
        EXPECT_EQ(withoutTimes(alone.out), withoutTimes(together[i].out)) << what;
        const std::map<std::string, std::string> files = filesIn(output());
        EXPECT_FALSE(files.empty()) << what;
        for (const auto& file : files)
            EXPECT_TRUE(aloneFiles.insert(file).second) << "two runs write " << file.first;
    }
    EXPECT_EQ(0, together[0].status) << together[0].err;

    // The same files with the same content, nothing more: no temporary file
    // is left beside them.
    std::vector<std::string> aloneNames, togetherNames;
    for (const auto& file : aloneFiles)
        aloneNames.push_back(file.first);
    for (const auto& file : togetherFiles)
        togetherNames.push_back(file.first);
    EXPECT_EQ(aloneNames, togetherNames);
    for (const auto& file : aloneFiles) {
        const auto found = togetherFiles.find(file.first);
        if (found != togetherFiles.end()) {
            EXPECT_EQ(file.second, found->second) << file.first;
        }
    }

    const fs::path tmp = workDir() / "tmp";
    ASSERT_TRUE(fs::is_directory(tmp));
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
    EXPECT_TRUE(fs::is_empty(workDir() / "results"));
    if (mUnprivileged) {
        // The data files every run copied into the work folder are whole.
        for (fs::directory_iterator entry(mRoot / "data"), end; entry != end; ++entry) {
            const fs::path copy = workDir() / "data" / entry->path().filename();
            if (fs::exists(copy)) {
                EXPECT_EQ(frametest::readFile(entry->path()), frametest::readFile(copy)) << copy;
            }
        }
        for (fs::directory_iterator entry(workDir() / "data"), end; entry != end; ++entry)
            EXPECT_NE('.', entry->path().filename().string()[0]) << "a copy left under its own name";
    }
}
