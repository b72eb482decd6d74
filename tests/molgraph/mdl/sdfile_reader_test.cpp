/*
 * Checks how SDfile text becomes connection tables, either one table for a single target or a list
 * with a table per record. Text built by record() goes through a fresh reader, and the tables are
 * compared mainly by atom count. A reader gets its stream and its target before readMolecule is
 * called. Further tests read from a buffer that cannot seek, from the output of the SDfile writer
 * and from Open Babel.
 */
#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>

#include "MdlReaderTestSupport.h"
#include "MdlTestSupport.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/MolCTStreamFormat.h"
#include "molgraph/io/UniversalTranslator.h"
#include "molgraph/mdl/MdlFormat.h"

using MdlReadTest::atomLine;
using MdlReadTest::bondLine;
using MdlReadTest::molfile;

namespace {

// A record of n carbons in a chain, with the given data block.
std::string record(int carbons, const std::string& data)
{
    std::vector<std::string> atoms;
    std::vector<std::string> bonds;
    for (int i = 0; i < carbons; ++i) {
        atoms.push_back(atomLine(i, 0, "C"));
        // Bond ends count from one while i counts from zero: three carbons give bonds 1-2 and 2-3.
        if (i > 0)
            bonds.push_back(bondLine(i, i + 1, 1));
    }
    // The data goes in unchanged, so it must end with a line break or the delimiter would not
    // start a line.
    return molfile(atoms, bonds) + data + "$$$$\n";
}

bool readList(const std::string& text, std::list<CT::MolCT>& tables)
{
    IO::Mdl::MdlSdfileReader reader;
    return MdlReadTest::readIntoList(reader, text, tables);
}

} // namespace

TEST(MdlSdfileReader, ReadsEveryRecordIntoTheList)
{
    const std::string longValue(200, 'x');
    const std::string twoRecords =
        record(2, "> 1 <DOCUMENT.LOCATION>\n" + longValue + "\n\n> 1 <FAULTY>\nNO\n\n") + record(3, "> 2 <FAULTY>\nYES\n\n");
    struct Case {
        const char* name;
        std::string text;
        bool result;
        std::vector<int> atoms; // per table
    };
    // The end of input closes a last record that lacks its delimiter. Both failing cases still
    // leave a table behind: the count line "  3  0" promises three atoms that do not follow,
    // giving an empty second table, and the trailing words give an empty third one. After the
    // value line "$$$$ab" only two tables come out, so the two-carbon record yields none of its
    // own. The substr(4) calls depend on how molfile begins its text.
    const Case cases[] = {
        {"two records, long data line", twoRecords, true, {2, 3}},
        {"blank lines after the last delimiter", twoRecords + "\n", true, {2, 3}},
        {"white space lines after the last delimiter", twoRecords + "\n  \n\r\n\n", true, {2, 3}},
        {"no final line break", twoRecords.substr(0, twoRecords.size() - 1), true, {2, 3}},
        {"data without a delimiter at the end", record(1, "") + molfile({atomLine(0, 0, "N")}, {}) + "> 2 <FAULTY>\nNO\n",
         true, {1, 1}},
        {"no data items", record(1, "") + record(1, ""), true, {1, 1}},
        {"records without a name", record(1, "").substr(4) + record(2, "").substr(4), true, {1, 2}},
        {"empty input", "", true, {}},
        {"only blank lines", "\n\n\n", true, {}},
        {"delimiter not at the start of a line", record(1, "> 1 <X>\nab$$$$\n\n") + record(2, ""), true, {1, 2}},
        // A value line starting with the delimiter ends the record: the rest is a record of its own.
        // (which here reads as an empty table).
        {"value line starting with the delimiter", record(1, "> 1 <X>\n$$$$ab\n\n") + record(2, ""), true, {1, 0}},
        {"broken second record", record(2, "") + "x\n\n\n  3  0\n", false, {2, 0}},
        {"text after the last record", twoRecords + "trailing words\n", false, {2, 3, 0}},
    };
    for (const Case& c : cases) {
        std::list<CT::MolCT> tables;
        EXPECT_EQ(readList(c.text, tables), c.result) << c.name;
        std::vector<int> atoms;
        for (const CT::MolCT& table : tables)
            atoms.push_back(table.atomCount());
        EXPECT_EQ(atoms, c.atoms) << c.name;
    }
}

TEST(MdlSdfileReader, SingleTargetTakesTheFirstRecordOnly)
{
    const std::string text = record(2, "> 1 <FAULTY>\nNO\n\n") + record(3, "");
    std::istringstream in(text);
    IO::Mdl::MdlSdfileReader reader;
    CT::MolCT ct;
    reader.setStream(in);
    reader.setMolCT(ct, true);
    ASSERT_TRUE(reader.readMolecule());
    EXPECT_EQ(ct.atomCount(), 2);
    // Stream buffer iterators keep white space, so the comparison shows that the reader stopped
    // right behind the first delimiter line. The extra parentheses keep this from being parsed as
    // a function declaration.
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, record(3, ""));

    // The translator reads SDfiles through the same reader.
    std::istringstream again(text);
    std::ostringstream out;
    IO::UniversalTranslator translator;
    translator.setInStream(again);
    translator.setOutStream(out);
    ASSERT_TRUE(translator.translate(IO::SdfFormat, IO::MolFormat));
    EXPECT_EQ(translator.getMolCT().atomCount(), 2);
}

namespace {

// Hands out a text and refuses to seek, as a pipe does.
class PipeBuffer : public std::streambuf {
public:
    // The get area points into mText, so the text is copied first and the object must not be
    // copied afterwards. Seeking falls to the std::streambuf default, which answers -1.
    explicit PipeBuffer(const std::string& text) : mText(text)
    {
        setg(&mText[0], &mText[0], &mText[0] + mText.size());
    }

private:
    std::string mText;
};

} // namespace

TEST(MdlSdfileReader, StreamsThatCannotSeekReadEveryRecord)
{
    PipeBuffer buffer(record(2, "> 1 <FAULTY>\nNO\n\n") + record(3, ""));
    std::istream in(&buffer);
    // Without this refusal the test would show nothing about pipes. A tellg that answers -1 sets
    // no fail bit, so reading can go on.
    ASSERT_EQ(in.tellg(), std::streampos(-1));
    IO::Mdl::MdlSdfileReader reader;
    std::list<CT::MolCT> tables;
    reader.setStream(in);
    reader.setMolCTList(&tables);
    ASSERT_TRUE(reader.readMolecule());
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.back().atomCount(), 3);
}

TEST(MdlSdfileReader, ReadsBackWhatTheWriterWrote)
{
    // Two records with a 300-character document location and the drawing style.
    CT::MolCT first;
    CT::MolCT second;
    for (CT::MolCT* ct : {&first, &second}) {
        int a = ct->addAtom();
        int b = ct->addAtom();
        ct->setAtomXY(b, 1.5f, 0);
        ct->setAtomElement(b, 8);
        ct->setBondType(ct->addBond(a, b).first, 1);
        // A fresh table numbers from 1, so the only bond has id 1 and b is atom 2 in the checks
        // below.
        ct->setBondOrder(1, 1);
    }
    second.setAtomCharge(2, -1);
    second.setFaulty(true);
    const std::string location = "/data/" + std::string(300, 'd') + "/article.pdf";

    std::ostringstream out;
    IO::Mdl::MdlSdfileWriter writer;
    writer.setStream(out);
    writer.setCdxDocumentStyle(IO::Cdx::StyleRsc2ColumnDocument);
    writer.setFlagWriteCoordinateProperties(true);
    for (CT::MolCT* ct : {&first, &second}) {
        writer.setDocumentLocation(location);
        writer.setPageId(3);
        writer.setMoleculeId(ct == &first ? 1 : 2);
        writer.setMolCT(*ct, true);
        ASSERT_TRUE(writer.writeMolecule());
    }
    // The location has 318 characters (6 + 300 + 12) and must stay on one line; wrapping it would
    // break this search.
    ASSERT_NE(out.str().find(location + "\n"), std::string::npos);

    std::list<CT::MolCT> tables;
    IO::Mdl::MdlSdfileReader reader;
    ASSERT_TRUE(MdlReadTest::readIntoList(reader, out.str(), tables));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.back().getAtomCharge(2), -1);
    EXPECT_EQ(tables.back().getAtomElement(2), 8);
    EXPECT_EQ(tables.front().bondCount(), 1);
    // The style travels through the file as text and comes back from the reader, not from a table.
    EXPECT_EQ(reader.getCdxDocumentStyle(), IO::Cdx::StyleRsc2ColumnDocument);
}

TEST(MdlSdfileReader, ReadsTheSdfilesOfOpenBabel)
{
    const char* obabel = "/usr/bin/obabel";
    if (!MdlTest::programExists(obabel))
        GTEST_SKIP() << "obabel is not installed";
    int status = 0;
    const std::string text =
        MdlTest::run(std::string(obabel) + " -:\"CCO ethanol\" -:\"c1ccccc1 benzene\" --gen2D -osdf 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    std::list<CT::MolCT> tables;
    ASSERT_TRUE(readList(text, tables)) << text;
    ASSERT_EQ(tables.size(), 2u);
    // Hydrogens stay implicit in this output, so ethanol counts C, C and O, and benzene its six
    // ring carbons.
    EXPECT_EQ(tables.front().atomCount(), 3);
    EXPECT_EQ(tables.back().atomCount(), 6);
    EXPECT_EQ(tables.back().bondCount(), 6);
}
