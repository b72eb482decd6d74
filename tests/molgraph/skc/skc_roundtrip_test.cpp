/*
 * Checks that molecules keep their structure and drawing when written as ISIS sketch bytes and
 * read back. The main test passes molfiles from an SDfile through SkcTest::write and
 * SkcTest::readSingle, then compares canonical SMILES made by the external obabel program, which
 * do not depend on atom numbering or position. Coordinates are compared separately, up to one
 * common scale and shift. The other tests send a hand-built chain of labelled atoms through the
 * same helpers, and drive UniversalTranslator in both directions over string streams.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "SkcTestSupport.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/io/UniversalTranslator.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/skc/IsisSketchFormat.h"
#include "support/MolfileBlock.h"

using MolgraphTest::readMolfile;
using MolgraphTest::writeMolfile;
using SkcTest::atomIds;

namespace {

const char* const kObabel = "/usr/bin/obabel";

// The molfile parts of an SDfile, in order.
std::vector<std::string> sdRecords(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::vector<std::string> records;
    std::string line, record;
    while (std::getline(in, line)) {
        // Only a line equal to "$$$$" stores a record, so text after the last such line is not
        // returned.
        if (line == "$$$$") {
            records.push_back(record);
            record.clear();
            continue;
        }
        record += line + "\n";
    }
    for (std::string& r : records) {
        // "M  END\n" is 7 characters long, so erasing from end + 7 keeps the terminator and drops
        // the SDfile data fields behind it. A record without the terminator stays whole.
        std::string::size_type end = r.find("M  END\n");
        if (end != std::string::npos)
            r.erase(end + 7);
    }
    return records;
}

// Canonical SMILES of a molfile by obabel; empty when it fails.
std::string canonicalSmiles(const std::string& molfile)
{
    // mkstemp writes the final name over the XXXXXX, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/talvo-skc-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0)
        return std::string();
    ::close(fd);
    {
        // The inner scope closes and flushes the stream before obabel opens the file by name.
        std::ofstream out(path, std::ios::binary);
        out << molfile;
    }
    // Input comes from /dev/null so that obabel cannot consume the test's own stdin. Its messages
    // are dropped, so a failed run shows up only as empty output.
    std::string command = std::string(kObabel) + " -imol " + path + " -ocan 2>/dev/null </dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    std::remove(path);
    std::istringstream words(output);
    std::string smiles;
    // Takes the first word only, which leaves out a title printed after the SMILES. With no output
    // the string stays empty.
    words >> smiles;
    return smiles;
}

} // namespace

TEST(IsisSketchRoundTrip, MolfilesSurviveTheSketchFormat)
{
    if (::access(kObabel, X_OK) != 0)
        GTEST_SKIP() << "obabel is not installed";
    std::vector<std::string> records = sdRecords(std::string(TALVO_SOURCE_DIR) + "/tests/data/skc/roundtrip.sdf");
    // Keeps the test from passing on a missing or shortened data file, where the loop would check
    // little or nothing.
    ASSERT_GE(records.size(), 10u);
    for (size_t r = 0; r < records.size(); ++r) {
        const std::string& molfile = records[r];
        CT::MolCT original;
        ASSERT_TRUE(readMolfile(molfile, original)) << r;

        bool written = false;
        std::string sketch = SkcTest::write(original, &written);
        ASSERT_TRUE(written) << r;
        CT::MolCT back;
        ASSERT_TRUE(SkcTest::readSingle(sketch, back)) << r;

        std::string before = canonicalSmiles(molfile);
        // Two failed obabel runs would both give an empty string and compare equal, so the
        // reference must hold text first.
        ASSERT_FALSE(before.empty()) << r;
        EXPECT_EQ(canonicalSmiles(writeMolfile(back)), before) << r;

        // One uniform scale and shift, y upright.
        std::vector<int> from = atomIds(original);
        // Atoms are paired by their position in the two lists, because ids need not match after
        // reading.
        std::vector<int> to = atomIds(back);
        ASSERT_EQ(from.size(), to.size()) << r;
        size_t far = 0;
        float farDistance = 0;
        // Measures the scale over the atom farthest from the first one, where rounding of the
        // coordinates weighs least.
        for (size_t i = 1; i < from.size(); ++i) {
            float d = std::hypot(original.getAtomX(from[i]) - original.getAtomX(from[0]),
                                 original.getAtomY(from[i]) - original.getAtomY(from[0]));
            if (d > farDistance) {
                farDistance = d;
                far = i;
            }
        }
        // Still 0 for a single atom or when all atoms coincide: there is no distance to divide by,
        // and no scale to check.
        if (far == 0)
            continue;
        float scale = std::hypot(back.getAtomX(to[far]) - back.getAtomX(to[0]),
                                 back.getAtomY(to[far]) - back.getAtomY(to[0])) /
                      farDistance;
        // A length ratio cannot be negative, so this catches a drawing collapsed to a point. A
        // mirrored y axis is caught by the y comparison below, which uses the same positive scale.
        ASSERT_GT(scale, 0) << r;
        float shiftX = back.getAtomX(to[0]) - scale * original.getAtomX(from[0]);
        float shiftY = back.getAtomY(to[0]) - scale * original.getAtomY(from[0]);
        for (size_t i = 0; i < from.size(); ++i) {
            EXPECT_NEAR(back.getAtomX(to[i]), scale * original.getAtomX(from[i]) + shiftX, 0.05f) << r << ":" << i;
            EXPECT_NEAR(back.getAtomY(to[i]), scale * original.getAtomY(from[i]) + shiftY, 0.05f) << r << ":" << i;
        }
    }
}

TEST(IsisSketchRoundTrip, LabelsThatAreNotElementHydridesSurvive)
{
    // A label that reads as element plus hydrogens ("OH") would come back as
    // carbon: the atom type code decides the element.
    const char* const labels[] = {"R1", "Ph", "Boc", "X"};
    CT::MolCT molCT;
    std::vector<int> ids;
    for (const char* label : labels) {
        int id = molCT.addAtom();
        molCT.setAtomType(id, 8);
        molCT.setAtomSymbol(id, std::string(label));
        // ids.size() is the number of atoms added so far, so the chain lies at x = 0, 1, 2, 3, and
        // each atom after the first is bonded to the one before it, giving 3 bonds.
        molCT.setAtomXY(id, static_cast<float>(ids.size()), 0);
        if (!ids.empty())
            molCT.addBond(ids.back(), id);
        ids.push_back(id);
    }
    CT::MolCT back;
    ASSERT_TRUE(SkcTest::readSingle(SkcTest::write(molCT), back));
    std::vector<int> backIds = atomIds(back);
    ASSERT_EQ(backIds.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(back.getAtomType(backIds[i]), 8) << labels[i];
        EXPECT_STREQ(back.getAtomSymbol(backIds[i]), labels[i]);
    }
    EXPECT_EQ(back.bondCount(), 3);
}

TEST(IsisSketchRoundTrip, TranslatorConvertsBothWays)
{
    std::vector<std::string> records = sdRecords(std::string(TALVO_SOURCE_DIR) + "/tests/data/skc/roundtrip.sdf");
    ASSERT_FALSE(records.empty());

    std::istringstream molIn(records[1]);
    std::ostringstream skcOut;
    IO::UniversalTranslator toSketch;
    toSketch.setInStream(molIn);
    toSketch.setOutStream(skcOut);
    ASSERT_TRUE(toSketch.translate(IO::MolFormat, IO::SkcFormat));
    int atoms = toSketch.getMolCT().atomCount();
    ASSERT_GT(atoms, 0);

    std::istringstream skcIn(skcOut.str());
    std::ostringstream molOut;
    IO::UniversalTranslator toMolfile;
    toMolfile.setInStream(skcIn);
    toMolfile.setOutStream(molOut);
    ASSERT_TRUE(toMolfile.translate(IO::SkcFormat, IO::MolFormat));
    EXPECT_EQ(toMolfile.getMolCT().atomCount(), atoms);
    // obabel is optional here: without it the conversions and the atom count are still tested.
    if (::access(kObabel, X_OK) == 0) {
        EXPECT_EQ(canonicalSmiles(molOut.str()), canonicalSmiles(records[1]));
    }
}
