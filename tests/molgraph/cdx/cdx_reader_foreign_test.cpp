/*
 * Reads CDX files that our writer did not produce and checks the resulting tables, mostly with
 * Open Babel reading the same file as a second opinion. The files are made on the spot by the
 * encoder script, either from a JSON description or from CDXML that Open Babel generates out of a
 * SMILES. Descriptions serve the tests that look at single atoms, bonds and labels; the generated
 * molecules are compared as canonical SMILES. The tests are skipped when Python or Open Babel is
 * not installed, and all of their files live in a temporary folder.
 */
#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "CdxReaderTestSupport.h"
#include "CdxTestSupport.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"
#include "support/MolfileBlock.h"

using MolgraphTest::writeMolfile;

// Files in layouts our writer never makes, written by the encoder under
// tests/tools/cdx from descriptions in tests/data/cdx/layouts or from Open
// Babel's CDXML.
namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kObabel = "/usr/bin/obabel";

// The result starts with the interpreter, so callers only append arguments and pass it to run.
std::string tool(const std::string& name)
{
    return kPython + " " + std::string(TALVO_SOURCE_DIR) + "/tests/tools/cdx/" + name;
}

std::string layout(const std::string& name)
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/data/cdx/layouts/" + name + ".json";
}

// Encodes a description; empty on failure.
std::string encodeDescription(const CdxTest::TempDir& dir, const std::string& name)
{
    // The file stays in dir under this name, and the tests hand the same file to Open Babel after
    // our reader has seen its bytes.
    const std::string out = dir.file(name + ".cdx");
    int status = -1;
    CdxTest::run(tool("cdx_encode.py") + " desc " + layout(name) + " " + out, &status);
    return status == 0 ? CdxTest::readFile(out) : std::string();
}

// A final newline adds no empty entry, so the size is the number of printed lines; blank lines in
// between are kept.
std::vector<std::string> lines(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> all;
    std::string line;
    while (std::getline(in, line))
        all.push_back(line);
    return all;
}

// Gives the first match in the order of CdxBytes::atoms, or -1, so it identifies an atom only
// where the element occurs once in the table.
int atomWithElement(const CT::MolCT& ct, int elementNumber)
{
    for (int atom : CdxBytes::atoms(ct))
        if (ct.getAtomElement(atom) == elementNumber)
            return atom;
    return -1;
}

bool haveTools()
{
    return CdxTest::programExists(kPython.c_str()) && CdxTest::programExists(kObabel.c_str());
}

} // namespace

TEST(CdxReaderForeign, ObabelMoleculesInForeignLayoutsGiveTheirSmiles)
{
    if (!haveTools())
        GTEST_SKIP() << "python3 or obabel is missing";
    const std::vector<std::string> smiles = {
        "CCO", "CC(=O)[O-]", "C[NH3+]", "[NH4+]", "CC(C)=O", "CC#N", "C1=CC=CC=C1", "C1=CC=NC=C1", "OCCN",
        "ClC(Cl)Cl", "[O-]S(=O)(=O)[O-]", "C[N+](C)(C)C", "[O-][N+](=O)C1=CC=CC=C1", "CC(C)C", "C#CC", "OC(=O)C=C",
        "C1CCC2CCCCC2C1", "O=C1CCCCC1", "CC(C)(C)OC(N)=O", "CS(C)(=O)=O", "NC(CC1=CC=CC=C1)C(=O)O", "BrC1=CC=C(I)C=C1",
        "FC(F)(F)C(=O)[O-]", "C1CC1", "O=C=O", "CCOC(=O)C", "N#CC#N", "[Cl-]", "CC(O)CO", "C1=CC2=CC=CC=C2C=C1"};
    // Taken in turn by the index of the molecule: thirty molecules over five flag sets give six
    // for each set. Molecule 7, for example, gets layouts[7 % 5], which is --group. The empty
    // entry runs the encoder without extra flags.
    const std::vector<std::string> layouts = {"", "--header28", "--group", "--charge4 --unknown --odd",
                                              "--header28 --group --charge4 --unknown"};
    CdxTest::TempDir dir;
    std::vector<std::string> arguments;
    for (size_t i = 0; i < smiles.size(); ++i) {
        const std::string base = dir.file("f" + std::to_string(i));
        int status = -1;
        // The single quotes keep the shell from interpreting the brackets and parentheses of the
        // SMILES.
        CdxTest::run(kObabel + " '-:" + smiles[i] + "' --gen2d -ocdxml -O " + base + ".cdxml 2>/dev/null", &status);
        ASSERT_EQ(status, 0) << smiles[i];
        const std::string& flags = layouts[i % layouts.size()];
        CdxTest::run(tool("cdx_encode.py") + " cdxml " + base + ".cdxml " + base + ".cdx " + flags, &status);
        ASSERT_EQ(status, 0) << smiles[i];
        CT::MolCT ct;
        ASSERT_TRUE(CdxBytes::read(CdxTest::readFile(base + ".cdx"), ct)) << smiles[i] << " " << flags;
        CdxTest::writeFile(base + ".mol", writeMolfile(ct));
        // The peer reads the same atoms (its charge and hydrogen habits aside).
        const std::vector<std::string> xyz =
            lines(CdxTest::run(kObabel + " -icdx " + base + ".cdx -oxyz 2>/dev/null", &status));
        ASSERT_FALSE(xyz.empty()) << smiles[i];
        // An XYZ file begins with its atom count, so its first line can be compared with the table
        // directly.
        EXPECT_EQ(std::stoi(xyz[0]), ct.atomCount()) << smiles[i] << " " << flags;
        // Each molecule adds two arguments, the SMILES it came from and the molfile made from our
        // table, so the results come back in pairs at i and i + 1.
        arguments.push_back(smiles[i]);
        arguments.push_back(base + ".mol");
    }
    std::string command = tool("smiles_of.py");
    for (const std::string& a : arguments)
        command += " '" + a + "'";
    const std::vector<std::string> canonical = lines(CdxTest::run(command));
    ASSERT_EQ(canonical.size(), arguments.size());
    for (size_t i = 0; i < canonical.size(); i += 2) {
        // Needs its own check, since two lines of NONE would pass the comparison below as equal.
        EXPECT_NE(canonical[i], "NONE") << arguments[i];
        // The index moves in steps of two, so i / 2 is the molecule: i = 14 means molecule 7,
        // whose layout is again --group.
        EXPECT_EQ(canonical[i + 1], canonical[i]) << arguments[i] << " in layout " << layouts[(i / 2) % layouts.size()];
    }
}

TEST(CdxReaderForeign, MultipleModeTurnsGroupedAndPlainFragmentsIntoTablesInOrder)
{
    if (!haveTools())
        GTEST_SKIP() << "python3 or obabel is missing";
    CdxTest::TempDir dir;
    const std::string bytes = encodeDescription(dir, "two_fragments");
    ASSERT_FALSE(bytes.empty());
    std::list<CT::MolCT> tables;
    ASSERT_TRUE(CdxBytes::readList(bytes, tables));
    ASSERT_EQ(tables.size(), 2u);
    // The order is checked by content: the table with nitrogen has to come first and the one with
    // the charged oxygen last.
    EXPECT_NE(atomWithElement(tables.front(), 7), -1);
    const int oxygen = atomWithElement(tables.back(), 8);
    ASSERT_NE(oxygen, -1);
    EXPECT_EQ(tables.back().getAtomCharge(oxygen), -1);
    for (const CT::MolCT& ct : tables) {
        EXPECT_EQ(ct.atomCount(), 2);
        EXPECT_EQ(ct.bondCount(), 1);
    }
    int status = -1;
    // Open Babel prints its count on the error stream, so 2>&1 is needed to find it in the
    // captured text.
    const std::string peer = CdxTest::run(kObabel + " -icdx " + dir.file("two_fragments.cdx") + " -osmi 2>&1", &status);
    EXPECT_NE(peer.find("2 molecules converted"), std::string::npos) << peer;
}

TEST(CdxReaderForeign, NicknamesConnectionOrderAndHiddenFragments)
{
    if (!haveTools())
        GTEST_SKIP() << "python3 or obabel is missing";
    CdxTest::TempDir dir;
    const std::string bytes = encodeDescription(dir, "nickname");
    ASSERT_FALSE(bytes.empty());
    CT::MolCT ct;
    ASSERT_TRUE(CdxBytes::read(bytes, ct));
    // O and N (nickname "Xy2"), F, Cl, S (nickname without label), the node "Hid".
    EXPECT_EQ(ct.atomCount(), 6);
    EXPECT_EQ(atomWithElement(ct, 53), -1) << "the fragment of a type-0 node must be dropped";
    const int fluorine = atomWithElement(ct, 9);
    const int chlorine = atomWithElement(ct, 17);
    // With exactly one bond the first attached atom is the only one, and the dereferences below
    // cannot run into an empty range.
    ASSERT_EQ(ct.attachedBondCount(fluorine), 1);
    ASSERT_EQ(ct.attachedBondCount(chlorine), 1);
    // Order (P2, P1): the first outside bond goes to P2's partner N.
    const int b = *ct.attachedAtoms(fluorine).first;
    EXPECT_EQ(ct.getAtomElement(b), 7);
    EXPECT_EQ(ct.getAtomElement(*ct.attachedAtoms(chlorine).first), 8);
    // Either atom of the nickname may be the superatom root, so the test takes N if it is one and
    // otherwise expects it to be O.
    const int root = ct.isSuperatomRoot(b) ? b : atomWithElement(ct, 8);
    ASSERT_TRUE(ct.isSuperatomRoot(root));
    const CT::FormattedLabel& label = ct.getSuperatomFormattedLabel(root);
    EXPECT_EQ(label.getSymbol(), "Xy2");
    // There is one position for each character of Xy2, so index 2 is the digit.
    ASSERT_EQ(label.getPositions().size(), 3u);
    EXPECT_EQ(label.getPositions()[2], CT::FormattedLabel::kLoweredPosition);
    const int sulphur = atomWithElement(ct, 16);
    ASSERT_NE(sulphur, -1);
    EXPECT_TRUE(ct.isSuperatomRoot(sulphur));
    EXPECT_EQ(ct.getSuperatomFormattedLabel(sulphur).getSymbol(), "R");
    // The bond between the two lower nodes ends at S and at the atom of "Hid".
    ASSERT_EQ(ct.attachedBondCount(sulphur), 1);
    const int hidden = *ct.attachedAtoms(sulphur).first;
    EXPECT_EQ(ct.getAtomFormattedLabel(hidden).getSymbol(), "Hid");
    int status = -1;
    const std::string peer = CdxTest::run(kObabel + " -icdx " + dir.file("nickname.cdx") + " -osmi 2>&1", &status);
    EXPECT_NE(peer.find("1 molecule converted"), std::string::npos) << peer;
}

TEST(CdxReaderForeign, WedgeDisplayAromaticOrderStyleRunsAndUnknownRecords)
{
    if (!haveTools())
        GTEST_SKIP() << "python3 or obabel is missing";
    CdxTest::TempDir dir;
    const std::string bytes = encodeDescription(dir, "bonds_and_text");
    ASSERT_FALSE(bytes.empty());
    CT::MolCT ct;
    ASSERT_TRUE(CdxBytes::read(bytes, ct));
    ASSERT_EQ(ct.atomCount(), 4);
    ASSERT_EQ(ct.bondCount(), 3);
    const std::vector<int> a = CdxBytes::atoms(ct);
    const std::vector<int> b = CdxBytes::bonds(ct);
    // Display 7 from A to B: mark 2 on B.
    EXPECT_EQ(ct.bondToAtoms(b[0]), std::make_pair(a[0], a[1]));
    // The directions follow the atom order of the bond, the first for a[0] and the second for
    // a[1]. Without the check of that order above, a mark at the wrong end could go unnoticed.
    EXPECT_EQ(ct.getBondStereoDirection1(b[0]), 1);
    EXPECT_EQ(ct.getBondStereoDirection2(b[0]), 2);
    EXPECT_EQ(ct.getBondOrder(b[1]), 0);
    EXPECT_EQ(ct.getAtomCharge(a[1]), 1);
    EXPECT_EQ(ct.getAtomLocalHCount(a[1]), 3);
    const CT::FormattedLabel& label = ct.getAtomFormattedLabel(a[3]);
    EXPECT_EQ(label.getSymbol(), "Ab3");
    // One position per character: A is normal, b raised and 3 lowered, so a run of text with its
    // own style must not change its neighbours.
    EXPECT_EQ(label.getPositions(), (CT::FormattedLabel::PositionListType{CT::FormattedLabel::kNormalPosition,
                                                                          CT::FormattedLabel::kRaisedPosition,
                                                                          CT::FormattedLabel::kLoweredPosition}));
    int status = -1;
    const std::string peer = CdxTest::run(kObabel + " -icdx " + dir.file("bonds_and_text.cdx") + " -osmi 2>&1", &status);
    EXPECT_NE(peer.find("1 molecule converted"), std::string::npos) << peer;
}

TEST(CdxReaderForeign, ConverterTurnsForeignCdxIntoMolfiles)
{
    if (!haveTools())
        GTEST_SKIP() << "python3 or obabel is missing";
    const std::string converter = std::string(TALVO_BINARY_DIR) + "/tests/cdx_convert";
    ASSERT_TRUE(CdxTest::programExists(converter.c_str())) << converter;
    CdxTest::TempDir dir;
    int status = -1;
    CdxTest::run(kObabel + " '-:OC(=O)CC[NH3+]' --gen2d -ocdxml -O " + dir.file("a.cdxml") + " 2>/dev/null", &status);
    // Each command reads what the one before it wrote, so the test stops at the first that fails.
    ASSERT_EQ(status, 0);
    CdxTest::run(tool("cdx_encode.py") + " cdxml " + dir.file("a.cdxml") + " " + dir.file("a.cdx") +
                     " --header28 --group --unknown --tail 00000102",
                 &status);
    ASSERT_EQ(status, 0);
    CdxTest::run(converter + " cdx mol <" + dir.file("a.cdx") + " >" + dir.file("a.mol"), &status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> canonical =
        lines(CdxTest::run(tool("smiles_of.py") + " " + dir.file("a.mol") + " 'OC(=O)CC[NH3+]'"));
    // One line for the converted molfile and one for the SMILES it started from; the size is
    // checked before both are indexed.
    ASSERT_EQ(canonical.size(), 2u);
    EXPECT_EQ(canonical[0], canonical[1]);

    // Half of the file is a failed translation.
    CdxTest::writeFile(dir.file("half.cdx"), CdxTest::readFile(dir.file("a.cdx")).substr(0, 80));
    // Only the exit status counts here, so both output streams are discarded. It is the same
    // status 1 that the converter gives for text that is not a molfile.
    CdxTest::run(converter + " cdx mol <" + dir.file("half.cdx") + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 1);
}
