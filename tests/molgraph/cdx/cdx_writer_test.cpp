/*
 * Checks the CDX writer by building small molecules, writing them to memory and reading the bytes
 * back through a dumper that turns them into a tree of records. The helpers build the sample
 * molecules and pull ids and positions out of the dumped text. Most tests walk from the document
 * to its page, then to a fragment and its nodes and bonds, and compare values and their order.
 * Tests that parse a dump check its status first, because the record tree is meaningful just for a
 * file that parsed. The later tests cover failing streams, repeated writes, several molecules in
 * one document and damaged input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CdxTestSupport.h"
#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/ct/Filters.h"
#include "molgraph/ct/MolCT.h"

using CdxTest::addAtom;
using CdxTest::addBond;
using CdxTest::Dump;
using CdxTest::Record;

namespace {

// Ethane-ol with 1.5-unit bonds; the numbers do not matter, the shape does.
CT::MolCT ethanol()
{
    // Both bonds have the same length, sqrt(1.3² + 0.75²) ≈ 1.5, so the average bond length used
    // for scaling is also the length of either bond.
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1.3f, 0.75f);
    int o3 = addAtom(ct, 8, 2.6f, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, o3);
    return ct;
}

// Benzene ring carbon C1 joined to C2 of a superatom "CO2H" (C2 root, O3, O4 children).
CT::MolCT withCarboxylSuperatom(int outsideOrder = 1)
{
    // With outsideOrder 2 the bonds of C2 add up to 2 + 2 + 1 = 5, too many for carbon, so the
    // test that passes 2 also switches the valence check off.
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1.5f, 0);
    int o3 = addAtom(ct, 8, 2.25f, 1.3f);
    int o4 = addAtom(ct, 8, 2.25f, -1.3f);
    addBond(ct, c1, c2, outsideOrder);
    addBond(ct, c2, o3, 2);
    addBond(ct, c2, o4);
    ct.addSuperatomChild(c2, o3);
    ct.addSuperatomChild(c2, o4);
    CT::FormattedLabel label;
    label.setSymbol("CO2H");
    // One position per character of the label: C and O are normal, the 2 is lowered and the H is
    // normal again.
    label.getPositions() = {CT::FormattedLabel::kNormalPosition, CT::FormattedLabel::kNormalPosition,
                            CT::FormattedLabel::kLoweredPosition, CT::FormattedLabel::kNormalPosition};
    // The label goes on C2, the root that the children were added to, and not on a child.
    ct.setSuperatomFormattedLabel(c2, label);
    return ct;
}

// C1-C2-R3 where R3 stands for R-group "R1" with two substitutions:
// methyl (one connection) and an O-C fragment joined twice at O.
CT::MolCT withRgroup(int firstSubstitutionCount = 1)
{
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1.5f, 0);
    // The atom that stands for the group has element 0; it becomes an R-group atom only through
    // setAtomRgroupId below, once the group's id is known.
    int r3 = addAtom(ct, 0, 3.0f, 0);
    addBond(ct, c1, c2);
    addBond(ct, c2, r3);
    CT::FormattedLabel label;
    label.setSymbol("R1");
    int id = ct.addRgroupFormattedLabel(label);

    CT::MolCT methyl;
    int m = addAtom(methyl, 6, 0, 0);
    // The set names the atoms of the substitution that join it to the molecule; the count set next
    // says how many connections that atom has.
    CT::RgroupConnectionType first(std::set<int>{m});
    first.setConnectionCount(m, firstSubstitutionCount);
    ct.addRgroupSubstitution(id, &methyl, first);

    CT::MolCT hydroxy;
    int o = addAtom(hydroxy, 8, 0, 0);
    int c = addAtom(hydroxy, 6, 1.5f, 0);
    addBond(hydroxy, o, c);
    CT::RgroupConnectionType second(std::set<int>{o});
    second.setConnectionCount(o, 2);
    ct.addRgroupSubstitution(id, &hydroxy, second);

    ct.setAtomRgroupId(r3, id, true);
    return ct;
}

// Lists the document itself first and then what collect adds, so that checks on ids include the
// document's own id. The pointers refer to records inside the dump and must not outlive it.
std::vector<const Record*> allObjects(const Dump& dump)
{
    std::vector<const Record*> all{&dump.document()};
    dump.document().collect(all);
    return all;
}

std::vector<int> idsOf(const std::string& value)
{
    std::vector<int> ids;
    std::istringstream in(value);
    int id;
    while (in >> id)
        ids.push_back(id);
    return ids;
}

// The dumped text has y before x, while the pair returned is (x, y). Text that does not match
// leaves both at 0.
std::pair<double, double> positionOf(const Record& node)
{
    int y = 0, x = 0;
    std::sscanf(node.value_of("2DPosition").c_str(), "y=%d x=%d", &y, &x);
    return {x, y};
}

// A stream buffer that refuses to seek, like a pipe.
class UnseekableBuffer : public std::streambuf {
public:
    std::string bytes;

protected:
    // No put area is ever set, so single characters arrive here. An end-of-file argument carries
    // no character to store, and not_eof turns it into a value that does not signal failure.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            bytes.push_back(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
    // Returning n reports that the whole block was taken; a smaller number would make the stream
    // set its error state.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        bytes.append(s, static_cast<size_t>(n));
        return n;
    }
    // A position of -1 is how a stream buffer reports that seeking failed, so both asking for the
    // position and moving it fail on this stream.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(-1); }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(-1); }
};

// Hides one atom from the view.
class HideAtomFilter : public CT::Filters::MolCTBaseFilter {
public:
    explicit HideAtomFilter(int hidden) : mHidden(hidden) {}
    // True means the atom is left out of the view. Without a molecule attached the filter hides
    // nothing.
    bool filterAtom(void* const& atom) const override { return mpMolCT && mpMolCT->atomIdOf(atom) == mHidden; }

private:
    int mHidden;
};

} // namespace

// Pins the fixed frame of a file: its opening bytes, the document's id, the order of tables and
// page, and the end marks.
TEST(CdxWriter, FileStartsWithHeaderAndDocumentAndEndsWithPageSizeAndThreeEndMarks)
{
    CT::MolCT ct = ethanol();
    const std::string bytes = CdxTest::writeCdx(ct);
    ASSERT_GE(bytes.size(), 28u);
    // The lengths are given because the literals hold zero bytes, at which a plain C string would
    // end. The pieces are 12 + 10 + 6 = 28 bytes, and the last four hold the document id 10, low
    // byte first.
    const std::string expectedStart = std::string("VjCD0100\x04\x03\x02\x01", 12) + std::string(10, '\0') +
                                      std::string("\x00\x80\x0a\x00\x00\x00", 6);
    EXPECT_EQ(bytes.substr(0, 28), expectedStart);
    // Three end marks of two zero bytes each. Two close the page and the document; the third
    // follows the closed document and is what the dump reports as trailing, "2 0000".
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string(6, '\0'));

    Dump dump = CdxTest::dumpBytes(bytes);
    ASSERT_EQ(dump.status, 0) << dump.text;
    EXPECT_EQ(dump.trailing, "2 0000");
    const Record& document = dump.document();
    EXPECT_EQ(document.name, "Document");
    EXPECT_EQ(document.id, 10);
    EXPECT_EQ(document.value_of("ColorTable"),
              "count=8 ffffffffffff 000000000000 ffff00000000 ffffffff0000 0000ffff0000 0000ffffffff "
              "00000000ffff ffff0000ffff");
    EXPECT_EQ(document.value_of("FontTable"),
              "platform=0 count=4 3:1252:Arial 4:1252:Helvetica 5:1252:Times 6:1252:Times\\x20New\\x20Roman");
    // Style properties, then the tables, then the page.
    std::vector<std::string> sequence = document.sequence();
    // Stops the test here when the list is too short, since the indices below count back from its
    // end.
    ASSERT_GE(sequence.size(), 3u);
    EXPECT_EQ(sequence[sequence.size() - 3], "ColorTable");
    EXPECT_EQ(sequence[sequence.size() - 2], "FontTable");
    EXPECT_EQ(sequence.back(), "object Page");

    std::vector<std::string> pageSequence = dump.page().sequence();
    const std::vector<std::string> tail = {"object Fragment", "DrawingSpaceType", "Width", "Height"};
    // The same guard for the iterators: end() - 4 is valid only when there are at least four
    // entries.
    ASSERT_GE(pageSequence.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(pageSequence.end() - 4, pageSequence.end()), tail);
    EXPECT_EQ(dump.page().int_of("DrawingSpaceType"), 1);
    // The page holds at least the style's page size.
    EXPECT_GE(dump.page().int_of("Width"), 1);
    EXPECT_GE(dump.page().int_of("Height"), 1);
}

// Checks that the style's bond length is both stated in the document and reached by the drawn
// bonds, by measuring the written coordinates.
TEST(CdxWriter, StyleSetsBondLengthAndScalesTheMolecule)
{
    struct Case {
        IO::Cdx::CdxDocumentStyleEnum style;
        int bondLength;
    };
    // Lengths are in units of 1/65536: 1966080 is 30 × 65536 and 1114112 is 17 × 65536.
    const Case cases[] = {
        {IO::Cdx::StyleDefault, 1966080},
        {IO::Cdx::StyleWileyDocument, 1114112},
        {IO::Cdx::StyleUnknown, 1966080}, // reads as the default style
    };
    for (const Case& c : cases) {
        CT::MolCT ct = ethanol();
        IO::Cdx::CdxWriter writer;
        writer.setCdxDocumentStyle(c.style);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
        ASSERT_EQ(dump.status, 0) << dump.text;
        EXPECT_EQ(dump.document().int_of("BondLength"), c.bondLength) << c.style;

        // Bonds name their ends by object id, so the node positions are keyed by id.
        std::map<int, std::pair<double, double>> positions;
        for (const Record* node : dump.fragment().objects("Node"))
            positions[node->id] = positionOf(*node);
        double sum = 0;
        int count = 0;
        for (const Record* bond : dump.fragment().objects("Bond")) {
            auto a = positions.at(bond->int_of("Bond_Begin"));
            auto b = positions.at(bond->int_of("Bond_End"));
            sum += std::hypot(a.first - b.first, a.second - b.second);
            ++count;
        }
        // Also keeps the division below from running with a count of zero.
        ASSERT_EQ(count, 2);
        // One percent of slack covers the rounding of coordinates to whole units and the sample's
        // bonds being slightly longer than 1.5.
        EXPECT_NEAR(sum / count, c.bondLength, 0.01 * c.bondLength) << c.style;

        // The top left atom sits one margin (1.3 bond lengths) from the corner.
        double minX = 1e12, minY = 1e12;
        // The smallest x and the smallest y are found separately, so the check holds even when no
        // single atom has both.
        for (const auto& p : positions) {
            minX = std::min(minX, p.second.first);
            minY = std::min(minY, p.second.second);
        }
        // For the default style the margin is 1.3 × 1966080 = 2555904. For the Wiley style it is
        // 1448345.6, not a whole number, hence the tolerance.
        EXPECT_NEAR(minX, 1.3 * c.bondLength, 2) << c.style;
        EXPECT_NEAR(minY, 1.3 * c.bondLength, 2) << c.style;
    }
}

TEST(CdxWriter, SingleAtomLandsOneMarginFromTheCorner)
{
    CT::MolCT ct;
    // With no bond there is no average length to scale by, and the atom's own coordinates must not
    // show in the result: it has to land on the margin wherever it was drawn.
    addAtom(ct, 7, 12.5f, -3.0f);
    Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct));
    ASSERT_EQ(dump.status, 0) << dump.text;
    ASSERT_EQ(dump.fragment().objects("Node").size(), 1u);
    auto p = positionOf(*dump.fragment().objects("Node")[0]);
    EXPECT_NEAR(p.first, 1.3 * 1966080, 1);
    EXPECT_NEAR(p.second, 1.3 * 1966080, 1);
}

// Each case changes one plain carbon atom and lists everything its node may then contain, so an
// extra property fails the test as well as a missing one.
TEST(CdxWriter, AtomPropertiesByTypeAndElement)
{
    struct Case {
        const char* name;
        std::function<void(CT::MolCT&, int)> set;
        // Node properties after the position, in order, as "name=value".
        std::vector<std::string> expected;
    };
    // Makes a setter for a given element, so that it fits the same function type as the other
    // cases.
    auto element = [](int e) { return [e](CT::MolCT& ct, int a) { ct.setAtomElement(a, e); }; };
    // Carbon gets no Node_Element, so that property appears just for nitrogen here. The radical
    // value is a spin multiplicity and not the electron count: count 1 gives 2 (doublet) and count
    // 2 gives 1 (singlet). Types 0 and 9 leave nothing but the position, and a query atom has a
    // text object in place of a node type.
    const Case cases[] = {
        {"carbon", element(6), {"Node_Type=1"}},
        {"element 0", element(0), {"Node_Type=0"}},
        {"nitrogen", element(7), {"Node_Type=1", "Node_Element=7"}},
        {"anion", [](CT::MolCT& ct, int a) { ct.setAtomCharge(a, -1); }, {"Node_Type=1", "Atom_Charge=-1"}},
        {"dication", [](CT::MolCT& ct, int a) { ct.setAtomCharge(a, 2); }, {"Node_Type=1", "Atom_Charge=2"}},
        {"radical count 1 is a doublet", [](CT::MolCT& ct, int a) { ct.setAtomRadicalCount(a, 1); },
         {"Node_Type=1", "Atom_Radical=2"}},
        {"radical count 2 is a singlet", [](CT::MolCT& ct, int a) { ct.setAtomRadicalCount(a, 2); },
         {"Node_Type=1", "Atom_Radical=1"}},
        {"radical count 3 writes nothing", [](CT::MolCT& ct, int a) { ct.setAtomRadicalCount(a, 3); },
         {"Node_Type=1"}},
        {"isotope", [](CT::MolCT& ct, int a) { ct.setAtomMass(a, 13); }, {"Node_Type=1", "Atom_Isotope=13"}},
        {"isotope of element 0 is dropped",
         [](CT::MolCT& ct, int a) {
             ct.setAtomElement(a, 0);
             ct.setAtomMass(a, 13);
         },
         {"Node_Type=0"}},
        {"type 0 writes nothing", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 0); }, {}},
        {"type 9 writes nothing", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 9); }, {}},
        {"query atom A", [](CT::MolCT& ct, int a) { ct.setAtomType(a, 5); }, {"object Text"}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int atom = addAtom(ct, 6, 0, 0);
        c.set(ct, atom);
        IO::Cdx::CdxWriter writer;
        // A valence warning would be one more child of the node and would upset the exact
        // comparison.
        writer.setFlagIndicateValenceViolations(false);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
        ASSERT_EQ(dump.status, 0) << c.name << "\n" << dump.text;
        // at() throws when there is no node, which fails the test in place of reading past the
        // end.
        const Record& node = *dump.fragment().objects("Node").at(0);
        // Flattens the children in file order. The position is left out because its value depends
        // on scaling; its place as the first entry is checked separately below.
        std::vector<std::string> got;
        for (const Record& r : node.children) {
            if (r.object)
                got.push_back("object " + r.name);
            else if (r.name != "2DPosition")
                got.push_back(r.name + "=" + r.value);
        }
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(node.sequence().at(0), "2DPosition") << c.name;
    }
}

TEST(CdxWriter, QueryAtomLabelsAreTextChildren)
{
    struct Case {
        int type;
        const char* text;
    };
    // The dumper writes a blank as \x20, so the text of type 7 is "not list".
    const Case cases[] = {{2, "*"}, {3, "Q"}, {4, "X"}, {5, "A"}, {6, "list"}, {7, "not\\x20list"}};
    for (const Case& c : cases) {
        CT::MolCT ct;
        int atom = addAtom(ct, 0, 0, 0);
        ct.setAtomType(atom, c.type);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct));
        ASSERT_EQ(dump.status, 0) << dump.text;
        const Record& node = *dump.fragment().objects("Node").at(0);
        ASSERT_EQ(node.objects("Text").size(), 1u) << c.type;
        const Record& text = *node.objects("Text")[0];
        // The order counts as well as the content: position and bounding box come before the
        // styled text.
        EXPECT_EQ(text.sequence(), (std::vector<std::string>{"2DPosition", "BoundingBox", "Text"})) << c.type;
        EXPECT_EQ(text.value_of("2DPosition"), "y=0 x=0");
        EXPECT_EQ(text.value_of("Text"), std::string("runs=1 [0 font=3 face=0x60 size=200 color=3] text=") + c.text)
            << c.type;
    }
}

// Covers how a bond's kind, order and the stereo marks at its two ends turn into a written order,
// a display code and a choice of which atom comes first.
TEST(CdxWriter, BondOrderDisplayAndEndOrder)
{
    struct Case {
        const char* name;
        int kind;
        int order;
        int mark1;
        int mark2;
        bool swapped;
        const char* bondOrder; // "<none>" when absent
        const char* display;
    };
    // Orders 1 to 4 are written as one bit each, 1, 2, 4 and 8; an order outside that range
    // becomes 1. The marks are 1 for plain, 2 for wedge, 3 for hash and 4 for wavy. A mark at the
    // second atom alone swaps the ends, so that the display starts at Bond_Begin. Kinds 2 and 4
    // are written as order 1 even though the molecule says 2, and kinds 0 and 5 write no order at
    // all.
    const Case cases[] = {
        {"single", 1, 1, 1, 1, false, "1", "<none>"},
        {"double", 1, 2, 1, 1, false, "2", "<none>"},
        {"triple", 1, 3, 1, 1, false, "4", "<none>"},
        {"quadruple", 1, 4, 1, 1, false, "8", "<none>"},
        {"order 5 reads single", 1, 5, 1, 1, false, "1", "<none>"},
        {"wedge at first", 1, 1, 2, 1, false, "1", "6"},
        {"wedge at second is swapped", 1, 1, 1, 2, true, "1", "6"},
        {"hash at first", 1, 1, 3, 1, false, "1", "3"},
        {"hash at second is swapped", 1, 1, 1, 3, true, "1", "3"},
        {"hash both ends", 1, 1, 3, 3, false, "1", "2"},
        {"bold", 1, 1, 2, 2, false, "1", "5"},
        {"wavy at second is swapped", 1, 1, 1, 4, true, "1", "8"},
        {"wavy both ends", 1, 1, 4, 4, false, "1", "8"},
        {"wedge against hash", 1, 1, 2, 3, false, "1", "<none>"},
        {"hydrogen bond", 4, 2, 2, 1, false, "1", "1"},
        {"kind 2", 2, 2, 1, 1, false, "1", "<none>"},
        {"kind 0", 0, 2, 1, 1, false, "<none>", "<none>"},
        {"kind 5", 5, 2, 1, 1, false, "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int a = addAtom(ct, 6, 0, 0);
        int b = addAtom(ct, 8, 1.5f, 0);
        int bond = addBond(ct, a, b, c.order);
        ct.setBondType(bond, c.kind);
        ct.setBondStereoDirection1(bond, c.mark1);
        ct.setBondStereoDirection2(bond, c.mark2);
        IO::Cdx::CdxWriter writer;
        writer.setFlagIndicateValenceViolations(false);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
        ASSERT_EQ(dump.status, 0) << c.name << "\n" << dump.text;
        std::vector<const Record*> nodes = dump.fragment().objects("Node");
        ASSERT_EQ(nodes.size(), 2u);
        const Record& written = *dump.fragment().objects("Bond").at(0);
        // Nodes come out in the order the atoms were added, so nodes[0] is atom a. A swap changes
        // just the bond's two ends and leaves the nodes where they were.
        EXPECT_EQ(written.int_of("Bond_Begin"), c.swapped ? nodes[1]->id : nodes[0]->id) << c.name;
        EXPECT_EQ(written.int_of("Bond_End"), c.swapped ? nodes[0]->id : nodes[1]->id) << c.name;
        EXPECT_EQ(written.value_of("Bond_Order"), c.bondOrder) << c.name;
        EXPECT_EQ(written.value_of("Bond_Display"), c.display) << c.name;
    }
}

// Tests the side from which a text label is attached, which depends on the position of the one
// connected character and on whether the label is a bare element symbol.
TEST(CdxWriter, LabelDisplayFollowsTheConnectedCharacter)
{
    struct Case {
        const char* text;
        std::vector<int> connected;
        const char* display;
    };
    // In "NHMe" index 3 is the last of four characters and gives 3; in "OMe" index 0 gives 1. "Cl"
    // and "N" are connected at index 0 too, but element symbols get no display property.
    const Case cases[] = {
        {"Cl", {0}, "<none>"},   // an element symbol
        {"OMe", {0}, "1"},       // left
        {"MeO", {2}, "3"},       // its last character only: right
        {"NHMe", {3}, "3"},
        {"CH2O", {0, 3}, "<none>"}, // two connected characters
        {"OMe", {1}, "<none>"},  // a middle character
        {"N", {0}, "<none>"},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int atom = addAtom(ct, 0, 0, 0);
        ct.setAtomType(atom, 8);
        CT::FormattedLabel label;
        label.setSymbol(c.text);
        // The connection list needs one set per character before it can be indexed below.
        label.getConnections().resize(label.getSymbol().size());
        // Every connected character gets the same value 1, so the cases differ only in which
        // characters are connected.
        for (int i : c.connected)
            label.getConnections()[static_cast<size_t>(i)].insert(1);
        ct.setAtomFormattedLabel(atom, label);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct));
        ASSERT_EQ(dump.status, 0) << dump.text;
        const Record& node = *dump.fragment().objects("Node").at(0);
        EXPECT_EQ(node.value_of("Node_LabelDisplay"), c.display) << c.text;
        ASSERT_EQ(node.objects("Text").size(), 1u);
        // The display comes after the label's text object.
        std::vector<std::string> sequence = node.sequence();
        // Four of the seven cases have no display property, so its place is checked only when it
        // is there; two entries come before it.
        if (node.has("Node_LabelDisplay")) {
            EXPECT_EQ(sequence.at(2), "Node_LabelDisplay") << c.text;
        }
    }
}

TEST(CdxWriter, FormattedLabelRunsFollowCharacterPositions)
{
    typedef CT::FormattedLabel L;
    struct Case {
        const char* text;
        L::PositionListType positions;
        const char* expected;
    };
    // The number that opens a run is the index of its first character, and neighbours with the
    // same position share a run: C and O of "CO2H" make one, the 2 and the H one each, hence
    // starts 0, 2 and 3. Normal text has face 0x60, which is the lowered 0x20 and the raised 0x40
    // combined. An empty label still has one run.
    const Case cases[] = {
        {"CO2H",
         {L::kNormalPosition, L::kNormalPosition, L::kLoweredPosition, L::kNormalPosition},
         "runs=3 [0 font=3 face=0x60 size=200 color=3] [2 font=3 face=0x20 size=200 color=3] "
         "[3 font=3 face=0x60 size=200 color=3] text=CO2H"},
        {"NH3+",
         {L::kNormalPosition, L::kNormalPosition, L::kLoweredPosition, L::kRaisedPosition},
         "runs=3 [0 font=3 face=0x60 size=200 color=3] [2 font=3 face=0x20 size=200 color=3] "
         "[3 font=3 face=0x40 size=200 color=3] text=NH3+"},
        // Characters beyond the position list count as normal.
        {"OMe", {L::kLoweredPosition}, "runs=2 [0 font=3 face=0x20 size=200 color=3] "
                                       "[1 font=3 face=0x60 size=200 color=3] text=OMe"},
        {"", {}, "runs=1 [0 font=3 face=0x60 size=200 color=3] text="},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int atom = addAtom(ct, 0, 0, 0);
        ct.setAtomType(atom, 8);
        L label;
        label.setSymbol(c.text);
        label.getPositions() = c.positions;
        ct.setAtomFormattedLabel(atom, label);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct));
        ASSERT_EQ(dump.status, 0) << dump.text;
        const Record& text = *dump.fragment().objects("Node").at(0)->objects("Text").at(0);
        EXPECT_EQ(text.value_of("Text"), c.expected) << c.text;
    }
}

// Checks the collapsed form of a superatom: one node in the molecule's fragment that carries the
// label and, nested inside it, a fragment with the real atoms.
TEST(CdxWriter, SuperatomBecomesFragmentNodeWithConnectionPointsAndBondOrdering)
{
    struct Case {
        int outsideOrder;
        size_t orderingEntries;
    };
    // The outside bond's id is repeated once per bond order: a single bond gives one entry, a
    // double bond two.
    for (const Case& c : {Case{1, 1u}, Case{2, 2u}}) {
        CT::MolCT ct = withCarboxylSuperatom(c.outsideOrder);
        IO::Cdx::CdxWriter writer;
        writer.setFlagIndicateValenceViolations(false);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
        ASSERT_EQ(dump.status, 0) << dump.text;
        const Record& fragment = dump.fragment();
        std::vector<const Record*> nodes = fragment.objects("Node");
        ASSERT_EQ(nodes.size(), 2u) << dump.text; // C1 and the superatom node
        const Record& super = *nodes[1];
        EXPECT_EQ(super.int_of("Node_Type"), 5);
        ASSERT_EQ(super.objects("Text").size(), 1u);
        // Unlike the text of a query atom, this one has no position and no bounding box.
        EXPECT_EQ(super.objects("Text")[0]->sequence(), std::vector<std::string>{"Text"});
        EXPECT_NE(super.objects("Text")[0]->value_of("Text").find("text=CO2H"), std::string::npos);

        ASSERT_EQ(super.objects("Fragment").size(), 1u);
        const Record& inside = *super.objects("Fragment")[0];
        std::vector<const Record*> insideNodes = inside.objects("Node");
        // The connection point comes first here, ahead of the atoms; in an R-group substitution
        // the points come after them. There is one point even when the outside bond is double.
        ASSERT_EQ(insideNodes.size(), 4u); // one connection point, C2, O3, O4
        EXPECT_EQ(insideNodes[0]->int_of("Node_Type"), 12);
        EXPECT_TRUE(insideNodes[0]->has("2DPosition"));
        EXPECT_EQ(insideNodes[1]->int_of("Node_Type"), 1);
        EXPECT_EQ(insideNodes[2]->int_of("Node_Element"), 8);
        std::vector<const Record*> insideBonds = inside.objects("Bond");
        ASSERT_EQ(insideBonds.size(), 3u);
        EXPECT_EQ(insideBonds[0]->int_of("Bond_Begin"), insideNodes[0]->id);
        EXPECT_EQ(insideBonds[0]->int_of("Bond_End"), insideNodes[1]->id);
        // The bond from the connection point stays at order 1 whatever the outside order is; the
        // outside order shows only in the bond ordering checked below.
        EXPECT_EQ(insideBonds[0]->int_of("Bond_Order"), 1);
        EXPECT_EQ(insideBonds[1]->int_of("Bond_Order"), 2);

        // The outside bond ends at the superatom node and fills its ordering.
        std::vector<const Record*> bonds = fragment.objects("Bond");
        ASSERT_EQ(bonds.size(), 1u);
        EXPECT_EQ(bonds[0]->int_of("Bond_Begin"), nodes[0]->id);
        EXPECT_EQ(bonds[0]->int_of("Bond_End"), super.id);
        std::vector<int> ordering = idsOf(super.value_of("Atom_BondOrdering"));
        EXPECT_EQ(ordering, std::vector<int>(c.orderingEntries, bonds[0]->id)) << c.outsideOrder;
        EXPECT_EQ(super.sequence().back(), "Atom_BondOrdering");
    }
}

TEST(CdxWriter, ExpandedSuperatomIsWrittenAsOrdinaryAtoms)
{
    CT::MolCT ct = withCarboxylSuperatom();
    IO::Cdx::CdxWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    writer.setFlagExpandSuperatoms(true);
    Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
    ASSERT_EQ(dump.status, 0) << dump.text;
    EXPECT_EQ(dump.fragment().objects("Node").size(), 4u);
    EXPECT_EQ(dump.fragment().objects("Bond").size(), 3u);
    // These searches run over the whole dump and not just the molecule's fragment, so they would
    // also find a nested fragment node, a connection point or an ordering deeper in the tree.
    EXPECT_EQ(dump.text.find("Node_Type len=2 5"), std::string::npos);
    EXPECT_EQ(dump.text.find("Node_Type len=2 12"), std::string::npos);
    EXPECT_EQ(dump.text.find("Atom_BondOrdering"), std::string::npos);
}

// Open Babel gives a heteroatom node only the hydrogens it names, so the
// expanded form names them; the collapsed form stays as it was.
TEST(CdxWriter, ExpandedHeteroatomsNameTheirHydrogens)
{
    struct Case {
        bool expand;
        std::vector<std::string> hydrogens; // per node of the molecule's fragment; "-" none written
    };
    // Nodes when expanded: C1, C2, O3 (double bond), O4 (hydroxyl).
    for (const Case& c : {Case{true, {"-", "-", "0", "1"}}, Case{false, {"-"}}}) {
        CT::MolCT ct = withCarboxylSuperatom();
        IO::Cdx::CdxWriter writer;
        writer.setFlagIndicateValenceViolations(false);
        writer.setFlagExpandSuperatoms(c.expand);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
        ASSERT_EQ(dump.status, 0) << dump.text;
        std::vector<std::string> found;
        for (const Record* node : dump.fragment().objects("Node")) {
            // Skips the superatom's own node, whose type is 5.
            if (node->int_of("Node_Type") == 1)
                found.push_back(node->has("Atom_NumHydrogens") ? std::to_string(node->int_of("Atom_NumHydrogens"))
                                                               : "-");
        }
        EXPECT_EQ(found, c.hydrogens) << (c.expand ? "expanded" : "collapsed");
        if (!c.expand) {
            // Searches the whole dump, so the atoms nested inside the superatom are covered too.
            EXPECT_EQ(dump.text.find("Atom_NumHydrogens"), std::string::npos);
        }
    }

    // Charges and local hydrogens count: an ammonium and an NH with one
    // hydrogen of its label.
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int n2 = addAtom(ct, 7, 1.5f, 0);
    int n3 = addAtom(ct, 7, 3.0f, 0);
    int c4 = addAtom(ct, 6, 4.5f, 0);
    addBond(ct, c1, n2);
    addBond(ct, n2, n3);
    addBond(ct, n3, c4);
    ct.setAtomCharge(n2, 1);
    ct.setAtomLocalHCount(n3, 1);
    IO::Cdx::CdxWriter writer;
    writer.setFlagExpandSuperatoms(true);
    Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
    ASSERT_EQ(dump.status, 0) << dump.text;
    std::vector<const Record*> nodes = dump.fragment().objects("Node");
    ASSERT_EQ(nodes.size(), 4u);
    // The charged nitrogen can hold four bonds and has two, leaving 4 - 2 = 2 hydrogens.
    EXPECT_EQ(nodes[1]->int_of("Atom_NumHydrogens"), 2);
    // The neutral nitrogen has 3 - 2 = 1, and the local hydrogen set above is that same one; it
    // must not be added a second time.
    EXPECT_EQ(nodes[2]->int_of("Atom_NumHydrogens"), 1);

    // A substitution's attachment atom is also bonded to its R-group atom:
    // the O of a methoxy member joined once has no hydrogen, the N of an
    // amino member joined once two.
    CT::MolCT generic;
    int g1 = addAtom(generic, 6, 0, 0);
    int r2 = addAtom(generic, 0, 1.5f, 0);
    addBond(generic, g1, r2);
    CT::FormattedLabel rLabel;
    rLabel.setSymbol("R1");
    const int rgroup = generic.addRgroupFormattedLabel(rLabel);
    CT::MolCT methoxy;
    int o = addAtom(methoxy, 8, 0, 0);
    addBond(methoxy, o, addAtom(methoxy, 6, 1.5f, 0));
    // No connection count is set here, so both members rely on the default of being joined once.
    generic.addRgroupSubstitution(rgroup, &methoxy, CT::RgroupConnectionType(std::set<int>{o}));
    CT::MolCT amino;
    int n = addAtom(amino, 7, 0, 0);
    generic.addRgroupSubstitution(rgroup, &amino, CT::RgroupConnectionType(std::set<int>{n}));
    generic.setAtomRgroupId(r2, rgroup, true);
    IO::Cdx::CdxWriter rgroupWriter;
    rgroupWriter.setFlagExpandSuperatoms(true);
    // Assigning to dump replaces the records that nodes points to, so nodes must not be used from
    // here on.
    dump = CdxTest::dumpBytes(CdxTest::writeCdx(generic, rgroupWriter));
    ASSERT_EQ(dump.status, 0) << dump.text;
    std::vector<const Record*> members = dump.page().objects("NamedAlternativeGroup").at(0)->objects("Fragment");
    ASSERT_EQ(members.size(), 2u);
    // The oxygen is bonded to its carbon and to the R-group atom, 2 - 2 = 0. The nitrogen below
    // has just the bond to the R-group atom, 3 - 1 = 2. Node 0 is the attachment atom because it
    // was added first and the connection points follow.
    EXPECT_EQ(members[0]->objects("Node").at(0)->int_of("Atom_NumHydrogens"), 0);
    EXPECT_EQ(members[1]->objects("Node").at(0)->int_of("Atom_NumHydrogens"), 2);
}

// The expanded carboxyl reads back in Open Babel as acetic acid, hydrogens
// included.
TEST(CdxWriter, OpenBabelReadsExpandedSuperatomAsTheDrawnMolecule)
{
    // The test needs an outside program, so it is skipped rather than failed where that is not
    // installed.
    if (!CdxTest::programExists("/usr/bin/obabel"))
        GTEST_SKIP() << "obabel is missing";
    CT::MolCT ct = withCarboxylSuperatom();
    IO::Cdx::CdxWriter writer;
    writer.setFlagExpandSuperatoms(true);
    CdxTest::TempDir dir;
    const std::string path = dir.file("acid.cdx");
    CdxTest::writeFile(path, CdxTest::writeCdx(ct, writer));
    // Starts at a failing value, so the check on it cannot pass unless the command's result was
    // stored.
    int status = -1;
    // Error output is thrown away, so the captured text holds just what the conversion prints to
    // standard output.
    const std::string formula =
        CdxTest::run("/usr/bin/obabel -icdx " + path + " -otxt --append formula 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    // Three hydrogens belong to C1 and one to O4. A wrong count on either oxygen would change the
    // H4.
    EXPECT_EQ(formula, "C2H4O2\n");
}

// Follows an R-group from its definition, written on the page as a group, to the atom in the
// molecule that refers to it.
TEST(CdxWriter, RgroupBecomesNamedAlternativeGroupWithOneFragmentPerSubstitution)
{
    struct Case {
        int firstSubstitutionCount;
    };
    for (const Case& c : {Case{1}, Case{3}}) {
        CT::MolCT ct = withRgroup(c.firstSubstitutionCount);
        IO::Cdx::CdxWriter writer;
        writer.setFlagIndicateValenceViolations(false);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
        ASSERT_EQ(dump.status, 0) << dump.text;
        const Record& page = dump.page();
        std::vector<const Record*> groups = page.objects("NamedAlternativeGroup");
        ASSERT_EQ(groups.size(), 1u);
        // The group comes before the molecule's fragment.
        EXPECT_EQ(page.sequence().at(0), "object NamedAlternativeGroup");
        const Record& group = *groups[0];
        ASSERT_EQ(group.objects("Text").size(), 1u);
        EXPECT_NE(group.objects("Text")[0]->value_of("Text").find("text=R1"), std::string::npos);
        std::vector<const Record*> substitutions = group.objects("Fragment");
        ASSERT_EQ(substitutions.size(), 2u);
        // Methyl: its atom, then one connection point per count, and a bond from each.
        std::vector<const Record*> first = substitutions[0]->objects("Node");
        ASSERT_EQ(first.size(), 1u + c.firstSubstitutionCount);
        for (size_t i = 1; i < first.size(); ++i) {
            // A connection point here has nothing but its type, while the one inside a superatom
            // also has a position.
            EXPECT_EQ(first[i]->sequence(), std::vector<std::string>{"Node_Type"});
            EXPECT_EQ(first[i]->int_of("Node_Type"), 12);
        }
        EXPECT_EQ(substitutions[0]->objects("Bond").size(), static_cast<size_t>(c.firstSubstitutionCount));
        // O-C joined twice at O: two connection points, the O-C bond, two point bonds.
        EXPECT_EQ(substitutions[1]->objects("Node").size(), 4u);
        EXPECT_EQ(substitutions[1]->objects("Bond").size(), 3u);

        const Record& rAtom = *dump.fragment().objects("Node").at(2);
        // The R-group atom was added third, so it is the node at index 2.
        EXPECT_EQ(rAtom.int_of("Node_Type"), 9);
        EXPECT_EQ(rAtom.int_of("Atom_AltGroupID"), group.id);
        const Record& rBond = *dump.fragment().objects("Bond").at(1);
        EXPECT_EQ(rBond.int_of("Bond_End"), rAtom.id);
        std::vector<int> ordering = idsOf(rAtom.value_of("Atom_BondOrdering"));
        // The bond's id is repeated as often as the first substitution has connections: once for
        // count 1, three times for count 3. The second substitution has two connections in both
        // cases and does not affect this number.
        EXPECT_EQ(ordering, std::vector<int>(static_cast<size_t>(c.firstSubstitutionCount), rBond.id));
    }
}

TEST(CdxWriter, EveryObjectIdIsUniqueAndEveryReferenceNamesAnObject)
{
    CT::MolCT ct = withRgroup();
    // Join a superatom to the molecule too.
    int c4 = addAtom(ct, 6, 0, 1.5f);
    int o5 = addAtom(ct, 8, 0, 3.0f);
    // Atom ids count from 1, so the literal 1 is the first carbon made by withRgroup.
    addBond(ct, 1, c4);
    addBond(ct, c4, o5);
    ct.addSuperatomChild(c4, o5);
    CT::FormattedLabel label;
    label.setSymbol("CH2OH");
    ct.setSuperatomFormattedLabel(c4, label);

    IO::Cdx::CdxWriter writer;
    Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
    ASSERT_EQ(dump.status, 0) << dump.text;
    // Maps every id to the kind of object that owns it. The map is filled completely before
    // references are checked, because a reference may name an object that comes later in the file.
    std::map<int, std::string> kinds;
    for (const Record* object : allObjects(dump))
        EXPECT_TRUE(kinds.emplace(object->id, object->name).second) << "id " << object->id << " twice";
    for (const Record* object : allObjects(dump)) {
        for (const char* end : {"Bond_Begin", "Bond_End"}) {
            if (object->has(end)) {
                // Looking up an unknown id yields an empty kind, so a reference to nothing fails
                // the comparison like one to the wrong kind.
                EXPECT_EQ(kinds[object->int_of(end)], "Node") << object->id;
            }
        }
        if (object->has("Atom_AltGroupID")) {
            EXPECT_EQ(kinds[object->int_of("Atom_AltGroupID")], "NamedAlternativeGroup");
        }
        // Objects without an ordering give an empty list and are passed over.
        for (int id : idsOf(object->value_of("Atom_BondOrdering")))
            EXPECT_EQ(kinds[id], "Bond") << object->id;
    }
}

TEST(CdxWriter, ChemicalWarningsInOrder)
{
    struct Case {
        const char* name;
        std::function<void(CT::MolCT&, int)> set;
        bool faults;
        bool valence;
        std::vector<std::string> warnings;
        int nodeType; // the last Node_Type written, -9999 for none
    };
    // Warnings are texts without any style runs, so the dumper shows a count of 0 for them.
    auto text = [](const char* t) { return std::string("runs=0 text=") + t; };
    const std::string unrecognized = text("Talvo:\\x20Unrecognized\\x20Atom");
    const std::string valence = text("Talvo:\\x20Valence-violated\\x20Atom");
    const std::string clashed = text("Talvo:\\x20Clashed\\x20Atom");
    const std::string smallAngle = text("Talvo:\\x20Small\\x20bond\\x20angle\\x20at\\x20atom");
    const std::string breakUp = text("Talvo:\\x20Break-up\\x20Atom");
    // The marks are set in the reverse of the order expected in the file, so the test shows that
    // the written order does not depend on the order of these calls.
    auto markAll = [](CT::MolCT& ct, int a) {
        ct.setBreakUpAtom(a, true);
        ct.addSmallBondAngleAtomPair(a, {2, 3});
        ct.setClashedAtom(a, true);
    };
    auto unrecognise = [](CT::MolCT& ct, int a) {
        CT::FormattedLabel label;
        label.setSymbol("Xq");
        ct.setAtomFormattedLabel(a, label);
        ct.setUnrecognizedAtom(a);
        ct.setAtomType(a, 8);
        ct.setAtomElement(a, -1);
    };
    // Five single bonds on a carbon are one more than its valence of four.
    auto pentavalent = [](CT::MolCT& ct, int a) {
        for (int i = 0; i < 5; ++i)
            addBond(ct, a, addAtom(ct, 6, static_cast<float>(i), 1.5f));
    };
    // An unrecognised atom gets no valence warning even with that check on. With faults off it
    // loses the warning and the node type alike, so no Node_Type remains and -9999 is expected.
    const Case cases[] = {
        {"plain carbon", [](CT::MolCT&, int) {}, true, true, {}, 1},
        {"clashed, small angle and break-up in order", markAll, true, true, {clashed, smallAngle, breakUp}, 1},
        {"faults off", markAll, false, true, {}, 1},
        {"unrecognised gets node type 0 and no valence warning", unrecognise, true, true, {unrecognized}, 0},
        {"unrecognised with faults off", unrecognise, false, true, {}, -9999},
        {"valence violated", pentavalent, true, true, {valence}, 1},
        {"valence check off", pentavalent, true, false, {}, 1},
        {"unrecognised and clashed",
         [&](CT::MolCT& ct, int a) {
             unrecognise(ct, a);
             ct.setClashedAtom(a, true);
         },
         true, true, {unrecognized, clashed}, 0},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int atom = addAtom(ct, 6, 0, 0);
        c.set(ct, atom);
        IO::Cdx::CdxWriter writer;
        writer.setFlagIndicateRecognitionFaults(c.faults);
        writer.setFlagIndicateValenceViolations(c.valence);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
        ASSERT_EQ(dump.status, 0) << c.name << "\n" << dump.text;
        const Record& node = *dump.fragment().objects("Node").at(0);
        EXPECT_EQ(node.values_of("ChemicalWarning"), c.warnings) << c.name;
        // A node may hold more than one Node_Type, and the last one is compared. The empty list is
        // tested before back() is used on it.
        std::vector<std::string> types = node.values_of("Node_Type");
        EXPECT_EQ(types.empty() ? -9999 : std::stoi(types.back()), c.nodeType) << c.name;
    }
}

TEST(CdxWriter, RgroupAtomGetsNoUnrecognisedOrValenceWarning)
{
    CT::MolCT ct = withRgroup();
    ct.setAtomElement(3, -1); // type 8 and element -1, yet an R-group atom
    // Together with its bond to C2 the atom now has six bonds, which would be too many for an
    // ordinary atom.
    for (int i = 0; i < 5; ++i)
        addBond(ct, 3, addAtom(ct, 6, static_cast<float>(i), 2));
    Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct));
    ASSERT_EQ(dump.status, 0) << dump.text;
    const Record& rAtom = *dump.fragment().objects("Node").at(2);
    EXPECT_EQ(rAtom.int_of("Node_Type"), 9);
    EXPECT_TRUE(rAtom.values_of("ChemicalWarning").empty());
}

TEST(CdxWriter, BondToAnAtomWithoutNodeIsLeftOut)
{
    // O3 belongs to the superatom of C2, whose root the view hides: O3 gets
    // no node, and neither does the bond C1-O3.
    CT::MolCT ct;
    int c1 = addAtom(ct, 6, 0, 0);
    int c2 = addAtom(ct, 6, 1.5f, 0);
    int o3 = addAtom(ct, 8, 3, 0);
    addBond(ct, c1, o3);
    ct.addSuperatomChild(c2, o3);
    // The filter is handed over in a unique_ptr, so the molecule owns it from here on.
    ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new HideAtomFilter(c2)));
    IO::Cdx::CdxWriter writer;
    writer.setFlagIndicateValenceViolations(false);
    Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct, writer));
    ASSERT_EQ(dump.status, 0) << dump.text;
    // The one node left is C1: C2 is hidden and O3 would have been inside the node of C2.
    EXPECT_EQ(dump.fragment().objects("Node").size(), 1u);
    EXPECT_TRUE(dump.fragment().objects("Bond").empty());
    // An end without a node must remove the whole bond; it may not appear as a bond that refers to
    // id -1.
    EXPECT_EQ(dump.text.find("Bond_Begin len=4 -1"), std::string::npos);
    EXPECT_EQ(dump.text.find("Bond_End len=4 -1"), std::string::npos);
}

TEST(CdxWriter, FullDiskAnswersFalse)
{
    // This Linux device can be opened but every write to it fails as if the disk were full. File
    // streams buffer their output, so such a failure may appear only when the bytes are passed on
    // to the device.
    std::ofstream full("/dev/full", std::ios::binary);
    if (!full.is_open())
        GTEST_SKIP() << "/dev/full is not available";
    CT::MolCT ct = ethanol();
    IO::Cdx::CdxWriter writer;
    writer.setStream(full);
    writer.setMolCT(ct, true);
    EXPECT_FALSE(writer.writeMolecule());

    // Document mode: each bracket reports the failure too.
    std::ofstream again("/dev/full", std::ios::binary);
    IO::Cdx::CdxWriter documentWriter;
    // In document mode the opening part is written by a call of its own, which has to report the
    // failure without waiting for a molecule.
    documentWriter.setFlagWriteSingleMolecule(false);
    documentWriter.setStream(again);
    documentWriter.setMolCT(ct, true);
    EXPECT_FALSE(documentWriter.writeProlog());
}

TEST(CdxWriter, WithoutStreamAnswersFalse)
{
    CT::MolCT ct = ethanol();
    IO::Cdx::CdxWriter writer;
    writer.setMolCT(ct, true);
    // A writer that was given a molecule but no stream has to answer false and not try to write.
    EXPECT_FALSE(writer.write());
}

TEST(CdxWriter, StreamThatCannotSeekGetsFilledBondOrderings)
{
    CT::MolCT ct = withCarboxylSuperatom();
    UnseekableBuffer buffer;
    std::ostream unseekable(&buffer);
    IO::Cdx::CdxWriter writer;
    writer.setStream(unseekable);
    writer.setMolCT(ct, true);
    ASSERT_TRUE(writer.writeMolecule());
    // Equal bytes mean that a stream without seeking gives the same file as the usual path, with
    // no gap or placeholder left in it.
    EXPECT_EQ(buffer.bytes, CdxTest::writeCdx(ct));

    Dump dump = CdxTest::dumpBytes(buffer.bytes);
    ASSERT_EQ(dump.status, 0) << dump.text;
    const Record& super = *dump.fragment().objects("Node").at(1);
    const Record& outside = *dump.fragment().objects("Bond").at(0);
    // Equality alone would also hold if both files had the same wrong ordering, so the entry is
    // checked against the real bond id.
    EXPECT_EQ(idsOf(super.value_of("Atom_BondOrdering")), std::vector<int>{outside.id});
}

TEST(CdxWriter, TwoSingleWritesGiveTwoDocumentsNumberedFromTen)
{
    CT::MolCT ct = ethanol();
    std::ostringstream out;
    IO::Cdx::CdxWriter writer;
    writer.setStream(out);
    writer.setMolCT(ct, true);
    ASSERT_TRUE(writer.writeMolecule());
    const std::string first = out.str();
    ASSERT_TRUE(writer.writeMolecule());
    // The two halves can be equal only if the second write starts its ids afresh and carries
    // nothing over from the first.
    EXPECT_EQ(out.str(), first + first);
}

TEST(CdxWriter, DocumentModeHoldsSeveralMoleculesWithUniqueIds)
{
    CT::MolCT first = ethanol();
    CT::MolCT second = withCarboxylSuperatom();
    std::ostringstream out;
    IO::Cdx::CdxWriter writer;
    // In this mode the caller makes the document in three steps: the prolog once, then each
    // molecule with its placement, then the epilog once. Ids go on counting across the molecules.
    writer.setFlagWriteSingleMolecule(false);
    writer.setFlagIndicateValenceViolations(false);
    writer.setStream(out);
    ASSERT_TRUE(writer.writeProlog());
    writer.setMolCT(first, true);
    writer.setDocumentMoleculeX(10);
    writer.setDocumentMoleculeY(20);
    writer.setDocumentMoleculeAverageBondLength(15);
    writer.setDocumentPageWidth(600);
    writer.setDocumentPageHeight(800);
    ASSERT_TRUE(writer.writeMolecule());
    writer.setMolCT(second, true);
    // Only the position is set again; bond length and page size are those given before the first
    // molecule.
    writer.setDocumentMoleculeX(300);
    writer.setDocumentMoleculeY(400);
    ASSERT_TRUE(writer.writeMolecule());
    ASSERT_TRUE(writer.writeEpilog());

    Dump dump = CdxTest::dumpBytes(out.str());
    ASSERT_EQ(dump.status, 0) << dump.text;
    EXPECT_EQ(dump.trailing, "2 0000");
    EXPECT_EQ(dump.page().objects("Fragment").size(), 2u);
    std::set<int> ids;
    for (const Record* object : allObjects(dump))
        EXPECT_TRUE(ids.insert(object->id).second) << "id " << object->id << " twice";
    // The page covers the document page at the molecules' scale.
    const double scale = 1966080.0 / (65536.0 * 15) + 0.1;
    const int unit = static_cast<int>(65536 * static_cast<float>(scale));
    // The slack of one per page unit allows for rounding: the width must reach 600 × 137625 - 600
    // = 82574400.
    EXPECT_GE(dump.page().int_of("Width"), 600 * unit - 600);
    EXPECT_GE(dump.page().int_of("Height"), 800 * unit - 800);
    // The second molecule sits further right and down than the first.
    auto a = positionOf(*dump.page().objects("Fragment")[0]->objects("Node")[0]);
    auto b = positionOf(*dump.page().objects("Fragment")[1]->objects("Node")[0]);
    // The offsets grow from (10, 20) to (300, 400), and written y values grow downwards.
    EXPECT_GT(b.first, a.first);
    EXPECT_GT(b.second, a.second);
}

TEST(CdxWriter, EmptyMoleculeWritesEmptyFragment)
{
    CT::MolCT ct;
    Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct));
    ASSERT_EQ(dump.status, 0) << dump.text;
    // The fragment object itself must still be there; it just has no nodes or bonds.
    EXPECT_TRUE(dump.fragment().children.empty());
}

TEST(CdxWriter, ExtremeCoordinatesStayWithinTheCoordinateRange)
{
    struct Case {
        const char* name;
        float x;
        float y;
    };
    // None of these values fits an integer coordinate once scaled. The file must still parse, keep
    // both nodes and have a page size above zero, which a wrapped or undefined conversion could
    // break.
    const Case cases[] = {
        {"far away", 1e30f, -1e30f},
        {"not a number", std::nanf(""), 0},
        {"infinite", std::numeric_limits<float>::infinity(), 1},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        int a = addAtom(ct, 6, 0, 0);
        int b = addAtom(ct, 6, c.x, c.y);
        addBond(ct, a, b);
        Dump dump = CdxTest::dumpBytes(CdxTest::writeCdx(ct));
        ASSERT_EQ(dump.status, 0) << c.name << "\n" << dump.text;
        EXPECT_EQ(dump.fragment().objects("Node").size(), 2u) << c.name;
        EXPECT_GT(dump.page().int_of("Width"), 0) << c.name;
        EXPECT_GT(dump.page().int_of("Height"), 0) << c.name;
    }
}

// Makes sure the dumper rejects bad data; otherwise the status checks in the tests above would
// prove nothing.
TEST(CdxDumper, ReportsDamagedFiles)
{
    CT::MolCT ct = ethanol();
    const std::string bytes = CdxTest::writeCdx(ct);
    struct Case {
        const char* name;
        std::string data;
    };
    // The header and the start of the document take 28 bytes, so 10 ends within the header and 40
    // ends among the document's first properties. Dropping the last four of the six zero bytes
    // leaves a single end mark, which closes the page but not the document.
    const Case cases[] = {
        {"short header", bytes.substr(0, 10)},
        {"wrong magic", "VjCD0200" + bytes.substr(8)},
        {"cut inside a property", bytes.substr(0, 40)},
        {"document left open", bytes.substr(0, bytes.size() - 4)},
    };
    for (const Case& c : cases) {
        Dump dump = CdxTest::dumpBytes(c.data);
        EXPECT_EQ(dump.status, 1) << c.name << "\n" << dump.text;
        // The added line break lets the search match an error on the very first line while still
        // requiring it to stand at the start of a line.
        EXPECT_NE(("\n" + dump.text).find("\nerror "), std::string::npos) << c.name;
    }
}
