/*
 * Checks the converter program from outside, by running it in a shell and looking at exit statuses
 * and files. The first test converts thirty generated molfiles to CDX, lets Open Babel turn each
 * one back into a molfile and collects the file pairs, which a single script run compares at the
 * end. The second test pins the exit statuses for bad arguments and for unreadable input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CdxTestSupport.h"

// Molfiles made by RDKit go through our molfile reader and CDX writer (the
// converter program), are read back by Open Babel and compared as canonical
// SMILES by RDKit.
TEST(CdxPeerRoundTrip, OpenBabelReadsWhatWeWrite)
{
    if (!CdxTest::programExists("/usr/bin/obabel") || !CdxTest::programExists("/usr/bin/python3"))
        GTEST_SKIP() << "obabel or python3 is missing";
    const std::string source = TALVO_SOURCE_DIR;
    const std::string converter = std::string(TALVO_BINARY_DIR) + "/tests/cdx_convert";
    ASSERT_TRUE(CdxTest::programExists(converter.c_str())) << converter;
    CdxTest::TempDir dir;
    const std::string folder = dir.file("mols");
    int status = -1;
    CdxTest::run("/usr/bin/python3 " + source + "/tests/data/cdx/make_molfiles.py " + folder, &status);
    ASSERT_EQ(status, 0) << "the molfile script failed (is python3-rdkit installed?)";

    std::vector<std::string> names;
    std::string pairs;
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%02d", i);
        const std::string mol = folder + "/" + name + ".mol";
        const std::string cdx = folder + "/" + name + ".cdx";
        const std::string peer = folder + "/" + name + ".peer.mol";
        const std::string errors = folder + "/" + name + ".err";

        CdxTest::run(converter + " mol cdx <" + mol + " >" + cdx, &status);
        // Stops the test at once, because Open Babel needs this CDX file as its input; the checks
        // on Open Babel's own run let the loop go on.
        ASSERT_EQ(status, 0) << name;
        CdxTest::run("/usr/bin/obabel -icdx " + cdx + " -omol -O " + peer + " 2>" + errors, &status);
        EXPECT_EQ(status, 0) << name;
        // Open Babel's only remark should be its count.
        std::string remarks = CdxTest::readFile(errors);
        const std::string count = "1 molecule converted\n";
        size_t at = remarks.find(count);
        // Only one occurrence of the count is removed, so a warning before or after it is left
        // over and fails the comparison.
        if (at != std::string::npos)
            remarks.erase(at, count.size());
        EXPECT_EQ(remarks, "") << name;
        names.push_back(name);
        pairs += " " + mol + " " + peer;
    }

    // One RDKit load for all pairs: a line of both SMILES per pair.
    const std::string compared =
        CdxTest::run("/usr/bin/python3 " + source + "/tests/tools/cdx/peer_check.py" + pairs, &status);
    EXPECT_EQ(status, 0) << compared;
    std::vector<std::string> lines;
    // Takes only lines that end in a newline; text after the last newline is left out and would
    // show up as a wrong line count.
    for (size_t from = 0, end; (end = compared.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(compared.substr(from, end - from));
    ASSERT_EQ(lines.size(), names.size()) << compared;
    int checked = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << names[i] << ": " << lines[i];
        // The two SMILES stand on either side of the tab: for CCO, tab, CCO the tab is at index 3
        // and both halves are CCO.
        EXPECT_EQ(lines[i].substr(0, tab), lines[i].substr(tab + 1)) << names[i];
        ++checked;
    }
    EXPECT_EQ(checked, 30);
}

TEST(CdxPeerRoundTrip, ConverterRefusesBadArguments)
{
    const std::string converter = std::string(TALVO_BINARY_DIR) + "/tests/cdx_convert";
    int status = -1;
    CdxTest::run(converter + " 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    CdxTest::run(converter + " mol nonsense 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    // The shell reports the status of the last command in a pipeline, here the converter: 1 for
    // input it cannot translate, as against 2 for wrong arguments.
    CdxTest::run("echo 'not a molfile' | " + converter + " mol cdx 2>/dev/null", &status);
    EXPECT_EQ(status, 1);
}
