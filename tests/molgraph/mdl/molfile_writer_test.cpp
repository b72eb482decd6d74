/*
 * Builds small connection tables in memory, writes them with the molfile writer and compares the
 * text column by column with the V2000 layout. Most tests take one path: the helpers fill a
 * CT::MolCT, write() points the writer at a string stream and returns its text, and parseBlock()
 * cuts that text by the counts it declares. Two tests call the writer's implementation object
 * directly, because they pass attachment atoms to the block. Where obabel or RDKit is present,
 * some output is also read back by them; without them the text checks still run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MdlTestSupport.h"
#include "molgraph/ct/Filters.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/mdl/MdlMolfileWriterImp.h"

using MdlTest::contains;
using MdlTest::countLines;
using MdlTest::linesStartingWith;
using MdlTest::splitLines;

namespace {

// The path is tested with programExists() before each use, so a machine without the program can
// still run the text comparisons.
const char* const kObabel = "/usr/bin/obabel";

// Returns the new atom's id. The tests rely on ids counting from 1 in the order of adding, since
// the expected lines name atoms by these numbers.
int addAtom(CT::MolCT& ct, int element, float x, float y)
{
    int atom = ct.addAtom();
    ct.setAtomElement(atom, element);
    ct.setAtomXY(atom, x, y);
    return atom;
}

// The bond type is set to 1 here, so a test that wants another type, such as 4 for a hydrogen
// bond, has to set it on the returned id afterwards.
int addBond(CT::MolCT& ct, int a, int b, int order = 1)
{
    int bond = ct.addBond(a, b).first;
    ct.setBondType(bond, 1);
    ct.setBondOrder(bond, order);
    return bond;
}

// C-C-O along the x axis, one unit apart.
void buildEthanol(CT::MolCT& ct)
{
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1, 0);
    int o = addAtom(ct, 8, 2, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, o);
}

// Gives the writer a fresh stream on each call, so one writer can be used several times and each
// result holds a single molfile. Settings made on the writer before the call stay in force. The
// check is an EXPECT because gtest allows ASSERT only in functions that return void.
std::string write(IO::BaseStreamWriter& writer, CT::MolCT& ct)
{
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    EXPECT_TRUE(writer.writeMolecule());
    return out.str();
}

// For tests that need no writer settings; those that compare the whole property block mostly build
// their own writer and switch the valence flag off.
std::string writeMolfile(CT::MolCT& ct)
{
    IO::Mdl::MdlMolfileWriter writer;
    return write(writer, ct);
}

// The lines of one molfile sorted by section. The split follows the counts line, so a wrong count
// moves lines into the neighbouring section and makes the size checks of the tests fail.
struct Block {
    std::string countsLine;
    std::vector<std::string> atomLines;
    std::vector<std::string> bondLines;
    std::vector<std::string> propertyLines; // after the bond block, "M  END" included
};

// Splits a molfile by the counts it declares.
Block parseBlock(const std::string& molfile)
{
    Block block;
    std::vector<std::string> lines = splitLines(molfile);
    // Too few lines for a header and a counts line give an empty block, which a caller's size
    // check then reports, instead of an access past the end.
    if (lines.size() < 4)
        return block;
    block.countsLine = lines[3];
    // The counts are fixed fields of three columns and may touch, as "100101" for 100 atoms and
    // 101 bonds, so they are cut by position and not at blanks. The number conversion skips the
    // leading blanks: "  3" gives 3.
    size_t atoms = std::stoul(block.countsLine.substr(0, 3));
    size_t bonds = std::stoul(block.countsLine.substr(3, 3));
    size_t next = 4;
    for (size_t i = 0; i < atoms && next < lines.size(); ++i)
        block.atomLines.push_back(lines[next++]);
    for (size_t i = 0; i < bonds && next < lines.size(); ++i)
        block.bondLines.push_back(lines[next++]);
    for (; next < lines.size(); ++next)
        block.propertyLines.push_back(lines[next]);
    return block;
}

// Columns 32-45 of an atom line: symbol, mass difference, charge code,
// parity, hydrogen count.
std::string atomFields(const std::string& atomLine)
{
    // Column 32 is index 31, and the widths 3 + 2 + 3 + 3 + 3 add up to 14, as in "C   0  3  0
    // 0". A line that is too short comes back whole, so the failed comparison prints it.
    return atomLine.size() >= 45 ? atomLine.substr(31, 14) : atomLine;
}

// prefix, ten digits (the date), "2D".
bool isProgramLine(const std::string& line, const std::string& prefix)
{
    // Ten digits and "2D" make 12 characters after the prefix. Checking the exact length first
    // keeps the indexing below in range and refuses extra padding or trailing text.
    if (line.size() != prefix.size() + 12 || line.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + 10; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return line.compare(prefix.size() + 10, 2, "2D") == 0;
}

// Hides the atoms whose ids are in the given set. It names atoms only, yet the tests expect the
// bonds of a hidden atom to disappear from the file too.
class HideAtomsFilter : public CT::Filters::MolCTBaseFilter {
public:
    explicit HideAtomsFilter(std::set<int> hidden) : mHidden(hidden) {}
    // A result of true means that the atom is hidden. The filter is handed an opaque atom pointer,
    // so the table has to translate it into an id before the lookup.
    bool filterAtom(void* const& atom) const override { return mHidden.count(mpMolCT->atomIdOf(atom)) != 0; }

private:
    std::set<int> mHidden;
};

} // namespace

// Compares a complete file line by line, then lets an independent reader confirm that the same
// text means ethanol.
TEST(MdlMolfileWriter, EthanolHasTheV2000LayoutAndReadsBackInObabel)
{
    CT::MolCT ct;
    buildEthanol(ct);
    IO::Mdl::MdlMolfileWriter writer;
    // The blank is dropped before the name is cut to eight characters, which gives "TalvoBat" and
    // not "Talvo Ba".
    writer.setProgramName("Talvo Batch");
    std::string molfile = write(writer, ct);
    std::vector<std::string> lines = splitLines(molfile);

    // Three header lines, the counts, three atoms, two bonds and the end line make ten. This is an
    // ASSERT because the fixed indexes below depend on it.
    ASSERT_EQ(lines.size(), 10u) << molfile;
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(isProgramLine(lines[1], "  TalvoBat")) << lines[1];
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "  3  2  0  0  0  0  0  0  0  0999 V2000");
    // The bond length of 1 gives the scale 1.05, and the drawing is centred on x = 1, so the first
    // atom lands at (0 - 1) * 1.05 = -1.05.
    EXPECT_EQ(lines[4], "   -1.0500    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0");
    EXPECT_EQ(lines[5], "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0");
    EXPECT_EQ(lines[6], "    1.0500    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0");
    EXPECT_EQ(lines[7], "  1  2  1  0  0  0  0");
    EXPECT_EQ(lines[8], "  2  3  1  0  0  0  0");
    EXPECT_EQ(lines[9], "M  END");
    EXPECT_EQ(molfile.back(), '\n');

    // The skip comes after the layout checks, so those have already counted when the program is
    // missing.
    if (!MdlTest::programExists(kObabel))
        GTEST_SKIP() << "obabel is not installed";
    MdlTest::TempDir dir;
    MdlTest::writeFile(dir.file("t.mol"), molfile);
    // Messages on the error stream are discarded, since the comparison takes the start of the
    // captured text as the SMILES.
    std::string smiles = MdlTest::run(std::string(kObabel) + " -imol " + dir.file("t.mol") + " -ocan 2>/dev/null");
    // Only the part before the first tab or line end is compared; what may follow the SMILES on
    // the line, such as a title, has no influence.
    EXPECT_EQ(smiles.substr(0, smiles.find_first_of("\t\n")), "CCO");
}

TEST(MdlMolfileWriter, EmptyTableGivesHeaderCountsAndEnd)
{
    CT::MolCT ct;
    std::vector<std::string> lines = splitLines(writeMolfile(ct));
    // Three header lines, the counts line and the end line remain when there is nothing to list.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "  0  0  0  0  0  0  0  0  0  0999 V2000");
    EXPECT_EQ(lines[4], "M  END");
    // No program name set: the line holds the initials, the date and "2D" only.
    EXPECT_TRUE(isProgramLine(lines[1], "  ")) << lines[1];
}

// The table is filled and set, so the missing stream is the one thing left that can make
// writeMolecule() return false.
TEST(MdlMolfileWriter, FailsWithoutAStream)
{
    CT::MolCT ct;
    buildEthanol(ct);
    IO::Mdl::MdlMolfileWriter writer;
    writer.setMolCT(ct, true);
    EXPECT_FALSE(writer.writeMolecule());
}

// The scale is 1.05 divided by the average bond length, unless the larger side of the drawing
// would then exceed 60 units. The scaled drawing is centred on the origin.
TEST(MdlMolfileWriter, ScalesToTheStandardBondLengthWithinTheTarget)
{
    // Bonds are pairs of indexes into atoms, counted from 0. The expected coordinates are texts,
    // so that the padding to ten columns and the four decimals are checked along with the value.
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> atoms;
        std::vector<std::pair<int, int>> bonds;
        std::vector<std::pair<std::string, std::string>> expected; // x and y columns per atom
    };
    // Coordinates are taken from the middle of the bounding box and then scaled. In the 100 x 50
    // case x = 30 becomes (30 - 50) * 0.035 = -0.7; in the 1000 x 200 case x = 1 becomes (1 - 500)
    // * 0.06 = -29.94.
    const Case cases[] = {
        {"single atom lands on the origin", {{5, 7}}, {}, {{"    0.0000", "    0.0000"}}},
        // 100 x 50, bond length 30: scale 1.05 / 30 = 0.035
        {"average bond length scaled",
         {{0, 0}, {30, 0}, {100, 50}},
         {{0, 1}},
         {{"   -1.7500", "   -0.8750"}, {"   -0.7000", "   -0.8750"}, {"    1.7500", "    0.8750"}}},
        // 1000 x 200, bond length 1: the 60-unit target limits the scale to 0.06
        {"fitted into the target",
         {{0, 0}, {1, 0}, {1000, 200}},
         {{0, 1}},
         {{"  -30.0000", "   -6.0000"}, {"  -29.9400", "   -6.0000"}, {"   30.0000", "    6.0000"}}},
        // y is not mirrored; bond length 2 gives the scale 0.525
        {"y keeps its direction", {{0, 0}, {0, 2}}, {{0, 1}}, {{"    0.0000", "   -0.5250"}, {"    0.0000", "    0.5250"}}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        // Translates the zero-based indexes of the case into the ids the table hands out.
        std::vector<int> ids;
        for (const auto& p : c.atoms)
            ids.push_back(addAtom(ct, 6, p.first, p.second));
        for (const auto& b : c.bonds)
            addBond(ct, ids[b.first], ids[b.second]);
        Block block = parseBlock(writeMolfile(ct));
        // Has to stop the test on a mismatch, because the loop below uses the expected size to
        // index the atom lines.
        ASSERT_EQ(block.atomLines.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(block.atomLines[i].substr(0, 10), c.expected[i].first) << c.name << " atom " << i;
            EXPECT_EQ(block.atomLines[i].substr(10, 10), c.expected[i].second) << c.name << " atom " << i;
            EXPECT_EQ(block.atomLines[i].substr(20, 10), "    0.0000") << c.name;
        }
    }
}

// Covers the two header lines that depend on settings: the program name in the second line and the
// document name with its ids in the first.
TEST(MdlMolfileWriter, ProgramNameAndMoleculeNameInTheHeader)
{
    struct Case {
        const char* programName;
        const char* expected; // columns 3-10 of the second line
    };
    // Blanks are removed first, wherever they stand, and the rest is then cut or padded to eight
    // characters. "Ab cdef" leaves six letters and gets two blanks.
    const Case cases[] = {{"Ab cdef", "Abcdef  "}, {"ABCDEFGHIJKL", "ABCDEFGH"}, {" T a l v o ", "Talvo   "}};
    for (const Case& c : cases) {
        CT::MolCT ct;
        IO::Mdl::MdlMolfileWriter writer;
        writer.setProgramName(c.programName);
        std::vector<std::string> lines = splitLines(write(writer, ct));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1].substr(2, 8), c.expected) << c.programName;
        // Two columns for the initials, eight for the name, ten digits and "2D" make 22, whatever
        // the length of the name given.
        EXPECT_EQ(lines[1].size(), 22u);
    }

    CT::MolCT ct;
    IO::Mdl::MdlMolfileWriter writer;
    writer.setDocumentFileName("doc");
    writer.setPageId(1);
    writer.setImageId(2);
    writer.setObjectId(3);
    writer.setMoleculeId(4);
    writer.setGenericEnumerationId(5);
    EXPECT_EQ(splitLines(write(writer, ct))[0],
              "doc[page:1][image:2][object:3][structure:4][generic-enumeration:5]");
    // Ids of zero or below leave their bracket out. The page and molecule ids keep their values
    // from the first write, so their brackets must still appear.
    writer.setImageId(0);
    writer.setObjectId(-1);
    writer.setGenericEnumerationId(0);
    EXPECT_EQ(splitLines(write(writer, ct))[0], "doc[page:1][structure:4]");

    // 78 characters and the page: cut after "[page:" at 80 characters.
    writer.reset();
    // The name takes 78 of the 80 columns, so only the first two characters of "[page:2]" fit.
    writer.setDocumentFileName(std::string(78, 'f'));
    writer.setPageId(2);
    std::string name = splitLines(write(writer, ct))[0];
    EXPECT_EQ(name, std::string(78, 'f') + "[p");
    EXPECT_EQ(name.size(), 80u);
}

// Starts each case from one carbon atom, lets the case change it, and compares both the fixed
// columns of the atom line and the complete property block.
TEST(MdlMolfileWriter, AtomFieldsAndPropertyLinesFromAtomValues)
{
    // A case lists just the property lines its own values cause; the loop adds the end line that
    // they all share.
    struct Case {
        const char* name;
        std::function<void(CT::MolCT&, int)> setup;
        const char* fields; // columns 32-45
        std::vector<std::string> properties;
    };
    // Charges from +3 to -3 appear in the column as 4 minus the charge: +1 gives 3 and -3 gives 7.
    // A charge of +4 has no code there, so the column stays 0 and the CHG line alone carries it.
    // The hydrogen column holds the count plus one, so two hydrogens give 3.
    const Case cases[] = {
        {"plain carbon", [](CT::MolCT&, int) {}, "C   0  0  0  0", {}},
        {"charge +1", [](CT::MolCT& ct, int a) { ct.setAtomCharge(a, 1); }, "C   0  3  0  0", {"M  CHG  1   1   1"}},
        {"charge -3", [](CT::MolCT& ct, int a) { ct.setAtomCharge(a, -3); }, "C   0  7  0  0", {"M  CHG  1   1  -3"}},
        {"charge +4 only in the CHG line", [](CT::MolCT& ct, int a) { ct.setAtomCharge(a, 4); }, "C   0  0  0  0",
         {"M  CHG  1   1   4"}},
        {"doublet radical", [](CT::MolCT& ct, int a) { ct.setAtomRadicalCount(a, 1); }, "C   0  4  0  0",
         {"M  RAD  1   1   2"}},
        {"singlet radical", [](CT::MolCT& ct, int a) { ct.setAtomRadicalCount(a, 2); }, "C   0  0  0  0",
         {"M  RAD  1   1   1"}},
        {"charged radical",
         [](CT::MolCT& ct, int a) {
             // The charge column has room for one code, either a charge or the doublet. With both
             // present it is 0, and the CHG and RAD lines hold the values.
             ct.setAtomRadicalCount(a, 1);
             ct.setAtomCharge(a, 1);
         },
         "C   0  0  0  0", {"M  CHG  1   1   1", "M  RAD  1   1   2"}},
        {"deuterium",
         [](CT::MolCT& ct, int a) {
             // The mass column is the difference from the most common isotope, here 2 - 1 = 1,
             // while the ISO line holds the absolute mass 2. For carbon 17 the difference of 5 is
             // beyond the column's range, so only the ISO line shows it.
             ct.setAtomElement(a, 1);
             ct.setAtomMass(a, 2);
         },
         "H   1  0  0  0", {"M  ISO  1   1   2"}},
        {"carbon 11 below the most common isotope",
         [](CT::MolCT& ct, int a) { ct.setAtomMass(a, 11); }, "C  -1  0  0  0", {"M  ISO  1   1  11"}},
        {"mass 5 above only in the ISO line", [](CT::MolCT& ct, int a) { ct.setAtomMass(a, 17); },
         "C   0  0  0  0", {"M  ISO  1   1  17"}},
        {"two local hydrogens", [](CT::MolCT& ct, int a) { ct.setAtomLocalHCount(a, 2); }, "C   0  0  0  3", {}},
        {"chlorine", [](CT::MolCT& ct, int a) { ct.setAtomElement(a, 17); }, "Cl  0  0  0  0", {}},
        {"any atom", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 2); }, "*   0  0  0  0", {}},
        {"query atom Q", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 3); }, "Q   0  0  0  0", {}},
        {"halogen X", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 4); }, "X   0  0  0  0", {}},
        {"A atom", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 5); }, "A   0  0  0  0", {}},
        {"atom list", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 7); }, "L   0  0  0  0", {}},
        {"type 0 has no symbol", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 0); }, "    0  0  0  0", {}},
        {"non-element atoms carry no charge",
         [](CT::MolCT& ct, int a) {
             // The charge is really set on the atom, so both the zero in the column and the absent
             // CHG line come from the atom type.
             ct.setAtomType(a, 5);
             ct.setAtomCharge(a, 2);
         },
         "A   0  0  0  0", {}},
        {"label atom without text has no alias", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 8); },
         "C   0  0  0  0", {}},
        {"label atom with text has an alias",
         [](CT::MolCT& ct, int a) {
             // The atom line still shows the element carbon. The label text survives only in the
             // alias, a line with the atom number followed by a line with the text.
             ct.setAtomType(a, 8);
             ct.setAtomSymbol(a, "Boc");
         },
         "C   0  0  0  0", {"A    1", "Boc"}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int atom = addAtom(ct, 6, 0, 0);
        c.setup(ct, atom);
        IO::Mdl::MdlMolfileWriter writer;
        // The property block is compared as a whole below, so no lines about valence may mix with
        // those of the case.
        writer.setFlagIndicateValenceViolations(false);
        Block block = parseBlock(write(writer, ct));
        ASSERT_EQ(block.atomLines.size(), 1u) << c.name;
        EXPECT_EQ(atomFields(block.atomLines[0]), c.fields) << c.name;
        std::vector<std::string> expected = c.properties;
        expected.push_back("M  END");
        // Comparing the full list means that a surplus line fails as surely as a missing one, and
        // that the order of the lines counts.
        EXPECT_EQ(block.propertyLines, expected) << c.name;
    }
}

// Nine charged atoms are one more than a line can hold, so the list has to continue on a second
// line.
TEST(MdlMolfileWriter, CountLinesHoldEightEntriesEach)
{
    CT::MolCT ct;
    for (int i = 0; i < 9; ++i) {
        int atom = addAtom(ct, 6, static_cast<float>(i), 0);
        // The signs alternate, so a value written next to the wrong atom number would show.
        ct.setAtomCharge(atom, i % 2 ? -1 : 1);
    }
    Block block = parseBlock(writeMolfile(ct));
    std::vector<std::string> charges = linesStartingWith(block.propertyLines, "M  CHG");
    ASSERT_EQ(charges.size(), 2u);
    // The number after the keyword counts the entries of that line, not of the whole list: 8 here
    // and 1 on the next line.
    EXPECT_EQ(charges[0], "M  CHG  8   1   1   2  -1   3   1   4  -1   5   1   6  -1   7   1   8  -1");
    EXPECT_EQ(charges[1], "M  CHG  1   9   1");
}

// A bond line has one stereo code and it applies to the first atom named. A wedge or hash at the
// second end is therefore expressed by exchanging the two atoms.
TEST(MdlMolfileWriter, BondLinesStartAtTheStyledEnd)
{
    // The style values 2, 3 and 4 become the codes 1, 6 and 4 on a single bond, and 4 becomes 3 on
    // a double bond. A style at the second end alone turns "  2  3" into "  3  2". Equal styles at
    // both ends have no code of their own, so a data group names the kind of line.
    struct Case {
        const char* name;
        int order;
        int bondType;
        int style1;
        int style2;
        const char* expected; // the bond line of bond C2-C3
        // Null means that the end line must be the only property line, so an unwanted data group
        // is noticed too.
        const char* dataGroup; // bond S-group field name, or null
    };
    // Atom 2 has two bonds, atom 3 one: "  2  3" is first-to-second, "  3  2" reversed.
    const Case cases[] = {
        {"plain", 1, 1, 1, 1, "  2  3  1  0  0  0  0", nullptr},
        {"wedge at the first end", 1, 1, 2, 1, "  2  3  1  1  0  0  0", nullptr},
        {"hash at the first end", 1, 1, 3, 1, "  2  3  1  6  0  0  0", nullptr},
        {"wedge at the second end", 1, 1, 1, 2, "  3  2  1  1  0  0  0", nullptr},
        {"hash at the second end", 1, 1, 1, 3, "  3  2  1  6  0  0  0", nullptr},
        {"wavy single", 1, 1, 4, 1, "  2  3  1  4  0  0  0", nullptr},
        {"crossed double at one end", 2, 1, 1, 4, "  3  2  2  3  0  0  0", nullptr},
        {"thick line from the more connected atom", 1, 1, 2, 2, "  2  3  1  1  0  0  0", "TalvoThickSolidLineBond"},
        {"striped line", 1, 1, 3, 3, "  2  3  1  6  0  0  0", "TalvoNonWedgedStripedLineBond"},
        {"crossed double at both ends", 2, 1, 4, 4, "  2  3  2  3  0  0  0", "TalvoCrossedLineBond"},
        {"hydrogen bond", 1, 4, 1, 1, "  2  3  1  0  0  0  0", "TalvoHydrogenBond"},
        {"mixed styles are a wedge from the first end", 1, 1, 2, 3, "  2  3  1  1  0  0  0", nullptr},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int a1 = addAtom(ct, 6, 0, 0);
        int a2 = addAtom(ct, 6, 1, 0);
        int a3 = addAtom(ct, 6, 2, 0);
        // This bond gives atom 2 its second connection and takes the first bond line. The bond
        // under test is therefore index 1 in the block and number 2 in the SBL line.
        addBond(ct, a1, a2);
        int bond = addBond(ct, a2, a3, c.order);
        // Replaces the type 1 set by addBond(), which matters for the hydrogen bond case.
        ct.setBondType(bond, c.bondType);
        ct.setBondStereoDirection1(bond, c.style1);
        ct.setBondStereoDirection2(bond, c.style2);
        IO::Mdl::MdlMolfileWriter writer;
        writer.setFlagIndicateValenceViolations(false);
        Block block = parseBlock(write(writer, ct));
        ASSERT_EQ(block.bondLines.size(), 2u) << c.name;
        EXPECT_EQ(block.bondLines[1], c.expected) << c.name;
        std::vector<std::string> expected;
        if (c.dataGroup) {
            // The S-group names the atoms in the bond's own order.
            expected = {"M  STY  1   1 DAT", "M  SLB  1   1   1", "M  SAL   1  2   2   3", "M  SBL   1  1   2",
                        std::string("M  SDT   1 ") + c.dataGroup};
        }
        expected.push_back("M  END");
        EXPECT_EQ(block.propertyLines, expected) << c.name;
    }
}

// Complements the thick line case above: there the atom with more bonds came first, here both
// atoms have one bond and the second is written first.
TEST(MdlMolfileWriter, EqualConnectionsPutTheSecondAtomFirst)
{
    CT::MolCT ct;
    int a = addAtom(ct, 6, 0, 0);
    int b = addAtom(ct, 6, 1, 0);
    int bond = addBond(ct, a, b);
    ct.setBondStereoDirection1(bond, 2);
    ct.setBondStereoDirection2(bond, 2);
    Block block = parseBlock(writeMolfile(ct));
    ASSERT_EQ(block.bondLines.size(), 1u);
    EXPECT_EQ(block.bondLines[0], "  2  1  1  1  0  0  0");
}

// Two bonds that each need a data group show that group numbers run on from 1 and that each group
// points to its own bond.
TEST(MdlMolfileWriter, BondDataGroupsCanBeSwitchedOffAndAreNumberedInTurn)
{
    // Two hydrogen bonds: O1...H2 and H2...O3.
    CT::MolCT ct;
    int o1 = addAtom(ct, 8, 0, 0);
    int h = addAtom(ct, 1, 1, 0);
    int o3 = addAtom(ct, 8, 2, 0);
    // addBond() has made an ordinary single bond, and the type is then changed on the returned id.
    ct.setBondType(addBond(ct, o1, h), 4);
    ct.setBondType(addBond(ct, h, o3), 4);

    IO::Mdl::MdlMolfileWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    Block block = parseBlock(write(writer, ct));
    EXPECT_EQ(countLines(block.propertyLines, "M  STY  1   1 DAT"), 1);
    EXPECT_EQ(countLines(block.propertyLines, "M  STY  1   2 DAT"), 1);
    EXPECT_TRUE(contains(block.propertyLines, "M  SDT   1 TalvoHydrogenBond"));
    EXPECT_TRUE(contains(block.propertyLines, "M  SDT   2 TalvoHydrogenBond"));
    EXPECT_TRUE(contains(block.propertyLines, "M  SBL   1  1   1"));
    EXPECT_TRUE(contains(block.propertyLines, "M  SBL   2  1   2"));

    // The same writer and table are used again, so the flag alone accounts for the missing groups.
    writer.setFlagWriteBondProperties(false);
    block = parseBlock(write(writer, ct));
    EXPECT_EQ(block.propertyLines, std::vector<std::string>{"M  END"});
}

// A superatom becomes an S-group over its atoms, with the label as the group's text, while its
// atoms and bonds stay in the main block.
TEST(MdlMolfileWriter, SuperatomGroupsListRootChildrenAndCrossingBonds)
{
    // C1-C2(-O3)-C4 with C2 the root of "CO" over O3; C4 hangs off O3.
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1, 0);
    int o3 = addAtom(ct, 8, 2, 0);
    int c4 = addAtom(ct, 6, 3, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, o3);
    addBond(ct, o3, c4);
    // Only the child is added; the root belongs to the group without being listed as a child,
    // which is why the SAL line names atoms 2 and 3.
    ct.addSuperatomChild(c2, o3);
    CT::FormattedLabel label;
    label.setSymbol("CO");
    ct.setSuperatomFormattedLabel(c2, label);

    IO::Mdl::MdlMolfileWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    Block block = parseBlock(write(writer, ct));
    // All four atoms and three bonds are written; the group marks atoms and does not contract
    // them.
    EXPECT_EQ(block.countsLine.substr(0, 6), "  4  3");
    // The SBL line lists bonds with one end inside the group: bond 1 from C1 to C2 and bond 3 from
    // O3 to C4. Bond 2 lies between two members and is left out.
    const std::vector<std::string> expected = {"M  STY  1   1 SUP", "M  SLB  1   1   1", "M  SAL   1  2   2   3",
                                               "M  SBL   1  2   1   3", "M  SMT   1 CO", "M  END"};
    EXPECT_EQ(block.propertyLines, expected);

    // With expanded superatoms the group lines disappear altogether, leaving the end line.
    writer.setFlagExpandSuperatoms(true);
    block = parseBlock(write(writer, ct));
    EXPECT_EQ(block.propertyLines, std::vector<std::string>{"M  END"});
}

// Atom numbers in the file must count the written atoms, not the ids of the table. Otherwise a
// hidden atom would leave gaps or references to nothing.
TEST(MdlMolfileWriter, HiddenAtomsLeaveNoNumberBehind)
{
    // The superatom filter hides the child O3, and with it the bonds C2-O3
    // and O3-C4; another filter hides C1 outright.
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1, 0);
    int o3 = addAtom(ct, 8, 2, 0);
    int c4 = addAtom(ct, 6, 3, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, o3);
    addBond(ct, o3, c4);
    ct.addSuperatomChild(c2, o3);
    CT::FormattedLabel label;
    label.setSymbol("CO");
    ct.setSuperatomFormattedLabel(c2, label);

    // Each case supplies a function that makes its filter, because setFilter() takes ownership and
    // the cases themselves are constant.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CT::Filters::MolCTBaseFilter>()> filter;
        size_t atoms;
        size_t bonds;
    };
    // Hiding the end atom C1 removes one bond and leaves two. Hiding O3, by either filter, removes
    // two and leaves one.
    const Case cases[] = {
        {"superatom filter", [] { return std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()); }, 3, 1},
        {"hidden first atom", [] { return std::unique_ptr<CT::Filters::MolCTBaseFilter>(new HideAtomsFilter({1})); }, 3, 2},
        {"hidden middle atom", [] { return std::unique_ptr<CT::Filters::MolCTBaseFilter>(new HideAtomsFilter({3})); }, 3, 1},
    };
    for (const Case& c : cases) {
        // All cases share one table, so each filter takes the place of the one before it.
        ct.setFilter(c.filter());
        std::string molfile = writeMolfile(ct);
        Block block = parseBlock(molfile);
        EXPECT_EQ(block.atomLines.size(), c.atoms) << c.name;
        EXPECT_EQ(block.bondLines.size(), c.bonds) << c.name;
        ASSERT_FALSE(block.propertyLines.empty()) << c.name;
        // The counts match the blocks exactly: the next line is a property line.
        EXPECT_EQ(block.propertyLines.front().substr(0, 1) == "M" || block.propertyLines.front().substr(0, 1) == "A",
                  true)
            << c.name << "\n" << molfile;
        EXPECT_EQ(block.propertyLines.back(), "M  END") << c.name;
        // No number field anywhere names an atom or bond that was not written.
        std::vector<std::string> numbered = block.bondLines;
        // Bond lines and property lines are searched together, because both refer to atoms or
        // bonds by number.
        numbered.insert(numbered.end(), block.propertyLines.begin(), block.propertyLines.end());
        // The added blanks let the search match a -1 at the very end of a line as well. No atom
        // here is charged, so a -1 cannot be a legitimate value.
        for (const std::string& line : numbered)
            EXPECT_EQ((" " + line + " ").find(" -1 "), std::string::npos) << c.name << ": " << line;
        for (const std::string& bond : block.bondLines) {
            // The numbers are cut from fixed columns and must lie within the written atoms. With
            // C1 hidden, the old ids 2 to 4 have to appear as 1 to 3.
            int first = std::stoi(bond.substr(0, 3));
            int second = std::stoi(bond.substr(3, 3));
            EXPECT_GE(first, 1) << c.name;
            EXPECT_LE(second, static_cast<int>(c.atoms)) << c.name;
        }
    }
    ct.removeFilter();
}

// An R-group atom keeps an ordinary atom line; its label goes into an alias and its R-group number
// into the RGP line.
TEST(MdlMolfileWriter, RgroupAtomsGetAliasAndRgpLine)
{
    CT::MolCT ct;
    int c = addAtom(ct, 6, 0, 0);
    int r1 = addAtom(ct, 6, 1, 0);
    int r2 = addAtom(ct, 6, 0, 1);
    addBond(ct, c, r1);
    addBond(ct, c, r2);
    int first = ct.getGenericDescriptor().addRgroupLabel("R1");
    int second = ct.getGenericDescriptor().addRgroupLabel("R2");
    // The expected RGP entries contain these ids, so the test stops if the labels are not numbered
    // from 1.
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    ct.setAtomRgroupId(r1, first, true);
    ct.setAtomRgroupId(r2, second, true);

    Block block = parseBlock(writeMolfile(ct));
    EXPECT_EQ(atomFields(block.atomLines[1]), "C   0  0  0  0");
    // The aliases come first in atom order, then a single RGP line with pairs of atom and R-group:
    // atom 2 with 1 and atom 3 with 2.
    const std::vector<std::string> expected = {"A    2", "R1", "A    3", "R2", "M  RGP  2   2   1   3   2", "M  END"};
    EXPECT_EQ(block.propertyLines, expected);
}

// Attachment atoms are an argument of one writeCtab() call and must not linger in the writer for
// the next block.
TEST(MdlMolfileWriter, AttachmentPointsOnlyForTheBlockThatAsksForThem)
{
    CT::MolCT ct;
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(addAtom(ct, 6, static_cast<float>(i), 0));
    IO::Mdl::MdlMolfileWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    // Works on the implementation object, since writeMolecule() takes no attachment atoms. The
    // stream and the table still have to be set on the writer first.
    IO::Mdl::MdlMolfileWriterImp& imp = writer.getImplementation();

    imp.reset();
    // Positions 2 and 6 in the list are the atoms 3 and 7; each is followed by the value 1 in the
    // APO line.
    imp.writeCtab(std::set<int>{ids[2], ids[6]});
    std::vector<std::string> lines = splitLines(out.str());
    EXPECT_EQ(linesStartingWith(lines, "M  APO"), std::vector<std::string>{"M  APO  2   3   1   7   1"});

    // Empties the stream, so the checks below see the second block only.
    out.str("");
    imp.reset();
    imp.writeCtab();
    EXPECT_TRUE(linesStartingWith(splitLines(out.str()), "M  APO").empty());
    // The block alone: no header lines.
    EXPECT_EQ(splitLines(out.str()).front(), "  8  0  0  0  0  0  0  0  0  0999 V2000");
}

// Checks where long lists are split and where they are not, then has two other programs read the
// file to confirm that they accept these lines.
TEST(MdlMolfileWriter, WideListsAndLongValuesReadBackInObabelAndRdkit)
{
    // Ten R-group atoms and ten attachment points around a centre, a
    // superatom of twenty atoms, and a data value of more than 69 characters.
    CT::MolCT ct;
    int centre = addAtom(ct, 6, 0, 0);
    std::set<int> attachments;
    // Each pass adds an R-group atom and then an unbonded attachment atom. After centre 1 the
    // R-group atoms get the even ids 2 to 20 and the attachments the odd ids 3 to 21.
    for (int i = 0; i < 10; ++i) {
        int r = addAtom(ct, 6, static_cast<float>(i), 1);
        addBond(ct, centre, r);
        int id = ct.getGenericDescriptor().addRgroupLabel("R" + std::to_string(i + 1));
        ct.setAtomRgroupId(r, id, true);
        attachments.insert(addAtom(ct, 6, static_cast<float>(i), -1));
    }
    int root = addAtom(ct, 6, 0, -3);
    // The children form a chain, each bonded to the one before, but all are registered under the
    // same root. With the root they make twenty atoms.
    int previous = root;
    for (int i = 0; i < 19; ++i) {
        int child = addAtom(ct, 6, static_cast<float>(i + 1), -3.0f - static_cast<float>(i % 2) * 0.5f);
        addBond(ct, previous, child);
        ct.addSuperatomChild(root, child);
        previous = child;
    }
    addBond(ct, centre, root);
    CT::FormattedLabel label;
    label.setSymbol("C20H41");
    ct.setSuperatomFormattedLabel(root, label);
    // The pairs are plain numbers for the text and need not be atoms of the table, which has 41.
    // Each one gives eight characters, such as "100,200;", so the value is 160 long.
    for (int i = 0; i < 20; ++i)
        ct.addSmallBondAngleAtomPair(centre, std::make_pair(100 + i, 200 + i));

    IO::Mdl::MdlMolfileWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    // The value of the pairs is expected as data group 2, after the superatom as group 1.
    writer.setFlagIndicateRecognitionFaultDetails(true);
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    IO::Mdl::MdlMolfileWriterImp& imp = writer.getImplementation();
    // The calls follow the order of the file, since each one appends to the stream: state cleared,
    // then header, then block.
    imp.reset();
    imp.writeHeader();
    imp.writeCtab(attachments);
    const std::string molfile = out.str();
    std::vector<std::string> lines = splitLines(molfile);

    // R-groups eight to a line; the rest each on one line.
    std::vector<std::string> rgp = linesStartingWith(lines, "M  RGP");
    ASSERT_EQ(rgp.size(), 2u);
    EXPECT_EQ(rgp[0].substr(0, 9), "M  RGP  8");
    // The ninth and tenth R-group atoms have the ids 18 and 20.
    EXPECT_EQ(rgp[1], "M  RGP  2  18   9  20  10");
    EXPECT_EQ(linesStartingWith(lines, "M  APO").size(), 1u);
    std::vector<std::string> sal = linesStartingWith(lines, "M  SAL   1 20");
    EXPECT_EQ(sal.size(), 1u);
    std::string value;
    for (int i = 0; i < 20; ++i)
        value += std::to_string(100 + i) + "," + std::to_string(200 + i) + ";";
    ASSERT_EQ(value.size(), 160u);
    // The value is cut after 69 characters: two SCD lines take 138 and the closing SED line takes
    // the remaining 22.
    const std::vector<std::string> data = {"M  SCD   2 " + value.substr(0, 69), "M  SCD   2 " + value.substr(69, 69),
                                           "M  SED   2 " + value.substr(138)};
    // Searches for the three lines as one run, so they must be adjacent and in this order.
    EXPECT_NE(std::search(lines.begin(), lines.end(), data.begin(), data.end()), lines.end()) << molfile;

    MdlTest::TempDir dir;
    const std::string path = dir.file("wide.mol");
    MdlTest::writeFile(path, molfile);
    if (MdlTest::programExists(kObabel)) {
        // The order of the redirections matters: the error stream goes to the captured output
        // first, and only then is the normal output discarded.
        std::string warnings = MdlTest::run(std::string(kObabel) + " -imol " + path + " -osmi 2>&1 >/dev/null");
        EXPECT_EQ(warnings.find("Invalid line"), std::string::npos) << warnings;
    }
    const char* python = "/usr/bin/python3";
    // Returns without a skip, so the checks above count as a normal pass.
    if (!MdlTest::programExists(python))
        return;
    // Prints the number of atoms with an R label, the number with an attachment point, and a line
    // per S-group. Sanitizing is off because the centre has eleven bonds, which a valence check
    // would refuse. The log is silenced because the error stream is captured with the result.
    std::string script = "from rdkit import Chem, RDLogger\n"
                         "RDLogger.DisableLog('rdApp.*')\n"
                         "m = Chem.MolFromMolFile('" + path + "', sanitize=False)\n"
                         "print(sum(1 for a in m.GetAtoms() if a.HasProp('_MolFileRLabel')))\n"
                         "print(sum(1 for a in m.GetAtoms() if a.HasProp('molAttchpt')))\n"
                         "for g in Chem.GetMolSubstanceGroups(m):\n"
                         "    d = g.GetPropsAsDict()\n"
                         "    data = ''.join(g.GetStringVectProp('DATAFIELDS')) if g.HasProp('DATAFIELDS') else ''\n"
                         "    print(d['TYPE'], len(g.GetAtoms()), data or '-')\n";
    MdlTest::writeFile(dir.file("read.py"), script);
    std::string result = MdlTest::run(std::string(python) + " " + dir.file("read.py") + " 2>&1");
    if (result.find("No module named") != std::string::npos)
        GTEST_SKIP() << "RDKit is not installed";
    // The data group belongs to the centre atom alone, and its pieces joined together must give
    // back the full value.
    const std::vector<std::string> expected = {"10", "10", "SUP 20 -", "DAT 1 " + value};
    EXPECT_EQ(splitLines(result), expected) << result;
}
