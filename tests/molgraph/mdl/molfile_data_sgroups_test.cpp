/*
 * Checks the property block that the MDL writers put after the bonds, above all the data S-groups
 * that carry recognition marks, label formatting and the drawing style. Each test builds a small
 * CT::MolCT, writes it to a string and looks for literal lines, many of them made by atomGroup.
 * Expected group and atom numbers are fixed, so the order in which a test adds atoms and bonds
 * matters. The last test runs three writers on one fixture, hands the extracted tables to Open
 * Babel and RDKit where installed, and reads the text back with the matching reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MdlReaderTestSupport.h"
#include "MdlTestSupport.h"
#include "molgraph/ct/Filters.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/mdl/MdlFormat.h"

using MdlTest::linesStartingWith;
using MdlTest::splitLines;

namespace {

int addAtom(CT::MolCT& ct, int element, float x, float y)
{
    int atom = ct.addAtom();
    ct.setAtomElement(atom, element);
    ct.setAtomXY(atom, x, y);
    return atom;
}

// Bond ids follow the order of these calls; the peer test relies on that when it expects bond 7 to
// lead into the superatom.
int addBond(CT::MolCT& ct, int a, int b, int order = 1)
{
    int bond = ct.addBond(a, b).first;
    ct.setBondType(bond, 1);
    ct.setBondOrder(bond, order);
    return bond;
}

// A failed write is only recorded, so the caller still gets whatever text was written. The
// molecule is not const because writing can change it, as the R-group label test shows.
std::string write(IO::BaseStreamWriter& writer, CT::MolCT& ct)
{
    std::ostringstream out;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    EXPECT_TRUE(writer.writeMolecule());
    return out.str();
}

// The lines after the bond block, up to and without "M  END".
std::vector<std::string> propertyLines(const std::string& molfile)
{
    // Three header lines and the counts line make 4, followed by one line for each atom and bond:
    // six atoms and five bonds put the first property line at index 4 + 6 + 5 = 15. The last line
    // has to be "M  END", so anything after it must be cut off beforehand.
    std::vector<std::string> lines = splitLines(molfile);
    size_t atoms = std::stoul(lines.at(3).substr(0, 3));
    size_t bonds = std::stoul(lines.at(3).substr(3, 3));
    std::vector<std::string> result(lines.begin() + 4 + atoms + bonds, lines.end());
    EXPECT_EQ(result.back(), "M  END");
    result.pop_back();
    return result;
}

// The lines of data S-group number sgroup on the atom numbered atom.
std::vector<std::string> atomGroup(int sgroup, int atom, const std::string& field, const char* value = nullptr)
{
    // Right-aligns a number in three columns, so 7 becomes two blanks and a 7. The number must fit
    // into three characters, because 3 - text.size() is unsigned and would wrap round.
    auto column = [](int number) {
        std::string text = std::to_string(number);
        text.insert(0, 3 - text.size(), ' ');
        return text;
    };
    const std::string n = column(sgroup);
    // The group's number serves as its label too, which is why n stands twice in the SLB line.
    std::vector<std::string> lines = {"M  STY  1 " + n + " DAT", "M  SLB  1 " + n + " " + n,
                                      "M  SAL " + n + "  1 " + column(atom), "M  SDT " + n + " " + field};
    // A group that only marks an atom has no data, and then no SED line is expected.
    if (value)
        lines.push_back("M  SED " + n + " " + value);
    return lines;
}

// Five carbons around the atom: one bond too many.
void overbond(CT::MolCT& ct, int atom)
{
    // Carbon allows four bonds. When the given atom is the only one so far, its new neighbours get
    // the ids 2 to 6.
    for (int i = 0; i < 5; ++i)
        addBond(ct, atom, addAtom(ct, 6, static_cast<float>(i), 1));
}

class HideAtomOneFilter : public CT::Filters::MolCTBaseFilter {
public:
    // True means hidden. The id is looked up through the base class's mpMolCT, which has to point
    // to the table by the time the filter is asked.
    bool filterAtom(void* const& atom) const override { return mpMolCT->atomIdOf(atom) == 1; }
};

CT::FormattedLabel makeLabel(const char* text, std::vector<int> positions,
                             std::vector<std::set<int>> connections = {})
{
    CT::FormattedLabel label;
    label.setSymbol(text);
    // The positions are replaced altogether, so the list may be shorter than the symbol; the row
    // with the short position list depends on this. Connections, by contrast, only fill entries
    // that already exist.
    label.getPositions().clear();
    for (int p : positions)
        label.getPositions().push_back(static_cast<CT::FormattedLabel::CharacterPositionType>(p));
    for (size_t i = 0; i < connections.size() && i < label.getConnections().size(); ++i)
        label.getConnections()[i] = connections[i];
    return label;
}

} // namespace

TEST(MdlMolfileDataSGroups, AtomGroupsFromRecognitionMarksAndLabels)
{
    // In each row, setup changes a lone carbon, flags adjusts the chosen writer, and groups lists
    // the expected property lines in the order written. The comparison is exact, so a missing,
    // extra or reordered line fails the row.
    struct Case {
        const char* name;
        bool sdfileDefaults; // else the molfile writer's (no label formatting)
        std::function<void(IO::BaseStreamWriter&)> flags;
        std::function<void(CT::MolCT&, int)> setup;
        std::vector<std::vector<std::string>> groups; // for atom number 1
    };
    auto none = [](IO::BaseStreamWriter&) {};
    // Two label rows mark the limits of the formatting group. SO3H with only {0, 2} gives NsNN,
    // the missing positions counting as 0, while OMe with nothing but zeros gives no group at all.
    const Case cases[] = {
        {"clashed atom", false, none, [](CT::MolCT& ct, int a) { ct.setClashedAtom(a, true); },
         {atomGroup(1, 1, "TalvoClashedAtom")}},
        {"break-up atom", false, none, [](CT::MolCT& ct, int a) { ct.setBreakUpAtom(a, true); },
         {atomGroup(1, 1, "TalvoBreakUpAtom")}},
        {"faults not indicated", false, [](IO::BaseStreamWriter& w) { w.setFlagIndicateRecognitionFaults(false); },
         [](CT::MolCT& ct, int a) {
             // Three marks are set and nothing is expected: the one flag silences clashed,
             // break-up and unrecognised atoms alike.
             ct.setClashedAtom(a, true);
             ct.setBreakUpAtom(a, true);
             ct.setUnrecognizedAtom(a);
         },
         {}},
        {"valence-violated carbon", false, none, overbond, {atomGroup(1, 1, "TalvoValenceViolatedAtom")}},
        {"bromine with two bonds", false, none,
         [](CT::MolCT& ct, int a) {
             // Bromine normally forms one bond, so two single bonds are already a violation.
             ct.setAtomElement(a, 35);
             for (int i = 0; i < 2; ++i)
                 addBond(ct, a, addAtom(ct, 6, static_cast<float>(i), 1));
         },
         {atomGroup(1, 1, "TalvoValenceViolatedAtom")}},
        {"valence violations not indicated", false,
         [](IO::BaseStreamWriter& w) { w.setFlagIndicateValenceViolations(false); },
         overbond, {}},
        {"clashed and valence-violated", false, none,
         [](CT::MolCT& ct, int a) {
             // Two marks on one atom give two groups with numbers of their own, the valence mark
             // ahead of the clash.
             overbond(ct, a);
             ct.setClashedAtom(a, true);
         },
         {atomGroup(1, 1, "TalvoValenceViolatedAtom"), atomGroup(2, 1, "TalvoClashedAtom")}},
        {"small bond angles without details", false, none,
         [](CT::MolCT& ct, int a) {
             // Two pairs still make a single group, and without the details flag it carries no
             // data line.
             ct.addSmallBondAngleAtomPair(a, {3, 5});
             ct.addSmallBondAngleAtomPair(a, {5, 8});
         },
         {atomGroup(1, 1, "TalvoSmallBondAngleAtAtom")}},
        {"small bond angles with details", false,
         [](IO::BaseStreamWriter& w) { w.setFlagIndicateRecognitionFaultDetails(true); },
         [](CT::MolCT& ct, int a) {
             // With details, the pairs are joined into one value, each ending in a semicolon:
             // 3,5;5,8;.
             ct.addSmallBondAngleAtomPair(a, {3, 5});
             ct.addSmallBondAngleAtomPair(a, {5, 8});
         },
         {atomGroup(1, 1, "TalvoSmallBondAngleAtAtom", "3,5;5,8;")}},
        {"unrecognised atom, molfile defaults", false, none,
         [](CT::MolCT& ct, int a) {
             ct.setUnrecognizedAtom(a);
             // The label comes out as an alias, "A    1" followed by the text, ahead of the
             // S-groups. Its lowered 2 leaves no trace, because the molfile writer has label
             // formatting off by default.
             ct.setAtomFormattedLabel(a, makeLabel("Xy2", {0, 0, 2}));
         },
         {{"A    1", "Xy2"}, atomGroup(1, 1, "TalvoUnrecognizedAtom")}},
        {"unrecognised atom, SDfile defaults", true, none,
         [](CT::MolCT& ct, int a) {
             ct.setUnrecognizedAtom(a);
             // The connections {{2}, {1}} become 1:2;2:1; with characters counted from 1.
             // Positions become one letter each: N for 0, s for 2 and, in the NH4+ row below, S
             // for 1.
             ct.setAtomFormattedLabel(a, makeLabel("Xy2", {0, 0, 2}, {{2}, {1}}));
         },
         {{"A    1", "Xy2"}, atomGroup(1, 1, "TalvoUnrecognizedAtom"),
          atomGroup(2, 1, "TalvoConnectedCharsOfAtom", "1:2;2:1;"),
          atomGroup(3, 1, "TalvoCharPositionsOfAtom", "NNs")}},
        {"CH3 lowered 3", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("CH3", {0, 0, 2})); },
         {atomGroup(1, 1, "TalvoCharPositionsOfAtom", "NNs")}},
        {"NH4+ with raised charge", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("NH4+", {0, 0, 2, 1})); },
         {atomGroup(1, 1, "TalvoCharPositionsOfAtom", "NNsS")}},
        {"short position list", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("SO3H", {0, 2})); },
         {atomGroup(1, 1, "TalvoCharPositionsOfAtom", "NsNN")}},
        {"plain label", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("OMe", {0, 0, 0})); }, {}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        // Added before setup adds any neighbours, so this is atom 1, the number that the expected
        // lines name.
        int atom = addAtom(ct, 6, 0, 0);
        c.setup(ct, atom);
        std::unique_ptr<IO::BaseStreamWriter> writer;
        if (c.sdfileDefaults)
            writer.reset(new IO::Mdl::MdlSdfileWriter());
        else
            writer.reset(new IO::Mdl::MdlMolfileWriter());
        c.flags(*writer);
        std::string text = write(*writer, ct);
        std::vector<std::string> lines = splitLines(text);
        // The SDfile record carries data items after "M  END"; cut them off.
        auto end = std::find(lines.begin(), lines.end(), "M  END");
        // Without "M  END" the loop below would step past the end of the vector, so the test has
        // to stop here.
        ASSERT_NE(end, lines.end()) << c.name;
        std::string molfile;
        // Running to end + 1 takes "M  END" along, which propertyLines expects as the last line.
        for (auto it = lines.begin(); it != end + 1; ++it)
            molfile += *it + "\n";
        std::vector<std::string> expected;
        for (const auto& group : c.groups)
            expected.insert(expected.end(), group.begin(), group.end());
        EXPECT_EQ(propertyLines(molfile), expected) << c.name << "\n" << text;
    }
}

TEST(MdlMolfileDataSGroups, SuperatomLabelFormattingGoesOnTheRoot)
{
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1, 0);
    int o3 = addAtom(ct, 8, 2, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, o3);
    ct.addSuperatomChild(c2, o3);
    // Character 2, the O, is connected to character 3, and the 2 is lowered; this gives the values
    // 2:3; and NNsN expected below. Atom 2 is the root, so both groups name atom 2.
    ct.setSuperatomFormattedLabel(c2, makeLabel("CO2H", {0, 0, 2, 0}, {{}, {3}}));

    IO::Mdl::MdlSdfileWriter writer;
    // A valence mark would be one more group and could shift the numbers 2 and 3 expected below.
    writer.setFlagIndicateValenceViolations(false);
    std::string text = write(writer, ct);
    std::vector<std::string> lines = splitLines(text);
    std::vector<std::string> connected = atomGroup(2, 2, "TalvoConnectedCharsOfSuperatom", "2:3;");
    std::vector<std::string> positions = atomGroup(3, 2, "TalvoCharPositionsOfSuperatom", "NNsN");
    // Searching for the whole run checks that the group's lines stand together and in order,
    // without fixing what surrounds them.
    auto at = std::search(lines.begin(), lines.end(), connected.begin(), connected.end());
    EXPECT_NE(at, lines.end()) << text;
    EXPECT_NE(std::search(lines.begin(), lines.end(), positions.begin(), positions.end()), lines.end()) << text;
    // The root keeps the superatom's label as its own.
    EXPECT_EQ(ct.getAtomFormattedLabel(c2).getSymbol(), "CO2H");
}

TEST(MdlMolfileDataSGroups, RgroupLabelIsAdoptedByTheAtomOnFirstWrite)
{
    CT::MolCT ct;
    int c = addAtom(ct, 6, 0, 0);
    int r = addAtom(ct, 6, 1, 0);
    addBond(ct, c, r);
    // The label is registered with the R-group only. The atom refers to it by id, and the first
    // write is expected to show no alias for it.
    int id = ct.getGenericDescriptor().addRgroupFormattedLabel(makeLabel("R1", {0, 2}));
    ASSERT_EQ(id, 1);
    ct.setAtomType(r, 8);
    ct.setAtomElement(r, 0);
    ct.setAtomRgroupId(r, id);

    IO::Mdl::MdlSdfileWriter writer;
    std::vector<std::string> first = splitLines(write(writer, ct));
    EXPECT_TRUE(linesStartingWith(first, "A  ").empty());
    // One entry: atom 2 belongs to R-group 1. In the next check, Ns stands for the positions {0,
    // 2}, a normal R and a lowered 1.
    EXPECT_TRUE(MdlTest::contains(first, "M  RGP  1   2   1"));
    EXPECT_TRUE(MdlTest::contains(first, "M  SED   1 Ns"));

    // The same molecule now gives a different text, because the first write left the label on the
    // atom. Both calls have to use the same ct, in this order.
    std::vector<std::string> second = splitLines(write(writer, ct));
    std::vector<std::string> alias = {"A    2", "R1"};
    EXPECT_NE(std::search(second.begin(), second.end(), alias.begin(), alias.end()), second.end());
    EXPECT_EQ(ct.getAtomSymbol(r), std::string("R1"));
}

TEST(MdlMolfileDataSGroups, DocumentStyleGroupFollowsTheAtomWithIdOne)
{
    struct Case {
        int style;
        const char* value;
    };
    // The unlisted number 42 is expected to fall back to the same value as 0.
    const Case cases[] = {{16, "Synthesis,_Synlett_Document"},
                          {1, "ACS_Document_1996"},
                          {5, "J._Het._Chem."},
                          {0, "Default"},
                          {42, "Default"}};
    for (const Case& c : cases) {
        CT::MolCT ct;
        int a = addAtom(ct, 6, 0, 0);
        int b = addAtom(ct, 8, 1, 0);
        addBond(ct, a, b);
        IO::Mdl::MdlSdfileWriter writer;
        writer.setCdxDocumentStyle(static_cast<IO::Cdx::CdxDocumentStyleEnum>(c.style));
        std::vector<std::string> lines = splitLines(write(writer, ct));
        std::vector<std::string> expected = atomGroup(1, 1, "TalvoChemdrawDocumentStyle", c.value);
        // Adding the end line to the searched run pins the style group down as the last one in the
        // property block.
        expected.push_back("M  END");
        EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end())
            << c.style;
    }

    // No atom at all: the group is still written, on the atom number -1.
    CT::MolCT empty;
    IO::Mdl::MdlSdfileWriter writer;
    writer.setCdxDocumentStyle(IO::Cdx::StyleWileyDocument);
    std::vector<std::string> lines = splitLines(write(writer, empty));
    const std::vector<std::string> expected = {"M  STY  1   1 DAT", "M  SLB  1   1   1", "M  SAL   1  1  -1",
                                               "M  SDT   1 TalvoChemdrawDocumentStyle", "M  SED   1 Wiley_Document",
                                               "M  END"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end());

    // Atom 1 hidden by a filter: the group goes with the first atom written.
    CT::MolCT filtered;
    addAtom(filtered, 6, 0, 0);
    addAtom(filtered, 8, 1, 0);
    filtered.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new HideAtomOneFilter()));
    // The writer is used again and still has the Wiley style; write replaces only its stream and
    // its molecule.
    lines = splitLines(write(writer, filtered));
    // The oxygen has id 2 but is the first atom written, so its number in the file is 1. Numbers
    // in the file count written atoms and need not equal ids.
    std::vector<std::string> first = atomGroup(1, 1, "TalvoChemdrawDocumentStyle", "Wiley_Document");
    EXPECT_NE(std::search(lines.begin(), lines.end(), first.begin(), first.end()), lines.end());
    EXPECT_EQ(lines.at(3).substr(0, 3), "  1");

    // The molfile writer never writes it.
    CT::MolCT ct;
    addAtom(ct, 6, 0, 0);
    IO::Mdl::MdlMolfileWriter molfileWriter;
    molfileWriter.setCdxDocumentStyle(IO::Cdx::StyleWileyDocument);
    // Setting a style does not switch the flag on, so the group stays out.
    EXPECT_FALSE(molfileWriter.getFlagWriteCdxDocumentStyle());
    EXPECT_EQ(write(molfileWriter, ct).find("TalvoChemdrawDocumentStyle"), std::string::npos);
}

namespace {

// Benzene (atoms 1-6) with CO2Et at atom 4: root C7 over O8 (double), O9,
// C10 and C11. The root carries one hydrogen too many, so its valence is
// violated; the ring bond 1-2 is drawn as a thick line.
struct PeerFixture {
    // Both ids stay -1 until buildPeerFixture fills them in.
    int root = -1;
    int thickBond = -1;
};

// Atom ids come out as 1 to 6 for the ring, 7 for the root and 8 to 11 for its children; bond 7
// leads from the ring into the superatom. expectedGroups in the test below names these numbers, so
// reordering the calls here means changing it too.
PeerFixture buildPeerFixture(CT::MolCT& ct)
{
    std::vector<int> ring;
    for (int i = 0; i < 6; ++i) {
        // Steps of 60 degrees: i = 3 gives 180 degrees, which puts atom 4 at x = -1.05, facing the
        // root at -2.1.
        const float angle = 3.14159265f * static_cast<float>(i) / 3.0f;
        ring.push_back(addAtom(ct, 6, 1.05f * std::cos(angle), 1.05f * std::sin(angle)));
    }
    PeerFixture fixture;
    for (int i = 0; i < 6; ++i) {
        // The modulo closes the ring with a bond from atom 6 to atom 1. Even i gives a double
        // bond, so the orders alternate 2, 1, 2, 1, 2, 1.
        const int bond = addBond(ct, ring[i], ring[(i + 1) % 6], i % 2 == 0 ? 2 : 1);
        if (i == 0)
            fixture.thickBond = bond;
    }
    // The same direction at both ends makes a line style, here the thick line, and not a wedge.
    ct.setBondStereoDirection1(fixture.thickBond, 2);
    ct.setBondStereoDirection2(fixture.thickBond, 2);

    fixture.root = addAtom(ct, 6, -2.1f, 0);
    const int oxo = addAtom(ct, 8, -2.625f, 0.909f);
    const int ether = addAtom(ct, 8, -2.625f, -0.909f);
    const int methylene = addAtom(ct, 6, -3.675f, -0.909f);
    const int methyl = addAtom(ct, 6, -4.2f, -1.818f);
    addBond(ct, ring[3], fixture.root);
    addBond(ct, fixture.root, oxo, 2);
    addBond(ct, fixture.root, ether);
    addBond(ct, ether, methylene);
    addBond(ct, methylene, methyl);
    for (int child : {oxo, ether, methylene, methyl})
        ct.addSuperatomChild(fixture.root, child);
    // With all positions 0 and no connections, the label adds no formatting groups, which keeps
    // the table at three groups.
    ct.setSuperatomFormattedLabel(fixture.root, makeLabel("CO2Et", {0, 0, 0, 0, 0}));
    // The root's bonds already use 1 + 2 + 1 = 4, and this hydrogen makes 5.
    ct.setAtomLocalHCount(fixture.root, 1);
    return fixture;
}

// Every connection table of an MDL text, from its counts line to "M  END".
std::vector<std::vector<std::string>> connectionTables(const std::string& text)
{
    std::vector<std::vector<std::string>> tables;
    std::vector<std::string> current;
    bool inside = false;
    for (const std::string& line : splitLines(text)) {
        // The version mark fills indices 33 to 38 of a counts line. The length is tested first
        // because compare throws when its start lies beyond the end of the string.
        if (!inside && line.size() >= 39 && line.compare(33, 6, " V2000") == 0)
            inside = true;
        if (inside)
            current.push_back(line);
        // Only a finished table is kept; one that never reaches its end line is dropped.
        if (inside && line == "M  END") {
            tables.push_back(current);
            current.clear();
            inside = false;
        }
    }
    return tables;
}

// Problems with the S-group numbers of one table: a number declared twice
// by "M  STY", or used by a line before any "M  STY" declared it.
std::vector<std::string> sgroupNumberProblems(const std::vector<std::string>& table)
{
    std::vector<std::string> problems;
    std::set<int> declared;
    for (const std::string& line : table) {
        // Shorter lines, "M  END" among them, have no room for a group number.
        if (line.compare(0, 3, "M  ") != 0 || line.size() < 10)
            continue;
        const std::string key = line.substr(3, 3);
        if (key == "STY") {
            // In "M  STY  1   1 DAT" the fields are the count 1, then the number 1 with the type
            // DAT. insert reports false for a number that is already in the set, which is how a
            // second declaration shows up.
            std::istringstream fields(line.substr(6));
            int count = 0;
            fields >> count;
            for (int i = 0; i < count; ++i) {
                int number = 0;
                std::string type;
                fields >> number >> type;
                if (!declared.insert(number).second)
                    problems.push_back("declared twice: " + line);
            }
        } else if (key == "SLB" || key == "SAL" || key == "SBL" || key == "SDT" || key == "SED" || key == "SCD"
                   || key == "SMT") {
            std::istringstream fields(line.substr(6));
            int number = 0;
            // "M  SLB  1   1   1" begins with a count, so the group is the second number; the
            // other keys are followed by the group number directly.
            if (key == "SLB")
                fields >> number; // the count of the label line
            fields >> number;
            if (!declared.count(number))
                problems.push_back("undeclared: " + line);
        }
    }
    return problems;
}

} // namespace

TEST(MdlMolfileDataSGroups, EveryGroupHasItsOwnNumberAndPeersReadThemApart)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IO::BaseStreamWriter>()> writer;
        std::function<std::unique_ptr<IO::BaseStreamReader>()> reader;
    };
    const Case cases[] = {
        {"molfile", [] { return std::unique_ptr<IO::BaseStreamWriter>(new IO::Mdl::MdlMolfileWriter()); },
         [] { return std::unique_ptr<IO::BaseStreamReader>(new IO::Mdl::MdlMolfileReader()); }},
        {"SDfile", [] { return std::unique_ptr<IO::BaseStreamWriter>(new IO::Mdl::MdlSdfileWriter()); },
         [] { return std::unique_ptr<IO::BaseStreamReader>(new IO::Mdl::MdlSdfileReader()); }},
        {"RGfile", [] { return std::unique_ptr<IO::BaseStreamWriter>(new IO::Mdl::MdlRgfileWriter()); },
         [] { return std::unique_ptr<IO::BaseStreamReader>(new IO::Mdl::MdlRgfileReader()); }},
    };
    // As RDKit lists them: kind, atoms (from 1), bonds (from 1), field name
    // or label.
    const std::multiset<std::string> expectedGroups = {"SUP 7,8,9,10,11 7 CO2Et", "DAT 7 - TalvoValenceViolatedAtom",
                                                       "DAT 1,2 1 TalvoThickSolidLineBond"};
    // RDKit counts atoms and bonds from 0, hence the + 1, and an empty list prints as a dash.
    // sanitize=False is needed because the root carbon's valence of five would otherwise make
    // RDKit refuse the molecule.
    const std::string script = "import sys\n"
                               "from rdkit import Chem, RDLogger\n"
                               "RDLogger.DisableLog('rdApp.*')\n"
                               "m = Chem.MolFromMolBlock(open(sys.argv[1]).read(), sanitize=False)\n"
                               "for g in Chem.GetMolSubstanceGroups(m):\n"
                               "    d = g.GetPropsAsDict()\n"
                               "    atoms = ','.join(str(a + 1) for a in sorted(g.GetAtoms())) or '-'\n"
                               "    bonds = ','.join(str(b + 1) for b in sorted(g.GetBonds())) or '-'\n"
                               "    name = d.get('FIELDNAME', d.get('LABEL', '?'))\n"
                               "    print(d['TYPE'], atoms, bonds, name)\n";
    MdlTest::TempDir dir;
    MdlTest::writeFile(dir.file("groups.py"), script);
    const bool haveObabel = MdlTest::programExists("/usr/bin/obabel");
    bool rdkitRan = false;

    for (const Case& c : cases) {
        CT::MolCT source;
        const PeerFixture fixture = buildPeerFixture(source);
        std::unique_ptr<IO::BaseStreamWriter> writer = c.writer();
        const std::string text = write(*writer, source);
        const std::vector<std::vector<std::string>> tables = connectionTables(text);
        ASSERT_EQ(tables.size(), 1u) << c.name << "\n" << text;
        EXPECT_EQ(sgroupNumberProblems(tables[0]), std::vector<std::string>()) << c.name << "\n" << text;
        // One line for each of three groups: the superatom, the valence mark and the thick bond.
        EXPECT_EQ(linesStartingWith(tables[0], "M  STY").size(), 3u) << c.name << "\n" << text;

        // The connection table alone, under a molfile header, for the peers.
        std::string block = "peer\n  test\n\n";
        // The three header lines above make the counts line the fourth, where a molfile has it.
        // This gives the peers the same layout for all three formats.
        for (const std::string& line : tables[0])
            block += line + "\n";
        const std::string path = dir.file(std::string(c.name) + ".mol");
        MdlTest::writeFile(path, block);
        if (haveObabel) {
            // The order of the redirections matters: stderr goes to the captured output first, and
            // only then is stdout thrown away. The text must match exactly, so one extra warning
            // fails the check.
            const std::string messages = MdlTest::run("/usr/bin/obabel -imol " + path + " -osmi 2>&1 >/dev/null");
            EXPECT_EQ(messages, "1 molecule converted\n") << c.name;
        }
        int status = 0;
        // stderr is captured as well, so that the message of a failed import can be found in the
        // text below.
        const std::string listed =
            MdlTest::run("/usr/bin/python3 " + dir.file("groups.py") + " " + path + " 2>&1", &status);
        if (listed.find("No module named") == std::string::npos) {
            rdkitRan = true;
            // Once the import has worked, a failing script is an error and no longer a reason to
            // skip.
            EXPECT_EQ(status, 0) << listed;
            const std::vector<std::string> lines = splitLines(listed);
            // The multiset ignores the order in which RDKit lists the groups but still notices a
            // group listed twice.
            EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expectedGroups) << c.name << "\n" << text;
        }

        // Our reader brings back the superatom, the line style and, from the
        // root's own hydrogens, the valence mark.
        CT::MolCT back;
        std::unique_ptr<IO::BaseStreamReader> reader = c.reader();
        ASSERT_TRUE(MdlReadTest::readInto(*reader, text, back)) << c.name;
        // Ids from the source molecule are used on the one read back, so this also requires atoms
        // and bonds to return in the order in which they were added.
        ASSERT_TRUE(back.isSuperatomRoot(fixture.root)) << c.name;
        EXPECT_STREQ(back.getSuperatomLabel(fixture.root), "CO2Et") << c.name;
        const CT::MolCT::SuperatomRootType* record = back.getSuperatomRootProp(fixture.root);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->mChildren, (std::set<int>{8, 9, 10, 11})) << c.name;
        EXPECT_EQ(back.getBondStereoDirection1(fixture.thickBond), 2) << c.name;
        EXPECT_EQ(back.getBondStereoDirection2(fixture.thickBond), 2) << c.name;
        EXPECT_TRUE(CT::Atom::isValenceViolated(back, fixture.root)) << c.name;
        std::unique_ptr<IO::BaseStreamWriter> again = c.writer();
        const std::vector<std::vector<std::string>> tablesAgain = connectionTables(write(*again, back));
        ASSERT_EQ(tablesAgain.size(), 1u) << c.name;
        // The same groups under the same numbers. (A bond read back starts
        // at the atom its line named first, so its atom list may turn round.)
        for (const char* key : {"M  STY", "M  SDT", "M  SMT"})
            EXPECT_EQ(linesStartingWith(tablesAgain[0], key), linesStartingWith(tables[0], key)) << c.name;
    }
    // The other checks have already run by now; the skip only reports that RDKit's part was left
    // out.
    if (!rdkitRan)
        GTEST_SKIP() << "RDKit is not installed: the groups were not listed by it";
}
