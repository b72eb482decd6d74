/*
 * Checks that a table survives being written and read back, in a big-endian binary form (Put and
 * Get) and in a text form (Save and Read), and that damaged input is refused. Binary tests pass
 * byte vectors around: putBytes() captures what a table writes, bigEndian() builds records by
 * hand, and fileWith() turns either into a stream for the reader. Text tests do the same with
 * string streams. After a failed read nr_atoms must still equal the size of atoms, and the reader
 * must have said on stderr what was wrong.
 */
#include <gtest/gtest.h>

#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/PeriodicTable.h"
#include "utility/BaseSingletonFactory.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Closing the stream also removes a temporary file made by tmpfile, so tests leave nothing on
// disk.
typedef std::unique_ptr<FILE, int (*)(FILE*)> FilePtr;

// Rows read back from the text form are named from the shipped table.
class StructureTableStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Utility::BaseSingletonFactory<PeriodicTable>::destroy();
        Utility::BaseSingletonFactory<PeriodicTable>::create()->load(std::string(TALVO_SOURCE_DIR)
                                                                     + "/data/PeriodicTable.txt");
    }
    void TearDown() override { Utility::BaseSingletonFactory<PeriodicTable>::destroy(); }
};

// Enters both halves of the bond without line coordinates. The binary form brings lines back empty
// as well, so a table built this way loses none in a round trip.
void bond(ChemStrucTable& table, int a, int b, int order)
{
    BondedTo forward;
    forward.SetValues(order, Ct::PlainLine, -1, 0, b);
    table[a].AddBond(forward, false);
    BondedTo backward;
    backward.SetValues(order, Ct::PlainLine, -1, 0, a);
    table[b].AddBond(backward, false);
}

ChemStrucTable benzene()
{
    const int coords[6][2] = {{70, 0}, {140, 38}, {140, 118}, {70, 156}, {0, 118}, {0, 38}};
    ChemStrucTable table;
    for (const auto& xy : coords) {
        AtomInStr row;
        row.atom_code.LoadAtom(6, 12, 0, 1, 3, 4);
        row.num_hydrogens = 1;
        row.SetCoord(xy[0], xy[1]);
        table.AddAtom(row);
    }
    // The modulo closes the ring with 5-0. Even i gives a double bond and odd i a single one, so
    // the orders alternate and each row has two connections.
    for (int i = 0; i < 6; ++i)
        bond(table, i, (i + 1) % 6, i % 2 ? 1 : 2);
    return table;
}

std::vector<unsigned char> putBytes(const ChemStrucTable& table)
{
    FilePtr file(tmpfile(), fclose);
    table.Put(file.get());
    // The stream starts at 0, so the position after Put is the number of bytes written. The rewind
    // is also required by C before switching from writing to reading.
    std::vector<unsigned char> bytes(static_cast<size_t>(ftell(file.get())));
    rewind(file.get());
    EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    return bytes;
}

FilePtr fileWith(const std::vector<unsigned char>& bytes)
{
    FilePtr file(tmpfile(), fclose);
    // The data pointer of an empty vector may be null, so fwrite is skipped and the file stays
    // empty.
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), file.get());
    rewind(file.get());
    return file;
}

// Writes each value as four bytes, highest first: 77 gives 00 00 00 4D and -1 gives FF FF FF FF.
// The unsigned cast keeps the shift well defined for negative values.
std::vector<unsigned char> bigEndian(std::initializer_list<int> values)
{
    std::vector<unsigned char> bytes;
    for (int value : values) {
        unsigned int u = static_cast<unsigned int>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(u >> shift));
    }
    return bytes;
}

TEST_F(StructureTableStorage, BinaryRoundTripKeepsCodesConnectionsAndCoordinates)
{
    ChemStrucTable original = benzene();
    original.key_number = 77;
    // Name, parsed_ct_index and image box are given values other than their defaults, so that the
    // checks after reading prove the binary form leaves them out.
    original[0].display_name = "C";
    original[0].parsed_ct_index = 3;
    original[0].image_box = BasicBox<int>(BasicPoint<int>(1, 2), BasicPoint<int>(3, 4));
    original[2].connections[0].style = Ct::HashedWedgeToEnd;
    original[2].connections[0].info = 12;

    std::vector<unsigned char> bytes = putBytes(original);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(original.RecordLength()));
    // The header is two ints, count and key. A row is ten: six for the code, then hydrogens,
    // connection count, x and y. Each connection adds four, so the total is 8 + 6 * 72 = 440.
    EXPECT_EQ(bytes.size(), 8u + 6u * (40u + 2u * 16u));
    std::vector<unsigned char> head(bytes.begin(), bytes.begin() + 8);
    EXPECT_EQ(head, bigEndian({6, 77}));

    FilePtr file = fileWith(bytes);
    ChemStrucTable read;
    ASSERT_TRUE(read.Get(file.get()));
    ASSERT_EQ(read.nr_atoms, 6);
    // This holds although names and boxes were lost, because equality does not look at them.
    EXPECT_TRUE(read == original);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(read[i].atom_coord, original[i].atom_coord);
        EXPECT_TRUE(read[i].display_name.empty());
        EXPECT_EQ(read[i].parsed_ct_index, -1);
        EXPECT_EQ(read[i].image_box, BasicBox<int>());
        for (const BondedTo& connection : read[i].connections) {
            EXPECT_EQ(connection.attach_pos, 0);
            EXPECT_TRUE(connection.GetBondLine(0).isEmpty());
            EXPECT_FALSE(connection.line_flag);
        }
    }
    EXPECT_EQ(read[2].connections[0].style, Ct::HashedWedgeToEnd);
    EXPECT_EQ(read[2].connections[0].info, 12);
}

TEST_F(StructureTableStorage, BenzeneWithDefaultKeyStartsWithCountAndMinusOne)
{
    std::vector<unsigned char> bytes = putBytes(benzene());
    const std::vector<unsigned char> expected = {0x00, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), expected);
}

TEST_F(StructureTableStorage, BinaryReaderRefusesBadCounts)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* warning;
    };
    // A million rows are announced in a file of 40 bytes. The count has to be checked against the
    // data left before rows are read or space is reserved.
    std::vector<unsigned char> hugeRows = bigEndian({1000000, -1});
    hugeRows.resize(40, 0);
    // The tenth value is the connection count: it follows count, key, six code values and the
    // hydrogens.
    std::vector<unsigned char> hugeConnections = bigEndian({1, -1, 6, 12, 0, 1, 3, 4, 1, 100000000, 0, 0});
    std::vector<unsigned char> negativeConnections = bigEndian({1, -1, 6, 12, 0, 1, 3, 4, 1, -3, 0, 0});
    const Case cases[] = {
        {"negative row count", bigEndian({-1, -1, 6, 12}), "WARNING: ChemStrucTable::Get(), max_entries < 0\n"},
        {"row count beyond the file", hugeRows,
         "WARNING: ChemStrucTable::Get(), max_entries larger than the data left\n"},
        {"connection count beyond the file", hugeConnections,
         "WARNING: AtomInStr::Get(), num_connections out of range\n"},
        {"negative connection count", negativeConnections,
         "WARNING: AtomInStr::Get(), num_connections out of range\n"},
        {"empty file", {}, "WARNING: ChemStrucTable::Get(), EndOfFile\n"},
        {"key number cut", bigEndian({1}), "WARNING: ChemStrucTable::Get(), EndOfFile\n"},
    };
    for (const Case& c : cases) {
        FilePtr file = fileWith(c.bytes);
        ChemStrucTable table;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(table.Get(file.get())) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.what;
        EXPECT_EQ(table.nr_atoms, static_cast<int>(table.atoms.size())) << c.what;
        // A row that fails partway is not kept, so the table stays empty even when the header was
        // fine.
        EXPECT_EQ(table.nr_atoms, 0) << c.what;
    }
}

TEST_F(StructureTableStorage, BinaryRowReaderNamesTheMissingField)
{
    struct Case {
        std::vector<unsigned char> bytes;
        const char* warning;
    };
    // Each record stops one value before the field named in its warning. The last one announces a
    // connection, which takes 16 bytes, while 8 follow, so the count itself is refused.
    const Case cases[] = {
        {bigEndian({6, 12, 0}), "WARNING: AtomCode::Get(), can't read chirality\n"},
        {bigEndian({6, 12, 0, 1, 3, 4}), "WARNING: AtomInStr::Get(), can't read num_hydrogens\n"},
        {bigEndian({6, 12, 0, 1, 3, 4, 1}), "WARNING: AtomInStr::Get(), can't read num_connections\n"},
        {bigEndian({6, 12, 0, 1, 3, 4, 1, 0, 5}), "WARNING: AtomInStr::Get(), can't read atom_coord.y\n"},
        {bigEndian({6, 12, 0, 1, 3, 4, 1, 1, 2, 0}), "WARNING: AtomInStr::Get(), num_connections out of range\n"},
    };
    for (const Case& c : cases) {
        FilePtr file = fileWith(c.bytes);
        AtomInStr row;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(row.Get(file.get())) << c.warning;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
        EXPECT_EQ(row.num_connections, static_cast<int>(row.connections.size()));
    }
    // A connection is four ints with the partner row last, so three values leave just that one
    // missing.
    FilePtr file = fileWith(bigEndian({1, 2, 3}));
    BondedTo connection;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(connection.Get(file.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: BondedTo::Get - can't read atom_row\n");
}

TEST_F(StructureTableStorage, EveryTruncationOfABinaryTableFailsCleanly)
{
    const std::vector<unsigned char> bytes = putBytes(benzene());
    // Runs over all proper prefixes, from the empty file to one byte short, so a cut inside any
    // field is covered.
    for (size_t length = 0; length < bytes.size(); ++length) {
        FilePtr file = fileWith(std::vector<unsigned char>(bytes.begin(), bytes.begin() + length));
        ChemStrucTable table;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(table.Get(file.get())) << length;
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty()) << length;
        EXPECT_EQ(table.nr_atoms, static_cast<int>(table.atoms.size()));
        // The last row can never be complete in a cut file, but rows read before the cut may
        // remain.
        EXPECT_LT(table.nr_atoms, 6);
    }
}

// A pipe cannot tell how much is left: rows are read one at a time and the
// read fails at the end of the data, without sizing anything by the count.
TEST_F(StructureTableStorage, UnseekableInputWithLargeCountFailsAtEndOfData)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<unsigned char> bytes = bigEndian({1000000, -1, 6, 12, 0, 1, 3, 4, 1, 0, 7, 8});
    // The 48 bytes fit into the pipe's buffer, so this write does not wait although nobody is
    // reading yet.
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The write end has to be closed, otherwise the reader would wait for more data instead of
    // reaching the end.
    close(fds[1]);
    FilePtr file(fdopen(fds[0], "rb"), fclose);
    ASSERT_TRUE(file);
    ChemStrucTable table;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(table.Get(file.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: AtomCode::Get(), can't read atomic_num\n");
    // The row read before the data ran out stays in the table although Get failed.
    EXPECT_EQ(table.nr_atoms, 1);
    EXPECT_EQ(table[0].atom_coord, BasicPoint<int>(7, 8));
}

TEST_F(StructureTableStorage, TextExampleIsWrittenExactlyAndReadsBack)
{
    ChemStrucTable table;
    AtomInStr row;
    row.atom_code.LoadAtom(6, 12, 0, 1, 3, 4);
    row.SetCoord(120, 45);
    table.AddAtom(row);

    std::ostringstream out;
    table.Save(out);
    // The first three lines are row count, key and garbage mark. The row follows with its code,
    // hydrogens, connection count and coordinates, then its box and the lengths of its label and
    // name. The table's own box, attachment count and sub-table count come last.
    EXPECT_EQ(out.str(), "1\n-1\n0\n"
                         "[6,12,0,1,3,4],-1,0,-1,(120,45)\n"
                         "[(0,0),(0,0)]\n0\n0\n"
                         "[(0,0),(0,0)]0\n0\n");

    std::istringstream in(out.str());
    ChemStrucTable read;
    ASSERT_TRUE(read.Read(in));
    EXPECT_TRUE(read == table);
    EXPECT_EQ(read[0].atom_coord, BasicPoint<int>(120, 45));
    // The name was written with length 0, so "C" was not read but derived from the code.
    EXPECT_EQ(read[0].display_name, "C");
}

TEST_F(StructureTableStorage, TextRoundTripKeepsAttachmentsLabelsAndSubTables)
{
    ChemStrucTable table = benzene();
    table.key_number = 9;
    table.is_garbage = true;
    table.image_box = BasicBox<int>(BasicPoint<int>(-5, 3), BasicPoint<int>(150, 160));
    table.atts.push_back(attachment(1, 1, BasicPoint<int>(10, 20)));
    table.atts.push_back(attachment(2, 6, BasicPoint<int>(-30, 40)));
    // Code -2 has no name to look up, so the text has to be stored. "Boc" comes back, while "?" is
    // read back as an empty name.
    table[1].atom_code = AtomCode(-2);
    table[1].setDisplayName("Boc");
    table[2].atom_code = AtomCode(-2);
    table[2].setDisplayName("?");
    table[3].atom_code = AtomCode(-2);
    table[3].SetUnrecognizedSALabel("OTf");
    table[3].connections[0].attach_pos = 2;
    table[4].parsed_ct_index = 0;
    table[4].image_box = BasicBox<int>(BasicPoint<int>(1, 2), BasicPoint<int>(7, 9));
    ChemStrucTable sub;
    AtomInStr oxygen;
    oxygen.atom_code.LoadAtom(8, 15, 0, 0, 0, 2);
    sub.AddAtom(oxygen);
    sub.atts.push_back(attachment(1, 1, BasicPoint<int>(0, 0)));
    table.parsed_cts.push_back(sub);

    std::ostringstream out;
    table.Save(out);
    const std::string text = out.str();
    // The box is written as left and larger y, then right and smaller y, which turns -5,3 to
    // 150,160 into (-5,160),(150,3). Attachments are separated by semicolons, and the 1 after them
    // counts the sub-tables.
    EXPECT_NE(text.find("\n[(-5,160),(150,3)]2 [1,1,10,20;2,6,-30,40]\n1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n3 OTf\n0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n0\n3 Boc\n"), std::string::npos) << text;

    std::istringstream in(text);
    ChemStrucTable read;
    ASSERT_TRUE(read.Read(in)) << text;
    EXPECT_EQ(read.key_number, 9);
    EXPECT_TRUE(read.is_garbage);
    EXPECT_EQ(read.image_box, table.image_box);
    EXPECT_EQ(read.atts, table.atts);
    EXPECT_EQ(read[1].display_name, "Boc");
    EXPECT_EQ(read[1].atom_code.atomic_num, -2);
    EXPECT_TRUE(read[2].display_name.empty());
    EXPECT_EQ(read[3].unrecognnized_SA_label, "OTf");
    EXPECT_EQ(read[3].connections[0].attach_pos, 2);
    EXPECT_EQ(read[4].parsed_ct_index, 0);
    EXPECT_EQ(read[4].image_box, table[4].image_box);
    EXPECT_EQ(read[0].display_name, "C");
    ASSERT_EQ(read.parsed_cts.size(), 1u);
    EXPECT_EQ(read.parsed_cts[0][0].display_name, "O");
    EXPECT_EQ(read.parsed_cts[0].atts, sub.atts);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read[i].connections, table[i].connections) << i;
    // Saving what was read must give the same text again, which also catches lost fields that are
    // not compared one by one above.
    std::ostringstream again;
    read.Save(again);
    EXPECT_EQ(again.str(), text);
}

// Builds a one-row table that is valid up to the label, so the argument alone decides whether the
// label and name lengths are accepted.
std::string rowText(const std::string& lengths)
{
    return "1\n-1\n0\n[7,14,0,0,0,3],-1,0,-1,(1,2)\n[(0,0),(0,0)]\n" + lengths + "[(0,0),(0,0)]0\n0\n";
}

TEST_F(StructureTableStorage, TextReaderRefusesMalformedInput)
{
    // Each level is an empty table announcing one sub-table, closed by one that announces none.
    // The reader must stop at a depth limit, or the input could drive its recursion as deep as it
    // likes.
    std::string deep;
    for (int level = 0; level < 40; ++level)
        deep += "0\n-1\n0\n[(0,0),(0,0)]0\n1\n";
    deep += "0\n-1\n0\n[(0,0),(0,0)]0\n0\n";
    struct Case {
        const char* what;
        std::string text;
        const char* firstWarning;
    };
    const Case cases[] = {
        {"no row count", "x", "WARNING: ChemStrucTable::Read() improper file format (nr_atoms) \n"},
        {"negative row count", "-2\n-1\n0\n", "WARNING: ChemStrucTable::Read() improper file format (nr_atoms) \n"},
        {"no key", "1\n", "WARNING: ChemStrucTable::Read() improper file format (key_number) \n"},
        {"missing row", "2\n-1\n0\n[6,12,0,1,3,4],-1,0,-1,(1,2)\n[(0,0),(0,0)]\n0\n0\n",
         "WARNING: AtomInStr::Read() improper file format (atom_code)\n"},
        {"negative connection count", "1\n-1\n0\n[6,12,0,1,3,4],-1,-4,-1,(1,2)\n",
         "WARNING: AtomInStr::Read() improper file format (num_hydrogens, num_connections)\n"},
        {"negative label length", rowText("-3 abc\n0\n"),
         "WARNING: AtomInStr::Read() improper file format (unrecognnized_SA_label's size)\n"},
        {"negative name length", rowText("0\n-1 N\n"),
         "WARNING: AtomInStr::Read() improper file format (display_name's size)\n"},
        {"label longer than the data", rowText("900000000 abc"),
         "WARNING: AtomInStr::Read() improper file format (unrecognnized_SA_label's size)\n"},
        {"attachment cut", "0\n-1\n0\n[(0,0),(0,0)]2 [1,1,10,20;2",
         "WARNING: ChemStrucTable::Read() improper file format (atts[1].atom_bonded) \n"},
        {"negative attachment count", "0\n-1\n0\n[(0,0),(0,0)]-1\n0\n",
         "WARNING: ChemStrucTable::Read() improper file format (nr_atts) \n"},
        {"sub-tables nested too deep", deep, "WARNING: ChemStrucTable::Read() improper file format (nr_parsed_cts) \n"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        ChemStrucTable table;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(table.Read(in)) << c.what;
        std::string warnings = testing::internal::GetCapturedStderr();
        // Just the first warning is compared, since callers further up can add their own after it.
        EXPECT_EQ(warnings.substr(0, std::string(c.firstWarning).size()), c.firstWarning) << c.what;
        EXPECT_EQ(table.nr_atoms, static_cast<int>(table.atoms.size())) << c.what;
    }
}

TEST_F(StructureTableStorage, TextReaderReportsUnfinishedRows)
{
    std::istringstream in("2\n-1\n0\n[6,12,0,1,3,4],-1,0,-1,(1,2)\n[(0,0),(0,0)]\n0\n0\n");
    ChemStrucTable table;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(table.Read(in));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: AtomInStr::Read() improper file format (atom_code)\n"
              "WARNING: ChemStrucTable::Read() Unfinished read at atom 1\n");
    EXPECT_EQ(table.nr_atoms, 1);
}

TEST_F(StructureTableStorage, TextReaderCutsStoredNameToFortyCharacters)
{
    const std::string name(45, 'N');
    std::istringstream in(rowText("0\n45 " + name + "\n"));
    ChemStrucTable table;
    // Code 7 is renamed from the periodic table after reading; read the row alone.
    std::istringstream rowIn("[-2,-2,0,0,0,-1],-1,0,-1,(1,2)\n[(0,0),(0,0)]\n0\n45 " + name + "\n");
    AtomInStr row;
    ASSERT_TRUE(row.Read(rowIn));
    EXPECT_EQ(row.display_name, name.substr(0, 40));
    // All 45 characters have to be consumed even though 40 are kept; otherwise the remaining ones
    // would be taken for the fields that follow and the read would fail.
    ASSERT_TRUE(table.Read(in));
    EXPECT_EQ(table[0].display_name, "N");
}

TEST_F(StructureTableStorage, EveryTruncationOfATextTableFailsCleanly)
{
    ChemStrucTable table = benzene();
    table.atts.push_back(attachment(1, 1, BasicPoint<int>(10, 20)));
    table[2].SetUnrecognizedSALabel("Ph");
    std::ostringstream out;
    table.Save(out);
    const std::string text = out.str();
    // Stops short of the prefix that lacks just the final newline, because that one still holds
    // every value.
    for (size_t length = 0; length + 1 < text.size(); ++length) {
        std::istringstream in(text.substr(0, length));
        ChemStrucTable read;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(read.Read(in)) << length;
        // Fetching the text ends the capture. Without it the next CaptureStderr would abort, as
        // one capture can be active at a time.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read.nr_atoms, static_cast<int>(read.atoms.size()));
    }
}

} // namespace
