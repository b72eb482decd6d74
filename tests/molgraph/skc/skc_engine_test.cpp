// Sketches embedded in engine streams, through the installed talvo-batch.
// Skipped when the program and its data folder are not built in this tree.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "SkcTestSupport.h"
#include "molgraph/ct/MolCT.h"

namespace {

namespace fs = boost::filesystem;

// A file that cannot be opened reads as the empty string, since the stream iterators then start at
// the end.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command without a shell in dir; standard output and error go to
// files there. Answers the exit status, -1 when it did not exit.
int runIn(const fs::path& dir, std::vector<std::string> words, std::string* out = nullptr)
{
    // The next call in the same dir truncates both output files, so a caller must read them before
    // running another command there.
    const fs::path outFile = dir / "stdout.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        // _exit rather than exit ends the child, because exit would run the test program's own
        // handlers and flush its copied buffers a second time.
        if (o < 0 || e < 0 || in < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || dup2(in, 0) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(127);
        setenv("HOME", dir.c_str(), 1);
        // The system libraries' leaks are suppressed as under ctest.
        const char* lsan = getenv("LSAN_OPTIONS");
        std::string options = lsan ? lsan : "suppressions=" + std::string(TALVO_SOURCE_DIR) + "/scripts/lsan.supp";
        // The colon starts a further option; without it the list of matched suppressions could end
        // up in stderr.txt, where the tests look for messages.
        setenv("LSAN_OPTIONS", (options + ":print_suppressions=0").c_str(), 1);
        std::vector<char*> argv;
        // The pointers refer to the strings in words, the function's own copy, which lasts until
        // execvp replaces the process. execvp needs the null pointer as its end mark.
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A failed fork returns here before waitpid, where a pid of -1 would mean waiting for some
    // other child. A command ended by a signal counts as not exited.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    if (out)
        *out = readFile(outFile);
    return WEXITSTATUS(status);
}

// The SDfile records of a file.
std::vector<std::string> sdRecords(const fs::path& path)
{
    std::vector<std::string> records;
    std::istringstream in(readFile(path));
    std::string line, record;
    // A record counts once its $$$$ line is reached, so text after the last one is dropped.
    // getline takes the line end off, and it is put back because dataItem searches for it.
    while (std::getline(in, line)) {
        if (line == "$$$$") {
            records.push_back(record);
            record.clear();
        } else {
            record += line + "\n";
        }
    }
    return records;
}

// The value of a data item of an SDfile record.
std::string dataItem(const std::string& record, const std::string& name)
{
    std::string::size_type at = record.find("<" + name + ">\n");
    if (at == std::string::npos)
        return std::string();
    at = record.find('\n', at) + 1;
    // Without a further line end find gives npos, and substr then takes the rest of the record. A
    // missing item and an empty one both give the empty string.
    return record.substr(at, record.find('\n', at) - at);
}

int atomCountOf(const std::string& record)
{
    std::istringstream in(record);
    std::string line;
    // The loop stops on the fourth line, the counts line of a molfile, whose first three columns
    // hold the atom count.
    for (int i = 0; i < 4 && std::getline(in, line); ++i) {
    }
    return line.size() >= 3 ? std::atoi(line.substr(0, 3).c_str()) : -1;
}

// The program is installed once for the suite into a temporary folder, and each test runs in its
// own folder below it. An empty sProgram means there is nothing to run, which SetUp turns into a
// skip.
class IsisSketchEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path build(TALVO_BINARY_DIR);
        if (!fs::exists(build / "bin" / "talvo-batch") || !fs::exists(build / "data"))
            return;
        sDir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("talvo-skc-%%%%-%%%%-%%%%");
        fs::create_directories(sDir);
        if (runIn(sDir, {"cmake", "--install", build.string(), "--prefix", (sDir / "root").string()}) == 0)
            sProgram = sDir / "root" / "bin" / "talvo-batch";
    }
    static void TearDownTestSuite()
    {
        boost::system::error_code error;
        if (!sDir.empty())
            fs::remove_all(sDir, error);
    }

    void SetUp() override
    {
        if (sProgram.empty())
            GTEST_SKIP() << "talvo-batch and its data are not built in " << TALVO_BINARY_DIR;
        mWork = sDir / fs::unique_path("run-%%%%-%%%%");
        fs::create_directories(mWork);
    }

    // An engine stream named name with the sketch bytes as the one object,
    // kind 2, of its one page; then talvo-batch in engine mode on it.
    int runEngine(const std::string& name, const std::string& sketch)
    {
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before the tool opens it.
        std::ofstream(mWork.string() + "/" + name + ".skc", std::ios::binary) << sketch;
        std::ofstream(mWork.string() + "/" + name + ".json")
            << "{\"source\": \"" << name << ".pdf\", \"pages\": [{\"id\": 0, \"width\": 595, \"height\": 842, "
            << "\"objects\": [{\"kind\": 2, \"file\": \"" << name
            << ".skc\", \"id\": 1, \"placement\": [100, 100, 200, 100]}]}]}";
        const std::string tool = std::string(TALVO_SOURCE_DIR) + "/tools/engine-stream/make_engine_stream.py";
        // -2 tells a failed stream build from a failed talvo-batch run, because runIn answers -1
        // or an exit status from 0 up.
        if (runIn(mWork, {"/usr/bin/python3", tool, name + ".json", name}) != 0)
            return -2;
        // The bare name resolves because runIn changes into mWork. From here on stderr.txt holds
        // the output of talvo-batch, no longer that of the tool.
        return runIn(mWork, {sProgram.string(), "--engine", name});
    }

    static std::string fixture(const char* name)
    {
        return readFile(fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "skc" / name);
    }

    static fs::path sDir;
    static fs::path sProgram;
    fs::path mWork;
};

fs::path IsisSketchEngine::sDir;
fs::path IsisSketchEngine::sProgram;

} // namespace

TEST_F(IsisSketchEngine, ExpandedSketchBecomesOneRecord)
{
    ASSERT_EQ(runEngine("s1", fixture("worked_example.skc")), 0) << readFile(mWork / "stderr.txt");
    std::vector<std::string> records = sdRecords(mWork / "s1.sdf");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(dataItem(records[0], "OBJECT.NUMBER"), "1");
    if (::access("/usr/bin/obabel", X_OK) == 0) {
        std::string smiles;
        ASSERT_EQ(runIn(mWork, {"/usr/bin/obabel", "-isdf", "s1.sdf", "-ocan"}, &smiles), 0);
        // obabel writes the SMILES first and the title after a tab, so the text is cut at the
        // first tab or line end.
        EXPECT_EQ(smiles.substr(0, smiles.find_first_of("\t\n")), "CCO");
    }
}

TEST_F(IsisSketchEngine, TwoMoleculesBecomeTwoRecords)
{
    ASSERT_EQ(runEngine("s2", fixture("two_molecules.skc")), 0) << readFile(mWork / "stderr.txt");
    std::vector<std::string> records = sdRecords(mWork / "s2.sdf");
    ASSERT_EQ(records.size(), 2u);
    for (const std::string& record : records) {
        EXPECT_EQ(dataItem(record, "OBJECT.NUMBER"), "1");
        EXPECT_EQ(atomCountOf(record), 2);
    }
}

TEST_F(IsisSketchEngine, SketchCutShortGivesWhatItHeld)
{
    // Cut inside the second molecule's nitrogen: the first molecule is whole,
    // the second holds its carbon.
    std::string whole = fixture("two_molecules.skc");
    // This also catches a missing fixture: for an empty string, size() - 22 would wrap round to a
    // huge number.
    ASSERT_GT(whole.size(), 30u);
    std::string cut = whole.substr(0, whole.size() - 22);
    // The reader's own result is the measure: the engine must give one record per table, in the
    // same order and with the same atom counts.
    std::list<CT::MolCT> held;
    ASSERT_TRUE(SkcTest::readList(cut, held));
    ASSERT_EQ(held.size(), 2u);
    ASSERT_EQ(held.back().atomCount(), 1);

    ASSERT_EQ(runEngine("s3", cut), 0) << readFile(mWork / "stderr.txt");
    std::vector<std::string> records = sdRecords(mWork / "s3.sdf");
    ASSERT_EQ(records.size(), held.size());
    std::list<CT::MolCT>::const_iterator molCT = held.begin();
    for (const std::string& record : records)
        EXPECT_EQ(atomCountOf(record), (molCT++)->atomCount());
}

TEST_F(IsisSketchEngine, SketchCutShortIsNamedInAWarningAndMarkedFaulty)
{
    // Cut inside the second molecule: the first is whole and stays as it
    // was, the second keeps its carbon and is marked faulty.
    const std::string whole = fixture("two_molecules.skc");
    ASSERT_GT(whole.size(), 30u);
    const std::string cut = whole.substr(0, whole.size() - 22);
    std::istringstream in(cut);
    // The reader is driven directly here because the expected warning needs its stop offset, which
    // a plain list of tables does not carry.
    IO::Isis::IsisSketchReader reader;
    std::list<CT::MolCT> held;
    reader.setStream(in);
    reader.setMolCTList(&held);
    ASSERT_TRUE(reader.readMolecule());
    ASSERT_TRUE(reader.isPartialRead());
    ASSERT_GT(reader.getStopOffset(), 0);

    ASSERT_EQ(runEngine("s4", cut), 0) << readFile(mWork / "stderr.txt");
    const std::string warning = "WARNING: Object 1 on page 1: ISIS sketch read only in part, reading stopped at byte "
                                + std::to_string(reader.getStopOffset()) + " of " + std::to_string(cut.size())
                                + "; the structure it stopped in is marked faulty\n";
    const std::string err = readFile(mWork / "stderr.txt");
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    std::vector<std::string> records = sdRecords(mWork / "s4.sdf");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(dataItem(records[0], "FAULTY"), "NO");
    EXPECT_EQ(dataItem(records[1], "FAULTY"), "YES");
    EXPECT_EQ(atomCountOf(records[1]), 1);

    // The whole sketch says nothing and is not faulty.
    ASSERT_EQ(runEngine("s5", whole), 0) << readFile(mWork / "stderr.txt");
    EXPECT_EQ(readFile(mWork / "stderr.txt").find("ISIS sketch read only in part"), std::string::npos);
    for (const std::string& record : sdRecords(mWork / "s5.sdf"))
        EXPECT_EQ(dataItem(record, "FAULTY"), "NO");
}
