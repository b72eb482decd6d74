/*
 * Checks the data items that the SDfile writer puts between "M  END" and the "$$$$" line, and that
 * other programs can read the result. Molecules from buildChain go into a writer together with the
 * document context, and dataBlocks cuts the output back into lists of lines to compare. The
 * stream, the molecule and the context are set first; writeMolecule then appends one record, whose
 * items carry a record number that runs on until reset. The Open Babel and RDKit checks run only
 * where those programs are installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "MdlTestSupport.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/mdl/MdlSdfileWriterImp.h"

using MdlTest::splitLines;

namespace {

const char* const kObabel = "/usr/bin/obabel";
const char* const kPython = "/usr/bin/python3";

int addAtom(CT::MolCT& ct, int element, float x, float y)
{
    int atom = ct.addAtom();
    ct.setAtomElement(atom, element);
    ct.setAtomXY(atom, x, y);
    return atom;
}

// Builds a zigzag carbon chain: length 3 gives atoms at (0, 0), (1, 0.5) and (2, 0) with two
// single bonds. The -1 in previous marks that there is no atom yet to bond to.
void buildChain(CT::MolCT& ct, int length)
{
    int previous = -1;
    for (int i = 0; i < length; ++i) {
        int atom = addAtom(ct, 6, static_cast<float>(i), static_cast<float>(i % 2) * 0.5f);
        if (previous != -1) {
            int bond = ct.addBond(previous, atom).first;
            ct.setBondType(bond, 1);
            ct.setBondOrder(bond, 1);
        }
        previous = atom;
    }
}

// The lines after "M  END" of every record, one vector per record.
std::vector<std::vector<std::string>> dataBlocks(const std::string& sdfile)
{
    std::vector<std::vector<std::string>> blocks;
    bool inData = false;
    for (const std::string& line : splitLines(sdfile)) {
        if (line == "M  END") {
            blocks.emplace_back();
            inData = true;
            continue;
        }
        // The line is stored before the delimiter test, so "$$$$" becomes the last line of its
        // block. The header and atom lines of the next record are then passed over until its "M
        // END".
        if (inData)
            blocks.back().push_back(line);
        if (line == "$$$$")
            inData = false;
    }
    return blocks;
}

} // namespace

TEST(MdlSdfileWriter, RecordCarriesItsDataItemsAndDelimiter)
{
    CT::MolCT faulty;
    buildChain(faulty, 3);
    faulty.setFaulty(true);
    CT::MolCT second;
    buildChain(second, 2);

    std::ostringstream out;
    IO::Mdl::MdlSdfileWriter writer;
    writer.setStream(out);
    writer.reset();
    writer.setPageId(2);
    writer.setMoleculeId(5);
    writer.setDocumentLocation("");
    writer.setMolCT(faulty, true);
    ASSERT_TRUE(writer.writeMolecule());
    // The setters run in another order than for the first record, yet the expected items keep one
    // order: location, page, structure number, faulty flag. An empty location and a structure
    // number of 0 produce no item.
    writer.setMolCT(second, true);
    writer.setDocumentLocation("/docs/paper.pdf");
    writer.setPageId(3);
    writer.setMoleculeId(0);
    ASSERT_TRUE(writer.writeMolecule());

    std::vector<std::vector<std::string>> blocks = dataBlocks(out.str());
    ASSERT_EQ(blocks.size(), 2u) << out.str();
    const std::vector<std::string> first = {"> 1 <PAGE.NUMBER>", "2", "", "> 1 <STRUCTURE.NUMBER>", "5", "",
                                            "> 1 <FAULTY>", "YES", "", "$$$$"};
    EXPECT_EQ(blocks[0], first);
    const std::vector<std::string> next = {"> 2 <DOCUMENT.LOCATION>", "/docs/paper.pdf", "", "> 2 <PAGE.NUMBER>",
                                           "3", "", "> 2 <FAULTY>", "NO", "", "$$$$"};
    EXPECT_EQ(blocks[1], next);

    // reset starts the numbering again.
    std::ostringstream again;
    writer.setStream(again);
    writer.reset();
    ASSERT_TRUE(writer.writeMolecule());
    // Neither the location nor the page number of the record before turns up ahead of FAULTY. The
    // molecule survives the reset, as the write succeeds without a new setMolCT.
    EXPECT_EQ(dataBlocks(again.str()).at(0).at(0), "> 1 <FAULTY>");
}

TEST(MdlSdfileWriter, CoordinateAndTableItemsFollowTheirFlags)
{
    struct Case {
        const char* name;
        bool coordinates;
        bool insideTable;
        bool moleculeInsideTable;
        int pageWidth;
        int imageWidth;
        int x;
        std::vector<std::string> expected;
    };
    // Zero is treated in two ways: a page width of 0 leaves PAGE.WIDTH out, but an X of 0 is a
    // real position and is written. For X and the image width, -1 leaves the item out. The
    // writer's flag decides whether INSIDE.TABLE appears, and the molecule decides between YES and
    // NO.
    const Case cases[] = {
        {"flags off", false, false, false, 600, 300, 0, {"> 1 <FAULTY>", "NO", "", "$$$$"}},
        {"box at the origin, no page width",
         true,
         false,
         false,
         0,
         300,
         0,
         {"> 1 <FAULTY>", "NO", "", "> 1 <PAGE.HEIGHT>", "800", "", "> 1 <IMAGE.WIDTH>", "300", "",
          "> 1 <IMAGE.HEIGHT>", "200", "", "> 1 <X>", "0", "", "> 1 <Y>", "0", "", "> 1 <WIDTH>", "40", "",
          "> 1 <HEIGHT>", "30", "", "$$$$"}},
        {"unset box values are left out",
         true,
         false,
         false,
         600,
         -1,
         -1,
         {"> 1 <FAULTY>", "NO", "", "> 1 <PAGE.WIDTH>", "600", "", "> 1 <PAGE.HEIGHT>", "800", "",
          "> 1 <IMAGE.HEIGHT>", "200", "", "> 1 <Y>", "0", "", "> 1 <WIDTH>", "40", "", "> 1 <HEIGHT>", "30", "",
          "$$$$"}},
        {"inside table without interpretation data", false, true, false, 0, 0, 0,
         {"> 1 <FAULTY>", "NO", "", "> 1 <INSIDE.TABLE>", "NO", "", "$$$$"}},
        {"inside table", false, true, true, 0, 0, 0,
         {"> 1 <FAULTY>", "NO", "", "> 1 <INSIDE.TABLE>", "YES", "", "$$$$"}},
    };
    for (const Case& c : cases) {
        CT::MolCT ct;
        buildChain(ct, 2);
        if (c.moleculeInsideTable)
            ct.setInsideTable(true);
        std::ostringstream out;
        // A new writer per case starts at record 1 and carries no flag over from the case before.
        IO::Mdl::MdlSdfileWriter writer;
        writer.setStream(out);
        writer.setMolCT(ct, true);
        writer.setFlagWriteCoordinateProperties(c.coordinates);
        writer.setFlagWriteInsideTableProperty(c.insideTable);
        writer.setDocumentPageWidth(c.pageWidth);
        writer.setDocumentPageHeight(800);
        writer.setDocumentImageWidth(c.imageWidth);
        writer.setDocumentImageHeight(200);
        writer.setDocumentMoleculeX(c.x);
        writer.setDocumentMoleculeY(0);
        writer.setDocumentMoleculeWidth(40);
        writer.setDocumentMoleculeHeight(30);
        ASSERT_TRUE(writer.writeMolecule()) << c.name;
        EXPECT_EQ(dataBlocks(out.str()).at(0), c.expected) << c.name;
    }
}

TEST(MdlSdfileWriter, VocabularyNamesOnlyTheDocumentContext)
{
    IO::Mdl::MdlSdfileProperties properties;
    EXPECT_STREQ(properties.getName(IO::BaseStreamProperties::DocumentStyleProperty), "");
    // The loop relies on consecutive enumerators from UnrecognizedAtomProperty to NoProperty and
    // includes both ends. Giving a name to a property in that range makes it fail.
    for (int p = IO::BaseStreamProperties::UnrecognizedAtomProperty; p <= IO::BaseStreamProperties::NoProperty; ++p)
        EXPECT_STREQ(properties.getName(static_cast<IO::BaseStreamProperties::PropertyEnumType>(p)), "") << p;
    EXPECT_STREQ(IO::Mdl::getMdlSdfileDelimiter(), "$$$$");
}

TEST(MdlSdfileWriter, FailsWithoutAStream)
{
    CT::MolCT ct;
    buildChain(ct, 2);
    IO::Mdl::MdlSdfileWriter writer;
    writer.setMolCT(ct, true);
    // The molecule is set, so the missing stream alone accounts for the failure, which is reported
    // as false.
    EXPECT_FALSE(writer.writeMolecule());
}

TEST(MdlSdfileWriter, TwoRecordsReadBackInObabelAndRdkit)
{
    CT::MolCT three;
    buildChain(three, 3);
    three.setClashedAtom(2, true); // marks the molecule faulty
    CT::MolCT five;
    buildChain(five, 5);

    std::ostringstream out;
    IO::Mdl::MdlSdfileWriter writer;
    writer.setProgramName("Talvo Batch");
    writer.setStream(out);
    writer.setCdxDocumentStyle(IO::Cdx::StyleSynthesisSynlettDocument);
    writer.setFlagWriteCoordinateProperties(true);
    writer.setDocumentLocation("/docs/paper.pdf");
    writer.setPageId(1);
    writer.setMolCT(three, true);
    ASSERT_TRUE(writer.writeMolecule());
    writer.setPageId(2);
    writer.setMolCT(five, true);
    ASSERT_TRUE(writer.writeMolecule());

    MdlTest::TempDir dir;
    const std::string path = dir.file("two.sdf");
    MdlTest::writeFile(path, out.str());

    if (MdlTest::programExists(kObabel)) {
        std::string counts =
            MdlTest::run(std::string(kObabel) + " -isdf " + path + " -otxt --append atoms 2>/dev/null");
        // Each line: the molecule name, then the atom count.
        std::vector<std::string> atomCounts;
        // Takes what follows the last space, so "name 3" gives "3". Without a space find_last_of
        // returns npos, and npos + 1 wraps to 0, which keeps the whole line.
        for (const std::string& line : splitLines(counts))
            atomCounts.push_back(line.substr(line.find_last_of(' ') + 1));
        EXPECT_EQ(atomCounts, (std::vector<std::string>{"3", "5"})) << counts;
    }
    if (MdlTest::programExists(kPython)) {
        // Prints one line per record, such as "3 YES 1" for atom count, FAULTY and PAGE.NUMBER. A
        // record that RDKit cannot parse prints None, which fails the comparison below instead of
        // stopping the script.
        std::string script = "from rdkit import Chem, RDLogger\n"
                             "RDLogger.DisableLog('rdApp.*')\n"
                             "for m in Chem.SDMolSupplier('" + path + "'):\n"
                             "    print(m.GetNumAtoms(), m.GetProp('FAULTY'), m.GetProp('PAGE.NUMBER')) if m else print(None)\n";
        MdlTest::writeFile(dir.file("read.py"), script);
        int status = 0;
        // Error output is merged in because a missing module is recognised by Python's import
        // message. The skip comes after the Open Babel counts have been compared, so it does not
        // bypass them.
        std::string result = MdlTest::run(std::string(kPython) + " " + dir.file("read.py") + " 2>&1", &status);
        if (result.find("No module named") != std::string::npos)
            GTEST_SKIP() << "RDKit is not installed";
        EXPECT_EQ(splitLines(result), (std::vector<std::string>{"3 YES 1", "5 NO 2"})) << result;
    }
}
