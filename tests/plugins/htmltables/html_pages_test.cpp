// Reads hand-written article pages into a table store in a scratch working
// directory and checks the table database with the sqlite3 shell.
#include "plugins/htmltables/HtmlReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <soci/soci-backend.h>

#include "HtmlTestSupport.h"
#include "plugins/htmltables/SociRegisterSqlite3.h"

using Plugins::Html::HtmlReader;
using TalvoCore::Document::Table;
using TalvoCore::Document::TableStore;

namespace {

// Matches only at the start of a line: rfind with position 0 tests index 0 alone, so a cell that
// contains "drop " further along does not count. The blank that ends each prefix keeps out longer
// words such as "dropped", and the comparison is case-sensitive.
bool isStatement(const std::string& line)
{
    for (const char* start : {"drop ", "create ", "insert ", "alter "})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// The store and the last captured output belong to the fixture while each read() makes its own
// reader, so results can be checked after that reader is gone. Two reads in one test also share
// the store and the scratch directory with its database, which the tests on rereading and on stale
// tables depend on.
class HtmlPagesTest : public HtmlTest::ScratchDirTest {
protected:
    // Reads a page with a new reader, as the document pipeline does, and
    // keeps what it printed.
    bool read(const std::string& path)
    {
        HtmlReader reader;
        reader.setProgramDir(TALVO_BINARY_DIR);
        reader.setTableStore(&mStore);
        ::testing::internal::CaptureStdout();
        bool result = false;
        try {
            result = reader.read(path.c_str());
        } catch (...) {
            // The capture has to end on this path too, because GoogleTest allows one stdout
            // capture at a time and the next CaptureStdout() would abort. It also fills mOut
            // before the exception goes on, so a test can still check what was printed up to the
            // failure.
            mOut = ::testing::internal::GetCapturedStdout();
            throw;
        }
        mOut = ::testing::internal::GetCapturedStdout();
        return result;
    }

    bool readPage(const std::string& name) { return read(HtmlTest::pagePath(name)); }

    bool printed(const std::string& text) const { return mOut.find(text) != std::string::npos; }

    // The echoed statements and table lines, in order.
    std::vector<std::string> statementsAndRows() const
    {
        // Keeps three kinds of line: statements, the header line that starts with " | ", and row
        // lines that start with their number, such as "1: 1a | 12.5 | 3.1a". Anything else on
        // standard output is left out.
        std::vector<std::string> found;
        std::istringstream lines(mOut);
        for (std::string line; std::getline(lines, line);)
            if (isStatement(line) || line.rfind(" | ", 0) == 0 || (!line.empty() && std::isdigit(line[0])))
                found.push_back(line);
        return found;
    }

    std::vector<std::string> statements() const
    {
        // Leaves out the header and row lines, so an expected list holds SQL alone.
        std::vector<std::string> found;
        std::istringstream lines(mOut);
        for (std::string line; std::getline(lines, line);)
            if (isStatement(line))
                found.push_back(line);
        return found;
    }

    // Declared in the fixture so that it outlives each reader that is given its address.
    TableStore mStore;
    std::string mOut;
};

} // namespace

TEST_F(HtmlPagesTest, AcsPageFillsStoreAndDatabase)
{
    ASSERT_TRUE(readPage("acs.html"));

    // The detected character set is the reader's own business.
    EXPECT_FALSE(printed("Charset:")) << mOut;
    EXPECT_TRUE(printed(" | A,x | B,y | B,z |\n")) << mOut;
    EXPECT_TRUE(printed("1: 1a | 12.5 | 3.1a\n")) << mOut;
    EXPECT_TRUE(printed("2: 1b | 13.0 | 2.9\n")) << mOut;
    // Two drops are expected for one table. The first is echoed before the header line and the
    // second directly before the create, as the full order in EchoGoesWhereTheCallerSays shows.
    const std::vector<std::string> expected = {
        "drop table if exists Table1",
        "drop table if exists Table1",
        "create table Table1 (Id integer not null, Column1 varchar(100), Column2 varchar(100), "
        "Column3 varchar(100))",
        "insert into Table1(Id, Column1, Column2, Column3) values(1, '1a', '12.5', '3.1a')",
        "insert into Table1(Id, Column1, Column2, Column3) values(2, '1b', '13.0', '2.9')",
    };
    EXPECT_EQ(expected, statements());

    const std::string schema = sqlite(".schema Table1");
    EXPECT_NE(std::string::npos, schema.find("Id integer not null")) << schema;
    for (const char* column : {"Column1 varchar(100)", "Column2 varchar(100)", "Column3 varchar(100)"})
        EXPECT_NE(std::string::npos, schema.find(column)) << schema;
    // The shell's default list mode puts "|" between columns and a line end after each row, so
    // "1|1a|12.5|3.1a\n" is the row with Id 1 and its three cells. The order by makes the row
    // order definite.
    EXPECT_EQ("1|1a|12.5|3.1a\n2|1b|13.0|2.9\n", sqlite("select * from Table1 order by Id;"));

    // An ASSERT, because last() on the next line needs a table in the store.
    ASSERT_EQ(1, mStore.size());
    const Table& table = mStore.last();
    EXPECT_EQ("Table 1. Shifts of the test ketones", table.getCaption());
    EXPECT_TRUE(table.isCaptionAbove());
    // Equals the number of body rows read, here 2, and so the Id of the last row inserted.
    EXPECT_EQ(2, table.getRowId());
    ASSERT_EQ(2, table.getFootnote().size());
    EXPECT_EQ("a", table.getFootnote().get(0).getRef());
    EXPECT_EQ("Measured in CDCl3.", table.getFootnote().get(0).getValue());
    EXPECT_EQ("b", table.getFootnote().get(1).getRef());
    EXPECT_EQ("Estimated.", table.getFootnote().get(1).getValue());
}

TEST_F(HtmlPagesTest, ElsevierAndRscPagesGiveTheirTable)
{
    struct Case {
        const char* page;
        const char* caption;
        const char* header;
        const char* rows;
        const char* footnoteRef;
        const char* footnoteValue;
    };
    // The blank at the start of " Isolated yield." is part of the expected value: footnote text is
    // compared untrimmed. The mark in the cell "81a" likewise stays in the database value, while
    // the footnote list gives "a" as a separate reference.
    const std::vector<Case> cases = {
        {"elsevier.html", "Table 1. Strain energies", " | Ring | E |\n", "1|C3|27.5\n2|C4|26.3\n", "a",
         "From heats of combustion."},
        {"rsc.html", "Table 1 Yields in two solvents", " | Solvent | Yield |\n", "1|THF|81a\n2|DMF|64\n", "a",
         " Isolated yield."},
    };
    // Both pages use the same store and the same database. The second page passes only if Table1
    // is replaced and the store cleared, otherwise rows of the first page or a store size of 2
    // would show up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(readPage(c.page));
        EXPECT_TRUE(printed(c.header)) << mOut;
        EXPECT_EQ(c.rows, sqlite("select * from Table1 order by Id;"));
        ASSERT_EQ(1, mStore.size());
        const Table& table = mStore.last();
        EXPECT_EQ(c.caption, table.getCaption());
        ASSERT_EQ(1, table.getFootnote().size());
        EXPECT_EQ(c.footnoteRef, table.getFootnote().get(0).getRef());
        EXPECT_EQ(c.footnoteValue, table.getFootnote().get(0).getValue());
    }
}

TEST_F(HtmlPagesTest, UnrecognisedPageOrBareRowsGiveNoTable)
{
    // A true result means that the page was read and parsed, not that a table was found in it.
    ASSERT_TRUE(readPage("unrecognised.html"));
    EXPECT_TRUE(mStore.empty());
    // The path is relative to the working directory, which SetUp() left empty. The check comes
    // before tableNames() below, which runs the shell on that same file name.
    EXPECT_FALSE(std::filesystem::exists("Tables")) << "nothing touched the database";

    ASSERT_TRUE(readPage("row-in-table.html"));
    ASSERT_EQ(1, mStore.size()) << "the wrapper still makes a table";
    // The row stands outside any table head or body, so it adds neither a column nor a row number
    // to the table that the wrapper created.
    EXPECT_EQ(0, mStore.last().columnCount());
    EXPECT_EQ(0, mStore.last().getRowId());
    EXPECT_EQ("", tableNames());
}

TEST_F(HtmlPagesTest, CellTextIsBoundNotSpliced)
{
    ASSERT_TRUE(readPage("unsafe.html"));
    // The echo shows the value as an SQL literal with each quote doubled: 2'-OH is printed as
    // '2''-OH'. The queries below get the text back with its single quote.
    EXPECT_TRUE(printed("values(1, '2''-OH', 'x''); drop table Table1; --')\n")) << mOut;
    // The second cell holds text that would drop Table1 if it ran as SQL. The table still being
    // listed shows that it was stored as data.
    EXPECT_EQ("Table1\n", tableNames());
    EXPECT_EQ("2'-OH\n", sqlite("select Column1 from Table1;"));
    EXPECT_EQ("x'); drop table Table1; --\n", sqlite("select Column2 from Table1;"));
}

TEST_F(HtmlPagesTest, RaggedRowsArePaddedOrWidenTheTable)
{
    ASSERT_TRUE(readPage("ragged.html"));
    // The table starts with three columns. Row 2 brings a fourth cell, d2, and that is when
    // Column4 is added.
    EXPECT_TRUE(printed("alter table Table1 add column Column4 varchar(100)\n")) << mOut;
    // Row 1 has two cells for three columns, so the third value is filled with an empty string.
    EXPECT_TRUE(printed("values(1, 'a1', 'b1', '')\n")) << mOut;
    EXPECT_NE(std::string::npos, sqlite(".schema Table1").find("Column4 varchar(100)"));
    // Null values print as NULL here, so the empty third field of row 1 proves that the padding is
    // an empty string. Column4 was added after row 1 was inserted and may be null there, so
    // coalesce turns it into an empty string and "1|a1|b1||" ends in two empty fields.
    EXPECT_EQ("1|a1|b1||\n2|a2|b2|c2|d2\n3|a3|b3|c3|\n",
              sqlite(".nullvalue NULL\nselect Id, Column1, Column2, Column3, coalesce(Column4, '') from Table1 "
                     "order by Id;"));
    EXPECT_EQ(4, mStore.last().columnCount()) << "the model keeps the added column";
}

TEST_F(HtmlPagesTest, RereadingAPageKeepsEachRowOnce)
{
    ASSERT_TRUE(readPage("acs.html"));
    ASSERT_TRUE(readPage("acs.html"));
    // The page has two body rows. A count of 4 would mean that the second read added to the old
    // table instead of replacing it.
    EXPECT_EQ("2\n", sqlite("select count(*) from Table1;"));
    EXPECT_EQ(1, mStore.size()) << "the store is cleared for each page";
}

TEST_F(HtmlPagesTest, HeaderlessTableDropsStaleSqlTable)
{
    ASSERT_TRUE(readPage("acs.html"));
    // Makes sure that there is a table to drop, without which the empty list below would prove
    // nothing.
    ASSERT_EQ("Table1\n", tableNames());
    ASSERT_TRUE(readPage("row-in-table.html"));
    EXPECT_EQ("", tableNames());
    // mOut holds the output of the latest read only, so this drop comes from the second page.
    EXPECT_TRUE(printed("drop table if exists Table1\n"));
}

TEST_F(HtmlPagesTest, DatabaseErrorLeavesReadAsException)
{
    // A directory where the database file should be cannot be opened.
    std::filesystem::create_directory("Tables");
    // The exception passes through read(), which saves the output and rethrows, so the checks on
    // mOut below see this failed read.
    EXPECT_THROW(readPage("acs.html"), soci::soci_error);
    // The table is already in the store when the database fails. It has no columns because the
    // header that would have given them was not processed further.
    ASSERT_EQ(1, mStore.size());
    EXPECT_EQ(0, mStore.last().columnCount()) << "no event after the failure was handled";
    EXPECT_FALSE(printed("Charset:"));
}

TEST_F(HtmlPagesTest, UnreadablePagesAnswerFalseAndLeaveTheStore)
{
    struct Case {
        const char* name;
        std::string content;
    };
    // None of these contents counts as a page, not even the one made of tabs and line ends. Plain
    // blanks do count, as BlanksAreKeptAndTokenised shows.
    const std::vector<Case> cases = {
        {"empty.html", ""},
        {"blank-lines.html", "\n\t\r\n\n"},
        {"control-bytes.html", std::string("\x01\x7f\xc3\xa9\n", 5)},
    };
    Table kept;
    // The store is cleared when parsing begins, so a table put in beforehand and still there
    // afterwards shows that the file was refused before that point.
    mStore.add(kept);
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before read() opens the file. Binary mode writes the bytes unchanged.
        std::ofstream(c.name, std::ios::binary) << c.content;
        EXPECT_FALSE(read(c.name)) << c.name;
        EXPECT_EQ(1, mStore.size()) << c.name;
    }
    EXPECT_FALSE(read("missing.html"));
    EXPECT_FALSE(read(""));
    EXPECT_EQ(1, mStore.size());
}

TEST_F(HtmlPagesTest, PagesOfTwoGibibytesAreRefused)
{
    // Sparse: no disk space and no read, the size alone refuses it.
    const int fd = ::open("huge.html", O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // 1 << 31 is 2147483648, one more than the largest 32-bit int, and the tokenizer takes its
    // length as an int. The shift is done in off_t because the result does not fit in a 32-bit
    // int.
    ASSERT_EQ(0, ::ftruncate(fd, off_t(1) << 31));
    ::close(fd);
    mStore.add(Table());
    EXPECT_FALSE(read("huge.html"));
    EXPECT_EQ(1, mStore.size());
    // TearDown() leaves the scratch directory in place, so the huge file is removed here.
    std::filesystem::remove("huge.html");
}

TEST_F(HtmlPagesTest, BlanksAreKeptAndTokenised)
{
    // Three blanks are enough for the file to be parsed, which gives a true result and an empty
    // store.
    std::ofstream("blanks.html") << "   ";
    mStore.add(Table());
    EXPECT_TRUE(read("blanks.html"));
    EXPECT_TRUE(mStore.empty()) << "the store is cleared when parsing begins";
}

TEST_F(HtmlPagesTest, TrailingBytesAfterTheLastTagChangeNothing)
{
    std::ifstream in(HtmlTest::pagePath("acs.html"));
    std::stringstream page;
    page << in.rdbuf();
    // The extra bytes come after everything the page itself holds, so the rows must equal those of
    // the unchanged page.
    std::ofstream("trailing.html") << page.str() << "\r\n\t \x7f";
    ASSERT_TRUE(read("trailing.html"));
    EXPECT_EQ("1|1a|12.5|3.1a\n2|1b|13.0|2.9\n", sqlite("select * from Table1 order by Id;"));
}

TEST_F(HtmlPagesTest, EchoGoesWhereTheCallerSays)
{
    // The full order of the echo: each row line comes just before its insert, and the header line
    // stands between the two drops.
    const std::vector<std::string> expected = {
        "drop table if exists Table1",
        " | A,x | B,y | B,z |",
        "drop table if exists Table1",
        "create table Table1 (Id integer not null, Column1 varchar(100), Column2 varchar(100), "
        "Column3 varchar(100))",
        "1: 1a | 12.5 | 3.1a",
        "insert into Table1(Id, Column1, Column2, Column3) values(1, '1a', '12.5', '3.1a')",
        "2: 1b | 13.0 | 2.9",
        "insert into Table1(Id, Column1, Column2, Column3) values(2, '1b', '13.0', '2.9')",
    };
    struct Case {
        const char* what;
        bool collect;
    };
    // With a null echo the lines are dropped but the statements still run, which is why the
    // database is queried in both cases.
    for (const Case& c : {Case{"collected", true}, Case{"dropped", false}}) {
        std::vector<std::string> lines;
        HtmlReader reader;
        reader.setTableStore(&mStore);
        if (c.collect)
            reader.setEcho([&lines](const std::string& line) { lines.push_back(line); });
        else
            reader.setEcho(nullptr);
        ::testing::internal::CaptureStdout();
        // The result is kept and the capture ended before the ASSERT, which could otherwise leave
        // the function with the capture still running.
        const bool read = reader.read(HtmlTest::pagePath("acs.html").c_str());
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ("", out) << c.what;
        EXPECT_EQ(c.collect ? expected : std::vector<std::string>(), lines) << c.what;
        EXPECT_EQ("1|1a|12.5|3.1a\n2|1b|13.0|2.9\n", sqlite("select * from Table1 order by Id;")) << c.what;
    }
    // A reader without an echo of its own prints on standard output.
    ASSERT_TRUE(readPage("acs.html"));
    // The last reader in the loop had its echo turned off, so this also shows that the setting
    // does not carry over to a new reader.
    EXPECT_EQ(expected, statementsAndRows());
}

TEST_F(HtmlPagesTest, EchoSplitsTextIntoLines)
{
    std::vector<std::string> lines;
    TalvoCore::Document::TableDbStreamer::setEcho([&lines](const std::string& line) { lines.push_back(line); });
    // A line end closes a line and does not start another: "two\nthree\n" gives two lines, "\n"
    // gives one empty line and "" gives none. "a\n\nb" keeps the empty line in its middle.
    for (const char* text : {"one", "two\nthree\n", "", "\n", "a\n\nb"})
        TalvoCore::Document::TableDbStreamer::echo(text);
    // The echo is static and the lambda refers to the local vector, so it has to be replaced
    // before the vector goes away. A later echo would otherwise write to a destroyed object.
    TalvoCore::Document::TableDbStreamer::setEcho(TalvoCore::Document::TableDbStreamer::standardOutputEcho());
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "", "a", "", "b"}), lines);
}

TEST_F(HtmlPagesTest, DatabaseGoesIntoTheFolderGiven)
{
    // Blanks, "=" or quotes in a folder name reach SQLite unchanged.
    for (const char* folder : {"out", "out/", "with blank=and equals", "quote\"d x"}) {
        // "out/" names the same folder as "out", so the second pass meets an existing database and
        // must still end with two rows.
        const std::filesystem::path directory = mDir / folder;
        std::filesystem::create_directories(directory);
        HtmlReader reader;
        reader.setTableStore(&mStore);
        reader.setEcho(nullptr);
        reader.setDatabaseDirectory(directory.string());
        ASSERT_TRUE(reader.read(HtmlTest::pagePath("acs.html").c_str())) << folder;
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / "Tables")) << folder;
        EXPECT_EQ("1|1a|12.5|3.1a\n2|1b|13.0|2.9\n",
                  sqlite("select * from Table1 order by Id;", (directory / "Tables").string()))
            << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(mDir / "Tables")) << "nothing in the working directory";
    // The path is static and outlives the reader, so it is the one from the last folder in the
    // loop. Reordering the folders would change the expected value.
    EXPECT_EQ((mDir / "quote\"d x" / "Tables").string(), TalvoCore::Document::TableDbStreamer::getDatabasePath());

    // SOCI cannot be told a path with both: it is refused, not mistaken.
    const std::filesystem::path unsayable = mDir / "a\" b=c";
    std::filesystem::create_directories(unsayable);
    HtmlReader reader;
    reader.setTableStore(&mStore);
    reader.setEcho(nullptr);
    reader.setDatabaseDirectory(unsayable.string());
    EXPECT_THROW(reader.read(HtmlTest::pagePath("acs.html").c_str()), soci::soci_error);
    // Lists what starts with "a" in the scratch directory. Only the folder itself may appear: a
    // file created under a cut-off form of this name would start with "a" too and be listed.
    EXPECT_EQ(std::vector<std::string>{"a\" b=c"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mDir))
            if (entry.path().filename().string().find('a') == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }()) << "no file of another name";
    EXPECT_TRUE(std::filesystem::is_empty(unsayable));

    // Back to the working directory.
    ASSERT_TRUE(readPage("acs.html"));
    // A reader that is given no directory goes back to the relative name, although the reader
    // before it had set another one.
    EXPECT_EQ("Tables", TalvoCore::Document::TableDbStreamer::getDatabasePath());
    EXPECT_EQ("Table1\n", tableNames());
}

TEST(SociRegisterSqlite3Test, CountedRegistrarKeepsBackendUsable)
{
    // Closes what the streamer may still hold, so that the count below starts from zero.
    TalvoCore::Document::TableDbStreamer::destroy();
    EXPECT_EQ(0, soci::SociSqlite3Registry::smCount);
    {
        soci::SociRegisterSqlite3 first;
        // A copy counts as a registrar of its own, so the constructor and the copy together give
        // 2.
        soci::SociRegisterSqlite3 second(first);
        EXPECT_EQ(2, soci::SociSqlite3Registry::smCount);
        EXPECT_NE(nullptr, soci::SociSqlite3Registry::smRegistry);
        EXPECT_EQ("sqlite3", first.getName());
        // Declared after the registrars and so destroyed before them: the backend stays registered
        // for as long as this session is open.
        soci::session memory(first.getName(), ":memory:");
        memory << "create table t (v varchar(10))";
    }
    // Both registrars ended with the block, and the last one to go also cleared the registry
    // pointer.
    EXPECT_EQ(0, soci::SociSqlite3Registry::smCount);
    EXPECT_EQ(nullptr, soci::SociSqlite3Registry::smRegistry);
    // A new registrar after the last one went registers again.
    soci::SociRegisterSqlite3 again;
    soci::session memory(again.getName(), ":memory:");
    memory << "select 1";
}
