/*
 * Tests reading CDXML drawings into molecule tables. Most tests build a small document as a
 * string, run it through a reader, and inspect the atoms, bonds, labels and R-groups that result.
 * Two tests use 30 drawings on disk instead: one compares them with known SMILES through RDKit,
 * the other with the binary CDX reader's result. Both go by way of molfiles and skip themselves
 * when Python, or the encoder the second one needs, is missing. The last group reuses one reader
 * for several documents, so state left over from a read would show.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/cdx/xml/CdxmlReader.h"
#include "molgraph/cdx/xml/CdxmlReaderImp.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"

#include "../../mdl/MdlTestSupport.h"
#include "support/MolfileBlock.h"

using IO::Cdxml::CdxmlReader;
using MolgraphTest::writeMolfile;

namespace {

const std::string kDataDir = std::string(TALVO_SOURCE_DIR) + "/tests/data/cdxml";

// Copies the ids out of the iterator range so that tests can loop over them or take the first one.
std::vector<int> atoms(const CT::MolCT& ct)
{
    std::vector<int> ids;
    CT::MolCT::AtomRangeType range = ct.allAtoms();
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

std::vector<int> bonds(const CT::MolCT& ct)
{
    std::vector<int> ids;
    CT::MolCT::BondRangeType range = ct.allBonds();
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

// Only atoms of type 1 are considered, and the first match wins. The result is -1 when there is
// none, which tests also use to prove that an element is absent.
int atomWithElement(const CT::MolCT& ct, int element)
{
    for (int atom : atoms(ct))
        if (ct.getAtomType(atom) == 1 && ct.getAtomElement(atom) == element)
            return atom;
    return -1;
}

// The caller owns the reader, so tests can carry one reader over several documents. The stream
// lives only for this call, which is why a new one is set before each read.
bool readWith(CdxmlReader& reader, const std::string& xml, CT::MolCT& ct)
{
    std::istringstream in(xml);
    reader.setStream(in);
    reader.setMolCT(ct, true);
    return reader.readMolecule();
}

// Uses a new reader each time, so nothing from an earlier document can affect the result.
bool readCdxml(const std::string& xml, CT::MolCT& ct)
{
    CdxmlReader reader;
    return readWith(reader, xml, ct);
}

// Hands the reader a list instead of a single table, so a document with several fragments can
// yield several tables.
bool readCdxmlList(const std::string& xml, std::list<CT::MolCT>& tables)
{
    std::istringstream in(xml);
    CdxmlReader reader;
    reader.setStream(in);
    reader.setMolCTList(&tables);
    return reader.readMolecule();
}

// The root name goes into both the start and the end tag, so a test can vary its case and the XML
// stays well formed. The declaration with its line break is 22 characters long, a length the DTD
// test relies on to cut it off.
std::string document(const std::string& body, const std::string& root = "CDXML")
{
    return "<?xml version=\"1.0\"?>\n<" + root + "><page>" + body + "</page></" + root + ">\n";
}

using MdlTest::readFile;
using MdlTest::run;
using MdlTest::TempDir;

// The atom and bond blocks of a molfile: the lines after the header.
std::string connectionTableOf(const std::string& molfile)
{
    std::istringstream in(molfile);
    std::string line, table;
    for (int index = 0; std::getline(in, line); ++index)
        if (index >= 3)
            table += line + "\n";
    return table;
}

} // namespace

// ---- peer files ---------------------------------------------------------------

TEST(CdxmlReaderPeerFiles, ThirtyObabelDrawingsKeepTheirSmiles)
{
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is missing";
    TempDir dir;
    std::ifstream list((kDataDir + "/molecules.smi").c_str());
    std::string smiles, name;
    std::ostringstream script;
    // The script reads pairs of SMILES and molfile path, and prints a line starting with "same" or
    // "DIFFERENT" for each. Both sides are turned into canonical SMILES, so atom order does not
    // matter. With isomericSmiles=False, stereo marks and isotopes are left out of the comparison.
    script << "import sys\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
           << "def can(m):\n    return Chem.MolToSmiles(m, isomericSmiles=False) if m else 'NONE'\n"
           << "for line in open(sys.argv[1]):\n"
           << "    smiles, molfile = line.split()\n"
           << "    a = can(Chem.MolFromSmiles(smiles))\n"
           << "    b = can(Chem.MolFromMolFile(molfile))\n"
           << "    print(('same ' if a == b else 'DIFFERENT ') + molfile + ' ' + a + ' ' + b)\n";
    // The temporary stream is destroyed at the end of the statement, so the script is complete on
    // disk before Python opens it. The molfiles below are written the same way.
    std::ofstream((dir.file("compare.py")).c_str()) << script.str();
    std::ofstream pairs(dir.file("pairs.txt").c_str());
    int count = 0;
    // Drawings are matched to the list by position, not by name: the first line belongs to
    // m01.cdxml, the second to m02.cdxml. Reordering the list would pair the wrong molecules.
    while (list >> smiles >> name) {
        ++count;
        char file[16];
        std::snprintf(file, sizeof file, "m%02d", count);
        CT::MolCT ct;
        ASSERT_TRUE(readCdxml(readFile(kDataDir + "/" + file + ".cdxml"), ct)) << name;
        EXPECT_GT(ct.atomCount(), 0) << name;
        const std::string molfile = writeMolfile(ct);
        ASSERT_FALSE(molfile.empty()) << name;
        std::ofstream(dir.file(std::string(file) + ".mol").c_str()) << molfile;
        pairs << smiles << " " << dir.file(std::string(file) + ".mol") << "\n";
    }
    // Python reads this file next, so it must be closed first; otherwise its last lines could
    // still be in the buffer.
    pairs.close();
    // Also catches a missing or empty list file, for which the loop would run zero times and check
    // nothing.
    ASSERT_EQ(count, 30);
    int status = -1;
    const std::string report =
        run("/usr/bin/python3 " + dir.file("compare.py") + " " + dir.file("pairs.txt"), &status);
    ASSERT_EQ(status, 0) << "RDKit comparison failed to run (is python3-rdkit installed?)";
    std::istringstream lines(report);
    std::string line;
    int same = 0;
    // rfind with position 0 can match only at the start of the line, so it acts as a prefix test.
    // A failing line is printed whole and shows both SMILES.
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("same ", 0), 0u) << line;
        same += line.rfind("same ", 0) == 0 ? 1 : 0;
    }
    // The loop checks just the lines that arrived; this count makes a short or empty report fail
    // too.
    EXPECT_EQ(same, 30);
}

// Encodes each CDXML drawing to binary CDX in a temporary directory, reads both forms, and expects
// identical connection tables. Since the texts are compared, both readers must also produce atoms
// and bonds in the same order.
TEST(CdxmlReaderPeerFiles, SameDrawingsAsBinaryCdxGiveTheSameMolfiles)
{
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is missing";
    const std::string encoder = std::string(TALVO_SOURCE_DIR) + "/tests/tools/cdx/cdx_encode.py";
    if (::access(encoder.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the CDX encoder is missing";
    TempDir dir;
    for (int i = 1; i <= 30; ++i) {
        char file[16];
        std::snprintf(file, sizeof file, "m%02d", i);
        const std::string cdxml = kDataDir + "/" + file + ".cdxml";
        const std::string cdx = dir.file(std::string(file) + ".cdx");
        int status = -1;
        run("/usr/bin/python3 " + encoder + " cdxml " + cdxml + " " + cdx, &status);
        ASSERT_EQ(status, 0) << file;

        CT::MolCT fromXml;
        ASSERT_TRUE(readCdxml(readFile(cdxml), fromXml)) << file;
        CT::MolCT fromBinary;
        {
            // Binary mode keeps the bytes as they are. The inner scope ends the reader and its
            // stream before the table is used for the comparison.
            std::ifstream in(cdx.c_str(), std::ios::binary);
            IO::Cdx::CdxReader reader(true);
            reader.setStream(in);
            reader.setMolCT(fromBinary, true);
            ASSERT_TRUE(reader.readMolecule()) << file;
        }
        EXPECT_EQ(connectionTableOf(writeMolfile(fromXml)), connectionTableOf(writeMolfile(fromBinary))) << file;
    }
}

// ---- hand-written documents ---------------------------------------------------

TEST(CdxmlReaderDocuments, NodesAndBondsReachTheTable)
{
    const std::string xml = document(
        "<fragment id=\"4\">"
        "<n id=\"5\" p=\"10.7 -20.9\" Element=\"8\" Charge=\"-1\"/>"
        "<n id=\"6\" p=\"40 20\"/>"
        "<n id=\"7\" p=\"70 20\" Element=\"7\" Isotope=\"15\" NumHydrogens=\"2\"/>"
        "<b id=\"8\" B=\"5\" E=\"6\" Order=\"2\"/>"
        "<b id=\"9\" B=\"6\" E=\"7\" Order=\"3\"/>"
        "</fragment>");
    CT::MolCT ct;
    ASSERT_TRUE(readCdxml(xml, ct));
    ASSERT_EQ(ct.atomCount(), 3);
    ASSERT_EQ(ct.bondCount(), 2);
    // Atoms are found by element because ids in the document, such as 5, need not be ids in the
    // table. Node 6 has no Element attribute and must come out as carbon.
    const int oxygen = atomWithElement(ct, 8);
    const int carbon = atomWithElement(ct, 6);
    const int nitrogen = atomWithElement(ct, 7);
    ASSERT_NE(oxygen, -1);
    ASSERT_NE(carbon, -1);
    ASSERT_NE(nitrogen, -1);
    EXPECT_EQ(ct.getAtomCharge(oxygen), -1);
    // Whole points toward zero, y turned upwards, as from a binary file.
    EXPECT_FLOAT_EQ(ct.getAtomX(oxygen), 10.0f);
    // The y value -20.9 is cut to -20 and then negated to 20; rounding would have given 21. In the
    // same way the carbon's 20 becomes -20.
    EXPECT_FLOAT_EQ(ct.getAtomY(oxygen), 20.0f);
    EXPECT_FLOAT_EQ(ct.getAtomY(carbon), -20.0f);
    EXPECT_EQ(ct.getAtomMass(nitrogen), 15);
    EXPECT_EQ(ct.getAtomLocalHCount(nitrogen), 2);
    // The result pairs a bond id with a flag telling whether the bond exists, so the flag is
    // asserted before the id is used.
    const std::pair<int, bool> double_ = ct.atomsToBond(oxygen, carbon);
    const std::pair<int, bool> triple = ct.atomsToBond(carbon, nitrogen);
    ASSERT_TRUE(double_.second);
    ASSERT_TRUE(triple.second);
    EXPECT_EQ(ct.getBondOrder(double_.first), 2);
    EXPECT_EQ(ct.getBondOrder(triple.first), 3);
}

TEST(CdxmlReaderDocuments, RootNameAndElementNamesIgnoreCase)
{
    // Start and end tags agree in case within an element, as XML requires, but neighbouring
    // elements and attributes are spelled differently. The two nodes must still be found by the
    // bond, which uses lower-case b and e.
    const std::string body = "<FRAGMENT><n id=\"1\" Element=\"9\"/><N id=\"2\" ELEMENT=\"17\"/>"
                             "<B b=\"1\" e=\"2\"/></FRAGMENT>";
    for (const std::string& root : {std::string("CDXML"), std::string("cdxml"), std::string("CdXmL")}) {
        CT::MolCT ct;
        ASSERT_TRUE(readCdxml(document(body, root), ct)) << root;
        EXPECT_EQ(ct.atomCount(), 2) << root;
        EXPECT_EQ(ct.bondCount(), 1) << root;
        EXPECT_NE(atomWithElement(ct, 9), -1) << root;
        EXPECT_NE(atomWithElement(ct, 17), -1) << root;
    }
}

TEST(CdxmlReaderDocuments, FragmentsInsideUnhandledElementsAreRead)
{
    // The same fragment text is used twice, so node ids 1 and 2 repeat in the document. Each copy
    // must still give its own table with its own bond.
    const std::string fragment = "<fragment><n id=\"1\" Element=\"8\"/><n id=\"2\"/><b B=\"1\" E=\"2\"/></fragment>";
    // The fragments sit one level down, in a geometry and a group element, and the group also
    // holds an empty graphic. The free text at the end must not add a third table.
    const std::string xml = document("<geometry id=\"40\">" + fragment + "</geometry>" + "<group id=\"41\"><graphic/>" +
                                     fragment + "</group>" + "<t><s>free text</s></t>");
    std::list<CT::MolCT> tables;
    ASSERT_TRUE(readCdxmlList(xml, tables));
    ASSERT_EQ(tables.size(), 2u);
    for (const CT::MolCT& ct : tables) {
        EXPECT_EQ(ct.atomCount(), 2);
        EXPECT_EQ(ct.bondCount(), 1);
        EXPECT_NE(atomWithElement(ct, 8), -1);
    }
}

TEST(CdxmlReaderDocuments, BondDisplayAndOrderTextsMapToCdxValues)
{
    struct Case {
        const char* attributes;
        int order;
        bool wedgeOnSecondAtom;
    };
    // Order "1.5" is aromatic, which the table keeps as order 0 like binary CDX.
    const Case cases[] = {
        {"Order=\"2\"", 2, false},
        {"Order=\"3\"", 3, false},
        {"Order=\"01\"", 1, false},
        {"Display=\"WedgeEnd\"", 1, true},
        {"display=\"wedgeend\"", 1, true},
    };
    for (const Case& c : cases) {
        const std::string xml = document(std::string("<fragment><n id=\"1\"/><n id=\"2\" p=\"20 0\"/>"
                                                     "<b B=\"1\" E=\"2\" ") +
                                         c.attributes + "/></fragment>");
        CT::MolCT ct;
        ASSERT_TRUE(readCdxml(xml, ct)) << c.attributes;
        ASSERT_EQ(ct.bondCount(), 1) << c.attributes;
        const int bond = bonds(ct).front();
        EXPECT_EQ(ct.getBondOrder(bond), c.order) << c.attributes;
        const int second = ct.bondToAtoms(bond).second;
        const int markOnSecond = ct.bondToAtoms(bond).first == second ? ct.getBondStereoDirection1(bond)
                                                                      : ct.getBondStereoDirection2(bond);
        // A mark of 2 on the second atom stands for the wedge. The cases without a Display
        // attribute must not produce it.
        EXPECT_EQ(markOnSecond == 2, c.wedgeOnSecondAtom) << c.attributes;
    }
}

// ---- labels ---------------------------------------------------------------------

namespace {

// A nickname node 30 whose fragment holds a connection point 40 bonded to
// the carbon 41 of C(=O)O; outside, a methyl carbon 60 is bonded to the node.
std::string carboxylNickname(const std::string& runs)
{
    // The runs are pasted in as raw XML, so callers must escape special characters themselves, as
    // in "C&amp;H2".
    return document("<fragment id=\"5\">"
                    "<n id=\"60\" p=\"0 0\"/>"
                    "<n id=\"30\" p=\"30 0\" NodeType=\"Nickname\"><t id=\"31\">" +
                    runs +
                    "</t><fragment id=\"32\">"
                    "<n id=\"40\" NodeType=\"ExternalConnectionPoint\"/>"
                    "<n id=\"41\" p=\"30 0\"/><n id=\"42\" p=\"40 0\" Element=\"8\"/>"
                    "<n id=\"43\" p=\"30 10\" Element=\"8\"/>"
                    "<b B=\"40\" E=\"41\"/><b B=\"41\" E=\"42\" Order=\"2\"/><b B=\"41\" E=\"43\"/>"
                    "</fragment></n>"
                    "<b id=\"70\" B=\"60\" E=\"30\"/>"
                    "</fragment>");
}

// Returns the first root found, or -1 when the table has no superatom.
int superatomRoot(const CT::MolCT& ct)
{
    for (int atom : atoms(ct))
        if (ct.isSuperatomRoot(atom))
            return atom;
    return -1;
}

// Writes one digit per character of the label, so an expected value can be read against its
// symbol: "0020" for CO2H lowers only the 2. This holds while the position values stay below 10.
std::string positionsOf(const CT::FormattedLabel& label)
{
    std::string text;
    for (auto position : label.getPositions())
        text += static_cast<char>('0' + static_cast<int>(position));
    return text;
}

} // namespace

TEST(CdxmlReaderLabels, NicknameBecomesASuperatomOnItsAttachmentAtom)
{
    CT::MolCT ct;
    ASSERT_TRUE(readCdxml(carboxylNickname("<s face=\"96\">CO2H</s>"), ct));
    // The document has six nodes. The connection point 40 and the nickname node 30 itself
    // disappear, leaving the methyl carbon, the carboxyl carbon and two oxygens.
    EXPECT_EQ(ct.atomCount(), 4) << "the connection point must be gone";
    const int root = superatomRoot(ct);
    ASSERT_NE(root, -1);
    const CT::FormattedLabel& label = ct.getSuperatomFormattedLabel(root);
    EXPECT_EQ(label.getSymbol(), "CO2H");
    EXPECT_EQ(positionsOf(label), "0020");
    int children = 0;
    // The two oxygens are the children. The carboxyl carbon is the root they belong to, so it is
    // not counted among them.
    for (int atom : atoms(ct))
        children += ct.isSuperatomChild(atom, root) ? 1 : 0;
    EXPECT_EQ(children, 2);
    // The outside bond lands on the carboxyl carbon.
    int methyl = -1;
    // The methyl carbon cannot be found by element, since the root is also carbon. It is the one
    // atom that is neither the root nor a child.
    for (int atom : atoms(ct))
        if (atom != root && !ct.isSuperatomChild(atom, root))
            methyl = atom;
    ASSERT_NE(methyl, -1);
    ASSERT_EQ(ct.attachedBondCount(methyl), 1);
    EXPECT_EQ(*ct.attachedAtoms(methyl).first, root);
    EXPECT_EQ(ct.getAtomElement(root), 6);
}

TEST(CdxmlReaderLabels, FacesSetCharacterPositions)
{
    struct Case {
        const char* runs;
        const char* symbol;
        const char* positions; // 0 normal, 1 raised, 2 lowered
    };
    // Face 32 lowers the whole run and 64 raises it, while 96, their sum, lowers just the digits.
    // Face 97 adds 1 to that and the digits stay normal. Consecutive runs join into one symbol,
    // with positions following each run's own face: "CH", a lowered "2" and "O" give "0020". A
    // space and an escaped ampersand each take one position.
    const Case cases[] = {
        {"<s face=\"96\">CO2H</s>", "CO2H", "0020"},
        {"<s face=\"0\">CO2H</s>", "CO2H", "0000"},
        {"<s face=\"1\">CO2H</s>", "CO2H", "0000"},
        {"<s>CO2H</s>", "CO2H", "0000"},
        {"<s face=\"64\">CO2H</s>", "CO2H", "1111"},
        {"<s face=\"32\">CO2H</s>", "CO2H", "2222"},
        {"<s face=\"97\">CO2H</s>", "CO2H", "0000"},
        {"<s face=\"96\">C</s><s face=\"96\">H3</s>", "CH3", "002"},
        {"<s face=\"0\">CH</s><s face=\"32\">2</s><s>O</s>", "CH2O", "0020"},
        {"<s face=\"96\">C O2</s>", "C O2", "0002"},
        {"<s face=\"96\">C&amp;H2</s>", "C&H2", "0002"},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        ASSERT_TRUE(readCdxml(carboxylNickname(c.runs), ct)) << c.runs;
        const int root = superatomRoot(ct);
        ASSERT_NE(root, -1) << c.runs;
        const CT::FormattedLabel& label = ct.getSuperatomFormattedLabel(root);
        EXPECT_EQ(label.getSymbol(), c.symbol) << c.runs;
        EXPECT_EQ(positionsOf(label), c.positions) << c.runs;
    }
}

// Contrasts two nodes with text. The one with an Element attribute stays a plain nitrogen and does
// not take "NH2" as its label, while the GenericNickname node, which has no fragment inside,
// becomes an atom labelled with its text.
TEST(CdxmlReaderLabels, ElementNodeIgnoresItsText)
{
    const std::string xml = document("<fragment><n id=\"1\" Element=\"7\"><t><s face=\"96\">NH2</s></t></n>"
                                     "<n id=\"2\" NodeType=\"GenericNickname\"><t><s>Xy</s></t></n>"
                                     "<b B=\"1\" E=\"2\"/></fragment>");
    CT::MolCT ct;
    ASSERT_TRUE(readCdxml(xml, ct));
    ASSERT_EQ(ct.atomCount(), 2);
    const int nitrogen = atomWithElement(ct, 7);
    ASSERT_NE(nitrogen, -1);
    EXPECT_EQ(ct.getAtomFormattedLabel(nitrogen).getSymbol(), "");
    // The labelled atom is found by elimination, as the document gives it no element to search
    // for.
    int labelled = -1;
    for (int atom : atoms(ct))
        if (atom != nitrogen)
            labelled = atom;
    EXPECT_EQ(ct.getAtomFormattedLabel(labelled).getSymbol(), "Xy");
}

TEST(CdxmlReaderLabels, AlternativeGroupBecomesAnRgroupWithItsSubstitutionsInOrder)
{
    // Node 4 refers to the group through AltGroupID 20. Each fragment in the group is one
    // alternative, made of a halogen bonded to a connection point.
    const std::string xml = document(
        "<altgroup id=\"20\"><t><s>R1</s></t>"
        "<fragment id=\"21\"><n id=\"22\" Element=\"17\"/>"
        "<n id=\"23\" NodeType=\"ExternalConnectionPoint\"/><b B=\"22\" E=\"23\"/></fragment>"
        "<fragment id=\"24\"><n id=\"25\" Element=\"35\"/>"
        "<n id=\"26\" NodeType=\"ExternalConnectionPoint\"/><b B=\"25\" E=\"26\"/></fragment>"
        "</altgroup>"
        "<fragment id=\"1\"><n id=\"2\"/><n id=\"3\" p=\"10 0\"/>"
        "<n id=\"4\" p=\"20 0\" NodeType=\"GenericNickname\" AltGroupID=\"20\"><t><s>R1</s></t></n>"
        "<b B=\"2\" E=\"3\"/><b B=\"3\" E=\"4\"/></fragment>");
    CT::MolCT ct;
    ASSERT_TRUE(readCdxml(xml, ct));
    // R-groups are numbered from 1, but their substitutions are indexed from 0.
    ASSERT_EQ(ct.rgroupCount(), 1);
    EXPECT_EQ(ct.getRgroupFormattedLabel(1).getSymbol(), "R1");
    ASSERT_EQ(ct.getRgroupSubstitutionCount(1), 2);
    const int elements[] = {17, 35};
    for (int k = 0; k < 2; ++k) {
        // The first member points to the alternative's own table and is checked before use. The
        // connection point is gone from it, so one atom remains: chlorine for index 0 and bromine
        // for index 1, as in the document.
        CT::MolCTGenericDescriptor::SubstitutionType s = ct.getRgroupSubstitution(1, k);
        ASSERT_TRUE(s.first) << k;
        ASSERT_EQ(s.first->atomCount(), 1) << k;
        EXPECT_EQ(s.first->getAtomElement(atoms(*s.first).front()), elements[k]) << k;
    }
    // The atom standing for the R-group in the main molecule is identified by its R-group id and
    // keeps the text of its own node.
    int rAtom = -1;
    for (int atom : atoms(ct))
        if (ct.getAtomRgroupId(atom) == 1)
            rAtom = atom;
    ASSERT_NE(rAtom, -1);
    EXPECT_EQ(ct.getAtomFormattedLabel(rAtom).getSymbol(), "R1");
}

TEST(CdxmlReaderLabels, ConnectionOrderSendsOutsideBondsToItsPointsInOrder)
{
    // Points 40 (on O) and 41 (on N); outside F and Cl are bonded to the node in that order.
    struct Case {
        const char* order;
        int fluorinePartner;
        int chlorinePartner;
    };
    // With "41 40" the first outside bond, from F, goes to point 41 and so to N (7), and the Cl
    // bond goes to O (8). Extra white space, a word and the unknown id 99 do not disturb this.
    // Without the attribute the points are used in document order, which swaps the partners.
    const Case cases[] = {
        {" ConnectionOrder=\"41 40\"", 7, 8},
        {" ConnectionOrder=\" 41\t40 junk 99\"", 7, 8},
        {"", 8, 7},
    };
    for (const Case& c : cases) {
        const std::string xml = document(
            std::string("<fragment id=\"5\"><n id=\"30\" NodeType=\"Nickname\"><t><s>Abc</s></t>"
                        "<fragment id=\"31\"") +
            c.order +
            "><n id=\"40\" NodeType=\"ExternalConnectionPoint\"/><n id=\"41\" NodeType=\"ExternalConnectionPoint\"/>"
            "<n id=\"42\" Element=\"8\"/><n id=\"43\" Element=\"7\"/><n id=\"44\"/>"
            "<b B=\"40\" E=\"42\"/><b B=\"41\" E=\"43\"/><b B=\"42\" E=\"44\"/><b B=\"43\" E=\"44\"/>"
            "</fragment></n><n id=\"60\" Element=\"9\"/><n id=\"61\" Element=\"17\"/>"
            "<b B=\"60\" E=\"30\"/><b B=\"61\" E=\"30\"/></fragment>");
        CT::MolCT ct;
        ASSERT_TRUE(readCdxml(xml, ct)) << c.order;
        // O, N and C from the fragment plus F and Cl; the nickname node and both connection points
        // are gone.
        EXPECT_EQ(ct.atomCount(), 5) << c.order;
        const int fluorine = atomWithElement(ct, 9);
        const int chlorine = atomWithElement(ct, 17);
        ASSERT_EQ(ct.attachedBondCount(fluorine), 1) << c.order;
        ASSERT_EQ(ct.attachedBondCount(chlorine), 1) << c.order;
        EXPECT_EQ(ct.getAtomElement(*ct.attachedAtoms(fluorine).first), c.fluorinePartner) << c.order;
        EXPECT_EQ(ct.getAtomElement(*ct.attachedAtoms(chlorine).first), c.chlorinePartner) << c.order;
    }
}

// Unlike a Nickname, an Unspecified node is not replaced by the fragment inside it. The node
// itself stays as a labelled atom and keeps its bond to the fluorine, so two atoms and one bond
// remain.
TEST(CdxmlReaderLabels, UnspecifiedNodeDropsItsFragmentAndKeepsItsText)
{
    const std::string xml = document(
        R"(<fragment><n id="30" NodeType="Unspecified"><t><s>Xyz</s></t>)"
        R"(<fragment><n id="42" Element="8"/><n id="43" Element="7"/><b B="42" E="43"/></fragment></n>)"
        R"(<n id="60" Element="9"/><b B="60" E="30"/></fragment>)");
    CT::MolCT ct;
    ASSERT_TRUE(readCdxml(xml, ct));
    EXPECT_EQ(ct.atomCount(), 2);
    EXPECT_EQ(ct.bondCount(), 1);
    EXPECT_EQ(atomWithElement(ct, 8), -1);
    const int fluorine = atomWithElement(ct, 9);
    ASSERT_NE(fluorine, -1);
    EXPECT_EQ(ct.getAtomFormattedLabel(*ct.attachedAtoms(fluorine).first).getSymbol(), "Xyz");
}

// ---- attributes ---------------------------------------------------------------

TEST(CdxmlReaderAttributes, BoundingBoxIsRoundedToWholePointsInBuilderOrder)
{
    struct Case {
        const char* value;
        bool ok;
        int top, left, bottom, right;
    };
    // The text lists left, top, right, bottom, while the results come back as top, left, bottom,
    // right. So "10.4 20.6 30.5 40" gives top 21, left 10, bottom 40, right 31. Negative values
    // fit adding one half and cutting toward zero: -10.4 becomes -9.9 and then -9. Outer blanks
    // and exponents are accepted, but fewer than four numbers or a word among them fails.
    const Case cases[] = {
        {"10.4 20.6 30.5 40", true, 21, 10, 40, 31},
        {"  1 2 3 4  ", true, 2, 1, 4, 3},
        {"-10.4 -0.6 0.49 1e2", true, 0, -9, 100, 0},
        {"1 2 3", false, 0, 0, 0, 0},
        {"1 2 x 4", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int top = 0, left = 0, bottom = 0, right = 0;
        EXPECT_EQ(IO::Cdxml::CdxmlObjectParser::parseBoundingBox(c.value, top, left, bottom, right), c.ok)
            << c.value;
        // After a failed parse the four results are not compared, so callers should not rely on
        // them either.
        if (!c.ok)
            continue;
        EXPECT_EQ(top, c.top) << c.value;
        EXPECT_EQ(left, c.left) << c.value;
        EXPECT_EQ(bottom, c.bottom) << c.value;
        EXPECT_EQ(right, c.right) << c.value;
    }
}

TEST(CdxmlReaderAttributes, BadValuesAreIgnoredOrReadAsZero)
{
    // Arrows with every attribute, texts that are not numbers, and huge
    // coordinates: the read goes on and the fragment is still built.
    const std::string xml = document(
        R"(<arrow id="9" BoundingBox="10.4 20.6 30.5 40" Head3D="1 2 3" Tail3D="x" LineType="Dashed" )"
        R"(ArrowType="Equilibrium" AngularSize="90" ArrowHeadType="Hollow" ArrowShaftSpacing="300" )"
        R"(ArrowEquilibriumRatio="200" ArrowHeadHead="Full" ArrowHeadTail="None" Dipole="YES" NoGo="Cross"/>)"
        R"(<fragment ConnectionOrder="1 2 x 3">)"
        R"(<n id="1" p="1e300 -1e300" Element="seven" Charge="300" Radical="Doublet" Warning=""/>)"
        R"(<n id="2" p="nan inf" Isotope="-" NumHydrogens="99999999999" AltGroupID=""/>)"
        R"(<b B="1" E="2" Order="1.0" Display="sideways" Unknown="1"/>)"
        R"(</fragment>)");
    CT::MolCT ct;
    ASSERT_TRUE(readCdxml(xml, ct));
    // The checks cover structure and the bond order: both nodes and their bond survive, "1.0"
    // reads as order 1, and the unknown Display text does not prevent the bond. What becomes of
    // coordinates such as 1e300 or nan is not checked.
    EXPECT_EQ(ct.atomCount(), 2);
    ASSERT_EQ(ct.bondCount(), 1);
    EXPECT_EQ(ct.getBondOrder(bonds(ct).front()), 1);
}

// ---- reader state -------------------------------------------------------------

TEST(CdxmlReaderState, MalformedDocumentFailsAndTheNextGoodOneIsRead)
{
    const std::string good = document("<fragment><n id=\"1\" Element=\"8\"/><n id=\"2\"/><b B=\"1\" E=\"2\"/></fragment>");
    // Four ways to fail: an empty stream, a node element left open when its fragment closes, text
    // without markup, and a document that stops early.
    const std::string bad[] = {
        std::string(),
        "<CDXML><page><fragment><n id=\"1\"></fragment></page></CDXML>",
        "not xml at all",
        "<CDXML><page>",
    };
    CdxmlReader reader;
    for (const std::string& xml : bad) {
        CT::MolCT ct;
        EXPECT_FALSE(readWith(reader, xml, ct)) << xml;
        // The good document goes into a new table, so its counts show what this read produced and
        // not what the failed one may have left behind.
        CT::MolCT again;
        ASSERT_TRUE(readWith(reader, good, again)) << "after " << xml;
        EXPECT_EQ(again.atomCount(), 2);
        EXPECT_EQ(again.bondCount(), 1);
    }
}

TEST(CdxmlReaderState, ExternalDtdIsNeverFetched)
{
    // obabel names a DTD on the web; the read must not depend on it, nor on a local file.
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE CDXML SYSTEM \"file:///nonexistent/cdxml.dtd\">\n" +
                            document("<fragment><n id=\"1\"/></fragment>").substr(22);
    CT::MolCT ct;
    EXPECT_TRUE(readCdxml(xml, ct));
    EXPECT_EQ(ct.atomCount(), 1);
}

TEST(CdxmlReaderState, OneReaderReadsManyDocumentsInMultipleMode)
{
    const std::string two = document("<fragment><n id=\"1\" Element=\"8\"/></fragment>"
                                     "<fragment><n id=\"2\" Element=\"7\"/><n id=\"3\"/><b B=\"2\" E=\"3\"/></fragment>");
    CdxmlReader reader;
    // The second round repeats the first on the same reader with a new stream and list. Tables or
    // ids kept from round one would show as wrong counts.
    for (int round = 0; round < 2; ++round) {
        std::list<CT::MolCT> tables;
        std::istringstream in(two);
        reader.setStream(in);
        reader.setMolCTList(&tables);
        ASSERT_TRUE(reader.readMolecule());
        ASSERT_EQ(tables.size(), 2u);
        // The tables come in document order, and a fragment with a single node and no bonds still
        // gets one.
        EXPECT_EQ(tables.front().atomCount(), 1);
        EXPECT_EQ(tables.back().atomCount(), 2);
        EXPECT_NE(atomWithElement(tables.front(), 8), -1);
    }
}
