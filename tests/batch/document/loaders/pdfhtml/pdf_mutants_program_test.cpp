// Runs the installed talvo-batch on mutants of a small cairo-drawn PDF
// (tools/fuzz/pdf_mutants.py, fixed seed): numbers set to hostile values,
// lines deleted or repeated, bytes flipped. No run may stop the sanitizers,
// end in an internal error or hang.
//
// By default the first kQuickCount mutants run; TALVO_PDF_MUTANTS=N runs N.
// The CTest test pdf-mutants-full (label fuzz) asks for all 300 and is
// skipped unless TALVO_FUZZ=1 is set: TALVO_FUZZ=1 ctest -L fuzz.

#include "../../../frame/program_tree.h"
#include "../limits_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const int kQuickCount = 40;

// Statuses a damaged or odd PDF may end with: done, a format the program
// does not read, a file that cannot be opened.
bool expectedStatus(int status)
{
    return status == 0 || status == 65 || status == 66;
}

// The inputs the run announced, in order.
std::vector<std::string> loadedInputs(const std::string& out)
{
    std::vector<std::string> loaded;
    const std::string head = "Loading document from '";
    for (std::string::size_type at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
        const std::string::size_type start = at + head.size();
        const std::string::size_type end = out.find("'...", start);
        if (end == std::string::npos)
            break;
        loaded.push_back(fs::path(out.substr(start, end - start)).filename().string());
    }
    return loaded;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

class PdfMutantsProgramTest : public frametest::ProgramTreeTest {
protected:
    // A skipped run installs no program tree.
    void SetUp() override
    {
        if (environment("TALVO_PDF_MUTANTS_NEED_FUZZ") == "1" && environment("TALVO_FUZZ") != "1")
            GTEST_SKIP() << "the full mutant run is asked for with TALVO_FUZZ=1";
        frametest::ProgramTreeTest::SetUp();
    }

    fs::path generator() const { return fs::path(TALVO_SOURCE_DIR) / "tools" / "fuzz" / "pdf_mutants.py"; }

    void expectClean(const limitstest::MeasuredRun& run, const std::string& name)
    {
        ASSERT_FALSE(run.killed) << name;
        EXPECT_EQ(std::string::npos, run.result.err.find("runtime error")) << name << "\n" << run.result.err;
        EXPECT_EQ(std::string::npos, run.result.err.find("Sanitizer")) << name << "\n" << run.result.err;
        EXPECT_TRUE(expectedStatus(run.result.status)) << name << ": " << run.result.status << "\n"
                                                       << run.result.err;
    }
};

} // namespace

TEST_F(PdfMutantsProgramTest, MutantsOfACairoDrawingEndCleanly)
{
    const std::string asked = environment("TALVO_PDF_MUTANTS");
    const int count = asked.empty() ? kQuickCount : std::atoi(asked.c_str());
    ASSERT_GT(count, 0) << asked;
    const fs::path folder = mDir / "home" / "mutants";
    const fs::path out = mDir / "home" / "out";
    fs::create_directories(out);
    limitstest::runScript(generator(), {folder.string(), "--count", std::to_string(count)});
    std::vector<std::string> inputs = limitstest::filesIn(folder);
    ASSERT_EQ(static_cast<size_t>(count) + 1, inputs.size());

    // Several inputs to a run, as the program's start-up under the
    // sanitizers is slow; a run ends at a file that fails, and the next one
    // starts after it.
    size_t next = 0;
    int runs = 0;
    while (next < inputs.size()) {
        // The inputs before -d, which takes the words after it.
        std::vector<std::string> args;
        for (size_t i = next; i < inputs.size(); ++i)
            args.push_back((folder / inputs[i]).string());
        args.push_back("-d");
        args.push_back(out.string());
        const limitstest::MeasuredRun run = limitstest::runMeasured(mProgram, mDir / "home", mDir, args, 600);
        ++runs;
        const std::vector<std::string> loaded = loadedInputs(run.result.out);
        const std::string last = loaded.empty() ? inputs[next] : loaded.back();
        expectClean(run, last);
        // Every input up to the last announced one was read, in order.
        ASSERT_FALSE(loaded.empty()) << run.result.out << run.result.err;
        for (size_t i = 0; i < loaded.size(); ++i)
            ASSERT_EQ(inputs[next + i], loaded[i]);
        next += loaded.size();
        if (HasFailure())
            break;
    }
    std::cout << inputs.size() << " files in " << runs << " runs\n";
}

TEST_F(PdfMutantsProgramTest, CoordinatesAtTheEndsOfTheIntRangeEndCleanly)
{
    // One number of the drawing's page content each.
    struct Case {
        const char* name;
        const char* old;
        const char* replacement;
    };
    const Case cases[] = {
        {"page matrix x scale", "1 0 0 -1 0 160 cm", "-2147483648 0 0 -1 0 160 cm"},
        {"page matrix y offset", "1 0 0 -1 0 160 cm", "1 0 0 -1 0 2147483647 cm"},
        {"line end", "40 110 l", "40 -2147483648 l"},
        {"line start", "57.32 100 m", "2147483647 100 m"},
        {"line start far out", "57.32 100 m", "-4294967296 100 m"},
        {"text matrix", "9 0 0 -9 73.320312 50 Tm", "9 0 0 -9 -2147483648 50 Tm"},
    };
    const fs::path folder = mDir / "home" / "edited";
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "edited-" + std::to_string(++n) + ".pdf";
        limitstest::runScript(generator(), {folder.string(), "--edit", c.old, c.replacement, name});
        const limitstest::MeasuredRun run =
            limitstest::runMeasured(mProgram, mDir / "home", mDir, {(folder / name).string()}, 300);
        expectClean(run, c.name);
    }
    // The fuzz regressions of the same kind, drawings of their own.
    // Their results go to the home folder, not beside them.
    const fs::path regressions = fs::path(TALVO_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / "pdf";
    for (const char* name : {"line-int-min.pdf", "page-matrix-int-min-scaled-font-leak.pdf"}) {
        const limitstest::MeasuredRun run = limitstest::runMeasured(
            mProgram, mDir / "home", mDir, {(regressions / name).string(), "-d", (mDir / "home").string()}, 300);
        expectClean(run, name);
    }
}
