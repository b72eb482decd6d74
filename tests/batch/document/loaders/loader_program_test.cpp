// Runs the installed talvo-batch on picture files and checks what loading
// prints and how the run ends.

#include "../../frame/program_tree.h"
#include "../document_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

class LoaderProgramTest : public frametest::ProgramTreeTest {
protected:
    fs::path home() const { return mDir / "home"; }

    fs::path place(const std::string& fixture, const std::string& name)
    {
        const fs::path target = home() / name;
        fs::copy_file(doctest::fixture(fixture), target, fs::copy_option::overwrite_if_exists);
        return target;
    }

    // The exit block of an error, with its reason when there is one.
    static std::string errorBlock(const std::string& message, int status, const std::string& reason = "")
    {
        return "\nERROR: " + message + "\n" + (reason.empty() ? "" : "Reason: " + reason + "\n") +
               "Exiting with an exit code of " + std::to_string(status) + "...\n";
    }

    // The loading line of input as the program announced it (the command
    // line gives the bare name; the frame may have resolved it).
    std::string loading(const std::string& out, const fs::path& input)
    {
        const std::string head = "\nLoading document from '";
        const std::string::size_type start = out.find(head);
        const std::string::size_type end = out.find("'...\n", start);
        if (start == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "no loading line in: " << out;
            return "no loading line";
        }
        const std::string announced = out.substr(start + head.size(), end - start - head.size());
        const fs::path resolved = fs::path(announced).is_absolute() ? fs::path(announced) : home() / announced;
        EXPECT_EQ((home() / input.filename()).string(), resolved.lexically_normal().string());
        return head + announced + "'...\n";
    }
};

} // namespace

TEST_F(LoaderProgramTest, FailuresEndWithTheirCodes)
{
    const fs::path notes = home() / "notes.xyz";
    frametest::writeFile(notes, "some notes");
    const fs::path text = home() / "text.png";
    frametest::writeFile(text, "not a picture");
    struct Case {
        fs::path input;
        std::string message;
        int status;
        bool announced;
    };
    const Case cases[] = {
        {notes, "The input file has an invalid file type", 65, true},
        {home() / "missing.png", "Cannot find the input file", 66, true},
        {place("wide32768.tif", "wide.tif"), "Cannot open the input file", 66, true},
        {text, "The input file has an invalid file format", 65, true},
    };
    for (const Case& c : cases) {
        const Result result = run({c.input.filename().string()});
        EXPECT_EQ(c.status, result.status) << c.input;
        EXPECT_EQ(errorBlock(c.message, c.status), result.err) << c.input;
        const std::string out = frametest::beforeTotalTime(result.out);
        EXPECT_NE(std::string::npos, out.find(loading(out, c.input))) << out;
        EXPECT_EQ(std::string::npos, out.find("Document loaded successfully")) << out;
    }
}

TEST_F(LoaderProgramTest, PicturesLoadAndTheirRegionsAreChecked)
{
    const fs::path wide = place("wide32767.tif", "wide.tif");
    const fs::path png = place("molecule.png", "scan.PNG");
    const fs::path tiff = place("resolution.tif", "scan.Tif");
    for (const fs::path& input : {wide, png, tiff}) {
        const Result result = run({input.filename().string()});
        EXPECT_EQ(0, result.status) << input << result.err;
        const std::string out = frametest::beforeTotalTime(result.out);
        EXPECT_NE(std::string::npos, out.find(loading(out, input) + "Document loaded successfully\n\n")) << out;
    }

    const std::string usage = "The application is not used properly";
    struct Case {
        const char* regions;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {"[]", 64, "Could not find squared brackets in the selected regions command-line option"},
        {"[1:30,100]", 64, "Not enough points are specified in the selected region of '1:30,100'"},
        {"[1,2,3,4,5,6,7]", 64, "Could not find an Y coordinate from '1,2,3,4,5,6,7'"},
        {"[30,100,500,200]", 0, ""},
    };
    for (const Case& c : cases) {
        const Result result = run({std::string("--selected-regions=") + c.regions, png.filename().string()});
        EXPECT_EQ(c.status, result.status) << c.regions;
        const std::string out = frametest::beforeTotalTime(result.out);
        if (c.status != 0) {
            EXPECT_EQ(errorBlock(usage, c.status, c.reason), result.err) << c.regions;
            EXPECT_EQ(std::string::npos, out.find("Document loaded successfully")) << out;
        } else {
            EXPECT_NE(std::string::npos,
                      out.find(loading(out, png) + "Unmarking unselected images\n\nDocument loaded successfully\n\n"))
                << out;
        }
    }
}

TEST_F(LoaderProgramTest, LogCarriesTheLoadingLines)
{
    const fs::path png = place("molecule.png", "molecule.png");
    const Result result = run({"--log", "--selected-regions=[0,0,10,10]", png.filename().string()});
    EXPECT_EQ(0, result.status) << result.err;
    const std::string log = frametest::readFile(home() / "molecule.log");
    EXPECT_NE(std::string::npos,
              log.find(loading(log, png) + "Unmarking unselected images\n\nDocument loaded successfully\n\n"))
        << log;
}
