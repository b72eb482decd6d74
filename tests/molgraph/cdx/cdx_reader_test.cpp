/*
 * Builds CDX byte strings by nesting small helpers (document, page, fragment, node, bond, prop),
 * feeds them to the CDX reader and checks the molecule table that comes out. The bytes go in
 * through read for one table, readList for a list of tables, a CdxReader set up by hand, or
 * makeMolCTFromChemdrawCdx for a path. Bonds and group references name their targets by object id,
 * so the ids in the crafted bytes must agree with each other. Atoms are mostly found again by
 * element number, which is why atoms that must be told apart get different elements. The last part
 * writes tables with the project's own writer, reads them back and compares SMILES, labels, order
 * and marks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <locale>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CdxReaderTestSupport.h"
#include "CdxTestSupport.h"
#include "molgraph/cdx/CdxCodes.h"
#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"
#include "support/MolfileBlock.h"

using MolgraphTest::readMolfile;
using MolgraphTest::writeMolfile;
using namespace CdxBytes;
using namespace IO::Cdx;

namespace {

// A fragment A(10)-B(11) with one bond, inside a page.
std::string twoAtoms(const std::string& bondMore)
{
    // Atom 10 is a carbon at the origin and atom 11 a nitrogen at x = 10, so tests can tell the
    // two ends apart by element. bondMore is a string of ready-made properties added to the bond;
    // an empty string gives a bond with nothing but its two ends.
    return document(page(fragment(5, element(10, 6, 0, 0) + element(11, 7, 10, 0) + bond(20, 10, 11, bondMore))));
}

// Gives the first match in the order of atoms(ct), so it names one definite atom only if the
// element occurs once in the table. A result of -1 means that no atom matched, and callers use it
// to show that an atom is gone.
int atomWithElement(const CT::MolCT& ct, int elementNumber)
{
    for (int atom : atoms(ct))
        if (ct.getAtomElement(atom) == elementNumber)
            return atom;
    return -1;
}

} // namespace

TEST(CdxReaderLayout, HeaderOnlyGivesEmptyTableAndSuccess)
{
    CT::MolCT ct;
    // 28 bytes in all: 8 of signature, 4 of byte order mark and 16 zeros. The zeros need the
    // counted constructor, because a plain literal would end at the first one.
    const std::string header = std::string("VjCD0100") + std::string("\x04\x03\x02\x01", 4) + std::string(16, '\0');
    EXPECT_TRUE(read(header, ct));
    EXPECT_EQ(ct.atomCount(), 0);
}

TEST(CdxReaderLayout, RejectsWrongHeaders)
{
    const std::string body = page(fragment(5, element(10, 6)));
    std::string changed = document(body);
    // Damages the fourth byte of the signature only, so the rest of the file is still well formed
    // and the header check alone can reject it.
    changed[3] = 'X';
    // The four inputs are an empty stream, a signature cut to 6 bytes, an 8-byte signature with a
    // line feed where the first 0 belongs, and the changed letter.
    for (const std::string& bytes : {std::string(), std::string("VjCD01"), std::string("VjCD\n100") + body, changed}) {
        CT::MolCT ct;
        // The table starts with one atom, so the count of 0 below proves that a failed read
        // empties the caller's table and does not just leave it untouched.
        ct.addAtom();
        EXPECT_FALSE(read(bytes, ct));
        EXPECT_EQ(ct.atomCount(), 0);
    }
}

TEST(CdxReaderLayout, DocumentAtOffset28AndFragmentsInsideGroupsAreRead)
{
    const std::string molecule = fragment(5, element(10, 6) + element(11, 8, 10, 0) + bond(20, 10, 11));
    // The group carries a property of its own ahead of the fragment, so the reader has to step
    // over that property before it reaches the molecule.
    const std::string group = obj(0x8002, 30, prop16(0x0A00, 7) + molecule);
    // Covers the later document offset alone, the group alone and both together. Each must give
    // the same two atoms and one bond.
    for (const std::string& bytes : {document28(page(molecule)), document(page(group)), document28(page(group))}) {
        CT::MolCT ct;
        ASSERT_TRUE(read(bytes, ct));
        EXPECT_EQ(ct.atomCount(), 2);
        EXPECT_EQ(ct.bondCount(), 1);
    }
}

TEST(CdxReaderLayout, NothingAfterTheDocumentIsRead)
{
    CT::MolCT ct;
    // A complete, valid fragment follows the closed document, so a reader that went on would find
    // a second atom. The loose text after it would upset a reader that tried to parse it, yet the
    // result must be success.
    const std::string bytes = document(page(fragment(5, element(10, 6)))) + fragment(6, element(12, 7)) + "junk";
    EXPECT_TRUE(read(bytes, ct));
    EXPECT_EQ(ct.atomCount(), 1);
}

TEST(CdxReaderModes, SingleModeGathersFragmentsAndMultipleModeSplitsThemInOrder)
{
    // Fragment 5 holds N-C with a bond and fragment 6 a lone oxygen. Single mode must give 2 + 1 =
    // 3 atoms in one table, while list mode gives tables of 2 and 1 atoms, with the nitrogen in
    // the first and the oxygen in the second.
    const std::string bytes =
        document(page(fragment(5, element(10, 7) + element(11, 6, 10) + bond(20, 10, 11)) + fragment(6, element(12, 8))));
    CT::MolCT single;
    ASSERT_TRUE(read(bytes, single));
    EXPECT_EQ(single.atomCount(), 3);
    EXPECT_EQ(single.bondCount(), 1);

    std::list<CT::MolCT> tables;
    ASSERT_TRUE(readList(bytes, tables));
    // Fatal, because front and back on an empty list would be undefined behaviour.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.front().atomCount(), 2);
    EXPECT_EQ(tables.front().bondCount(), 1);
    EXPECT_NE(atomWithElement(tables.front(), 7), -1);
    EXPECT_EQ(tables.back().atomCount(), 1);
    EXPECT_NE(atomWithElement(tables.back(), 8), -1);
}

TEST(CdxReaderModes, ReaderCanBeReusedAfterAFailedRead)
{
    IO::Cdx::CdxReader reader(true);
    const std::string good = twoAtoms("");
    // Losing 12 bytes takes away more than the document's end mark, whose loss alone is tolerated,
    // so this read has to fail.
    const std::string cut = good.substr(0, good.size() - 12);
    // The order fail, succeed, fail, succeed shows that state left by a broken read does not leak
    // into the next one, and that a good read does not hide a later failure.
    for (const std::string* bytes : {&cut, &good, &cut, &good}) {
        CT::MolCT ct;
        std::istringstream in(*bytes);
        // Stream and table are both local to one pass, so the reused reader must be given the new
        // ones before each read.
        reader.setStream(in);
        reader.setMolCT(ct, true);
        // The expected result comes from comparing pointers, not contents: only passes that point
        // at the complete string may succeed.
        EXPECT_EQ(reader.readMolecule(), bytes == &good);
        if (bytes == &good) {
            EXPECT_EQ(ct.atomCount(), 2);
            EXPECT_EQ(ct.bondCount(), 1);
        }
    }
}

TEST(CdxReaderBonds, OrderAndDisplayBecomeOrderKindAndMarks)
{
    struct Case {
        int order;   // -1: no property
        int display; // -1: no property
        int wantOrder, wantKind, wantMark1, wantMark2;
    };
    // Orders 1, 2, 4, 8 and 32 map to 1, 2, 3, 4 and 6, and a missing order counts as 1. The
    // values 64 and 128, and 3, which combines two of the flags, fall back to 0. Display 1 changes
    // the kind to 4 and leaves the order alone; the other displays listed keep kind 1 and set the
    // marks, where 1 is also the mark of a bond with no display. Display 3, for example, marks the
    // first end (3, 1) and display 4 the second (1, 3).
    const Case cases[] = {
        {-1, -1, 1, 1, 1, 1}, {2, -1, 2, 1, 1, 1},  {4, -1, 3, 1, 1, 1},  {8, -1, 4, 1, 1, 1},
        {32, -1, 6, 1, 1, 1}, {128, -1, 0, 1, 1, 1}, {3, -1, 0, 1, 1, 1},  {64, 0, 0, 1, 1, 1},
        {1, 1, 1, 4, 1, 1},   {2, 1, 2, 4, 1, 1},   {1, 2, 1, 1, 3, 3},   {1, 3, 1, 1, 3, 1},
        {1, 4, 1, 1, 1, 3},   {1, 5, 1, 1, 2, 2},   {1, 6, 1, 1, 2, 1},   {1, 7, 1, 1, 1, 2},
        {1, 8, 1, 1, 4, 4},   {1, 10, 1, 1, 1, 2},  {1, 11, 1, 1, 4, 1},  {1, 12, 1, 1, 1, 4},
        {1, 14, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // A value of -1 leaves the property out of the bytes altogether, which is a different
        // input from a property holding 0.
        std::string more;
        if (c.order != -1)
            more += prop16(kCDXProp_Bond_Order, c.order);
        if (c.display != -1)
            more += prop16(kCDXProp_Bond_Display, c.display);
        CT::MolCT ct;
        ASSERT_TRUE(read(twoAtoms(more), ct));
        ASSERT_EQ(ct.bondCount(), 1) << c.order << " " << c.display;
        const int bond = bonds(ct).front();
        const int a = atomWithElement(ct, 6);
        const int b = atomWithElement(ct, 7);
        // The marks belong to the first and second end, so they mean something only if the bond
        // still runs from the carbon to the nitrogen. With the ends swapped, a (3, 1) would
        // describe the wrong atom.
        ASSERT_EQ(ct.bondToAtoms(bond), std::make_pair(a, b));
        EXPECT_EQ(ct.getBondOrder(bond), c.wantOrder) << c.order << " " << c.display;
        EXPECT_EQ(ct.getBondType(bond), c.wantKind) << c.order << " " << c.display;
        EXPECT_EQ(ct.getBondStereoDirection1(bond), c.wantMark1) << c.order << " " << c.display;
        EXPECT_EQ(ct.getBondStereoDirection2(bond), c.wantMark2) << c.order << " " << c.display;
    }
}

TEST(CdxReaderBonds, BondsWithMissingOrRepeatedEndsAreNotMade)
{
    // One bond has only a begin atom, one begins and ends at atom 10, and one ends at id 99, which
    // no node has. Each is dropped without failing the read, and both atoms stay.
    for (const std::string& b : {obj(kCDXObj_Bond, 20, prop32(kCDXProp_Bond_Begin, 10)), bond(20, 10, 10),
                                 bond(20, 10, 99)}) {
        CT::MolCT ct;
        ASSERT_TRUE(read(document(page(fragment(5, element(10, 6) + element(11, 7) + b))), ct));
        EXPECT_EQ(ct.atomCount(), 2);
        EXPECT_EQ(ct.bondCount(), 0);
    }
}

TEST(CdxReaderAtoms, NodeTypesLabelsAndValues)
{
    struct Case {
        const char* name;
        std::string body;
        int type, element, charge, hydrogens, radical, mass;
        const char* label;
        bool faulty;
    };
    // A text label turns a node into type 8 with element -1 and makes the table faulty, unless the
    // other properties explain it: "CH3" with a hydrogen count of 3 becomes a plain carbon again,
    // with no label and a stored count of 0. Nitrogen keeps its count of 3. Radical value 2
    // becomes a radical count of 1. A chemical warning from elsewhere costs the atom its element
    // even when its text is empty, but not on a node that names an R-group.
    const Case cases[] = {
        {"no properties", "", 1, 6, 0, 0, 0, 0, "", false},
        {"labelled carbon", text(40, "CH3"), 8, -1, 0, 0, 0, 0, "CH3", true},
        {"labelled carbon with hydrogens", prop16(kCDXProp_Atom_NumHydrogens, 3) + text(40, "CH3"), 1, 6, 0, 0, 0, 0,
         "", false},
        {"nitrogen with hydrogens and charge",
         prop16(kCDXProp_Node_Element, 7) + prop16(kCDXProp_Atom_NumHydrogens, 3) + prop8(kCDXProp_Atom_Charge, 1), 1,
         7, 1, 3, 0, 0, "", false},
        {"four-byte negative charge", prop16(kCDXProp_Node_Element, 8) + prop32(kCDXProp_Atom_Charge, -1), 1, 8, -1, 0,
         0, 0, "", false},
        {"doublet radical and isotope", prop8(kCDXProp_Atom_Radical, 2) + prop16(kCDXProp_Atom_Isotope, 13), 1, 6, 0, 0,
         1, 13, "", false},
        {"generic Q", prop16(kCDXProp_Node_Type, 7) + text(40, "Q"), 3, 6, 0, 0, 0, 0, "", false},
        {"generic R", prop16(kCDXProp_Node_Type, 7) + text(40, "R"), 8, -1, 0, 0, 0, 0, "R", true},
        {"unspecified star", prop16(kCDXProp_Node_Type, 0) + text(40, "*"), 2, 6, 0, 0, 0, 0, "", false},
        {"element list", prop16(kCDXProp_Node_Type, 2), 6, 6, 0, 0, 0, 0, "", false},
        {"type beyond 13", prop16(kCDXProp_Node_Type, 40), 0, 6, 0, 0, 0, 0, "", false},
        {"foreign warning", prop(kCDXProp_ChemicalWarning, styled("Odd valence")), 8, -1, 0, 0, 0, 0, "", true},
        {"empty warning", prop(kCDXProp_ChemicalWarning, styled("")), 8, -1, 0, 0, 0, 0, "", true},
        {"warning on an R-group node", prop32(kCDXProp_Atom_AltGroupID, 77) + prop(kCDXProp_ChemicalWarning, styled("x")),
         1, 6, 0, 0, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        // The case name is streamed into each check because the loop runs every case from the same
        // lines, and a failure would otherwise not say which one it was.
        ASSERT_TRUE(read(document(page(fragment(5, node(10, c.body)))), ct)) << c.name;
        ASSERT_EQ(ct.atomCount(), 1) << c.name;
        const int atom = atoms(ct).front();
        EXPECT_EQ(ct.getAtomType(atom), c.type) << c.name;
        EXPECT_EQ(ct.getAtomElement(atom), c.element) << c.name;
        EXPECT_EQ(ct.getAtomCharge(atom), c.charge) << c.name;
        EXPECT_EQ(ct.getAtomLocalHCount(atom), c.hydrogens) << c.name;
        EXPECT_EQ(ct.getAtomRadicalCount(atom), c.radical) << c.name;
        EXPECT_EQ(ct.getAtomMass(atom), c.mass) << c.name;
        EXPECT_EQ(ct.getAtomFormattedLabel(atom).getSymbol(), c.label) << c.name;
        EXPECT_EQ(ct.isFaulty(), c.faulty) << c.name;
    }
}

TEST(CdxReaderAtoms, PositionsAreWholePointsWithYUpwards)
{
    CT::MolCT ct;
    // The fractions tell truncation from rounding and from flooring: 20.7 becomes 20, not 21, and
    // -1.5 becomes -1, not -2. The y value changes sign as well, so 10.9 gives -10 and -3 gives 3.
    ASSERT_TRUE(read(document(page(fragment(5, node(10, position(20.7, 10.9)) + node(11, position(-1.5, -3))))), ct));
    const std::vector<int> ids = atoms(ct);
    ASSERT_EQ(ids.size(), 2u);
    // Exact comparison of floats is fine here, since small whole numbers have exact float values.
    EXPECT_EQ(ct.getAtomXY(ids[0]), std::make_pair(20.0f, -10.0f));
    EXPECT_EQ(ct.getAtomXY(ids[1]), std::make_pair(-1.0f, 3.0f));
}

TEST(CdxReaderLabels, StyleRunsSetCharacterPositions)
{
    typedef CT::FormattedLabel L;
    struct Case {
        std::string label;
        std::vector<CdxBytes::StyleRun> runs;
        std::string text;
        std::vector<L::CharacterPositionType> positions;
    };
    const L::CharacterPositionType N = L::kNormalPosition, R = L::kRaisedPosition, D = L::kLoweredPosition;
    // Face 0x20 lowers the whole run, 0x40 raises it, and 0x60 chooses by character: in "CH3" the
    // letters stay normal and the digit is lowered. Adding bit 0x01 to 0x20 gives normal text. In
    // "NH4+" the second run starts at index 3, so only the plus sign is raised. A run starting at
    // -4 acts from the first character, and text ends at a zero byte, so "AB\0CD" leaves two
    // characters and two positions.
    const Case cases[] = {
        {"CH3", {{0, 0x60}}, "CH3", {N, N, D}},
        {"CH3", {{0, 0x20}}, "CH3", {D, D, D}},
        {"CH3", {{0, 0x21}}, "CH3", {N, N, N}},
        {"CO2H", {{0, 0}, {2, 0x20}, {3, 0}}, "CO2H", {N, N, D, N}},
        {"NH4+", {{0, 0x60}, {3, 0x40}}, "NH4+", {N, N, D, R}},
        {"OMe", {{-4, 0x20}}, "OMe", {D, D, D}},
        {std::string("AB\0CD", 5), {{0, 0x20}}, "AB", {D, D}},
    };
    for (const Case& c : cases) {
        std::string runs;
        // Each run is five 16-bit numbers, 10 bytes, of which only the start and the face vary
        // here. The mask keeps the low 16 bits of a negative start, so -4 is written as 0xFFFC.
        for (const CdxBytes::StyleRun& r : c.runs)
            runs += u16(static_cast<unsigned>(r.first) & 0xFFFF) + u16(3) + u16(static_cast<unsigned>(r.face)) + u16(200) + u16(3);
        // The property holds the run count, the runs and then the characters. No text length is
        // written, so the label is whatever remains after the runs.
        const std::string textProp = prop(kCDXProp_Text, u16(static_cast<unsigned>(c.runs.size())) + runs + c.label);
        // Node type 7 makes the reader keep the text as the atom's label. On a plain node it could
        // be resolved into an element, as happens to "CH3" with a hydrogen count, and the
        // positions would be lost.
        const std::string body = prop16(kCDXProp_Node_Type, 7) + obj(kCDXObj_Text, 40, textProp);
        CT::MolCT ct;
        ASSERT_TRUE(read(document(page(fragment(5, node(10, body)))), ct)) << c.text;
        const CT::FormattedLabel& label = ct.getAtomFormattedLabel(atoms(ct).front());
        EXPECT_EQ(label.getSymbol(), c.text);
        EXPECT_EQ(label.getPositions(), c.positions) << c.text;
    }
}

TEST(CdxReaderLabels, TextOutsideNodesIsIgnored)
{
    CT::MolCT ct;
    // The caption lies directly on the page and the arrow is a geometry object with its own
    // properties. Neither may add an atom or a bond next to the single nitrogen.
    ASSERT_TRUE(read(document(page(text(40, "caption") + fragment(5, element(10, 7)) +
                                   obj(kCDXObj_Geometry, 41, prop16(kCDXProp_Arrow_Type, 2) +
                                                                 prop(kCDXProp_BoundingBox, std::string(16, '\1'))))),
                     ct));
    EXPECT_EQ(ct.atomCount(), 1);
    EXPECT_EQ(ct.bondCount(), 0);
}

// Nickname node 30 with connection points P1 (bonded to A) and P2 (bonded to
// B); outside atoms X and Y bonded to the node in that order.
TEST(CdxReaderSuperatoms, ConnectionOrderSendsTheFirstOutsideBondToItsFirstPoint)
{
    // Nodes 40 and 41 are the connection points, tied to oxygen 42 and nitrogen 43, and carbon 44
    // joins those two. The optional connection order goes in front of the nodes as a property of
    // the inner fragment.
    auto nickname = [](const std::string& label, const std::string& order) {
        const std::string inner = fragment(
            31, order + node(40, prop16(kCDXProp_Node_Type, 12)) + node(41, prop16(kCDXProp_Node_Type, 12)) +
                    element(42, 8, 1, 0) + element(43, 7, 2, 0) + element(44, 6, 3, 0) + bond(50, 40, 42) +
                    bond(51, 41, 43) + bond(52, 42, 44) + bond(53, 43, 44));
        return node(30, prop16(kCDXProp_Node_Type, 4) + (label.empty() ? std::string() : text(32, label)) + inner);
    };
    // Lists the points in reverse, 41 before 40. The first outside bond (70, from fluorine) must
    // then go to 41 and end on nitrogen; without the list it takes 40 and ends on oxygen.
    const std::string p2p1 = prop(kCDXProp_Frag_ConnectionOrder, i32(41) + i32(40));
    struct Case {
        std::string label, order;
        int xPartner, yPartner; // elements the outside atoms end on
        std::string wantLabel;
    };
    // The third case has no label text, and the superatom must then be called "R".
    const Case cases[] = {
        {"Abc", p2p1, 7, 8, "Abc"},
        {"Abc", "", 8, 7, "Abc"},
        {"", p2p1, 7, 8, "R"},
    };
    for (const Case& c : cases) {
        const std::string outside = element(60, 9, 10, 0) + element(61, 17, 20, 0);
        CT::MolCT ct;
        ASSERT_TRUE(read(document(page(fragment(5, nickname(c.label, c.order) + outside + bond(70, 60, 30) +
                                                       bond(71, 61, 30)))),
                         ct));
        // Three inner atoms and two outside ones remain. Each connection point disappears and its
        // inner bond joins with the outside one, so the bonds are 42-44, 43-44 and the two links
        // to the outside.
        EXPECT_EQ(ct.atomCount(), 5) << "connection points must be gone";
        EXPECT_EQ(ct.bondCount(), 4);
        const int x = atomWithElement(ct, 9);
        const int y = atomWithElement(ct, 17);
        // Fatal, because the lines below dereference the start of the neighbour range, which is
        // valid only if the atom has a neighbour.
        ASSERT_EQ(ct.attachedBondCount(x), 1);
        ASSERT_EQ(ct.attachedBondCount(y), 1);
        EXPECT_EQ(ct.getAtomElement(*ct.attachedAtoms(x).first), c.xPartner);
        EXPECT_EQ(ct.getAtomElement(*ct.attachedAtoms(y).first), c.yPartner);
        // The root is the inner atom on which the first outside bond lands, so it moves with the
        // connection order: nitrogen with the reversed list, oxygen without it.
        const int root = *ct.attachedAtoms(x).first;
        EXPECT_TRUE(ct.isSuperatomRoot(root));
        EXPECT_EQ(ct.getSuperatomFormattedLabel(root).getSymbol(), c.wantLabel);
        // One of the three inner atoms is the root itself and is not its own child, hence the
        // first half of the condition.
        for (int atom : {atomWithElement(ct, 8), atomWithElement(ct, 7), atomWithElement(ct, 6)})
            EXPECT_TRUE(atom == root || ct.isSuperatomChild(atom, root));
    }
}

TEST(CdxReaderSuperatoms, UnspecifiedNodeDropsItsFragment)
{
    const std::string inner = fragment(31, element(42, 8) + element(43, 7) + bond(50, 42, 43));
    // Node type 0 with a label and an inner fragment: the node stays as one atom labelled "Xyz",
    // and the oxygen and nitrogen inside it are thrown away. With the outside fluorine that leaves
    // 2 atoms and 1 bond.
    const std::string bytes = document(page(fragment(
        5, node(30, prop16(kCDXProp_Node_Type, 0) + text(32, "Xyz") + inner) + element(60, 9, 10) + bond(70, 60, 30))));
    CT::MolCT ct;
    ASSERT_TRUE(read(bytes, ct));
    EXPECT_EQ(ct.atomCount(), 2);
    EXPECT_EQ(ct.bondCount(), 1);
    EXPECT_EQ(atomWithElement(ct, 8), -1);
    const int nodeAtom = *ct.attachedAtoms(atomWithElement(ct, 9)).first;
    EXPECT_EQ(ct.getAtomFormattedLabel(nodeAtom).getSymbol(), "Xyz");
}

TEST(CdxReaderSuperatoms, NestedNicknamesKeepTheirOwnAtoms)
{
    // Outer nickname: atoms O (before) and S (after) an inner nickname of N and P.
    const std::string innerNick =
        node(35, prop16(kCDXProp_Node_Type, 4) + text(36, "In") +
                     fragment(37, element(45, 7) + element(46, 15, 1) + bond(55, 45, 46)));
    // The inner nickname stands between the two outer atoms in the bytes, so atoms of the outer
    // one come both before and after it. The reader has to return to the outer nickname once the
    // inner one closes.
    const std::string outerNick =
        node(30, prop16(kCDXProp_Node_Type, 4) + text(32, "Out") +
                     fragment(31, element(42, 8) + innerNick + element(43, 16, 2) + bond(50, 42, 43)));
    CT::MolCT ct;
    ASSERT_TRUE(read(document(page(fragment(5, outerNick))), ct));
    const int o = atomWithElement(ct, 8), s = atomWithElement(ct, 16);
    const int n = atomWithElement(ct, 7), p = atomWithElement(ct, 15);
    ASSERT_TRUE(o >= 0 && s >= 0 && n >= 0 && p >= 0);
    // Nothing outside is bonded to either nickname, so the test does not insist on which atom
    // becomes the root. It accepts either atom of the pair and then requires the other to be its
    // child.
    const int inner = ct.isSuperatomRoot(n) ? n : p;
    const int outer = ct.isSuperatomRoot(o) ? o : s;
    EXPECT_EQ(ct.getSuperatomFormattedLabel(inner).getSymbol(), "In");
    EXPECT_EQ(ct.getSuperatomFormattedLabel(outer).getSymbol(), "Out");
    // Guards against the outer atom being swept into the inner superatom, which would happen if
    // both nicknames shared one list of members.
    EXPECT_FALSE(ct.isSuperatomChild(o, inner));
    EXPECT_TRUE(ct.isSuperatomChild(inner == n ? p : n, inner));
    EXPECT_TRUE(ct.isSuperatomChild(outer == o ? s : o, outer));
}

TEST(CdxReaderRgroups, SubstitutionsKeepDocumentOrderAndTheLabel)
{
    // Each substitution is one atom bonded to a connection point and uses the ids id to id + 3, so
    // starting ids must be at least 4 apart. The callers use 100, 110 and 120.
    auto substitution = [](int id, int elementNumber) {
        return fragment(id, element(id + 1, elementNumber) + node(id + 2, prop16(kCDXProp_Node_Type, 12)) +
                                bond(id + 3, id + 1, id + 2));
    };
    const std::string group = obj(kCDXObj_NamedAlternativeGroup, 80,
                                  text(81, "R1") + substitution(100, 17) + substitution(110, 35) + substitution(120, 53));
    // Node 11 refers to the alternative group by its object id, 80, and not by the label "R1".
    const std::string generic = fragment(
        5, element(10, 6) + node(11, prop16(kCDXProp_Node_Type, 9) + prop32(kCDXProp_Atom_AltGroupID, 80)) +
               bond(20, 10, 11));
    // The group may stand before or after the node that names it, so the reader must also resolve
    // a reference to an object it has not met yet.
    for (bool groupFirst : {true, false}) {
        const std::string bytes = document(page(groupFirst ? group + generic : generic + group));
        CT::MolCT ct;
        ASSERT_TRUE(read(bytes, ct));
        ASSERT_EQ(ct.atomCount(), 2);
        ASSERT_EQ(ct.rgroupCount(), 1);
        EXPECT_EQ(ct.getRgroupFormattedLabel(1).getSymbol(), "R1");
        // The R-group atom comes out with element 0, unlike an unrecognised atom with element -1,
        // so the search for 0 finds it.
        const int r = atomWithElement(ct, 0);
        ASSERT_NE(r, -1);
        EXPECT_EQ(ct.getAtomRgroupId(r), 1);
        EXPECT_EQ(ct.getAtomType(r), 8);
        // R-group ids start at 1 while substitutions are counted from 0, so the loop below asks
        // for group 1 with k from 0 to 2.
        ASSERT_EQ(ct.getRgroupSubstitutionCount(1), 3);
        const int expected[] = {17, 35, 53};
        for (int k = 0; k < 3; ++k) {
            CT::MolCTGenericDescriptor::SubstitutionType s = ct.getRgroupSubstitution(1, k);
            ASSERT_TRUE(s.first);
            ASSERT_EQ(s.first->atomCount(), 1);
            const int atom = atoms(*s.first).front();
            EXPECT_EQ(s.first->getAtomElement(atom), expected[k]);
            // The connection point is not kept as an atom: the substitution has one atom, and that
            // atom carries the single attachment.
            EXPECT_EQ(s.second.getConnectionCount(atom), 1);
        }
    }
}

TEST(CdxReaderRgroups, SubstitutionCopiesAreLimited)
{
    // One group of 100 chains of 50 atoms, named by many tables: every table
    // would get 100 copies. 80 tables stay under the limit, 120 pass it.
    std::string substitutions;
    int id = 1000;
    // Each chain uses 50 atom ids, 49 bond ids and 1 fragment id, so 100 chains fill 1000 to
    // 10999. The tables start at 200000 and take 4 ids each, which keeps the two ranges apart.
    for (int k = 0; k < 100; ++k) {
        std::string chain;
        const int first = id;
        for (int a = 0; a < 50; ++a)
            chain += element(id++, 6, a, 0);
        // Bonds begin at a = 1, each joining atom first + a - 1 to first + a, so 50 atoms get 49
        // bonds.
        for (int a = 1; a < 50; ++a)
            chain += bond(id++, first + a - 1, first + a);
        substitutions += fragment(id++, chain);
    }
    const std::string group = obj(kCDXObj_NamedAlternativeGroup, 80, text(81, "R1") + substitutions);
    for (const int tables : {80, 120}) {
        std::string generics;
        int tableId = 200000;
        for (int t = 0; t < tables; ++t) {
            generics += fragment(tableId, element(tableId + 1, 6) +
                                              node(tableId + 2, prop16(kCDXProp_Node_Type, 9) +
                                                                    prop32(kCDXProp_Atom_AltGroupID, 80)) +
                                              bond(tableId + 3, tableId + 1, tableId + 2));
            tableId += 4;
        }
        std::list<CT::MolCT> read;
        // With 80 tables the reader would make 8,000 copies holding 400,000 atoms, with 120 it
        // would make 12,000 holding 600,000. Only the first may succeed. The list declared above
        // hides the read function inside this loop.
        EXPECT_EQ(tables == 80, readList(document(page(group + generics)), read)) << tables;
    }
}

TEST(CdxReaderRgroups, StreamEndingInsideAGroupLeavesTheCallersTableAsTarget)
{
    // The last 6 bytes are the 2-byte end marks of the group, the page and the document. Cutting
    // them leaves fragment 100 closed but the group still open.
    const std::string open = document(page(fragment(5, element(10, 6)) +
                                           obj(kCDXObj_NamedAlternativeGroup, 80, text(81, "R1") + fragment(100, element(101, 17)))));
    const std::string cut = open.substr(0, open.size() - 6); // inside the group
    CT::MolCT ct;
    IO::Cdx::CdxReader reader(true);
    std::istringstream in(cut);
    reader.setStream(in);
    reader.setMolCT(ct, true);
    EXPECT_FALSE(reader.readMolecule());
    // Compares addresses, not contents: after the failure the reader must point at the caller's
    // own table again and not at one it used for a substitution.
    EXPECT_EQ(&reader.getMolCT(), &ct);
}

// ---- crafted damage ------------------------------------------------------------

TEST(CdxReaderDamage, CraftedRecordsFailOrAreSkippedWithoutHarm)
{
    const std::string atom7 = element(11, 7, 5, 0);
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        // A count of -1 means that it is not checked, which is used for the reads expected to
        // fail.
        int atoms;
    };
    const std::string doc = document(page(fragment(5, element(10, 6) + atom7)));
    // Damage to the framing fails the read: a length of 0xFFFF with almost nothing behind it, or a
    // stream that stops while a fragment is open. Damage inside a single value leaves the framing
    // intact, so the reader carries on and still finds the second atom. The run count 0x8001 is
    // negative as a signed 16-bit number, and a count of 7 would need 70 bytes where 12 follow.
    // Objects of unknown kind are still searched for fragments. Losing only the document's own end
    // mark is accepted.
    const Case cases[] = {
        {"length 0xFFFF on the last property",
         doc.substr(0, doc.size() - 6) + u16(kCDXProp_ZOrder) + u16(0xFFFF) + "ab", false, -1},
        {"length 0xFFFF of an unknown property", document(page(fragment(5, atom7 + prop(0x7123, "xy", 0xFFFF)))), false,
         -1},
        {"negative run count", document(page(fragment(5, node(10, prop16(kCDXProp_Node_Type, 7) +
                                                                       obj(kCDXObj_Text, 40, prop(kCDXProp_Text, u16(0x8001) + "Abc"))) + atom7))),
         true, 2},
        {"run count beyond the property",
         document(page(fragment(5, node(10, prop16(kCDXProp_Node_Type, 7) +
                                                obj(kCDXObj_Text, 40, prop(kCDXProp_Text, u16(7) + "0123456789AB"))) +
                                       atom7))),
         true, 2},
        {"2D point of length 20", document(page(fragment(5, node(10, prop(kCDXProp_2DPosition, std::string(20, '\x7f'))) + atom7))),
         true, 2},
        {"3-byte charge", document(page(fragment(5, node(10, prop(kCDXProp_Atom_Charge, std::string("\xff\x01\x02", 3))) + atom7))),
         true, 2},
        {"1-byte element", document(page(fragment(5, node(10, prop(kCDXProp_Node_Element, "\x07")) + atom7))), true, 2},
        {"string of length 1", document(page(fragment(5, node(10, prop(kCDXProp_ChemicalWarning, "x")) + atom7))), true, 2},
        {"unknown objects and odd properties",
         document(page(obj(0x8077, 3, prop(0x0477, "abc") + fragment(5, element(10, 6) + obj(0x8ABC, 4, prop(0x1, "")) + atom7)))),
         true, 2},
        {"end mark of the document missing", doc.substr(0, doc.size() - 2), true, 2},
        {"cut inside the fragment", doc.substr(0, doc.size() - 6), false, -1},
        {"cut inside a property length", doc.substr(0, doc.size() - 30), false, -1},
        {"cut inside a code", doc.substr(0, doc.size() - 5), false, -1},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        EXPECT_EQ(read(c.bytes, ct), c.ok) << c.name;
        if (c.atoms >= 0) {
            EXPECT_EQ(ct.atomCount(), c.atoms) << c.name;
        }
    }
}

// All values sit on one node, so a wrongly sized one must not disturb those after it.
TEST(CdxReaderDamage, OddLengthValuesAreReadFromTheirFirstBytesOrSkipped)
{
    CT::MolCT ct;
    // The 4-byte charge of all ones reads as -1. The element takes its first two bytes, low byte
    // first, which gives 8 and ignores the 0x55. The 20-byte position is skipped, so the proper
    // one after it counts and gives (3, -4).
    const std::string body = prop(kCDXProp_Atom_Charge, std::string("\xff\xff\xff\xff", 4)) +
                             prop(kCDXProp_Node_Element, std::string("\x08\x00\x55", 3)) +
                             prop(kCDXProp_2DPosition, std::string(20, '\x01')) + position(3, 4);
    ASSERT_TRUE(read(document(page(fragment(5, node(10, body)))), ct));
    const int atom = atoms(ct).front();
    EXPECT_EQ(ct.getAtomCharge(atom), -1);
    EXPECT_EQ(ct.getAtomElement(atom), 8);
    EXPECT_EQ(ct.getAtomXY(atom), std::make_pair(3.0f, -4.0f));
}

// ---- one-call file reader ------------------------------------------------------

namespace {

// Makes the global locale use a comma as decimal point, so any change the reader made to that
// locale would show in the character returned.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(CdxReaderFile, OneCallReaderLeavesTheGlobalLocaleAlone)
{
    CdxTest::TempDir dir;
    const std::string path = dir.file("a.cdx");
    CdxTest::writeFile(path, twoAtoms(""));
    // The locale takes ownership of the facet made with new and deletes it with its last copy. The
    // call returns the old global locale, which is kept so that it can be put back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    // Both the path that can be read and the one that cannot are tried, because the locale has to
    // survive either way. A missing file still gives a table, with no atoms in it.
    for (const std::string& p : {path, dir.file("missing.cdx")}) {
        // The function returns a raw pointer that the caller must free, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<CT::MolCT> ct(makeMolCTFromChemdrawCdx(p.c_str()));
        ASSERT_TRUE(ct);
        EXPECT_EQ(ct->atomCount(), p == path ? 2 : 0);
        EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    }
    // The global locale is shared by the whole process, so it is put back before later code and
    // tests run.
    std::locale::global(previous);
    // 60 bytes are the 28-byte header and 32 more, so the file opens correctly and breaks off
    // inside the document. The atoms read up to then must not be handed out.
    CdxTest::writeFile(path, twoAtoms("").substr(0, 60));
    std::unique_ptr<CT::MolCT> cut(makeMolCTFromChemdrawCdx(path.c_str()));
    EXPECT_EQ(cut->atomCount(), 0);
}

// ---- round trips through our writer --------------------------------------------

namespace {

// RDKit's canonical SMILES of each molfile or SMILES, one per line.
std::vector<std::string> rdkitSmiles(const std::vector<std::string>& arguments)
{
    // Error output is dropped so that warnings cannot mix with the result lines. The caller relies
    // on getting one line per argument in the same order.
    std::string command = "/usr/bin/python3 " + std::string(TALVO_SOURCE_DIR) + "/tests/tools/cdx/smiles_of.py";
    for (const std::string& a : arguments)
        command += " '" + a + "'";
    std::istringstream lines(CdxTest::run(command + " 2>/dev/null"));
    std::vector<std::string> smiles;
    std::string line;
    while (std::getline(lines, line))
        smiles.push_back(line);
    return smiles;
}

} // namespace

TEST(CdxReaderRoundTrip, ThirtyMolfilesKeepTheirSmiles)
{
    // The SMILES comparison needs an outside interpreter, so a machine without it skips the test
    // and does not fail it.
    if (!CdxTest::programExists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is missing";
    CdxTest::TempDir dir;
    const std::string folder = dir.file("mols");
    // Starts at -1 so that a run which never sets the status is not taken for a success.
    int status = -1;
    CdxTest::run("/usr/bin/python3 " + std::string(TALVO_SOURCE_DIR) + "/tests/data/cdx/make_molfiles.py " + folder,
                 &status);
    ASSERT_EQ(status, 0) << "the molfile script failed (is python3-rdkit installed?)";
    std::vector<std::string> files;
    for (int i = 1; i <= 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "m%02d", i);
        const std::string source = folder + "/" + name + ".mol";
        CT::MolCT original;
        ASSERT_TRUE(readMolfile(CdxTest::readFile(source), original)) << name;
        const std::string cdx = CdxTest::writeCdx(original);
        ASSERT_FALSE(cdx.empty()) << name;
        CT::MolCT back;
        ASSERT_TRUE(read(cdx, back)) << name;
        const std::string written = folder + "/" + name + ".back.mol";
        CdxTest::writeFile(written, writeMolfile(back));
        // Files go in as pairs, the original at an even index and its round trip right after it.
        // The comparison at the end depends on this order.
        files.push_back(source);
        files.push_back(written);
        // Molecule 30 is the one checked for a superatom, because SMILES would not show whether
        // its label and grouping were lost.
        if (i == 30) {
            int root = -1;
            for (int atom : atoms(back))
                if (back.isSuperatomRoot(atom))
                    root = atom;
            ASSERT_NE(root, -1);
            const CT::FormattedLabel& label = back.getSuperatomFormattedLabel(root);
            EXPECT_EQ(label.getSymbol(), "CO2H");
            ASSERT_EQ(label.getPositions().size(), 4u);
            // Index 2 is the digit in "CO2H", which must still be lowered after the round trip,
            // while the letter at index 0 stays normal.
            EXPECT_EQ(label.getPositions()[2], CT::FormattedLabel::kLoweredPosition);
            EXPECT_EQ(label.getPositions()[0], CT::FormattedLabel::kNormalPosition);
            int children = 0;
            for (int atom : atoms(back))
                children += back.isSuperatomChild(atom, root) ? 1 : 0;
            // The group has three heavy atoms, one carbon and two oxygens. One of them is the
            // root, which leaves two children.
            EXPECT_EQ(children, 2);
        }
    }
    const std::vector<std::string> smiles = rdkitSmiles(files);
    // If a line were missing, every later pair would be compared with the wrong partner, so the
    // sizes must match first.
    ASSERT_EQ(smiles.size(), files.size());
    for (size_t i = 0; i < files.size(); i += 2) {
        // Two NONE lines would count as equal, so the original has to give something else before
        // the comparison proves anything.
        EXPECT_NE(smiles[i], "NONE") << files[i];
        EXPECT_EQ(smiles[i + 1], smiles[i]) << files[i];
    }
}

TEST(CdxReaderRoundTrip, RgfileKeepsItsLabelAndSubstitutionOrder)
{
    // Root: C-C-R1; R1 is Cl, then Br, then I, each with its attachment.
    CT::MolCT root;
    const int c1 = CdxTest::addAtom(root, 6, 0, 0);
    const int c2 = CdxTest::addAtom(root, 6, 1, 0);
    const int r = root.addAtom();
    root.setAtomXY(r, 2, 0);
    CdxTest::addBond(root, c1, c2);
    CdxTest::addBond(root, c2, r);
    const int halogens[] = {17, 35, 53};
    CT::FormattedLabel label;
    label.setSymbol("R1");
    // The label must be added first, because the id it returns is needed both for the
    // substitutions and for the R atom.
    const int id = root.addRgroupFormattedLabel(label);
    for (int element : halogens) {
        CT::MolCT member;
        // The member's only atom is also its attachment, which is why the connection set holds
        // just this one id.
        const int a = CdxTest::addAtom(member, element, 5, 5);
        root.addRgroupSubstitution(id, &member, CT::RgroupConnectionType(std::set<int>{a}));
    }
    root.setAtomRgroupId(r, id, true);

    std::ostringstream rgfile;
    {
        // The table goes through an Rgfile before it meets CDX, so the first trip starts from a
        // table made by the Rgfile reader and not from one built by hand.
        IO::Mdl::MdlRgfileWriter writer;
        writer.setStream(rgfile);
        writer.setMolCT(root, true);
        ASSERT_TRUE(writer.writeMolecule());
    }
    CT::MolCT fromRgfile;
    {
        std::istringstream in(rgfile.str());
        IO::Mdl::MdlRgfileReader reader;
        reader.setStream(in);
        reader.setMolCT(fromRgfile, true);
        ASSERT_TRUE(reader.readMolecule());
    }
    // Checked before any CDX is written, so that a substitution lost in the Rgfile step is not
    // blamed on the CDX reader.
    ASSERT_EQ(fromRgfile.getRgroupSubstitutionCount(1), 3);

    CT::MolCT back;
    // The first trip starts from the Rgfile table and the second from the result of the first, so
    // an order that flips on each pass is caught as well.
    for (int trip = 0; trip < 2; ++trip) {
        CT::MolCT& source = trip == 0 ? fromRgfile : back;
        const std::string cdx = CdxTest::writeCdx(source);
        // Reading goes into a separate table because source refers to back on the second trip.
        // Assigning afterwards makes this result the input of the next pass.
        CT::MolCT next;
        ASSERT_TRUE(read(cdx, next));
        back = next;
        ASSERT_EQ(back.rgroupCount(), 1);
        EXPECT_EQ(back.getRgroupFormattedLabel(1).getSymbol(), "R1");
        ASSERT_EQ(back.getRgroupSubstitutionCount(1), 3);
        for (int k = 0; k < 3; ++k) {
            CT::MolCTGenericDescriptor::SubstitutionType s = back.getRgroupSubstitution(1, k);
            ASSERT_TRUE(s.first);
            ASSERT_EQ(s.first->atomCount(), 1) << k;
            const int atom = atoms(*s.first).front();
            EXPECT_EQ(s.first->getAtomElement(atom), halogens[k]) << "trip " << trip << " substitution " << k;
            EXPECT_EQ(s.second.getConnectionCount(), 1);
        }
        int rAtom = -1;
        for (int atom : atoms(back))
            if (back.getAtomRgroupId(atom) == 1)
                rAtom = atom;
        ASSERT_NE(rAtom, -1);
        // The label has to be on the R atom itself as well as on the R-group, which was checked
        // above.
        EXPECT_EQ(back.getAtomFormattedLabel(rAtom).getSymbol(), "R1");
    }
}

TEST(CdxReaderRoundTrip, RecognitionMarksSurviveAndSmallAngleAtomsKeepTheirElement)
{
    CT::MolCT ct;
    // Five atoms in a chain: carbon marked as clashed, nitrogen marked for break-up, an
    // unrecognised "Qz", oxygen with the small angle, and a carbon. Each mark sits on a different
    // atom, so a mark that moves to a neighbour can be seen.
    const int clashed = CdxTest::addAtom(ct, 6, 0, 0);
    const int breakUp = CdxTest::addAtom(ct, 7, 1, 0);
    const int unrecognized = ct.addAtom();
    ct.setAtomXY(unrecognized, 2, 0);
    ct.getAtomFormattedLabel(unrecognized).setSymbol("Qz");
    ct.setUnrecognizedAtom(unrecognized);
    const int angled = CdxTest::addAtom(ct, 8, 3, 0);
    const int other = CdxTest::addAtom(ct, 6, 4, 0);
    CdxTest::addBond(ct, clashed, breakUp);
    CdxTest::addBond(ct, breakUp, unrecognized);
    CdxTest::addBond(ct, unrecognized, angled);
    CdxTest::addBond(ct, angled, other);
    ct.setClashedAtom(clashed, true);
    ct.setBreakUpAtom(breakUp, true);
    // The angle is at the oxygen, and the pair names the two neighbours that form it.
    ct.addSmallBondAngleAtomPair(angled, std::make_pair(unrecognized, other));

    const std::string cdx = CdxTest::writeCdx(ct);
    // Proves that the writer really put the warning into the bytes. Without it, the check that the
    // oxygen keeps its element would pass for the wrong reason, since it is a warning that can
    // take the element away.
    ASSERT_NE(cdx.find("Talvo: Small bond angle at atom"), std::string::npos);
    CT::MolCT back;
    ASSERT_TRUE(read(cdx, back));
    ASSERT_EQ(back.atomCount(), 5);
    // Counting over all atoms shows that each mark came back once and did not spread to others.
    int clashedCount = 0, breakUpCount = 0, unrecognizedCount = 0;
    for (int atom : atoms(back)) {
        clashedCount += back.isClashedAtom(atom) ? 1 : 0;
        breakUpCount += back.isBreakUpAtom(atom) ? 1 : 0;
        unrecognizedCount += back.getAtomElement(atom) == -1 ? 1 : 0;
    }
    EXPECT_EQ(clashedCount, 1);
    EXPECT_EQ(breakUpCount, 1);
    EXPECT_EQ(unrecognizedCount, 1);
    EXPECT_TRUE(back.isFaulty());
    // A foreign warning turns an atom into type 8 with element -1. The small-angle text is the
    // project's own, so the oxygen must come back as an ordinary atom of type 1.
    const int oxygen = atomWithElement(back, 8);
    ASSERT_NE(oxygen, -1) << "the small-angle atom lost its element";
    EXPECT_EQ(back.getAtomType(oxygen), 1);
    // The atoms come back in the order they were written.
    EXPECT_TRUE(back.isClashedAtom(atoms(back)[0]));
    // Index 1 is the nitrogen and index 2 the "Qz" atom, the same places they had when the chain
    // was built.
    EXPECT_TRUE(back.isBreakUpAtom(atoms(back)[1]));
    EXPECT_EQ(back.getAtomFormattedLabel(atoms(back)[2]).getSymbol(), "Qz");
}
