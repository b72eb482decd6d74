/*
 * Exercises the molecule writer end to end: each writer test builds a small connection table, has
 * it written to a string, parses that text into an Element tree and compares ids, attributes and
 * child order with literal values. The tag test checks the name table alone. Two output dialects
 * are covered, plain CML and the Quillon form with its extra wrapper elements, and two tests also
 * pass plain files to the obabel program. Where a test drives CmlWriter itself, the stream and
 * table are set before writeMolecule, and a document of several molecules is bracketed by
 * writeProlog and writeEpilog.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CmlTestSupport.h"
#include "molgraph/cml/CmlFormat.h"
#include "molgraph/cml/CmlTags.h"
#include "molgraph/ct/GenericDescriptor.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/SubMolCT.h"

using CmlTest::Element;

namespace {

// Ids come back in document order, which the tests compare as well as the values. Atoms of a
// nested group molecule are not mixed in: the superatom test asks for the outer molecule and its
// group separately. A molecule without an atomArray gives an empty list.
std::vector<std::string> atomIds(const Element& molecule)
{
    std::vector<std::string> ids;
    if (const Element* atoms = molecule.child("atomArray"))
        for (const Element* atom : atoms->childrenNamed("atom"))
            ids.push_back(atom->get("id"));
    return ids;
}

// Each entry keeps the two ids in written order, so "a1 a2" and "a2 a1" count as different. The
// bond direction test depends on that.
std::vector<std::string> bondRefs(const Element& molecule)
{
    std::vector<std::string> refs;
    if (const Element* bonds = molecule.child("bondArray"))
        for (const Element* bond : bonds->childrenNamed("bond"))
            refs.push_back(bond->get("atomRefs2"));
    return refs;
}

// "name=type:value" for every property of a molecule.
std::vector<std::string> properties(const Element& molecule)
{
    std::vector<std::string> found;
    const Element* list = molecule.child("propertyList");
    // A molecule without a propertyList gives an empty vector, so a comparison with expected
    // properties fails there without dereferencing null.
    if (!list)
        return found;
    for (const Element* property : list->childrenNamed("property")) {
        const Element* scalar = property->child("scalar");
        // This check runs for every caller of the helper: a property must carry the same text in
        // dictRef and title. It is non-fatal, so the list is still completed and compared.
        EXPECT_EQ(property->get("dictRef"), property->get("title"));
        // A property with no scalar child comes out as "name=" with nothing after it, which cannot
        // match a normal entry such as "page.number=integer:1".
        found.push_back(property->get("dictRef") + "=" + (scalar ? scalar->get("dataType") + ":" + scalar->text : ""));
    }
    return found;
}

// Searching with collectMolecules lets one helper serve both dialects, since the Quillon form puts
// the molecule several levels below the root. It returns the first atom of the first molecule, or
// null if there is no molecule or no atomArray. The pointer refers into the tree, so the caller
// must keep the root alive while using it.
const Element* onlyAtom(const Element& root)
{
    std::vector<const Element*> molecules;
    CmlTest::collectMolecules(root, molecules);
    if (molecules.empty() || !molecules[0]->child("atomArray"))
        return nullptr;
    return molecules[0]->child("atomArray")->child("atom");
}

std::string tempPath(const std::string& name)
{
    // The process id keeps test processes that run at the same time from overwriting each other's
    // files, and the name separates files within one process. The tests directory must already
    // exist, because opening an ofstream does not create it.
    return std::string(TALVO_BINARY_DIR) + "/tests/cml_" + std::to_string(getpid()) + "_" + name;
}

} // namespace

TEST(CmlTags, NamesAndLookupIgnoringCase)
{
    EXPECT_STREQ(IO::Cml::getTagName(IO::Cml::AtomArrayTag), "atomArray");
    EXPECT_STREQ(IO::Cml::getTagName(IO::Cml::Z3Tag), "z3");
    // NoTag and values outside the enumeration, such as -3 on the next line, give an empty string
    // and not a null pointer, so callers can use the result as text.
    EXPECT_STREQ(IO::Cml::getTagName(IO::Cml::NoTag), "");
    EXPECT_STREQ(IO::Cml::getTagName(static_cast<IO::Cml::CmlTagEnumType>(-3)), "");
    EXPECT_EQ(IO::Cml::getTagFromName("ATOMARRAY"), IO::Cml::AtomArrayTag);
    EXPECT_EQ(IO::Cml::getTagFromName("rgroup"), IO::Cml::RgroupTag);
    EXPECT_EQ(IO::Cml::getTagFromName("qlnAlias"), IO::Cml::QlnAliasTag);
    // QHead has no entry in the tag table although the Quillon dialect writes an element of that
    // name, so an unlisted name maps to NoTag.
    EXPECT_EQ(IO::Cml::getTagFromName("QHead"), IO::Cml::NoTag);
    EXPECT_EQ(IO::Cml::getTagFromName(static_cast<const char*>(nullptr)), IO::Cml::NoTag);
    // The round trip relies on the tags being numbered from 0 without gaps and on NoTag coming
    // last, so a new tag belongs before NoTag. It also proves the names distinct when case is
    // ignored: if two tags shared a name, one of them would be looked up as the other.
    for (int tag = 0; tag < IO::Cml::NoTag; ++tag)
        EXPECT_EQ(IO::Cml::getTagFromName(IO::Cml::getTagName(static_cast<IO::Cml::CmlTagEnumType>(tag))), tag);
}

// Checks the plain dialect twice, first attribute by attribute and then through Open Babel, which
// shows that an independent reader recovers the same molecule.
TEST(CmlWriter, CmlSingleMoleculeDocumentIsReadByOpenBabel)
{
    CT::MolCT ct;
    CmlTest::makeEthanol(ct);
    const std::string xml = CmlTest::writeCml(ct, false, "doc", 1);
    ASSERT_FALSE(xml.empty());
    // The raw text is searched because plain CML must not declare any namespace. The Quillon test
    // makes the opposite check on its own output.
    EXPECT_EQ(xml.find("xmlns"), std::string::npos);
    std::unique_ptr<Element> root = CmlTest::parseTree(xml);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "cml");
    ASSERT_EQ(root->childNames(), std::vector<std::string>({"molecule"}));
    const Element& molecule = *root->children[0];
    EXPECT_EQ(molecule.get("molID"), "m1");
    EXPECT_EQ(molecule.get("title"), "doc[page:1]");
    EXPECT_EQ(atomIds(molecule), std::vector<std::string>({"a1", "a2", "a3"}));
    EXPECT_EQ(bondRefs(molecule), std::vector<std::string>({"a1 a2", "a2 a3"}));

    // Bond length 1.05 is the standard: scale 1, box centre on (0, 0).
    const std::vector<const Element*> atoms = molecule.child("atomArray")->childrenNamed("atom");
    // Coordinates are compared as text, so the six decimals are part of the expected format. The
    // three atoms lie 1.05 apart on one line, and centring puts the middle one at 0.
    const char* xs[] = {"-1.050000", "0.000000", "1.050000"};
    for (size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_EQ(atoms[i]->get("x2"), xs[i]);
        EXPECT_EQ(atoms[i]->get("y2"), "0.000000");
    }
    EXPECT_EQ(atoms[2]->get("elementType"), "O");
    EXPECT_EQ(properties(molecule), std::vector<std::string>({"page.number=integer:1", "faulty=boolean:false"}));

    const std::string path = tempPath("ethanol.cml");
    {
        // The inner block closes the stream before obabel is started. Without it, part of the text
        // could still be in the buffer when the file is read.
        std::ofstream file(path);
        file << xml;
    }
    int status = 0;
    const std::string smiles = CmlTest::runCommand("obabel -icml '" + path + "' -ocan 2>/dev/null", status);
    // The file is deleted before the status is asserted, so a failed or missing obabel leaves
    // nothing behind.
    std::remove(path.c_str());
    ASSERT_EQ(status, 0) << "obabel is needed (package openbabel)";
    std::istringstream fields(smiles);
    std::string first;
    // The output line holds the SMILES followed by the molecule title. Extraction stops at white
    // space, so the title stays out of the comparison.
    fields >> first;
    EXPECT_EQ(first, "CCO");
}

// Covers the wrapper elements, the namespace attributes, the defaults of a new writer, and the
// agreement of both dialects when read back.
TEST(CmlWriter, QuillonDocumentWrapsMoleculesInEditorElements)
{
    CT::MolCT ct;
    CmlTest::makeEthanol(ct);
    const std::string qln = CmlTest::writeCml(ct, true, "doc", 1);
    std::unique_ptr<Element> root = CmlTest::parseTree(qln);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "cml");
    EXPECT_NE(qln.find(std::string("xmlns=\"") + IO::Cml::kQuillonNamespaceUri + "\""), std::string::npos);
    EXPECT_NE(qln.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos);
    EXPECT_NE(qln.find(std::string("xsi:schemaLocation=\"") + IO::Cml::kQuillonSchemaLocation + "\""),
              std::string::npos);
    ASSERT_EQ(root->childNames(), std::vector<std::string>({"QHead", "QDocument"}));
    const Element* head = root->child("QHead");
    ASSERT_EQ(head->childNames(), std::vector<std::string>({"QuillonGUI"}));
    // The QuillonGUI element must be present yet empty, with neither children nor attributes.
    EXPECT_TRUE(head->children[0]->children.empty());
    EXPECT_TRUE(head->children[0]->attributes.empty());
    const Element* document = root->child("QDocument");
    ASSERT_EQ(document->childNames(), std::vector<std::string>({"QChemicalStruct"}));
    const Element* structure = document->child("QChemicalStruct");
    ASSERT_EQ(structure->childNames(), std::vector<std::string>({"molecule"}));

    // A new writer is in qln mode, but without namespace texts.
    IO::Cml::CmlWriter fresh;
    std::ostringstream out;
    fresh.setStream(out);
    fresh.setMolCT(ct, true);
    // With default settings a single writeMolecule call yields a complete document, with no prolog
    // or epilog call. The multi-molecule tests must switch this off through
    // setFlagWriteSingleMolecule(false).
    ASSERT_TRUE(fresh.writeMolecule());
    EXPECT_TRUE(fresh.getQuillonMode());
    EXPECT_NE(out.str().find("<QHead"), std::string::npos);
    EXPECT_EQ(out.str().find("xmlns"), std::string::npos);

    // Both dialects read back to the same table.
    CT::MolCT fromQln;
    CT::MolCT fromCml;
    ASSERT_TRUE(CmlTest::readCml(qln, fromQln));
    ASSERT_TRUE(CmlTest::readCml(CmlTest::writeCml(ct, false, "doc", 1), fromCml));
    // The count guards the comparison below: two tables that were both read as empty would also
    // have equal summaries.
    EXPECT_EQ(CmlTest::countAtoms(fromQln), 3);
    EXPECT_EQ(CmlTest::summarize(fromQln), CmlTest::summarize(fromCml));
}

// Writes the same one-atom table three times into one document and then reuses the writer for a
// second document, to show which counters run on and which restart.
TEST(CmlWriter, MoleculesOfOneDocumentGetCellsDownTheColumn)
{
    CT::MolCT single;
    // The atom is placed away from the origin on purpose. Its written position must come from the
    // cell and not from the table, so 12 and -4 must not show up in the output.
    CmlTest::addAtom(single, 7, 12.0f, -4.0f);
    IO::Cml::CmlWriter writer;
    writer.setQuillonMode(false);
    // Single-molecule mode has to be off before the prolog, so that the three writeMolecule calls
    // collect into one document.
    writer.setFlagWriteSingleMolecule(false);
    std::ostringstream out;
    writer.setStream(out);
    ASSERT_TRUE(writer.writeProlog());
    for (int i = 0; i < 3; ++i) {
        writer.setMolCT(single, true);
        ASSERT_TRUE(writer.writeMolecule());
    }
    EXPECT_TRUE(out.str().empty()) << "nothing is written before the epilog";
    // The epilog delivers the whole document to the stream. A caller that stops after
    // writeMolecule in this mode is left with empty output.
    ASSERT_TRUE(writer.writeEpilog());

    std::unique_ptr<Element> root = CmlTest::parseTree(out.str());
    ASSERT_TRUE(root);
    std::vector<const Element*> molecules = root->childrenNamed("molecule");
    ASSERT_EQ(molecules.size(), 3u);
    // Cells are 5 units apart going down: molecule i is centred at y = -5 * i, which gives 0, -5
    // and -10. A single atom is its own box centre, so it lands exactly there.
    const char* ys[] = {"0.000000", "-5.000000", "-10.000000"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(molecules[i]->get("molID"), "m" + std::to_string(i + 1));
        const Element* atom = molecules[i]->child("atomArray")->child("atom");
        EXPECT_EQ(atom->get("x2"), "0.000000");
        EXPECT_EQ(atom->get("y2"), ys[i]);
    }

    // A new prolog starts the numbering and the cells again.
    std::ostringstream second;
    // The writer keeps its earlier settings, so only the stream is changed, and it is changed
    // before the new prolog.
    writer.setStream(second);
    ASSERT_TRUE(writer.writeProlog());
    writer.setMolCT(single, true);
    ASSERT_TRUE(writer.writeMolecule());
    ASSERT_TRUE(writer.writeEpilog());
    // Assigning a new tree destroys the first one, so the pointers held in molecules must not be
    // used from here on.
    root = CmlTest::parseTree(second.str());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->child("molecule")->get("molID"), "m1");
    EXPECT_EQ(root->child("molecule")->child("atomArray")->child("atom")->get("y2"), "0.000000");
}

// The chain has 100 bonds of 1.05, so it is 105 units long. It is written from -30 to 30, a width
// of 60, which means a scale of 60 / 105, about 0.571, and written bonds of 0.6.
TEST(CmlWriter, LargeMoleculeIsShrunkIntoItsCell)
{
    CT::MolCT ct;
    int previous = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
    for (int i = 1; i <= 100; ++i) {
        const int atom = CmlTest::addAtom(ct, 6, 1.05f * static_cast<float>(i), 0.0f);
        CmlTest::addBond(ct, previous, atom);
        previous = atom;
    }
    std::unique_ptr<Element> root = CmlTest::parseTree(CmlTest::writeCml(ct, false));
    ASSERT_TRUE(root);
    const std::vector<const Element*> atoms = root->child("molecule")->child("atomArray")->childrenNamed("atom");
    ASSERT_EQ(atoms.size(), 101u);
    EXPECT_EQ(atoms.front()->get("x2"), "-30.000000");
    EXPECT_EQ(atoms.back()->get("x2"), "30.000000");
}

// The title is the document name followed by one bracket for each positive number, in the fixed
// order page, image, object, structure, generic enumeration.
TEST(CmlWriter, TitleNamesTheDocumentAndItsNumbers)
{
    struct Case {
        const char* name;
        int page, image, object, structure, generic;
        const char* title; // null: no title attribute
    };
    // Both 0 and -1 count as not set: "paper" with page 3, image 0, object -1 and structure 2
    // gives only the page and structure brackets. With an empty name the brackets stand alone, and
    // with no number either the attribute is left out, not written empty.
    const Case cases[] = {
        {"doc", 1, -1, -1, -1, -1, "doc[page:1]"},
        {"paper", 3, 0, -1, 2, -1, "paper[page:3][structure:2]"},
        {"p", 1, 2, 3, 4, 5, "p[page:1][image:2][object:3][structure:4][generic-enumeration:5]"},
        {"", 1, -1, -1, -1, -1, "[page:1]"},
        {"", -1, 0, -1, 0, -1, nullptr},
        {"plain", -1, -1, -1, -1, -1, "plain"},
    };
    CT::MolCT ct;
    CmlTest::makeEthanol(ct);
    for (const Case& c : cases) {
        IO::Cml::CmlWriter writer;
        writer.setQuillonMode(false);
        std::ostringstream out;
        writer.setStream(out);
        writer.setMolCT(ct, true);
        writer.setDocumentFileName(c.name);
        writer.setPageId(c.page);
        writer.setImageId(c.image);
        writer.setObjectId(c.object);
        writer.setMoleculeId(c.structure);
        writer.setGenericEnumerationId(c.generic);
        ASSERT_TRUE(writer.writeMolecule());
        std::unique_ptr<Element> root = CmlTest::parseTree(out.str());
        ASSERT_TRUE(root);
        const Element* molecule = root->child("molecule");
        if (c.title) {
            EXPECT_EQ(molecule->get("title"), c.title) << c.name;
        } else {
            // The attribute must be absent; an empty title would fail here.
            EXPECT_FALSE(molecule->has("title"));
        }
    }
}

// Each case starts from a new table and a new writer, so that no flag or number carries over from
// one case to the next. The whole list is compared, which checks the order of the properties and
// the absence of others as well as their values.
TEST(CmlWriter, PropertyListFollowsContextAndFlags)
{
    struct Case {
        const char* what;
        // Receives both objects because some properties come from settings of the writer and
        // others, such as faulty, from the table.
        std::function<void(IO::Cml::CmlWriter&, CT::MolCT&)> setUp;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing set", [](IO::Cml::CmlWriter&, CT::MolCT&) {}, {"faulty=boolean:false"}},
        {"document numbers",
         [](IO::Cml::CmlWriter& w, CT::MolCT&) {
             // The ampersand has to be escaped in the XML, and the expected value shows it coming
             // back unchanged after parsing.
             w.setDocumentLocation("/data/a&b.pdf");
             w.setPageId(2);
             w.setImageId(1);
             // An object number of 0 adds no property to the expected list, while the positive
             // numbers around it each add one.
             w.setObjectId(0);
             w.setMoleculeId(3);
             w.setGenericEnumerationId(4);
         },
         {"document.location=string:/data/a&b.pdf", "page.number=integer:2", "image.number=integer:1",
          "structure.number=integer:3", "generic.enumeration.number=integer:4", "faulty=boolean:false"}},
        {"faulty, inside table",
         [](IO::Cml::CmlWriter& w, CT::MolCT& ct) {
             // The faulty state is written without any flag, as the first case shows, whereas
             // inside.table appears only when the writer is told to write it.
             ct.setFaulty(true);
             ct.setInsideTable(true);
             w.setFlagWriteInsideTableProperty(true);
         },
         {"faulty=boolean:true", "inside.table=boolean:true"}},
        {"inside table flag without interpretation data",
         [](IO::Cml::CmlWriter& w, CT::MolCT&) { w.setFlagWriteInsideTableProperty(true); },
         {"faulty=boolean:false", "inside.table=boolean:false"}},
        {"coordinates without the flag",
         [](IO::Cml::CmlWriter& w, CT::MolCT&) {
             // Values alone have no effect: with the coordinate flag off, none of them may reach
             // the property list.
             w.setDocumentPageWidth(100);
             w.setDocumentMoleculeX(5);
         },
         {"faulty=boolean:false"}},
        {"coordinates",
         [](IO::Cml::CmlWriter& w, CT::MolCT&) {
             w.setFlagWriteCoordinateProperties(true);
             w.setDocumentPageWidth(100);
             // Zero is treated differently by field: a page height of 0 is left out, while a
             // molecule x or height of 0 is a real value and is written. A molecule y of -1 means
             // not set and is left out.
             w.setDocumentPageHeight(0);
             w.setDocumentImageWidth(5);
             w.setDocumentImageHeight(6);
             w.setDocumentMoleculeX(0);
             w.setDocumentMoleculeY(-1);
             w.setDocumentMoleculeWidth(7);
             w.setDocumentMoleculeHeight(0);
         },
         {"faulty=boolean:false", "page.width=integer:100", "image.width=integer:5", "image.height=integer:6",
          "x=integer:0", "width=integer:7", "height=integer:0"}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        CmlTest::makeEthanol(ct);
        IO::Cml::CmlWriter writer;
        writer.setQuillonMode(false);
        std::ostringstream out;
        writer.setStream(out);
        writer.setMolCT(ct, true);
        // The set-up runs after the table was handed to the writer, so the faulty case also
        // requires that later changes to the table are seen by writeMolecule.
        c.setUp(writer, ct);
        ASSERT_TRUE(writer.writeMolecule()) << c.what;
        std::unique_ptr<Element> root = CmlTest::parseTree(out.str());
        ASSERT_TRUE(root) << c.what;
        EXPECT_EQ(properties(*root->child("molecule")), c.expected) << c.what;
    }
}

// Runs a one-atom table through each atom type and checks the element symbol, the alias attribute
// and the charge. The alias attribute and the symbol of an R-group atom depend on the dialect.
TEST(CmlWriter, ElementTypeAndLabelFollowAtomKind)
{
    struct Case {
        const char* what;
        bool quillon;
        std::function<void(CT::MolCT&, int)> setUp;
        const char* elementType;
        const char* labelAttribute; // null: neither label nor qlnAlias
        const char* label;
        const char* charge; // null: no formalCharge
    };
    const std::vector<Case> cases = {
        {"chlorine", false, [](CT::MolCT& ct, int a) { ct.setAtomElement(a, 17); }, "Cl", nullptr, "", nullptr},
        {"charged nitrogen", false,
         [](CT::MolCT& ct, int a) {
             ct.setAtomElement(a, 7);
             ct.setAtomCharge(a, -1);
         },
         "N", nullptr, "", "-1"},
        {"any atom", false,
         [](CT::MolCT& ct, int a) {
             ct.setAtomType(a, 2);
             // The charge is set only to show that it is dropped: an atom written as "*" must not
             // carry formalCharge.
             ct.setAtomCharge(a, 2);
         },
         "*", nullptr, "", nullptr},
        {"Q", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 3); }, "Q", nullptr, "", nullptr},
        {"X", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 4); }, "X", nullptr, "", nullptr},
        {"A", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 5); }, "A", nullptr, "", nullptr},
        {"L6", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 6); }, "L", nullptr, "", nullptr},
        {"L7", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 7); }, "L", nullptr, "", nullptr},
        {"label type", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 8); }, "C", nullptr, "", nullptr},
        {"type 0", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 0); }, "*", nullptr, "", nullptr},
        {"type 9", false, [](CT::MolCT& ct, int a) { ct.setAtomType(a, 9); }, "*", nullptr, "", nullptr},
        {"unrecognised, CML", false,
         [](CT::MolCT& ct, int a) {
             // The symbol cannot be written as an element, so the atom becomes "C" and its text
             // moves to an attribute: label in CML, qlnAlias in the Quillon dialect.
             ct.setUnrecognizedAtom(a);
             ct.setAtomSymbol(a, "Xyz");
         },
         "C", "label", "Xyz", nullptr},
        {"unrecognised, qln", true,
         [](CT::MolCT& ct, int a) {
             ct.setUnrecognizedAtom(a);
             ct.setAtomSymbol(a, "Xyz");
         },
         "C", "qlnAlias", "Xyz", nullptr},
        {"R-group atom, CML", false,
         [](CT::MolCT& ct, int a) {
             // The same table differs by dialect: plain CML writes "C", the Quillon form "R". Both
             // must still carry rgroupRef, which is checked at the end of the loop.
             ct.setAtomType(a, 8);
             ct.setAtomRgroupId(a, 2);
         },
         "C", nullptr, "", nullptr},
        {"R-group atom, qln", true,
         [](CT::MolCT& ct, int a) {
             ct.setAtomType(a, 8);
             ct.setAtomRgroupId(a, 2);
         },
         "R", nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        const int atom = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
        c.setUp(ct, atom);
        std::unique_ptr<Element> root = CmlTest::parseTree(CmlTest::writeCml(ct, c.quillon));
        ASSERT_TRUE(root) << c.what;
        const Element* element = onlyAtom(*root);
        ASSERT_TRUE(element) << c.what;
        EXPECT_EQ(element->get("elementType"), c.elementType) << c.what;
        // These two checks demand the expected attribute and forbid the other one. The null test
        // comes first because a std::string must not be built from a null pointer.
        EXPECT_EQ(element->has("label"), c.labelAttribute && std::string(c.labelAttribute) == "label") << c.what;
        EXPECT_EQ(element->has("qlnAlias"), c.labelAttribute && std::string(c.labelAttribute) == "qlnAlias")
            << c.what;
        if (c.labelAttribute) {
            EXPECT_EQ(element->get(c.labelAttribute), c.label) << c.what;
        }
        if (c.charge) {
            EXPECT_EQ(element->get("formalCharge"), c.charge) << c.what;
        } else {
            EXPECT_FALSE(element->has("formalCharge")) << c.what;
        }
        if (ct.isAtomRgroup(atom)) {
            EXPECT_EQ(element->get("rgroupRef"), "2") << c.what;
        }
    }
}

// An atom with a direction other than 1 is named first when the other has 1: directions 1/2 give
// "a2 a1". If both share such a direction, or the bond has order 0 and type 4, the atom with more
// bonds goes first, here atom 2. A plain bond keeps the table's order. Direction 2 is written as W
// and 3 as H, while 4 gives an MDL convention value that follows the bond order, 4 for order 1 and
// 3 for order 2.
TEST(CmlWriter, BondOrderOfAtomsAndStereoFollowDirections)
{
    struct Case {
        int d1, d2, order, type;
        const char* refs;
        const char* stereoText; // null: no text
        const char* conventionValue; // null: no convention
    };
    // Atom 2 has two bonds, atom 1 one: the bond under test is 1-2.
    const Case cases[] = {
        {1, 1, 1, 1, "a1 a2", nullptr, nullptr},
        {2, 1, 1, 1, "a1 a2", "W", nullptr},
        {1, 2, 1, 1, "a2 a1", "W", nullptr},
        {3, 1, 1, 1, "a1 a2", "H", nullptr},
        {1, 3, 1, 1, "a2 a1", "H", nullptr},
        {4, 4, 2, 1, "a2 a1", nullptr, "3"},
        {4, 1, 1, 1, "a1 a2", nullptr, "4"},
        {1, 4, 2, 1, "a2 a1", nullptr, "3"},
        {1, 1, 0, 4, "a2 a1", nullptr, nullptr},
        {2, 2, 1, 1, "a2 a1", "W", nullptr},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        const int a1 = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
        const int a2 = CmlTest::addAtom(ct, 6, 1.05f, 0.0f);
        const int a3 = CmlTest::addAtom(ct, 8, 2.1f, 0.0f);
        const int bond = CmlTest::addBond(ct, a1, a2, c.order);
        // This second bond gives atom 2 more bonds than atom 1, which decides the cases where both
        // directions are equal.
        CmlTest::addBond(ct, a2, a3);
        ct.setBondType(bond, c.type);
        ct.setBondStereoDirection1(bond, c.d1);
        ct.setBondStereoDirection2(bond, c.d2);
        std::unique_ptr<Element> root = CmlTest::parseTree(CmlTest::writeCml(ct, false));
        ASSERT_TRUE(root);
        // The bond under test was added first, so it is the first child of the bondArray. The
        // pointer is borrowed from the tree in root.
        const Element* written = root->child("molecule")->child("bondArray")->children[0].get();
        const std::string what = std::to_string(c.d1) + "/" + std::to_string(c.d2) + " order "
                                 + std::to_string(c.order) + " type " + std::to_string(c.type);
        EXPECT_EQ(written->get("atomRefs2"), c.refs) << what;
        EXPECT_EQ(written->get("order"), std::to_string(c.order)) << what;
        const Element* stereo = written->child("bondStereo");
        // Fatal because the lines below dereference stereo. It also fails when a bondStereo
        // element appears for a bond that should have none.
        ASSERT_EQ(stereo != nullptr, c.stereoText != nullptr || c.conventionValue != nullptr) << what;
        if (c.stereoText) {
            EXPECT_EQ(stereo->text, c.stereoText) << what;
        }
        if (c.conventionValue) {
            EXPECT_EQ(stereo->get("convention"), "MDL") << what;
            EXPECT_EQ(stereo->get("conventionValue"), c.conventionValue) << what;
        }
    }
}

// A collapsed superatom is written in two places: one placeholder atom in the outer molecule, and
// a nested molecule with the real atoms. The placeholder's sgroupRef and the group's id tie them
// together.
TEST(CmlWriter, SuperatomBecomesPlaceholderAndNestedGroup)
{
    CT::MolCT ct;
    const int c1 = CmlTest::addAtom(ct, 6, -2.1f, 0.0f);
    const int c2 = CmlTest::addAtom(ct, 6, -1.05f, 0.0f);
    CmlTest::addBond(ct, c1, c2);
    // The returned index is the ring atom that takes the outside bond. It becomes atom 3 of the
    // table, the placeholder's position, and the other five ring atoms are 4 to 8.
    const int root = CmlTest::addRingSuperatom(ct, "Ph", 0.0f, 0.0f);
    CmlTest::addBond(ct, c2, root);

    std::unique_ptr<Element> document = CmlTest::parseTree(CmlTest::writeCml(ct, false));
    ASSERT_TRUE(document);
    const Element* molecule = document->child("molecule");
    ASSERT_TRUE(molecule);
    // The group sits after the bonds and before the properties, and this order is part of the
    // expected output.
    EXPECT_EQ(molecule->childNames(),
              std::vector<std::string>({"atomArray", "bondArray", "molecule", "propertyList"}));
    EXPECT_EQ(atomIds(*molecule), std::vector<std::string>({"a1", "a2", "a3"}));
    const Element* placeholder = molecule->child("atomArray")->childrenNamed("atom")[2];
    EXPECT_EQ(placeholder->get("elementType"), "R");
    EXPECT_EQ(placeholder->get("sgroupRef"), "sg1");
    EXPECT_EQ(bondRefs(*molecule), std::vector<std::string>({"a1 a2", "a2 a3"}));

    const Element* group = molecule->child("molecule");
    EXPECT_EQ(group->get("id"), "sg1");
    EXPECT_EQ(group->get("role"), "SuperatomSgroup");
    EXPECT_EQ(group->get("title"), "Ph");
    // The outer molecule and its groups share one running molID counter, so the first group gets
    // m2.
    EXPECT_EQ(group->get("molID"), "m2");
    // The root inside its group takes the id after the table's atoms.
    EXPECT_EQ(atomIds(*group), std::vector<std::string>({"a9", "a4", "a5", "a6", "a7", "a8"}));
    const std::vector<const Element*> groupAtoms = group->child("atomArray")->childrenNamed("atom");
    EXPECT_EQ(groupAtoms[0]->get("elementType"), "C");
    // The root is the atom bonded to the outside, so it has attachment point 1 and the other ring
    // atoms have 0.
    EXPECT_EQ(groupAtoms[0]->get("attachmentPoint"), "1");
    for (size_t i = 1; i < groupAtoms.size(); ++i)
        EXPECT_EQ(groupAtoms[i]->get("attachmentPoint"), "0");
    const std::vector<std::string> groupBonds = bondRefs(*group);
    // These are the ring's six bonds. The bond from the chain is not among them, as it belongs to
    // the outer molecule, where it ends at the placeholder a3.
    EXPECT_EQ(groupBonds.size(), 6u);
    EXPECT_EQ(groupBonds[0], "a9 a4");
    EXPECT_EQ(groupBonds[5], "a8 a9");
}

// Expanded, a superatom's atoms and bonds are ordinary ones of the molecule:
// no placeholder, no group molecule, no limit on connecting bonds, and a peer
// reads the drawn molecule, hydrogens included.
TEST(CmlWriter, ExpandedSuperatomsAreOrdinaryAtomsThatOpenBabelReads)
{
    // C1-C2-C3 with OMe on C1 and C3 and a one-atom OH on C2: COCC(O)COC.
    CT::MolCT ct;
    const int c1 = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
    const int c2 = CmlTest::addAtom(ct, 6, 1.05f, 0.0f);
    const int c3 = CmlTest::addAtom(ct, 6, 2.1f, 0.0f);
    CmlTest::addBond(ct, c1, c2);
    CmlTest::addBond(ct, c2, c3);
    CmlTest::addBond(ct, CmlTest::addPairSuperatom(ct, "OMe", 0.0f, 1.05f), c1);
    const int hydroxyl = CmlTest::addAtom(ct, 8, 1.05f, -1.05f);
    // The label alone turns this single oxygen into a superatom, so expansion is also tested on
    // one that has no further atoms.
    CT::FormattedLabel label;
    label.setSymbol("OH");
    ct.setSuperatomFormattedLabel(hydroxyl, label);
    CmlTest::addBond(ct, c2, hydroxyl);
    CmlTest::addBond(ct, CmlTest::addPairSuperatom(ct, "OMe", 2.1f, 1.05f), c3);

    int status = -1;
    // The reference comes from the same obabel program, so the test does not depend on how the
    // installed release orders its canonical SMILES.
    const std::string expected = CmlTest::runCommand("obabel -:'COCC(O)COC' -ocan 2>/dev/null", status);
    ASSERT_EQ(status, 0) << "obabel is needed (package openbabel)";
    for (const bool quillon : {false, true}) {
        const char* what = quillon ? "qln" : "cml";
        // The last argument asks for expanded superatoms. The empty name and the page number -1
        // mean that no title is written.
        const std::string xml = CmlTest::writeCml(ct, quillon, "", -1, true);
        std::unique_ptr<Element> document = CmlTest::parseTree(xml);
        ASSERT_TRUE(document) << what;
        std::vector<const Element*> molecules;
        CmlTest::collectMolecules(*document, molecules);
        ASSERT_EQ(molecules.size(), 1u) << what;
        const Element& molecule = *molecules[0];
        // Ids follow the table: 1 to 3 are the chain, 4 and 5 the first OMe, 6 the hydroxyl, 7 and
        // 8 the second OMe. No extra id is needed, since the roots are written once.
        EXPECT_EQ(atomIds(molecule), std::vector<std::string>({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}))
            << what;
        for (const Element* atom : molecule.child("atomArray")->childrenNamed("atom")) {
            EXPECT_NE(atom->get("elementType"), "R") << what;
            EXPECT_FALSE(atom->has("sgroupRef")) << what;
            EXPECT_FALSE(atom->has("attachmentPoint")) << what;
        }
        EXPECT_EQ(bondRefs(molecule), std::vector<std::string>({"a1 a2", "a2 a3", "a4 a5", "a4 a1", "a2 a6",
                                                                 "a7 a8", "a7 a3"}))
            << what;

        const std::string path = tempPath(std::string("expanded.") + what);
        {
            std::ofstream file(path);
            file << xml;
        }
        const std::string smiles = CmlTest::runCommand("obabel -icml '" + path + "' -ocan 2>/dev/null", status);
        std::remove(path.c_str());
        // Non-fatal, so a failure in one dialect still lets the other one be tested.
        EXPECT_EQ(status, 0) << what;
        // Cutting at the first tab or newline removes the title and line end. If neither occurs,
        // find_first_of returns npos and substr keeps the whole string.
        EXPECT_EQ(smiles.substr(0, smiles.find_first_of("\t\n")), expected.substr(0, expected.find_first_of("\t\n")))
            << what;
    }
}

// The Quillon dialect writes at most two bonds between a molecule and its superatoms here, while
// plain CML writes all three.
TEST(CmlWriter, ConnectingBondLimitAppliesToQuillonOnly)
{
    // Three superatoms, each bonded from its own root to a chain atom.
    CT::MolCT ct;
    const int c1 = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
    const int c2 = CmlTest::addAtom(ct, 6, 1.05f, 0.0f);
    const int c3 = CmlTest::addAtom(ct, 6, 2.1f, 0.0f);
    CmlTest::addBond(ct, c1, c2);
    CmlTest::addBond(ct, c2, c3);
    const int chain[] = {c1, c2, c3};
    const char* labels[] = {"OMe", "OEt", "OPr"};
    for (int i = 0; i < 3; ++i) {
        const int root = CmlTest::addPairSuperatom(ct, labels[i], 1.05f * static_cast<float>(i), 1.05f);
        CmlTest::addBond(ct, root, chain[i]);
    }
    struct Case {
        bool quillon;
        size_t bonds;
    };
    // Two chain bonds plus three connecting bonds make 5 in CML. In the Quillon form the third
    // connecting bond is dropped, which leaves 4.
    for (const Case& c : {Case{false, 5u}, Case{true, 4u}}) {
        std::unique_ptr<Element> document = CmlTest::parseTree(CmlTest::writeCml(ct, c.quillon));
        ASSERT_TRUE(document);
        std::vector<const Element*> molecules;
        CmlTest::collectMolecules(*document, molecules);
        // One outer molecule and three groups. The code below relies on the outer one being listed
        // first, so that index i is the i-th group.
        ASSERT_EQ(molecules.size(), 4u);
        EXPECT_EQ(bondRefs(*molecules[0]).size(), c.bonds) << (c.quillon ? "qln" : "cml");
        // Every group numbers its own attachment atom 1.
        for (size_t i = 1; i < molecules.size(); ++i) {
            const Element* first = molecules[i]->child("atomArray")->child("atom");
            // The third group loses its connecting bond in the Quillon form, so its root is no
            // longer an attachment atom and is marked 0.
            const std::string expected = (c.quillon && i == 3) ? "0" : "1";
            EXPECT_EQ(first->get("attachmentPoint"), expected) << i;
        }
    }
}

// Two tables go through one writer, to check that R-group numbers and molecule ids continue from
// the first table to the second.
TEST(CmlWriter, RgroupMembersFollowTheirMoleculeAndNumbersRunOnThroughTheDocument)
{
    // Root: C-R1 and C-R2; R1 and R2 each have one member (C-O, attached at its C).
    auto makeMember = [](CT::MolCT& member) {
        const int c = CmlTest::addAtom(member, 6, 0.0f, 0.0f);
        const int o = CmlTest::addAtom(member, 8, 1.05f, 0.0f);
        CmlTest::addBond(member, c, o);
    };
    auto makeRoot = [&](CT::MolCT& ct, int rgroups) {
        const int c = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
        for (int r = 1; r <= rgroups; ++r) {
            const int id = ct.getGenericDescriptor().addRgroupLabel("R" + std::to_string(r));
            const int atom = CmlTest::addAtom(ct, 6, 1.05f * static_cast<float>(r), 0.0f);
            // The atom starts as an ordinary carbon and becomes an R-group position through this
            // id, so it is expected as element "R" with a matching rgroupRef.
            ct.setAtomRgroupId(atom, id, true);
            CmlTest::addBond(ct, c, atom);
            CT::MolCT member;
            makeMember(member);
            // The set {1} names atom 1 of the member, its carbon, as the attachment atom. The
            // written member therefore has point 1 on the carbon and 0 on the oxygen.
            ct.getGenericDescriptor().addRgroupSubstitution(id, &member, CT::RgroupConnectionType(std::set<int>{1}));
        }
    };
    CT::MolCT first;
    makeRoot(first, 2);
    CT::MolCT second;
    makeRoot(second, 1);

    IO::Cml::CmlWriter writer;
    writer.setQuillonMode(true);
    writer.setFlagWriteSingleMolecule(false);
    std::ostringstream out;
    writer.setStream(out);
    ASSERT_TRUE(writer.writeProlog());
    writer.setMolCT(first, true);
    ASSERT_TRUE(writer.writeMolecule());
    writer.setMolCT(second, true);
    ASSERT_TRUE(writer.writeMolecule());
    ASSERT_TRUE(writer.writeEpilog());

    std::unique_ptr<Element> root = CmlTest::parseTree(out.str());
    ASSERT_TRUE(root);
    const std::vector<const Element*> documents = root->childrenNamed("QDocument");
    // Each writeMolecule adds a QDocument of its own, in which the R-groups stand beside their
    // molecule and not inside it.
    ASSERT_EQ(documents.size(), 2u);
    const Element* structure = documents[0]->child("QChemicalStruct");
    EXPECT_EQ(structure->childNames(), std::vector<std::string>({"molecule", "Rgroup", "Rgroup"}));
    const std::vector<const Element*> atoms = structure->child("molecule")->child("atomArray")->childrenNamed("atom");
    EXPECT_EQ(atoms[1]->get("elementType"), "R");
    EXPECT_EQ(atoms[1]->get("rgroupRef"), "1");
    EXPECT_EQ(atoms[2]->get("rgroupRef"), "2");
    const Element* rgroup = structure->child("Rgroup");
    EXPECT_EQ(rgroup->get("rgroupID"), "1");
    const Element* member = rgroup->child("molecule");
    EXPECT_FALSE(member->has("title"));
    const std::vector<const Element*> memberAtoms = member->child("atomArray")->childrenNamed("atom");
    EXPECT_EQ(memberAtoms[0]->get("attachmentPoint"), "1");
    EXPECT_EQ(memberAtoms[1]->get("attachmentPoint"), "0");

    // The second molecule numbers its R-groups after the first one's two.
    const Element* secondStructure = documents[1]->child("QChemicalStruct");
    EXPECT_EQ(secondStructure->child("molecule")->child("atomArray")->childrenNamed("atom")[1]->get("rgroupRef"),
              "3");
    EXPECT_EQ(secondStructure->child("Rgroup")->get("rgroupID"), "3");
    std::vector<const Element*> molecules;
    CmlTest::collectMolecules(*root, molecules);
    // The first table gives three molecules, the root and two members, and the second gives two.
    // Their molIDs run from m1 to m5 in document order.
    ASSERT_EQ(molecules.size(), 5u);
    for (size_t i = 0; i < molecules.size(); ++i)
        EXPECT_EQ(molecules[i]->get("molID"), "m" + std::to_string(i + 1));
}

// Each attachment of a sub-molecule atom is written as an extra "*" atom bonded to its host. The
// two real atoms and eleven attachments make 13 atoms, and the one real bond and eleven extra ones
// make 12 bonds.
TEST(CmlWriter, SubMoleculeAtomWithManyAttachmentsGetsPseudoAtoms)
{
    CT::SubMolCT ct;
    const int atom = CmlTest::addAtom(ct, 6, 0.0f, 0.0f);
    const int other = CmlTest::addAtom(ct, 8, 1.05f, 0.0f);
    CmlTest::addBond(ct, atom, other);
    for (int i = 0; i < 11; ++i)
        ct.addAttachment(atom, 1, -1);

    std::unique_ptr<Element> root = CmlTest::parseTree(CmlTest::writeCml(ct, false));
    ASSERT_TRUE(root);
    const Element* molecule = root->child("molecule");
    const std::vector<const Element*> atoms = molecule->child("atomArray")->childrenNamed("atom");
    ASSERT_EQ(atoms.size(), 13u);
    EXPECT_EQ(atoms[0]->get("attachmentPoint"), "1");
    EXPECT_EQ(atoms[0]->get("attachmentOrder"), "0");
    for (int i = 0; i < 11; ++i) {
        const Element* pseudo = atoms[static_cast<size_t>(i) + 1];
        // Pseudo atoms take the ids after the table's two atoms, so they are a3 to a13. They are
        // written right behind their host, which is why a2 comes last and document order differs
        // from id order.
        EXPECT_EQ(pseudo->get("id"), "a" + std::to_string(3 + i));
        EXPECT_EQ(pseudo->get("elementType"), "*");
        EXPECT_EQ(pseudo->get("attachmentOrder"), std::to_string(i + 1));
    }
    EXPECT_EQ(atoms[12]->get("id"), "a2");
    EXPECT_EQ(atoms[12]->get("attachmentPoint"), "0");
    const std::vector<std::string> bonds = bondRefs(*molecule);
    ASSERT_EQ(bonds.size(), 12u);
    EXPECT_EQ(bonds[1], "a1 a3");
    EXPECT_EQ(bonds[11], "a1 a13");
}

TEST(CmlWriter, OnlyASubMoleculeTableGetsAttachmentPointsAndPseudoAtoms)
{
    // The same store on a plain table is not written: the table's type decides.
    CT::MolCT plain;
    CmlTest::makeEthanol(plain);
    CT::SubMoleculePropertyStoreType store;
    // Gives atom 1 one attachment, so a writer that looked at the store alone would add attributes
    // and a pseudo atom here.
    store.mAttachments[1].mBondOrders.push_back(1);
    plain.setSubMoleculeProperty(CT::SubMoleculePropertyType(store));
    std::unique_ptr<Element> root = CmlTest::parseTree(CmlTest::writeCml(plain, false));
    ASSERT_TRUE(root);
    std::vector<const Element*> atoms = root->child("molecule")->child("atomArray")->childrenNamed("atom");
    ASSERT_EQ(atoms.size(), 3u);
    for (const Element* atom : atoms) {
        EXPECT_FALSE(atom->has("attachmentPoint"));
        EXPECT_FALSE(atom->has("attachmentOrder"));
    }

    // A sub-molecule table numbers its attachment atoms from 1 and marks the
    // others with 0, with no store at all too.
    CT::SubMolCT fragment;
    CmlTest::makeEthanol(fragment);
    fragment.addAttachment(1, 1, 0);
    fragment.addAttachment(3, 1, 2);
    root = CmlTest::parseTree(CmlTest::writeCml(fragment, false));
    ASSERT_TRUE(root);
    atoms = root->child("molecule")->child("atomArray")->childrenNamed("atom");
    // Three real atoms and one pseudo atom for each of the two attachments.
    ASSERT_EQ(atoms.size(), 5u);
    // Each pseudo atom follows its host, a4 after a1 and a5 after a3. Attachment points count the
    // attached atoms in turn, so a3 is 2, and the pseudo atoms themselves are marked 0.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a1", "1"}, {"a4", "0"}, {"a2", "0"}, {"a3", "2"}, {"a5", "0"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(atoms[i]->get("id"), expected[i].first) << i;
        EXPECT_EQ(atoms[i]->get("attachmentPoint"), expected[i].second) << i;
    }
    EXPECT_EQ(atoms[1]->get("attachmentOrder"), "1");
    EXPECT_EQ(atoms[4]->get("attachmentOrder"), "2");

    CT::SubMolCT bare;
    CmlTest::makeEthanol(bare);
    root = CmlTest::parseTree(CmlTest::writeCml(bare, false));
    ASSERT_TRUE(root);
    atoms = root->child("molecule")->child("atomArray")->childrenNamed("atom");
    ASSERT_EQ(atoms.size(), 3u);
    for (const Element* atom : atoms)
        EXPECT_EQ(atom->get("attachmentPoint"), "0");
}

// One writer goes through two different failures and must then produce a correct document without
// being set up again.
TEST(CmlWriter, FailedWriteDoesNotSpoilTheNextOne)
{
    CT::MolCT ct;
    CmlTest::makeEthanol(ct);
    IO::Cml::CmlWriter writer;
    writer.setQuillonMode(false);
    writer.setMolCT(ct, true);
    EXPECT_FALSE(writer.writeMolecule()) << "no stream";

    // A control character cannot be serialised as XML 1.0.
    ct.setUnrecognizedAtom(1);
    ct.setAtomSymbol(1, "A\x01");
    std::ostringstream bad;
    writer.setStream(bad);
    EXPECT_FALSE(writer.writeMolecule());

    // Only the symbol and the stream change. The table is not handed over again, so the writer
    // must have kept its table and dialect and left out anything from the failed attempt.
    ct.setAtomSymbol(1, "Ab");
    std::ostringstream good;
    writer.setStream(good);
    ASSERT_TRUE(writer.writeMolecule());
    std::unique_ptr<Element> root = CmlTest::parseTree(good.str());
    ASSERT_TRUE(root);
    EXPECT_EQ(onlyAtom(*root)->get("label"), "Ab");
}
