// Runs the installed talvo-batch in engine mode on streams whose structure
// object is a CDX file made by the encoder under tests/tools/cdx.

#include "../../../frame/program_tree.h"
#include "../engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using enginetest::capture;
using frametest::Result;

// Answers the one-line value below a data item's header, or an empty string when the header is
// absent. For "> 1 <OBJECT.NUMBER>", a newline and "1", the value starts right after the header's
// newline and stops before the next one, giving "1".
std::string dataItem(const std::string& sdf, const std::string& name)
{
    const std::string head = "> 1 <" + name + ">\n";
    const std::string::size_type start = sdf.find(head);
    if (start == std::string::npos)
        return std::string();
    // Without a closing newline this is npos; the count then stays larger than the text and substr
    // clips it to the rest.
    const std::string::size_type end = sdf.find('\n', start + head.size());
    return sdf.substr(start + head.size(), end - start - head.size());
}

// Gives each test its CDX object, the stream around it and the engine run, all within the home
// folder of the program tree.
class CdxEngineProgramTest : public frametest::ProgramTreeTest {
protected:
    fs::path home() const { return mDir / "home"; }

    // An ethanol CDX in a layout of another producer: document at offset 28.
    std::string makeEthanolCdx()
    {
        const fs::path cdxml = home() / "ethanol.cdxml";
        const fs::path cdx = home() / "ethanol.cdx";
        int status = -1;
        capture("obabel -:CCO --gen2d -ocdxml -O '" + cdxml.string() + "' 2>/dev/null", &status);
        // EXPECT, because ASSERT can only be used in functions that return void; the callers check
        // the returned bytes instead.
        EXPECT_EQ(0, status);
        const fs::path encoder = fs::path(TALVO_SOURCE_DIR) / "tests" / "tools" / "cdx" / "cdx_encode.py";
        capture("/usr/bin/python3 '" + encoder.string() + "' cdxml '" + cdxml.string() + "' '" + cdx.string() +
                    "' --header28 --unknown",
                &status);
        EXPECT_EQ(0, status);
        return enginetest::readBytes(cdx);
    }

    // A stream with the file as its kind-1 object, more stream data after it.
    void makeStream(const fs::path& object)
    {
        // The path is spliced into the JSON unescaped, so it must hold no quote or backslash.
        const std::string description =
            R"({"source": "doc.pdf", "pages": [{"id": 0, "width": 595, "height": 842, "objects": [{"kind": 1, "file": ")" +
            object.string() +
            R"(", "id": 4, "placement": [100, 100, 50, 50]}], "text": {"hex": "0000800100000000564a434430313030"}}]})";
        enginetest::makeStream(description, home() / "stream1");
    }

    // The bare name is the file makeStream writes to the home folder; the result is looked for
    // beside it as stream1.sdf.
    Result runEngine() { return run({"--engine", "stream1"}); }

    // The undefined-behaviour sanitiser by default reports and carries on, so the exit status
    // alone would not show its findings.
    static void expectClean(const Result& result)
    {
        EXPECT_EQ(std::string::npos, result.err.find("runtime error")) << result.err;
        EXPECT_EQ(std::string::npos, result.err.find("AddressSanitizer")) << result.err;
    }
};

} // namespace

// Sends ethanol full circle: SMILES to CDXML, to CDX, through the engine to an SDfile, and back to
// SMILES by RDKit.
TEST_F(CdxEngineProgramTest, CdxObjectBecomesTheStructureOfItsPage)
{
    if (capture("command -v obabel").empty())
        GTEST_SKIP() << "obabel is missing";
    ASSERT_FALSE(makeEthanolCdx().empty());
    makeStream(home() / "ethanol.cdx");
    const Result result = runEngine();
    ASSERT_EQ(0, result.status) << result.err;
    expectClean(result);
    const fs::path sdfPath = home() / "stream1.sdf";
    ASSERT_TRUE(fs::exists(sdfPath)) << result.out << result.err;
    const std::string sdf = frametest::readFile(sdfPath);
    size_t records = 0;
    // Each SDfile record ends in "$$$$"; going on one character after a match cannot count the
    // same four signs twice.
    for (std::string::size_type at = sdf.find("$$$$"); at != std::string::npos; at = sdf.find("$$$$", at + 1))
        ++records;
    EXPECT_EQ(1u, records) << sdf;
    EXPECT_EQ("1", dataItem(sdf, "OBJECT.NUMBER")) << sdf;
    // Errors are discarded, so a failed RDKit run shows as empty output and fails the comparison;
    // the newline expected there comes from print.
    const std::string smiles = capture("/usr/bin/python3 -c \"from rdkit import Chem; "
                                       "print(Chem.MolToSmiles(next(Chem.SDMolSupplier('" +
                                       sdfPath.string() + "'))))\" 2>/dev/null");
    EXPECT_EQ("CCO\n", smiles);
}

// A damaged object is no failure of the run: the status stays 0, a warning is printed and no
// SDfile appears.
TEST_F(CdxEngineProgramTest, HalfACdxObjectAddsNothing)
{
    if (capture("command -v obabel").empty())
        GTEST_SKIP() << "obabel is missing";
    const std::string whole = makeEthanolCdx();
    // More than 60 bytes leave a half of at least 30, which reaches past the document offset of
    // 28, so the cut falls in the document and not in the header.
    ASSERT_GT(whole.size(), 60u);
    const fs::path half = home() / "half.cdx";
    // The unnamed stream is closed at the end of the statement, so the bytes are on file before
    // the engine runs.
    std::ofstream(half.string(), std::ios::binary) << whole.substr(0, whole.size() / 2);
    makeStream(half);
    const Result result = runEngine();
    EXPECT_EQ(0, result.status) << result.err;
    expectClean(result);
    EXPECT_NE(std::string::npos, result.err.find("WARNING: No structure has been saved\n")) << result.err;
    EXPECT_FALSE(fs::exists(home() / "stream1.sdf"));
}
