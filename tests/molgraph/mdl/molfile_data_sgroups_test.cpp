#include <gtest/gtest.h>

#include <algorithm>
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

int addBond(CT::MolCT& ct, int a, int b, int order = 1)
{
    int bond = ct.addBond(a, b).first;
    ct.setBondType(bond, 1);
    ct.setBondOrder(bond, order);
    return bond;
}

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
    std::vector<std::string> lines = splitLines(molfile);
    size_t atoms = std::stoul(lines.at(3).substr(0, 3));
    size_t bonds = std::stoul(lines.at(3).substr(3, 3));
    std::vector<std::string> result(lines.begin() + 4 + atoms + bonds, lines.end());
    EXPECT_EQ(result.back(), "M  END");
    result.pop_back();
    return result;
}

std::vector<std::string> atomGroup(int number, const std::string& field, const char* value = nullptr)
{
    std::string n = std::to_string(number);
    n.insert(0, 3 - n.size(), ' ');
    std::vector<std::string> lines = {"M  STY  1 " + n + " DAT", "M  SLB  1 " + n + " " + n,
                                      "M  SAL " + n + "  1 " + n, "M  SDT " + n + " " + field};
    if (value)
        lines.push_back("M  SED " + n + " " + value);
    return lines;
}

// Five carbons around the atom: one bond too many.
void overbond(CT::MolCT& ct, int atom)
{
    for (int i = 0; i < 5; ++i)
        addBond(ct, atom, addAtom(ct, 6, static_cast<float>(i), 1));
}

class HideAtomOneFilter : public CT::Filters::MolCTBaseFilter {
public:
    bool filterAtom(void* const& atom) const override { return mpMolCT->atomIdOf(atom) == 1; }
};

CT::FormattedLabel makeLabel(const char* text, std::vector<int> positions,
                             std::vector<std::set<int>> connections = {})
{
    CT::FormattedLabel label;
    label.setSymbol(text);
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
    struct Case {
        const char* name;
        bool sdfileDefaults; // else the molfile writer's (no label formatting)
        std::function<void(IO::BaseStreamWriter&)> flags;
        std::function<void(CT::MolCT&, int)> setup;
        std::vector<std::vector<std::string>> groups; // for atom number 1
    };
    auto none = [](IO::BaseStreamWriter&) {};
    const Case cases[] = {
        {"clashed atom", false, none, [](CT::MolCT& ct, int a) { ct.setClashedAtom(a, true); },
         {atomGroup(1, "TalvoClashedAtom")}},
        {"break-up atom", false, none, [](CT::MolCT& ct, int a) { ct.setBreakUpAtom(a, true); },
         {atomGroup(1, "TalvoBreakUpAtom")}},
        {"faults not indicated", false, [](IO::BaseStreamWriter& w) { w.setFlagIndicateRecognitionFaults(false); },
         [](CT::MolCT& ct, int a) {
             ct.setClashedAtom(a, true);
             ct.setBreakUpAtom(a, true);
             ct.setUnrecognizedAtom(a);
         },
         {}},
        {"valence-violated carbon", false, none, overbond, {atomGroup(1, "TalvoValenceViolatedAtom")}},
        {"valence violations not indicated", false,
         [](IO::BaseStreamWriter& w) { w.setFlagIndicateValenceViolations(false); },
         overbond, {}},
        {"clashed and valence-violated", false, none,
         [](CT::MolCT& ct, int a) {
             overbond(ct, a);
             ct.setClashedAtom(a, true);
         },
         {atomGroup(1, "TalvoValenceViolatedAtom"), atomGroup(1, "TalvoClashedAtom")}},
        {"small bond angles without details", false, none,
         [](CT::MolCT& ct, int a) {
             ct.addSmallBondAngleAtomPair(a, {3, 5});
             ct.addSmallBondAngleAtomPair(a, {5, 8});
         },
         {atomGroup(1, "TalvoSmallBondAngleAtAtom")}},
        {"small bond angles with details", false,
         [](IO::BaseStreamWriter& w) { w.setFlagIndicateRecognitionFaultDetails(true); },
         [](CT::MolCT& ct, int a) {
             ct.addSmallBondAngleAtomPair(a, {3, 5});
             ct.addSmallBondAngleAtomPair(a, {5, 8});
         },
         {atomGroup(1, "TalvoSmallBondAngleAtAtom", "3,5;5,8;")}},
        {"unrecognised atom, molfile defaults", false, none,
         [](CT::MolCT& ct, int a) {
             ct.setUnrecognizedAtom(a);
             ct.setAtomFormattedLabel(a, makeLabel("Xy2", {0, 0, 2}));
         },
         {{"A    1", "Xy2"}, atomGroup(1, "TalvoUnrecognizedAtom")}},
        {"unrecognised atom, SDfile defaults", true, none,
         [](CT::MolCT& ct, int a) {
             ct.setUnrecognizedAtom(a);
             ct.setAtomFormattedLabel(a, makeLabel("Xy2", {0, 0, 2}, {{2}, {1}}));
         },
         {{"A    1", "Xy2"}, atomGroup(1, "TalvoUnrecognizedAtom"),
          atomGroup(1, "TalvoConnectedCharsOfAtom", "1:2;2:1;"),
          atomGroup(1, "TalvoCharPositionsOfAtom", "NNs")}},
        {"CH3 lowered 3", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("CH3", {0, 0, 2})); },
         {atomGroup(1, "TalvoCharPositionsOfAtom", "NNs")}},
        {"NH4+ with raised charge", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("NH4+", {0, 0, 2, 1})); },
         {atomGroup(1, "TalvoCharPositionsOfAtom", "NNsS")}},
        {"short position list", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("SO3H", {0, 2})); },
         {atomGroup(1, "TalvoCharPositionsOfAtom", "NsNN")}},
        {"plain label", true, none,
         [](CT::MolCT& ct, int a) { ct.setAtomFormattedLabel(a, makeLabel("OMe", {0, 0, 0})); }, {}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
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
        ASSERT_NE(end, lines.end()) << c.name;
        std::string molfile;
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
    ct.setSuperatomFormattedLabel(c2, makeLabel("CO2H", {0, 0, 2, 0}, {{}, {3}}));

    IO::Mdl::MdlSdfileWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    std::string text = write(writer, ct);
    std::vector<std::string> lines = splitLines(text);
    std::vector<std::string> connected = atomGroup(2, "TalvoConnectedCharsOfSuperatom", "2:3;");
    std::vector<std::string> positions = atomGroup(2, "TalvoCharPositionsOfSuperatom", "NNsN");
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
    int id = ct.getGenericDescriptor().addRgroupFormattedLabel(makeLabel("R1", {0, 2}));
    ASSERT_EQ(id, 1);
    ct.setAtomType(r, 8);
    ct.setAtomElement(r, 0);
    ct.setAtomRgroupId(r, id);

    IO::Mdl::MdlSdfileWriter writer;
    std::vector<std::string> first = splitLines(write(writer, ct));
    EXPECT_TRUE(linesStartingWith(first, "A  ").empty());
    EXPECT_TRUE(MdlTest::contains(first, "M  RGP  1   2   1"));
    EXPECT_TRUE(MdlTest::contains(first, "M  SED   2 Ns"));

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
        std::vector<std::string> expected = atomGroup(1, "TalvoChemdrawDocumentStyle", c.value);
        expected.push_back("M  END");
        EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end())
            << c.style;
    }

    // No atom at all: the group is still written, numbered -1.
    CT::MolCT empty;
    IO::Mdl::MdlSdfileWriter writer;
    writer.setCdxDocumentStyle(IO::Cdx::StyleWileyDocument);
    std::vector<std::string> lines = splitLines(write(writer, empty));
    const std::vector<std::string> expected = {"M  STY  1  -1 DAT", "M  SLB  1  -1  -1", "M  SAL  -1  1  -1",
                                               "M  SDT  -1 TalvoChemdrawDocumentStyle", "M  SED  -1 Wiley_Document",
                                               "M  END"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end());

    // Atom 1 hidden by a filter: the group goes with the first atom written.
    CT::MolCT filtered;
    addAtom(filtered, 6, 0, 0);
    addAtom(filtered, 8, 1, 0);
    filtered.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new HideAtomOneFilter()));
    lines = splitLines(write(writer, filtered));
    std::vector<std::string> first = atomGroup(1, "TalvoChemdrawDocumentStyle", "Wiley_Document");
    EXPECT_NE(std::search(lines.begin(), lines.end(), first.begin(), first.end()), lines.end());
    EXPECT_EQ(lines.at(3).substr(0, 3), "  1");

    // The molfile writer never writes it.
    CT::MolCT ct;
    addAtom(ct, 6, 0, 0);
    IO::Mdl::MdlMolfileWriter molfileWriter;
    molfileWriter.setCdxDocumentStyle(IO::Cdx::StyleWileyDocument);
    EXPECT_FALSE(molfileWriter.getFlagWriteCdxDocumentStyle());
    EXPECT_EQ(write(molfileWriter, ct).find("TalvoChemdrawDocumentStyle"), std::string::npos);
}
