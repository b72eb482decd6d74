/*
 * Checks what CmlReader makes of CML text from three sources: strings written here, documents that
 * CmlWriter makes from tables built here, and output of the obabel command. Most tests go through
 * readCml, which uses a new reader each time; those about reusing a reader or filling a list of
 * tables hold the reader themselves. The tests name atoms by number, relying on ids that start at
 * 1 and follow document order. Tests that write a table and read it back do so in both dialects,
 * plain CML and qln. obabel must be installed, whereas RDKit is used only when present.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CmlTestSupport.h"
#include "molgraph/cml/CmlFormat.h"
#include "molgraph/ct/GenericDescriptor.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/SubMolCT.h"
#include "support/MolfileBlock.h"

namespace {

// The SMILES is put in single quotes so that the shell leaves brackets, parentheses and @ alone;
// it must therefore not contain a single quote itself. Messages of obabel are discarded so that
// only the document is returned.
std::string obabelCml(const std::string& smiles, const std::string& options)
{
    int status = 0;
    const std::string xml =
        CmlTest::runCommand("obabel -:'" + smiles + "' " + options + " -ocml 2>/dev/null", status);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_EQ(status, 0) << "obabel is needed (package openbabel)";
    return xml;
}

// The content is inserted as it stands, so a case can pass nested molecules or atoms outside an
// atomArray.
std::string molecule(const std::string& content)
{
    return "<cml><molecule id=\"m\">" + content + "</molecule></cml>";
}

// One bond a1-a2 between two carbons, with the given bond content.
std::string bondDocument(const std::string& bondAttributes, const std::string& bondContent)
{
    return molecule("<atomArray><atom id=\"a1\" elementType=\"C\"/><atom id=\"a2\" elementType=\"C\"/></atomArray>"
                    "<bondArray><bond " + bondAttributes + ">" + bondContent + "</bond></bondArray>");
}

// Answers -1 for a table without bonds, so callers test for that before asking for the bond's
// properties.
int firstBond(const CT::MolCT& ct)
{
    auto range = ct.allBonds();
    return range.first == range.second ? -1 : *range.first;
}

std::string tempPath(const std::string& name)
{
    // The process id keeps test runs that share a build directory from writing to each other's
    // files.
    return std::string(TALVO_BINARY_DIR) + "/tests/cml_" + std::to_string(getpid()) + "_" + name;
}

// Roots of the superatoms of a table.
std::vector<int> superatomRoots(const CT::MolCT& ct)
{
    std::vector<int> roots;
    for (auto range = ct.allAtoms(); range.first != range.second; ++range.first)
        if (ct.isSuperatomRoot(*range.first))
            roots.push_back(*range.first);
    return roots;
}

// -1 marks an atom that is no superatom root, which is different from a root with 0 children.
int childCount(const CT::MolCT& ct, int root)
{
    const CT::MolCT::SuperatomRootType* record = ct.getSuperatomRootProp(root);
    return record ? static_cast<int>(record->mChildren.size()) : -1;
}

} // namespace

// One table of documents, each with the expected verdict and a check of the table it leaves. A new
// reading rule usually needs only a new row.
TEST(CmlReader, ReadsDocumentsOfEveryForm)
{
    struct Case {
        std::string what;
        std::string xml;
        bool ok;
        // Called only for rows whose read is expected to succeed.
        std::function<void(CT::MolCT&)> check;
    };
    const std::string ethanol = obabelCml("CCO", "--gen2D");
    // Makes sure that the first row really has a namespace on its molecule; without it that row
    // would show nothing about namespaces.
    ASSERT_NE(ethanol.find("<molecule xmlns="), std::string::npos) << ethanol;
    const std::vector<Case> cases = {
        {"namespaced obabel document", ethanol, true,
         [](CT::MolCT& ct) {
             EXPECT_EQ(CmlTest::countAtoms(ct), 3);
             EXPECT_EQ(CmlTest::countBonds(ct), 2);
             EXPECT_EQ(ct.getAtomElement(3), 8);
             EXPECT_EQ(ct.getAtomLocalHCount(1), 3);
             EXPECT_EQ(ct.getBondOrder(1), 1);
             EXPECT_FALSE(ct.isFaulty());
         }},
        {"chlorine", molecule("<atomArray><atom id=\"a1\" elementType=\"Cl\"/></atomArray>"), true,
         [](CT::MolCT& ct) {
             EXPECT_EQ(ct.getAtomElement(1), 17);
             EXPECT_EQ(ct.getAtomType(1), 1);
         }},
        {"lower-case cl is no element", molecule("<atomArray><atom id=\"a1\" elementType=\"cl\"/></atomArray>"), true,
         [](CT::MolCT& ct) {
             // Element symbols depend on letter case, unlike tag names and the query letters in
             // the next row. Unknown text makes an atom of type 8 that keeps the text as its
             // symbol and marks the whole table as faulty.
             EXPECT_EQ(ct.getAtomType(1), 8);
             EXPECT_STREQ(ct.getAtomSymbol(1), "cl");
             EXPECT_TRUE(ct.isUnrecognizedAtom(1));
             EXPECT_TRUE(ct.isFaulty());
         }},
        {"query atoms",
         molecule("<atomArray><atom id=\"a1\" elementType=\"*\"/><atom id=\"a2\" elementType=\"q\"/>"
                  "<atom id=\"a3\" elementType=\"X\"/><atom id=\"a4\" elementType=\"A\"/></atomArray>"),
         true,
         [](CT::MolCT& ct) {
             // The types in the order of the four symbols: * gives 2, q gives 3, X gives 4 and A
             // gives 5. The element stays at 6 for each of them.
             const int types[] = {2, 3, 4, 5};
             for (int atom = 1; atom <= 4; ++atom) {
                 EXPECT_EQ(ct.getAtomType(atom), types[atom - 1]);
                 EXPECT_EQ(ct.getAtomElement(atom), 6);
             }
         }},
        {"alias overrides the element",
         molecule("<atomArray><atom id=\"a1\" elementType=\"C\" label=\"CH2CH3\"/>"
                  "<atom id=\"a2\" elementType=\"C\" label=\"0\"/></atomArray>"),
         true,
         [](CT::MolCT& ct) {
             // A label replaces the element and turns the atom into an unrecognised one. The label
             // "0" of the second atom counts as no label, so that atom stays an ordinary carbon.
             EXPECT_EQ(ct.getAtomType(1), 8);
             EXPECT_TRUE(ct.isUnrecognizedAtom(1));
             EXPECT_STREQ(ct.getAtomSymbol(1), "CH2CH3");
             const auto& positions = ct.getAtomFormattedLabel(1).getPositions();
             // One position for each character of "CH2CH3": index 2 is the digit 2, set low, and
             // index 1 is the H before it, on the normal line.
             ASSERT_EQ(positions.size(), 6u);
             EXPECT_EQ(positions[2], CT::FormattedLabel::kLoweredPosition);
             EXPECT_EQ(positions[1], CT::FormattedLabel::kNormalPosition);
             EXPECT_EQ(ct.getAtomType(2), 1);
             EXPECT_EQ(ct.getAtomElement(2), 6);
         }},
        {"R-group reference without definition",
         molecule("<atomArray><atom id=\"a1\" elementType=\"R\" rgroupRef=\"2\"/></atomArray>"), true,
         [](CT::MolCT& ct) {
             // Without a definition of R-group 2 the atom gets no R-group id. It keeps the text
             // built from the reference, "R" and "2", with the digit set low.
             EXPECT_EQ(ct.getAtomType(1), 8);
             EXPECT_STREQ(ct.getAtomSymbol(1), "R2");
             EXPECT_EQ(ct.getAtomFormattedLabel(1).getPositions().at(1), CT::FormattedLabel::kLoweredPosition);
             EXPECT_EQ(ct.getAtomRgroupId(1), -1);
             EXPECT_TRUE(ct.isUnrecognizedAtom(1));
         }},
        {"numbers",
         molecule("<atomArray><atom id=\"a1\" elementType=\"N\" formalCharge=\"+1\" hydrogenCount=\"2\" "
                  "isotope=\"15\" x2=\"1.5\" y2=\"-2.25\"/>"
                  "<atom id=\"a2\" elementType=\"O\" formalCharge=\"-1\" x3=\"4\" y3=\"5\" z3=\"6\"/>"
                  "<atom id=\"a3\" elementType=\"O\" formalCharge=\"minus\"/></atomArray>"),
         true,
         [](CT::MolCT& ct) {
             // A leading plus sign is accepted, and text that is no number, such as "minus" on the
             // third atom, counts as 0.
             EXPECT_EQ(ct.getAtomCharge(1), 1);
             EXPECT_EQ(ct.getAtomLocalHCount(1), 2);
             EXPECT_EQ(ct.getAtomMass(1), 15);
             EXPECT_FLOAT_EQ(ct.getAtomX(1), 1.5f);
             EXPECT_FLOAT_EQ(ct.getAtomY(1), -2.25f);
             EXPECT_EQ(ct.getAtomCharge(2), -1);
             // Only x2 and y2 place an atom: the second one has x3="4" and still ends at 0.
             EXPECT_FLOAT_EQ(ct.getAtomX(2), 0.0f);
             EXPECT_EQ(ct.getAtomCharge(3), 0);
         }},
        {"array without atomID builds nothing",
         molecule("<atomArray id=\"a1 a2\" elementType=\"C C\"/>"), true,
         [](CT::MolCT& ct) { EXPECT_EQ(CmlTest::countAtoms(ct), 0); }},
        {"bond references and orders",
         molecule("<atomArray><atom id=\"a1\" elementType=\"C\"/><atom id=\"a2\" elementType=\"C\"/>"
                  "<atom id=\"a3\" elementType=\"C\"/></atomArray><bondArray>"
                  "<bond atomRefs2=\"a1,a2\" order=\"D\"/><bond atomRefs2=\"a2 a3\" order=\"A\"/>"
                  "<bond atomRefs2=\"a1 a9\" order=\"1\"/><bond atomRefs2=\"a3 a3\" order=\"1\"/>"
                  "<bond atomRef1=\"a1\" atomRef2=\"a3\" order=\"t\"/><bond atomRefs2=\"a1\"/></bondArray>"),
         true,
         [](CT::MolCT& ct) {
             // Six bonds are given and three are kept. Dropped are the one to the unknown a9, the
             // one from a3 to itself and the one with a single reference. References may be
             // separated by a comma or a space, or be given as two attributes.
             EXPECT_EQ(CmlTest::countBonds(ct), 3);
             EXPECT_EQ(ct.getBondType(1), 1);
             EXPECT_EQ(ct.getBondOrder(1), 2);
             // The aromatic letter A becomes bond type 3 with order 0, while D and t keep type 1
             // and give the orders 2 and 3.
             EXPECT_EQ(ct.getBondType(2), 3);
             EXPECT_EQ(ct.getBondOrder(2), 0);
             EXPECT_EQ(ct.getBondOrder(3), 3);
             // The kept bonds are numbered without gaps, so the fifth bond of the document is bond
             // 3.
             EXPECT_EQ(ct.bondToAtoms(3), std::make_pair(1, 3));
         }},
        {"names in any letter case",
         "<CML><MOLECULE><AtomArray><ATOM ID=\"a1\" ELEMENTTYPE=\"N\"/><atom id=\"a2\" elementtype=\"C\"/>"
         "</AtomArray><BONDARRAY><Bond ATOMREFS2=\"a1 a2\" Order=\"2\"/></BONDARRAY></MOLECULE></CML>",
         true,
         [](CT::MolCT& ct) {
             // Element and attribute names are matched without regard to case, although symbol
             // values such as "Cl" are not.
             EXPECT_EQ(ct.getAtomElement(1), 7);
             EXPECT_EQ(ct.getBondOrder(1), 2);
         }},
        {"main atoms after a nested molecule land in the main table",
         molecule("<atomArray><atom id=\"a1\" elementType=\"C\"/></atomArray>"
                  "<molecule id=\"other\" role=\"fragment\"><atomArray><atom id=\"b1\" elementType=\"Cl\"/>"
                  "</atomArray></molecule>"
                  "<atom id=\"a2\" elementType=\"O\"/><bond atomRefs2=\"a1 a2\" order=\"1\"/>"),
         true,
         [](CT::MolCT& ct) {
             // The nested molecule's chlorine is discarded, and a2, which follows it, becomes atom
             // 2 of the outer molecule and can be bonded to a1.
             EXPECT_EQ(CmlTest::countAtoms(ct), 2);
             EXPECT_EQ(ct.getAtomElement(2), 8);
             EXPECT_EQ(CmlTest::countBonds(ct), 1);
         }},
        {"atoms outside any molecule are dropped",
         "<cml><molecule><atom id=\"a1\" elementType=\"C\"/></molecule><atom id=\"a2\" elementType=\"O\"/></cml>",
         true, [](CT::MolCT& ct) { EXPECT_EQ(CmlTest::countAtoms(ct), 1); }},
        {"no molecule", "<cml><property/></cml>", true,
         [](CT::MolCT& ct) { EXPECT_EQ(CmlTest::countAtoms(ct), 0); }},
        {"empty stream", "", false, [](CT::MolCT& ct) { EXPECT_EQ(CmlTest::countAtoms(ct), 0); }},
        {"malformed", "<cml><molecule><atom id=\"a1\"></molecule>", false, [](CT::MolCT&) {}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        CmlTest::addAtom(ct, 53, 0.0f, 0.0f); // the reader clears its target first
        EXPECT_EQ(CmlTest::readCml(c.xml, ct), c.ok) << c.what;
        if (c.ok) {
            // The checks run inside lambdas, so the trace is what ties a failure to its row.
            SCOPED_TRACE(c.what);
            c.check(ct);
        }
    }
}

// obabel can write atoms and bonds as one element each or as arrays of values in attributes. Both
// spellings of the same molecule must read into equal tables.
TEST(CmlReader, ArrayFormGivesTheSameTableAsElementForm)
{
    for (const char* smiles : {"CC(=O)[O-]", "c1ccccc1Cl"}) {
        const std::string elements = obabelCml(smiles, "--gen2D");
        const std::string arrays = obabelCml(smiles, "--gen2D -xa");
        // Shows that -xa took effect; otherwise the test would compare the element form with
        // itself.
        ASSERT_NE(arrays.find("atomID="), std::string::npos) << arrays;
        CT::MolCT fromElements;
        CT::MolCT fromArrays;
        ASSERT_TRUE(CmlTest::readCml(elements, fromElements));
        ASSERT_TRUE(CmlTest::readCml(arrays, fromArrays));
        // Guards against two empty tables comparing as equal; acetate, the smaller molecule, has
        // four atoms without its hydrogens.
        EXPECT_GT(CmlTest::countAtoms(fromArrays), 3);
        EXPECT_EQ(CmlTest::summarize(fromArrays), CmlTest::summarize(fromElements)) << smiles;
    }
}

// The stereo of a bond is held as one number for each end. In these rows 1 is plain, 2 a wedge, 3
// a hash and 4 wavy or undetermined. On single bonds only the first end changes, while the stereo
// marks on double bonds set both ends to 4.
TEST(CmlReader, BondStereoTextAndConventions)
{
    struct Case {
        const char* attributes;
        const char* content;
        int direction1;
        int direction2;
    };
    // White space after the letter is accepted, as in "H\n", but white space before it leaves the
    // bond plain. In the MDL convention the values 1, 4 and 6 give 2, 4 and 3 on a single bond, 3
    // gives 4 at both ends of a double bond, and 5 or an empty value leaves the bond plain.
    const Case cases[] = {
        {"atomRefs2=\"a1 a2\" order=\"1\"", "", 1, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo>W</bondStereo>", 2, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo>w</bondStereo>", 2, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo>H\n</bondStereo>", 3, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo>\n  H\n</bondStereo>", 1, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo> W</bondStereo>", 1, 1},
        {"atomRefs2=\"a1 a2\" order=\"2\"", "<bondStereo>C</bondStereo>", 4, 4},
        {"atomRefs2=\"a1 a2\" order=\"2\"", "<bondStereo>T</bondStereo>", 4, 4},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo>Q</bondStereo>", 1, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo convention=\"MDL\" conventionValue=\"1\"/>", 2, 1},
        {"atomRefs2=\"a1 a2\" order=\"2\"", "<bondStereo convention=\"MDL\" conventionValue=\"3\"/>", 4, 4},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo convention=\"mdl\" conventionValue=\"4\"/>", 4, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo convention=\"MDL\" conventionValue=\"6\"/>", 3, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo convention=\"MDL\" conventionValue=\"\"/>", 1, 1},
        {"atomRefs2=\"a1 a2\" order=\"1\"", "<bondStereo convention=\"MDL\" conventionValue=\"5\"/>", 1, 1},
        {"atomRefs2=\"a1 a2\" order=\"2\"",
         "<bondStereo convention=\"Dravik\" conventionValue=\"CTUnspec\"/>", 4, 4},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        ASSERT_TRUE(CmlTest::readCml(bondDocument(c.attributes, c.content), ct)) << c.content;
        const int bond = firstBond(ct);
        // Stops here if the bond was not read, because -1 is no bond to ask about.
        ASSERT_NE(bond, -1) << c.content;
        EXPECT_EQ(ct.getBondStereoDirection1(bond), c.direction1) << c.content;
        EXPECT_EQ(ct.getBondStereoDirection2(bond), c.direction2) << c.content;
    }
}

TEST(CmlReader, WrittenBondsAndAtomsComeBackUnchanged)
{
    // Wedges on either end, a wavy double bond, charges, isotopes and an
    // unrecognised label survive a write and a read in both dialects.
    CT::MolCT ct;
    // Source ids can be used on the table read back, because writing and reading keep the order of
    // the atoms.
    const int n = CmlTest::addAtom(ct, 7, 0.0f, 0.0f);
    const int c1 = CmlTest::addAtom(ct, 6, 1.05f, 0.0f);
    const int c2 = CmlTest::addAtom(ct, 6, 2.1f, 0.5f);
    const int c3 = CmlTest::addAtom(ct, 6, 3.15f, 0.0f);
    const int x = CmlTest::addAtom(ct, 6, 1.05f, 1.05f);
    ct.setAtomCharge(n, 1);
    ct.setAtomLocalHCount(n, 3);
    ct.setAtomMass(c3, 13);
    ct.setUnrecognizedAtom(x);
    ct.setAtomSymbol(x, "Xq");
    const int wedge = CmlTest::addBond(ct, n, c1);
    // Direction 1 belongs to the bond's first atom, here n, so the wedge is at the nitrogen's end.
    ct.setBondStereoDirection1(wedge, 2);
    // Drawn from c2 to c1 with the hash at the second end, so it sits at c1. This is the bond
    // whose atoms have to change places when written.
    const int hash = CmlTest::addBond(ct, c2, c1);
    ct.setBondStereoDirection2(hash, 3);
    const int wavy = CmlTest::addBond(ct, c2, c3, 2);
    // A wavy double bond carries 4 at both ends, so its atoms may come back in either order.
    ct.setBondStereoDirection1(wavy, 4);
    ct.setBondStereoDirection2(wavy, 4);
    CmlTest::addBond(ct, c1, x);

    for (bool quillon : {false, true}) {
        CT::MolCT back;
        ASSERT_TRUE(CmlTest::readCml(CmlTest::writeCml(ct, quillon), back));
        ASSERT_EQ(CmlTest::countAtoms(back), 5);
        EXPECT_EQ(back.getAtomCharge(n), 1);
        EXPECT_EQ(back.getAtomLocalHCount(n), 3);
        EXPECT_EQ(back.getAtomMass(c3), 13);
        EXPECT_TRUE(back.isUnrecognizedAtom(x));
        EXPECT_STREQ(back.getAtomSymbol(x), "Xq");
        // The stereo end is written first and read back as the first atom.
        const std::pair<int, bool> w = back.atomsToBond(n, c1);
        ASSERT_TRUE(w.second);
        EXPECT_EQ(back.bondToAtoms(w.first).first, n);
        EXPECT_EQ(back.getBondStereoDirection1(w.first), 2);
        const std::pair<int, bool> h = back.atomsToBond(c1, c2);
        ASSERT_TRUE(h.second);
        // The source bond ran from c2 to c1 with the 3 at its second end. Now c1 is first and the
        // 3 has moved to the first end, which describes the same drawing.
        EXPECT_EQ(back.bondToAtoms(h.first).first, c1);
        EXPECT_EQ(back.getBondStereoDirection1(h.first), 3);
        const std::pair<int, bool> d = back.atomsToBond(c2, c3);
        ASSERT_TRUE(d.second);
        EXPECT_EQ(back.getBondOrder(d.first), 2);
        EXPECT_EQ(back.getBondStereoDirection1(d.first), 4);
        EXPECT_EQ(back.getBondStereoDirection2(d.first), 4);
        // Placed in the first cell: the box centre is at the origin.
        EXPECT_NEAR(back.getAtomX(n) + back.getAtomX(c3), 0.0f, 1e-4f);
    }
}

// One reader and one table serve three reads in turn. Neither the failed parse nor the used-up
// stream may leave anything behind that changes the next result.
TEST(CmlReader, FailedParseDoesNotStopTheNextRead)
{
    IO::Cml::CmlReader reader;
    CT::MolCT ct;
    reader.setMolCT(ct, true);
    // The atom element is not closed before its molecule ends, so the parse fails after a molecule
    // and an atom have already begun.
    std::istringstream bad("<cml><molecule><atom id=\"a1\" elementType=\"C\"></molecule>");
    reader.setStream(bad);
    EXPECT_FALSE(reader.readMolecule());

    CT::MolCT expected;
    CmlTest::makeEthanol(expected);
    std::istringstream good(CmlTest::writeCml(expected, false));
    // Only the stream is replaced; the reader still fills the table given to it at the start.
    reader.setStream(good);
    ASSERT_TRUE(reader.readMolecule());
    // Exactly ethanol's three atoms: the carbon of the broken document is not among them.
    EXPECT_EQ(CmlTest::countAtoms(ct), 3);
    EXPECT_EQ(CmlTest::countBonds(ct), 2);

    // The stream is read from its start whatever its position.
    good.clear();
    // Position 10 lies inside the document, where a parse could not start. The read succeeds only
    // because the reader goes back to the beginning.
    good.seekg(10);
    ASSERT_TRUE(reader.readMolecule());
    EXPECT_EQ(CmlTest::countAtoms(ct), 3);
}

// Documents with entity declarations must not bring the content of a local file into the table,
// nor expand nested entities. The file holds a chlorine atom and the documents themselves contain
// only carbon, so element 17 in a result would show that the file was read.
TEST(CmlReader, EntityAttacksAreRefused)
{
    const std::string secretPath = tempPath("secret.xml");
    {
        // The inner block closes the stream, so the file is complete before a document refers to
        // it.
        std::ofstream secret(secretPath);
        secret << "<atom id=\"s1\" elementType=\"Cl\"/>";
    }
    // Each level names the one below it ten times.
    std::string laughs = "<!DOCTYPE cml [<!ENTITY l0 \"lol\">";
    // Nine levels of ten references each: l1 stands for 10 copies of "lol" and l9 for 10^9 copies,
    // about 3 GB of text if it were expanded.
    for (int i = 1; i <= 9; ++i) {
        std::string body;
        for (int k = 0; k < 10; ++k)
            body += "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + body + "\">";
    }
    // The reference stands in a bondStereo, an element whose text the reader does look at.
    laughs += "]><cml><QDocument><QChemicalStruct><molecule><atomArray><atom id=\"a1\" elementType=\"C\"/>"
              "</atomArray><bondArray><bond atomRefs2=\"a1 a1\"><bondStereo>&l9;</bondStereo></bond>"
              "</bondArray></molecule></QChemicalStruct></QDocument></cml>";
    // This entity names the file directly and is used where an atom element may stand.
    const std::string external =
        "<!DOCTYPE cml [<!ENTITY secret SYSTEM \"file://" + secretPath + "\">]>"
        "<cml><QDocument><QChemicalStruct><molecule><atomArray><atom id=\"a1\" elementType=\"C\"/>&secret;"
        "</atomArray></molecule></QChemicalStruct></QDocument></cml>";
    // The external subset would declare the entity; it is never loaded.
    const std::string dtdPath = tempPath("secret.dtd");
    {
        std::ofstream dtd(dtdPath);
        dtd << "<!ENTITY secretAtom SYSTEM \"file://" << secretPath << "\">";
    }
    const std::string externalDtd = "<!DOCTYPE cml SYSTEM \"file://" + dtdPath + "\"><cml><molecule>"
                                    "<atomArray><atom id=\"a1\" elementType=\"C\"/>&secretAtom;</atomArray>"
                                    "</molecule></cml>";
    struct Case {
        std::string xml;
        // False for the document with an external subset: a parser may pass over the undeclared
        // entity or report an error, and both are accepted as long as no chlorine appears.
        bool mustFail;
    };
    for (const Case& c : {Case{laughs, true}, Case{external, true}, Case{externalDtd, false}}) {
        const std::string& xml = c.xml;
        CT::MolCT ct;
        const bool read = CmlTest::readCml(xml, ct);
        if (c.mustFail) {
            // Only the start of the text is printed, to keep the failure message short.
            EXPECT_FALSE(read) << xml.substr(0, 80);
        }
        for (auto range = ct.allAtoms(); range.first != range.second; ++range.first)
            EXPECT_NE(ct.getAtomElement(*range.first), 17) << "the local file was read";
    }
    // The loop uses EXPECT throughout, so this point is reached and the files are removed even
    // after a failed check.
    std::remove(secretPath.c_str());
    std::remove(dtdPath.c_str());
}

// Declaring an entity is enough for a refusal, however small it is. The last part reads a document
// without the declaration, to show that nothing else in it caused the failure.
TEST(CmlReader, DocumentDeclaringEntitiesIsRefused)
{
    // A 100 KB entity used 900 times in one qln object, and a plain entity
    // in an otherwise good document: both fail as parse errors.
    const std::string pad(100 * 1024, ' ');
    std::string bomb = "<!DOCTYPE cml [<!ENTITY pad \"" + pad + "\">]><cml><QDocument><QChemicalStruct><molecule>"
                       + "<atomArray><atom id=\"a1\" elementType=\"C\"/>";
    // Expanded, this would be 900 * 102400 = 92160000 characters, while the document itself stays
    // a little above 100 KB.
    for (int i = 0; i < 900; ++i)
        bomb += "&pad;";
    bomb += "</atomArray></molecule></QChemicalStruct></QDocument></cml>";
    const std::string small = "<!DOCTYPE cml [<!ENTITY c \"Cl\">]>"
                              + molecule("<atomArray><atom id=\"a1\" elementType=\"&c;\"/></atomArray>");
    for (const std::string& xml : {bomb, small}) {
        const auto start = std::chrono::steady_clock::now();
        CT::MolCT ct;
        EXPECT_FALSE(CmlTest::readCml(xml, ct)) << xml.substr(0, 60);
        // In the large document the first atom comes before the first reference, yet no atom may
        // remain in the table.
        EXPECT_EQ(CmlTest::countAtoms(ct), 0) << xml.substr(0, 60);
        // The time limit would be hard to keep if the references were expanded, so it also guards
        // against a refusal that comes only after the work is done.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << xml.substr(0, 60);
    }
    // Without the declaration the same document is read.
    CT::MolCT ct;
    ASSERT_TRUE(CmlTest::readCml(molecule("<atomArray><atom id=\"a1\" elementType=\"Cl\"/></atomArray>"), ct));
    EXPECT_EQ(ct.getAtomElement(1), 17);
}

// With a list as its target the reader makes one table for each top-level molecule; with a single
// table it takes the first molecule and ignores the rest.
TEST(CmlReader, ListFormGivesOneTablePerTopLevelMolecule)
{
    const std::string xml = "<cml><molecule><atom id=\"a1\" elementType=\"N\"/></molecule>"
                            "<molecule><atom id=\"a1\" elementType=\"O\"/><atom id=\"a2\" elementType=\"O\"/>"
                            "<bond atomRefs2=\"a1 a2\" order=\"2\"/></molecule></cml>";
    IO::Cml::CmlReader reader;
    std::list<CT::MolCT> tables;
    tables.emplace_back(); // emptied by the read
    reader.setMolCTList(&tables);
    std::istringstream in(xml);
    reader.setStream(in);
    ASSERT_TRUE(reader.readMolecule());
    ASSERT_EQ(tables.size(), 2u);
    // Both molecules use the id a1. Ids count only within their own molecule, so the nitrogen and
    // the first oxygen do not clash.
    EXPECT_EQ(tables.front().getAtomElement(1), 7);
    EXPECT_EQ(CmlTest::countAtoms(tables.back()), 2);
    // The bond's a1 means the atom of the second molecule, so it joins the two oxygens.
    EXPECT_EQ(CmlTest::countBonds(tables.back()), 1);

    // One-table form: the first molecule only, read after read.
    for (int i = 0; i < 2; ++i) {
        // Repeated to show that a second read of the same text gives the same first molecule.
        CT::MolCT ct;
        ASSERT_TRUE(CmlTest::readCml(xml, ct));
        EXPECT_EQ(CmlTest::countAtoms(ct), 1);
        EXPECT_EQ(ct.getAtomElement(1), 7);
    }

    // A document without molecules leaves the list empty.
    std::istringstream none("<cml/>");
    // The list still holds the two tables of the earlier read, so it ends up empty only if the
    // reader clears it.
    reader.setMolCTList(&tables);
    reader.setStream(none);
    // A document without molecules is a successful read and not an error.
    ASSERT_TRUE(reader.readMolecule());
    EXPECT_TRUE(tables.empty());
}

// A superatom is written as a placeholder atom plus a nested group. The bond to the placeholder
// has to be moved to the group's root without losing its order, its stereo or the end at which the
// stereo sits.
TEST(CmlReader, SuperatomJoinedByDoubleBondKeepsItsOrder)
{
    CT::MolCT ct;
    const int c1 = CmlTest::addAtom(ct, 6, -2.1f, 0.0f);
    const int c2 = CmlTest::addAtom(ct, 6, -1.05f, 0.0f);
    CmlTest::addBond(ct, c1, c2);
    const int root = CmlTest::addRingSuperatom(ct, "Ph", 0.0f, 0.0f);
    const int connecting = CmlTest::addBond(ct, c2, root, 2);
    // Direction 1 is the end at c2, the chain atom, so the hash is outside the group.
    ct.setBondStereoDirection1(connecting, 3);

    for (bool quillon : {false, true}) {
        CT::MolCT back;
        ASSERT_TRUE(CmlTest::readCml(CmlTest::writeCml(ct, quillon), back)) << quillon;
        // Two chain atoms and the six of the ring; the placeholder must not remain as a ninth. The
        // bonds are 1 in the chain, 6 in the ring and 1 between them.
        EXPECT_EQ(CmlTest::countAtoms(back), 8);
        EXPECT_EQ(CmlTest::countBonds(back), 8);
        const std::vector<int> roots = superatomRoots(back);
        // The root is looked up instead of assuming its source id, and the count is asserted
        // before roots[0] is used.
        ASSERT_EQ(roots.size(), 1u);
        EXPECT_STREQ(back.getSuperatomLabel(roots[0]), "Ph");
        // The six ring atoms without the root itself.
        EXPECT_EQ(childCount(back, roots[0]), 5);
        const std::pair<int, bool> bond = back.atomsToBond(c2, roots[0]);
        ASSERT_TRUE(bond.second);
        EXPECT_EQ(back.getBondType(bond.first), 1);
        EXPECT_EQ(back.getBondOrder(bond.first), 2);
        // The hashed end stays at the chain atom.
        EXPECT_EQ(back.bondToAtoms(bond.first).first, c2);
        EXPECT_EQ(back.getBondStereoDirection1(bond.first), 3);
        EXPECT_EQ(back.getBondStereoDirection2(bond.first), 1);
    }
}

// Three groups hang on a three-atom chain, one on each atom, and the test counts how many of their
// connecting bonds come back in each dialect.
TEST(CmlReader, EveryConnectingBondOfSeveralSuperatomsSurvivesInCml)
{
    // Bonds run from each superatom root to its chain atom, so each one
    // advances the attachment-point count.
    CT::MolCT ct;
    // The chain is added first, so its atoms have the ids 1, 2 and 3 in both the source and the
    // table read back.
    const int chain[] = {CmlTest::addAtom(ct, 6, 0.0f, 0.0f), CmlTest::addAtom(ct, 6, 1.05f, 0.0f),
                         CmlTest::addAtom(ct, 6, 2.1f, 0.0f)};
    CmlTest::addBond(ct, chain[0], chain[1]);
    CmlTest::addBond(ct, chain[1], chain[2]);
    const int roots[] = {CmlTest::addRingSuperatom(ct, "Ph", 0.0f, 2.1f),
                         CmlTest::addPairSuperatom(ct, "OMe", 1.05f, -1.05f),
                         CmlTest::addPairSuperatom(ct, "CO2Et", 2.1f, 1.05f)};
    // The root is named first on purpose: the direction of these bonds decides whether the
    // attachment-point count moves on.
    for (int i = 0; i < 3; ++i)
        CmlTest::addBond(ct, roots[i], chain[i]);

    struct Case {
        bool quillon;
        int connecting;
    };
    // The structure editor takes two attachment points per molecule.
    for (const Case& c : {Case{false, 3}, Case{true, 2}}) {
        CT::MolCT back;
        ASSERT_TRUE(CmlTest::readCml(CmlTest::writeCml(ct, c.quillon), back));
        // A group whose connecting bond was left out has no attachment point:
        // its atoms are added beside the placeholder.
        EXPECT_EQ(CmlTest::countAtoms(back), 13 + (3 - c.connecting));
        // Two chain bonds, six in the ring and one in each pair, then the connecting ones: 13 in
        // plain CML and 12 in qln.
        EXPECT_EQ(CmlTest::countBonds(back), 2 + 6 + 1 + 1 + c.connecting) << c.quillon;
        const std::vector<int> found = superatomRoots(back);
        ASSERT_EQ(found.size(), 3u);
        const char* labels[] = {"Ph", "OMe", "CO2Et"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_STREQ(back.getSuperatomLabel(found[i]), labels[i]);
            const bool joined = back.atomsToBond(found[i], chain[i]).second;
            // The bonds are taken in order, so in qln it is the third group, "CO2Et", that loses
            // its bond while the first two keep theirs.
            EXPECT_EQ(joined, i < c.connecting) << labels[i] << (c.quillon ? " qln" : " cml");
        }
    }
}

// Here the group's atoms stand in the main molecule and name the group by sgroupRef, while the
// group itself carries only a title. Atom 2 becomes the root and atoms 3 and 4 its children;
// nothing is added or removed.
TEST(CmlReader, ExpandedSuperatomGroupMakesChildrenOfNamingAtoms)
{
    // The two role values differ in letter case, and both are meant as superatom groups. No atom
    // names sg2, so it must leave no superatom behind.
    const std::string xml = molecule(
        "<atomArray><atom id=\"a1\" elementType=\"C\"/>"
        "<atom id=\"a2\" elementType=\"R\" sgroupRef=\"sg1\"/>"
        "<atom id=\"a3\" elementType=\"C\" sgroupRef=\"sg1\"/>"
        "<atom id=\"a4\" elementType=\"C\" sgroupRef=\"sg1\"/></atomArray>"
        "<bondArray><bond atomRefs2=\"a1 a2\" order=\"1\"/><bond atomRefs2=\"a2 a3\" order=\"1\"/>"
        "<bond atomRefs2=\"a3 a4\" order=\"1\"/></bondArray>"
        "<molecule id=\"sg1\" role=\"superatomsgroup\" title=\"Pr\"/>"
        "<molecule id=\"sg2\" role=\"SuperatomSgroup\" title=\"Nobody\"/>");
    CT::MolCT ct;
    ASSERT_TRUE(CmlTest::readCml(xml, ct));
    // The bonds stay as written, including those inside the group, because there is no placeholder
    // to replace.
    EXPECT_EQ(CmlTest::countBonds(ct), 3);
    const std::vector<int> roots = superatomRoots(ct);
    ASSERT_EQ(roots, std::vector<int>({2}));
    EXPECT_STREQ(ct.getSuperatomLabel(2), "Pr");
    EXPECT_EQ(childCount(ct, 2), 2);
    EXPECT_TRUE(ct.isSuperatomChild(3));
    EXPECT_TRUE(ct.isSuperatomChild(4));
}

// The attachment point decides which atom of a group takes the placeholder's bond, so values
// outside the accepted range must not be used to choose or count atoms.
TEST(CmlReader, SuperatomAttachmentPointsOutOfRangeAreIgnored)
{
    // Group atoms with attachment points 1, -2 and a huge number: only the
    // first is an attachment point.
    const std::string xml = molecule(
        "<atomArray><atom id=\"a1\" elementType=\"C\"/><atom id=\"a2\" elementType=\"R\" sgroupRef=\"sg1\"/>"
        "</atomArray><bondArray><bond atomRefs2=\"a1 a2\" order=\"1\"/></bondArray>"
        "<molecule id=\"sg1\" role=\"SuperatomSgroup\" title=\"Gp\"><atomArray>"
        "<atom id=\"g1\" elementType=\"O\" attachmentPoint=\"-2\"/>"
        "<atom id=\"g2\" elementType=\"C\" attachmentPoint=\"1\"/>"
        "<atom id=\"g3\" elementType=\"N\" attachmentPoint=\"2000000000\"/></atomArray>"
        "<bondArray><bond atomRefs2=\"g1 g2\" order=\"1\"/><bond atomRefs2=\"g2 g3\" order=\"1\"/></bondArray>"
        "</molecule>");
    CT::MolCT ct;
    ASSERT_TRUE(CmlTest::readCml(xml, ct));
    // a1 and the three group atoms; the placeholder a2 is gone.
    EXPECT_EQ(CmlTest::countAtoms(ct), 4);
    // The bond from a1 into the group and the two bonds inside it.
    EXPECT_EQ(CmlTest::countBonds(ct), 3);
    // The root takes over the placeholder's id 2. It is the carbon g2, the only atom with a usable
    // attachment point, although g1 is listed before it.
    ASSERT_EQ(superatomRoots(ct), std::vector<int>({2}));
    EXPECT_EQ(childCount(ct, 2), 2);
    EXPECT_TRUE(ct.atomsToBond(1, 2).second);
}

// Writes a table whose second atom stands for an R-group with two possible members, and checks
// that label, members and attachment atoms come back in the descriptor.
TEST(CmlReader, RgroupDefinitionsReachTheDescriptor)
{
    // C-R1 with R1 = {C-O, N}, each attached at its first atom.
    CT::MolCT ct;
    const int c = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
    const int r = CmlTest::addAtom(ct, 6, 1.05f, 0.0f);
    CmlTest::addBond(ct, c, r);
    // The label is registered first, because the atom refers to the R-group by the id returned
    // here.
    const int id = ct.getGenericDescriptor().addRgroupLabel("R1");
    ct.setAtomRgroupId(r, id, true);
    CT::MolCT member1;
    CmlTest::addBond(member1, CmlTest::addAtom(member1, 6, 0.0f, 0.0f), CmlTest::addAtom(member1, 8, 1.05f, 0.0f));
    CT::MolCT member2;
    CmlTest::addAtom(member2, 7, 0.0f, 0.0f);
    // The set names the member atoms that connect to the main structure, here atom 1 of each
    // member.
    ct.getGenericDescriptor().addRgroupSubstitution(id, &member1, CT::RgroupConnectionType(std::set<int>{1}));
    ct.getGenericDescriptor().addRgroupSubstitution(id, &member2, CT::RgroupConnectionType(std::set<int>{1}));

    for (bool quillon : {false, true}) {
        CT::MolCT back;
        ASSERT_TRUE(CmlTest::readCml(CmlTest::writeCml(ct, quillon), back));
        EXPECT_EQ(CmlTest::countAtoms(back), 2);
        const CT::MolCTGenericDescriptor& descriptor = back.getGenericDescriptor();
        // Asserted before the R-group is asked for by number. R-groups count from 1, while the
        // substitutions of one R-group count from 0.
        ASSERT_EQ(descriptor.rgroupCount(), 1);
        EXPECT_EQ(descriptor.getRgroupFormattedLabel(1).getSymbol(), "R1");
        ASSERT_EQ(descriptor.getRgroupSubstitutionCount(1), 2);
        const CT::MolCTGenericDescriptor::SubstitutionType first = descriptor.getRgroupSubstitution(1, 0);
        ASSERT_TRUE(first.first);
        // The members keep their order: the first is C-O with two atoms and the second the single
        // nitrogen.
        EXPECT_EQ(CmlTest::countAtoms(*first.first), 2);
        EXPECT_EQ(first.second.getConnectedAtoms(), std::set<int>({1}));
        EXPECT_EQ(CmlTest::countAtoms(*descriptor.getRgroupSubstitution(1, 1).first), 1);
        EXPECT_EQ(back.getAtomRgroupId(r), 1);
        EXPECT_EQ(back.getAtomType(r), 8);
        // An R-group atom has type 8 and element 0 after reading, although the source atom was
        // created as carbon.
        EXPECT_EQ(back.getAtomElement(r), 0);
        EXPECT_STREQ(back.getAtomSymbol(r), "R1");
        // -1 means no R-group; the ordinary carbon must not pick up the reference of its
        // neighbour.
        EXPECT_EQ(back.getAtomRgroupId(c), -1);
    }
}

// The same main molecule, with two atoms that refer to R-group 1, is followed by different Rgroup
// elements. The rows differ in the number, in its absence and in the attachment marks of the
// member.
TEST(CmlReader, RgroupElementCases)
{
    struct Case {
        const char* what;
        std::string rgroups;
        int substitutions;  // of R1 in the first table; -1: the atom is no R-group atom
        size_t tables;      // in list form
    };
    const std::string main =
        "<molecule><atomArray><atom id=\"a1\" elementType=\"C\"/>"
        "<atom id=\"a2\" elementType=\"R\" rgroupRef=\"1\"/><atom id=\"a3\" elementType=\"R\" rgroupRef=\"1\"/>"
        "</atomArray><bondArray><bond atomRefs2=\"a1 a2\" order=\"1\"/><bond atomRefs2=\"a1 a3\" order=\"1\"/>"
        "</bondArray></molecule>";
    const std::string member = "<molecule><atom id=\"b1\" elementType=\"O\"/></molecule>";
    // A missing number counts as the first R-group, while 0 is no R-group at all, so its member
    // becomes a second table. R-group 2 and the huge number define nothing that the atoms refer
    // to. In the last row the member offers no attachment, so R-group 1 is not made either.
    const Case cases[] = {
        {"numbered", "<Rgroup rgroupID=\"1\">" + member + member + "</Rgroup>", 2, 1},
        {"without number", "<rgroup>" + member + "</rgroup>", 1, 1},
        {"number 0: members are top-level molecules", "<Rgroup rgroupID=\"0\">" + member + "</Rgroup>", -1, 2},
        {"other R-group only", "<Rgroup rgroupID=\"2\">" + member + "</Rgroup>", -1, 1},
        {"huge number", "<Rgroup rgroupID=\"2000000000\">" + member + "</Rgroup>", -1, 1},
        {"member atoms marked 0 only",
         "<Rgroup rgroupID=\"1\"><molecule><atom id=\"b1\" elementType=\"O\" attachmentPoint=\"0\"/></molecule>"
         "</Rgroup>",
         -1, 1},
    };
    for (const Case& c : cases) {
        IO::Cml::CmlReader reader;
        std::list<CT::MolCT> tables;
        reader.setMolCTList(&tables);
        std::istringstream in("<cml>" + main + c.rgroups + "</cml>");
        reader.setStream(in);
        ASSERT_TRUE(reader.readMolecule()) << c.what;
        // Asserted because the front of the list is used next.
        ASSERT_EQ(tables.size(), c.tables) << c.what;
        CT::MolCT& ct = tables.front();
        // Without a usable definition the atoms stay unrecognised and keep the text "R1", but have
        // no R-group id.
        if (c.substitutions < 0) {
            EXPECT_EQ(ct.getAtomRgroupId(2), -1) << c.what;
            EXPECT_STREQ(ct.getAtomSymbol(2), "R1") << c.what;
            continue;
        }
        ASSERT_EQ(ct.getGenericDescriptor().rgroupCount(), 1) << c.what;
        EXPECT_EQ(ct.getGenericDescriptor().getRgroupSubstitutionCount(1), c.substitutions) << c.what;
        // Both atoms refer to one R-group, so its members are stored once and shared by them.
        for (int atom : {2, 3}) {
            EXPECT_EQ(ct.getAtomRgroupId(atom), 1) << c.what;
            EXPECT_EQ(ct.getAtomType(atom), 8) << c.what;
        }
    }
}

// R-group numbers run through the whole document. The first molecule uses 1 and 2, so the only
// R-group of the second one, labelled R1 in its source table, is written and read as R3.
TEST(CmlReader, SecondMoleculeOfADocumentReadsItsRgroupsFromThree)
{
    // Builds a carbon bonded to the given number of R-group atoms, each with one fluorine as its
    // member. The carbon is atom 1, so R1 is atom 2 and R2 is atom 3.
    auto makeRoot = [](CT::MolCT& ct, int rgroups) {
        const int c = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
        for (int r = 1; r <= rgroups; ++r) {
            const int id = ct.getGenericDescriptor().addRgroupLabel("R" + std::to_string(r));
            const int atom = CmlTest::addAtom(ct, 6, 1.05f * static_cast<float>(r), 0.0f);
            ct.setAtomRgroupId(atom, id, true);
            CmlTest::addBond(ct, c, atom);
            CT::MolCT member;
            CmlTest::addAtom(member, 9, 0.0f, 0.0f);
            ct.getGenericDescriptor().addRgroupSubstitution(id, &member, CT::RgroupConnectionType(std::set<int>{1}));
        }
    };
    CT::MolCT first;
    makeRoot(first, 2);
    CT::MolCT second;
    makeRoot(second, 1);
    IO::Cml::CmlWriter writer;
    writer.setQuillonMode(false);
    // In this mode the prolog and the epilog are written separately: the prolog once before the
    // first molecule, the epilog once after the last. The table is exchanged between the two
    // writeMolecule calls.
    writer.setFlagWriteSingleMolecule(false);
    std::ostringstream out;
    writer.setStream(out);
    ASSERT_TRUE(writer.writeProlog());
    writer.setMolCT(first, true);
    ASSERT_TRUE(writer.writeMolecule());
    writer.setMolCT(second, true);
    ASSERT_TRUE(writer.writeMolecule());
    ASSERT_TRUE(writer.writeEpilog());

    IO::Cml::CmlReader reader;
    std::list<CT::MolCT> tables;
    reader.setMolCTList(&tables);
    std::istringstream in(out.str());
    reader.setStream(in);
    ASSERT_TRUE(reader.readMolecule());
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.front().getGenericDescriptor().rgroupCount(), 2);
    // Atom 3 is the second R-group atom, after the carbon and R1.
    EXPECT_STREQ(tables.front().getAtomSymbol(3), "R2");
    const CT::MolCT& back = tables.back();
    ASSERT_EQ(back.getGenericDescriptor().rgroupCount(), 1);
    // The position in the descriptor starts at 1 again for each table; only the label shows the
    // number from the document.
    EXPECT_EQ(back.getGenericDescriptor().getRgroupFormattedLabel(1).getSymbol(), "R3");
    EXPECT_EQ(back.getGenericDescriptor().getRgroupSubstitutionCount(1), 1);
    EXPECT_STREQ(back.getAtomSymbol(2), "R3");
}

TEST(CmlReader, SuperatomOfATableWithDeletedAtomsComesBackWhole)
{
    // Atom 1 is deleted: the largest id (9) is above the atom count (8), so
    // the root's id inside its group must not reuse 9.
    CT::MolCT ct;
    // Gets id 1, so the chain atoms are 2 and 3 and the ring atoms 4 to 9. Deleting it leaves a
    // gap at the start of the ids.
    const int gone = CmlTest::addAtom(ct, 6, -3.15f, 0.0f);
    const int c1 = CmlTest::addAtom(ct, 6, -2.1f, 0.0f);
    const int c2 = CmlTest::addAtom(ct, 6, -1.05f, 0.0f);
    CmlTest::addBond(ct, c1, c2);
    const int root = CmlTest::addRingSuperatom(ct, "Ph", 0.0f, 0.0f);
    CmlTest::addBond(ct, c2, root);
    ASSERT_TRUE(ct.deleteAtom(gone));
    // Confirms the gap the test depends on: eight atoms are left while the largest id is still 9.
    ASSERT_EQ(ct.atomCount(), 8);

    const std::string xml = CmlTest::writeCml(ct, false);
    std::unique_ptr<CmlTest::Element> document = CmlTest::parseTree(xml);
    ASSERT_TRUE(document);
    // insert reports false in second when the id is already in the set, which is how a duplicate
    // is found.
    std::set<std::string> ids;
    // The path leads to the atoms of the nested group, where the root is written under an id of
    // its own.
    for (const auto& atom : document->child("molecule")->child("molecule")->child("atomArray")->children)
        EXPECT_TRUE(ids.insert(atom->get("id")).second) << atom->get("id");

    CT::MolCT back;
    ASSERT_TRUE(CmlTest::readCml(xml, back));
    // Two chain atoms and six ring atoms. A repeated id in the group would lose or misplace one of
    // them.
    EXPECT_EQ(CmlTest::countAtoms(back), 8);
    EXPECT_EQ(CmlTest::countBonds(back), 8);
    const std::vector<int> roots = superatomRoots(back);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(childCount(back, roots[0]), 5);
}

namespace {

// A benzene ring centred at (x, 0); its atoms in turn from the one at angle
// 0, so the first points right and the fourth left.
std::vector<int> addBenzene(CT::MolCT& ct, float x)
{
    std::vector<int> ring;
    for (int i = 0; i < 6; ++i) {
        const float angle = 3.14159265f * static_cast<float>(i) / 3.0f;
        // In a regular hexagon the side equals the radius, so placing the atoms at distance 1.05
        // from the centre also gives bonds of length 1.05.
        ring.push_back(CmlTest::addAtom(ct, 6, x + 1.05f * std::cos(angle), 1.05f * std::sin(angle)));
    }
    // Bonds that start at an even index are double, and the remainder closes the ring.
    for (int i = 0; i < 6; ++i)
        CmlTest::addBond(ct, ring[i], ring[(i + 1) % 6], i % 2 == 0 ? 2 : 1);
    return ring;
}

void setSuperatomLabel(CT::MolCT& ct, int root, const char* text)
{
    CT::FormattedLabel label;
    label.setSymbol(text);
    ct.setSuperatomFormattedLabel(root, label);
}

// With both ends, the two connecting bonds start at different atoms of the group, so one of them
// belongs to a child. With one atom, both start at the root.
enum BridgeKind { BridgeAtBothEnds, BridgeAtOneAtom };

// Two benzene rings joined by a bridging superatom, and CO2Et on the far side
// of the first ring. The bridge is -CH2CH2- with a connecting bond at either
// end, or -SO2- whose one sulphur carries both connecting bonds.
void buildBridgedRings(CT::MolCT& ct, BridgeKind bridge, bool withUnrecognisedAtom)
{
    const std::vector<int> left = addBenzene(ct, 0.0f);
    // The centre is chosen so that the second ring's left atom lies 1.05 beyond the bridge: 5.25 -
    // 1.05 = 4.2 after c2 at 3.15, or 4.2 - 1.05 = 3.15 after the sulphur at 2.1.
    const float rightCentre = bridge == BridgeAtBothEnds ? 5.25f : 4.2f;
    if (bridge == BridgeAtBothEnds) {
        const int c1 = CmlTest::addAtom(ct, 6, 2.1f, 0.0f);
        const int c2 = CmlTest::addAtom(ct, 6, 3.15f, 0.0f);
        CmlTest::addBond(ct, c1, c2);
        // c1 is the root and c2 its only child, so the bond to the right ring added below leaves
        // the group from a child and not from the root.
        ct.addSuperatomChild(c1, c2);
        setSuperatomLabel(ct, c1, "CH2CH2");
        CmlTest::addBond(ct, left[0], c1);
        const std::vector<int> right = addBenzene(ct, rightCentre);
        CmlTest::addBond(ct, c2, right[3]);
    } else {
        const int s = CmlTest::addAtom(ct, 16, 2.1f, 0.0f);
        // Two oxygens above and below the sulphur, each joined by a double bond and made a child
        // of it.
        for (float dy : {1.05f, -1.05f}) {
            const int o = CmlTest::addAtom(ct, 8, 2.1f, dy);
            CmlTest::addBond(ct, s, o, 2);
            ct.addSuperatomChild(s, o);
        }
        setSuperatomLabel(ct, s, "SO2");
        CmlTest::addBond(ct, left[0], s);
        const std::vector<int> right = addBenzene(ct, rightCentre);
        CmlTest::addBond(ct, s, right[3]);
    }

    // C(=O)OCC on the left ring's leftmost atom.
    const int carbon = CmlTest::addAtom(ct, 6, -2.1f, 0.0f);
    // The offsets 0.525 and 0.909 are 1.05 times the cosine and sine of 60 degrees, which keeps
    // these slanted bonds at length 1.05.
    const int oxo = CmlTest::addAtom(ct, 8, -2.625f, 0.909f);
    const int ether = CmlTest::addAtom(ct, 8, -2.625f, -0.909f);
    const int methylene = CmlTest::addAtom(ct, 6, -3.675f, -0.909f);
    const int methyl = CmlTest::addAtom(ct, 6, -4.2f, -1.818f);
    CmlTest::addBond(ct, carbon, oxo, 2);
    CmlTest::addBond(ct, carbon, ether);
    CmlTest::addBond(ct, ether, methylene);
    CmlTest::addBond(ct, methylene, methyl);
    // Everything in the ester except its first carbon, which is the root that bonds to the ring;
    // this gives the superatom four children.
    for (int child : {oxo, ether, methylene, methyl})
        ct.addSuperatomChild(carbon, child);
    setSuperatomLabel(ct, carbon, "CO2Et");
    CmlTest::addBond(ct, left[3], carbon);

    // The unknown atom sits just above left[1], which lies at (0.525, 0.909). Its only purpose is
    // to make the whole table faulty.
    if (withUnrecognisedAtom) {
        const int unknown = CmlTest::addAtom(ct, 6, 0.525f, 1.95f);
        ct.setUnrecognizedAtom(unknown);
        ct.setAtomSymbol(unknown, "Xq");
        CmlTest::addBond(ct, left[1], unknown);
    }
}

// Label, child count and connecting-bond count of every superatom, sorted.
std::multiset<std::string> describeSuperatoms(const CT::MolCT& ct)
{
    // Ids are left out of the text, so tables with different numbering can be compared. The bridge
    // with two ends gives "CH2CH2 children 1 connecting 2". A multiset keeps equal superatoms
    // apart and makes their order irrelevant.
    std::multiset<std::string> found;
    for (int root : superatomRoots(ct)) {
        std::set<int> connecting;
        ct.getSuperatomConnectingBonds(root, connecting);
        found.insert(std::string(ct.getSuperatomLabel(root)) + " children " + std::to_string(childCount(ct, root))
                     + " connecting " + std::to_string(connecting.size()));
    }
    return found;
}

// RDKit's canonical SMILES of each table, written as a molfile; empty when
// RDKit is not there.
std::vector<std::string> rdkitSmiles(const std::vector<const CT::MolCT*>& tables)
{
    // The script prints one line for each path, even for a file it cannot read, so that the lines
    // match the tables in order. RDKit's own log is turned off because the command below merges
    // the error output into the result.
    std::string script = "import sys\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
                         "for path in sys.argv[1:]:\n"
                         "    m = Chem.MolFromMolFile(path)\n"
                         "    print(Chem.MolToSmiles(m) if m else 'unreadable')\n";
    const std::string scriptPath = tempPath("smiles.py");
    // The unnamed stream is closed at the end of the statement, so the script is complete on disk
    // before it is run; the molfiles are written in the same way.
    std::ofstream(scriptPath) << script;
    std::string command = "/usr/bin/python3 " + scriptPath;
    std::vector<std::string> paths;
    for (size_t i = 0; i < tables.size(); ++i) {
        paths.push_back(tempPath("table" + std::to_string(i) + ".mol"));
        std::ofstream(paths.back()) << MolgraphTest::writeMolfile(*tables[i]);
        command += " " + paths.back();
    }
    int status = 0;
    // Error output is merged in because Python reports a missing module there, and that message is
    // searched for below.
    const std::string output = CmlTest::runCommand(command + " 2>&1", status);
    // The files are removed before the output is examined, so the early return leaves none behind.
    std::remove(scriptPath.c_str());
    for (const std::string& path : paths)
        std::remove(path.c_str());
    std::vector<std::string> smiles;
    // An empty result is the sign for callers that no comparison is possible, as opposed to a
    // table that RDKit could not read.
    if (output.find("No module named") != std::string::npos)
        return smiles;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        smiles.push_back(line);
    return smiles;
}

} // namespace

// Writes and reads bridged structures and compares them in independent ways: counts, superatom
// descriptions, the faulty flag and, where possible, SMILES. A bridge is the hard case, because
// two connecting bonds have to find their way back to the right atoms of one group.
TEST(CmlReader, SuperatomsComeBackWholeWithTheFaultyFlagTheyWereWrittenWith)
{
    struct Case {
        const char* name;
        BridgeKind bridge;
        bool unrecognised;
    };
    const Case cases[] = {
        {"-CH2CH2- bonded at both ends", BridgeAtBothEnds, false},
        {"-SO2- bonded twice at its sulphur", BridgeAtOneAtom, false},
        {"-CH2CH2- beside an unrecognised atom", BridgeAtBothEnds, true},
        {"-SO2- beside an unrecognised atom", BridgeAtOneAtom, true},
    };
    // Remembers whether RDKit gave at least one comparison, which decides how the test ends.
    bool smilesCompared = false;
    for (const Case& c : cases) {
        CT::MolCT source;
        buildBridgedRings(source, c.bridge, c.unrecognised);
        // Checks the source first: the flag must come from the unknown atom alone and not from the
        // superatoms.
        ASSERT_EQ(source.isFaulty(), c.unrecognised) << c.name;
        for (bool quillon : {false, true}) {
            const std::string what = std::string(c.name) + (quillon ? ", qln" : ", CML");
            CT::MolCT back;
            ASSERT_TRUE(CmlTest::readCml(CmlTest::writeCml(source, quillon), back)) << what;
            EXPECT_EQ(CmlTest::countAtoms(back), CmlTest::countAtoms(source)) << what;
            EXPECT_EQ(CmlTest::countBonds(back), CmlTest::countBonds(source)) << what;
            EXPECT_EQ(describeSuperatoms(back), describeSuperatoms(source)) << what;
            // A placeholder atom is unrecognised while it waits for its group, so a flag left over
            // from that stage would show up here in the rows without an unknown atom.
            EXPECT_EQ(back.isFaulty(), source.isFaulty()) << what;

            // Canonical SMILES do not depend on atom numbering, so they show whether the
            // connections are right even if the ids have changed.
            const std::vector<std::string> smiles = rdkitSmiles({&source, &back});
            // The checks above have already been made for this round, so only the SMILES part is
            // passed over.
            if (smiles.empty())
                continue;
            ASSERT_EQ(smiles.size(), 2u) << what;
            // Without this check two unreadable tables would compare as equal.
            EXPECT_NE(smiles[0], "unreadable") << what;
            EXPECT_EQ(smiles[1], smiles[0]) << what;
            smilesCompared = true;
        }
    }
    // Placed after the loops so that the other checks have run before the test is reported as
    // skipped.
    if (!smilesCompared)
        GTEST_SKIP() << "RDKit is not installed: SMILES not compared";
}

TEST(CmlReader, PlaceholderThatNoGroupReplacesStaysUnrecognised)
{
    // The group the placeholder names is missing, or is not a superatom
    // group: the "R" atom is what the file says, an unrecognised atom.
    const char* const groups[] = {"", "<molecule id=\"sg1\" role=\"other\" title=\"Ph\"><atomArray>"
                                      "<atom id=\"g1\" elementType=\"C\" attachmentPoint=\"1\"/></atomArray>"
                                      "</molecule>"};
    // The empty string is the case without a group, and the other entry has the right id but a
    // different role.
    for (const char* group : groups) {
        const std::string xml = molecule(
            "<atomArray><atom id=\"a1\" elementType=\"C\"/><atom id=\"a2\" elementType=\"R\" sgroupRef=\"sg1\"/>"
            "</atomArray><bondArray><bond atomRefs2=\"a1 a2\" order=\"1\"/></bondArray>"
            + std::string(group));
        CT::MolCT ct;
        ASSERT_TRUE(CmlTest::readCml(xml, ct)) << group;
        // The placeholder keeps its place as atom 2 with its bond to a1. With a proper superatom
        // group, as in the attachment-point test above, the group's root would have taken that id.
        EXPECT_TRUE(ct.isUnrecognizedAtom(2)) << group;
        EXPECT_TRUE(ct.isFaulty()) << group;
        EXPECT_TRUE(superatomRoots(ct).empty()) << group;
    }
}

// ---- sub-molecule tables -----------------------------------------------------

namespace {

// Attachment counts of the atoms of a table, in atom order.
std::vector<int> attachmentCounts(const CT::SubMolCT& ct)
{
    // An atom without attachments contributes 0, so the result has as many entries as the table
    // has atoms: {2, 0, 1} means two on the first, none on the second and one on the third.
    std::vector<int> counts;
    for (auto range = ct.allAtoms(); range.first != range.second; ++range.first)
        counts.push_back(ct.attachmentCount(*range.first));
    return counts;
}

} // namespace

// Attachments are written as pseudo-atoms, each bonded to the atom it belongs to. Reading into a
// SubMolCT turns them back into attachment entries, while reading into a plain MolCT leaves them
// as atoms.
TEST(CmlReader, WrittenSubMoleculeComesBackWithItsAttachments)
{
    // C-C-O with two bonds drawn to the first carbon and one to the oxygen.
    CT::SubMolCT fragment;
    // The carbons get ids 1 and 2 and the oxygen 3, the numbers used in the attachment calls
    // below.
    CmlTest::makeEthanol(fragment);
    fragment.addAttachment(1, 1, 0);
    // The second attachment differs from the first in its bond order, 2 instead of 1, a difference
    // that the document does not carry.
    fragment.addAttachment(1, 2, 0);
    fragment.addAttachment(3, 1, 4);

    for (bool quillon : {false, true}) {
        const std::string xml = CmlTest::writeCml(fragment, quillon);
        CT::SubMolCT back;
        back.addAttachment(5, 1, 1); // emptied by the read
        ASSERT_TRUE(CmlTest::readCml(xml, back)) << xml;
        // The pseudo-atoms and their bonds become attachment entries.
        EXPECT_EQ(CmlTest::countAtoms(back), 3);
        EXPECT_EQ(CmlTest::countBonds(back), 2);
        EXPECT_EQ(attachmentCounts(back), (std::vector<int>{2, 0, 1}));
        // The entry made for atom 5 before the read is gone, so old attachments are cleared
        // together with the old atoms.
        EXPECT_EQ(back.findAttachment(5), nullptr);
        // Orders and label characters are not in the document: each entry is
        // one single bond at no character.
        EXPECT_EQ(back.findAttachment(1)->mBondOrders, (std::vector<int>{1, 1}));
        // -1 stands for no character. The source had 0 here, which is a real position in the
        // label.
        EXPECT_EQ(back.findAttachment(1)->mCharacterPosition, -1);
        EXPECT_EQ(back.getAtomElement(3), 8);

        // Read into a plain table the pseudo-atoms stay atoms.
        CT::MolCT plain;
        ASSERT_TRUE(CmlTest::readCml(xml, plain));
        // The three atoms of ethanol plus three pseudo-atoms, and in the same way two bonds plus
        // three.
        EXPECT_EQ(CmlTest::countAtoms(plain), 6);
        EXPECT_EQ(CmlTest::countBonds(plain), 5);
        EXPECT_FALSE(plain.hasSubMoleculeProperty());
    }
}

// Varies how a pseudo-atom and its bond are written. In each row the pseudo-atom is recognised by
// an attachmentOrder other than 0, and its bond decides which atom receives the entry.
TEST(CmlReader, SubMoleculeAttachmentAtomsAndBondsCases)
{
    struct Case {
        const char* name;
        std::string xml;
        int atoms;
        int bonds;
        // Attachments expected on each remaining atom, in atom order, so its length must equal
        // atoms.
        std::vector<int> counts;
    };
    const std::string atoms = "<atom id=\"a1\" elementType=\"C\"/><atom id=\"a2\" elementType=\"N\"/>";
    const std::string pseudo = "<atom id=\"p\" elementType=\"*\" attachmentOrder=\"1\"/>";
    const std::string chain = "<bond atomRefs2=\"a1 a2\" order=\"1\"/>";
    // The order of the bond does not matter, so a double bond also gives one entry. A bond listed
    // before its atoms finds no ids to join and is dropped, yet the pseudo-atom is still taken out
    // of the table, leaving two atoms without bonds or entries.
    const std::vector<Case> cases = {
        {"pseudo-atom named second",
         molecule("<atomArray>" + atoms + pseudo + "</atomArray><bondArray>" + chain
                  + "<bond atomRefs2=\"a2 p\" order=\"1\"/></bondArray>"),
         2,
         1,
         {0, 1}},
        {"pseudo-atom named first, double bond",
         molecule("<atomArray>" + atoms + pseudo + "</atomArray><bondArray>" + chain
                  + "<bond atomRefs2=\"p a1\" order=\"2\"/></bondArray>"),
         2,
         1,
         {1, 0}},
        {"array form",
         molecule("<atomArray atomID=\"a1 a2 p\" elementType=\"C N *\" attachmentOrder=\"0 0 1\"/>"
                  "<bondArray atomRef1=\"a1 a1\" atomRef2=\"a2 p\" order=\"1 1\"/>"),
         2,
         1,
         {1, 0}},
        {"attachment order 0 is an atom",
         molecule("<atomArray>" + atoms
                  + "<atom id=\"p\" elementType=\"*\" attachmentOrder=\"0\"/>"
                    "</atomArray><bondArray>"
                  + chain + "<bond atomRefs2=\"a2 p\" order=\"1\"/></bondArray>"),
         3,
         2,
         {0, 0, 0}},
        // The bond is left out, and no entry is made for an atom the molecule lacks.
        {"pseudo-atom bonded to an unknown id",
         molecule("<atomArray>" + atoms + pseudo + "</atomArray><bondArray>" + chain
                  + "<bond atomRefs2=\"p zz\" order=\"1\"/></bondArray>"),
         2,
         1,
         {0, 0}},
        {"bond before its atoms",
         molecule("<bondArray><bond atomRefs2=\"p a1\"/></bondArray><atomArray>" + atoms + pseudo + "</atomArray>"),
         2,
         0,
         {0, 0}},
        // Two pseudo-atoms on one atom give two entries.
        {"two pseudo-atoms",
         molecule("<atomArray>" + atoms + pseudo
                  + "<atom id=\"q\" elementType=\"*\" attachmentOrder=\"2\"/></atomArray><bondArray>" + chain
                  + "<bond atomRefs2=\"a1 p\"/><bond atomRefs2=\"q a1\"/></bondArray>"),
         2,
         1,
         {2, 0}},
    };
    for (const Case& c : cases) {
        CT::SubMolCT fragment;
        ASSERT_TRUE(CmlTest::readCml(c.xml, fragment)) << c.name;
        EXPECT_EQ(CmlTest::countAtoms(fragment), c.atoms) << c.name;
        EXPECT_EQ(CmlTest::countBonds(fragment), c.bonds) << c.name;
        EXPECT_EQ(attachmentCounts(fragment), c.counts) << c.name;
        // Null when the molecule has no attachments, as there is then nothing to store; the loop
        // is needed only when a store exists.
        const CT::SubMoleculePropertyStoreType* store = fragment.getSubMoleculeProperty().get();
        if (store) {
            // The key is an atom id. An entry under the id of a removed pseudo-atom would not show
            // in the counts, which visit only existing atoms, so the keys are tested separately.
            for (const auto& entry : store->mAttachments) {
                EXPECT_TRUE(fragment.testAtom(entry.first)) << c.name << ": entry for a missing atom";
            }
        }
    }
}

// Documents from obabel carry no attachment marks, so the kind of table read into must make no
// difference to the result.
TEST(CmlReader, OtherProgramsDocumentsReadIntoASubMoleculeAsIntoAPlainTable)
{
    for (const char* smiles : {"OCC(=O)[O-]", "c1ccccc1N", "C[C@H](N)C(=O)O"}) {
        // One run with hydrogens written out as atoms and one in array form, so both reading paths
        // are used with a SubMolCT.
        for (const char* options : {"-h --gen2D", "--gen2D -xa"}) {
            const std::string xml = obabelCml(smiles, options);
            ASSERT_FALSE(xml.empty()) << smiles;
            CT::MolCT plain;
            CT::SubMolCT fragment;
            ASSERT_TRUE(CmlTest::readCml(xml, plain)) << smiles << " " << options;
            ASSERT_TRUE(CmlTest::readCml(xml, fragment)) << smiles << " " << options;
            // Two empty tables would have equal summaries, so the result must contain atoms.
            EXPECT_GT(CmlTest::countAtoms(fragment), 0);
            EXPECT_EQ(CmlTest::summarize(fragment), CmlTest::summarize(plain)) << smiles << " " << options;
            EXPECT_FALSE(fragment.hasSubMoleculeProperty());
        }
    }
}

// The tables in a list are plain MolCT objects, which have no place for attachments, so the
// pseudo-atom and its bond have to stay in the table.
TEST(CmlReader, ListFormNeverTreatsPseudoAtomsAsAttachments)
{
    CT::SubMolCT fragment;
    CmlTest::makeEthanol(fragment);
    fragment.addAttachment(2, 1, 1);
    const std::string xml = CmlTest::writeCml(fragment, false);

    IO::Cml::CmlReader reader;
    std::istringstream in(xml);
    reader.setStream(in);
    std::list<CT::MolCT> tables;
    // The cast gives the null argument a definite pointer type, which selects the overload. No
    // single table is set, so the list is the only target.
    reader.setMolCT(static_cast<CT::MolCT*>(nullptr), true);
    reader.setMolCTList(&tables);
    ASSERT_TRUE(reader.readMolecule());
    ASSERT_EQ(tables.size(), 1u);
    // Ethanol's three atoms and two bonds, plus one pseudo-atom and the bond that holds it.
    EXPECT_EQ(CmlTest::countAtoms(tables.front()), 4);
    EXPECT_EQ(CmlTest::countBonds(tables.front()), 3);
}
