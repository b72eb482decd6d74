// Table text files from table models and a real table database, read back
// byte by byte and with Python's csv module.

#include "../../document_test_support.h"
#include "batch/document/serializers/TableWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = boost::filesystem;

using TalvoCore::Document::BaseTableWriter;
using TalvoCore::Document::Table;
using TalvoCore::Document::TableColumn;
using TalvoCore::Document::TableStore;
using TalvoCore::Document::TableStoreWriter;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs with the scratch folder as working directory; the writers read the
// table database "Tables" of the folder they write into.
class TableWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPrevious = fs::current_path();
        fs::current_path(mScratch.path());
        fs::create_directories(mOut);
    }
    void TearDown() override { fs::current_path(mPrevious); }

    void sql(const std::string& statements) { sql(statements, mOut); }
    void sql(const std::string& statements, const fs::path& folder)
    {
        std::ofstream((mScratch.path() / "setup.sql").string()) << statements << "\n";
        const std::string command = "sqlite3 -batch '" + (folder / "Tables").string() + "' < setup.sql";
        ASSERT_EQ(0, std::system(command.c_str())) << statements;
    }

    // A table with the given header names and body row count.
    static Table table(const std::vector<std::string>& names, int rows)
    {
        Table result;
        for (const std::string& name : names)
            result.addColumn(TableColumn(name, ""));
        for (int i = 0; i < rows; ++i)
            result.incRowId();
        return result;
    }

    // Python's csv reading of a file, one line per row, cells joined by '|'.
    std::string pythonRows(const fs::path& file)
    {
        const fs::path script = mScratch.path() / "rows.py";
        std::ofstream(script.string()) << "import csv, sys\n"
                                          "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                          "    for row in csv.reader(f):\n"
                                          "        print('|'.join(row).replace('\\n', '<LF>'))\n";
        const fs::path output = mScratch.path() / "rows.txt";
        const std::string command =
            "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' > '" + output.string() + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
        return readFile(output);
    }

    doctest::ScratchDir mScratch;
    fs::path mOut = mScratch.path() / "bin";
    fs::path mPrevious;
};

} // namespace

TEST_F(TableWriterTest, CsvQuotesEveryValueAndReadsBackUnchanged)
{
    sql("create table Table1 (Id integer not null, Column1 varchar(100), Column2 varchar(100));"
        "insert into Table1 values (1, 'THF', '81, \"dry\"');"
        "insert into Table1 values (3, 'line' || char(10) || 'break', NULL);");
    Table first = table({"Solvent", "Yield \"%\""}, 0);
    first.setCaption("Table 1, yields");
    for (int row = 0; row < 3; ++row) // row 2 is not in the database
        first.incRowId();
    first.setFootnoteRef("a");
    first.setFootnoteValue("Isolated, \"pure\".");
    TableStore store;
    store.add(first);

    TableStoreWriter writer;
    ASSERT_TRUE(writer.write(store, mOut, TalvoCore::Document::CsvTableExportFormat));
    // The caption was set before any body row: it comes first.
    EXPECT_EQ(kBom + "\"Table 1, yields\"\n"
                     "\"Solvent\",\"Yield \"\"%\"\"\"\n"
                     "\"THF\",\"81, \"\"dry\"\"\"\n"
                     "\"line\nbreak\",\"\"\n"
                     "\"a\",\"Isolated, \"\"pure\"\".\"\n",
              readFile(mOut / "Table1.csv"));
    EXPECT_EQ("Table 1, yields\n"
              "Solvent|Yield \"%\"\n"
              "THF|81, \"dry\"\n"
              "line<LF>break|\n"
              "a|Isolated, \"pure\".\n",
              pythonRows(mOut / "Table1.csv"));
}

TEST_F(TableWriterTest, LayoutOfHeadersCaptionsAndFootnotes)
{
    sql("create table Table1 (Id integer not null, Column1 varchar(100), Column2 varchar(100));"
        "insert into Table1 values (1, '1a', '12.5');"
        "create table Table2 (Id integer not null, Column1 varchar(100));"
        "insert into Table2 values (1, 'x');");
    TableStore store;
    // Two header rows, caption after the body.
    Table twoRows = table({"A", "B"}, 1);
    twoRows.getColumn(0).setSubName("x");
    twoRows.getColumn(1).setSubName("y");
    twoRows.setHeaderRowCount(2);
    twoRows.setCaption("Shifts of the ketones");
    store.add(twoRows);
    // Caption above; an existing file is truncated.
    Table plain = table({"C"}, 0);
    plain.setCaption("Short");
    plain.incRowId();
    store.add(plain);
    std::ofstream((mOut / "Table2.csv").string()) << std::string(500, 'z');
    // No header, no rows, no footnotes: the byte order mark and the caption.
    store.add(Table());

    struct Case {
        TalvoCore::Document::TableExportFormatType format;
        std::string extension;
        std::string first;
        std::string second;
        std::string third;
    };
    const Case cases[] = {
        {TalvoCore::Document::CsvTableExportFormat, ".csv",
         "\"A\",\"B\"\n\"x\",\"y\"\n\"1a\",\"12.5\"\nShifts of the ketones\n", "Short\n\"C\"\n\"x\"\n", "\n"},
        {TalvoCore::Document::TextTableExportFormat, ".txt",
         "\"A\" | \"B\"\n\"x\" | \"y\"\n\"1a\" | \"12.5\"\nShifts of the ketones\n", "Short\n\"C\"\n\"x\"\n", "\n"},
    };
    for (const Case& c : cases) {
        TableStoreWriter writer;
        ASSERT_TRUE(writer.write(store, mOut, c.format)) << c.extension;
        EXPECT_EQ(kBom + c.first, readFile(mOut / ("Table1" + c.extension))) << c.extension;
        EXPECT_EQ(kBom + c.second, readFile(mOut / ("Table2" + c.extension))) << c.extension;
        EXPECT_EQ(kBom + c.third, readFile(mOut / ("Table3" + c.extension))) << c.extension;
    }
}

TEST_F(TableWriterTest, TableWithoutDatabaseTableGetsNoBodyRows)
{
    // The reader drops a stale table and makes none for a header-less one.
    sql("create table Other (Id integer not null);");
    TableStore store;
    Table headerless = table({}, 2);
    headerless.setFootnoteValue("note");
    store.add(headerless);
    TableStoreWriter writer;
    ASSERT_TRUE(writer.write(store, mOut, TalvoCore::Document::CsvTableExportFormat));
    EXPECT_EQ(kBom + "\n\"\",\"note\"\n", readFile(mOut / "Table1.csv"));
}

TEST_F(TableWriterTest, BodyRowsComeFromTheDatabaseOfTheFolderWritten)
{
    const fs::path other = mScratch.path() / "other out=1";
    fs::create_directories(other);
    sql("create table Table1 (Id integer not null, Column1 varchar(100));"
        "insert into Table1 values (1, 'from bin');");
    sql("create table Table1 (Id integer not null, Column1 varchar(100));"
        "insert into Table1 values (1, 'from other');",
        other);
    TableStore store;
    store.add(table({"C"}, 1));
    // One writer, one folder after the other, and back.
    TableStoreWriter writer;
    for (const fs::path& folder : {mOut, other, mOut}) {
        const std::string expected = folder == mOut ? "from bin" : "from other";
        ASSERT_TRUE(writer.write(store, folder, TalvoCore::Document::CsvTableExportFormat)) << folder;
        EXPECT_EQ(kBom + "\n\"C\"\n\"" + expected + "\"\n", readFile(folder / "Table1.csv")) << folder;
    }
    EXPECT_FALSE(fs::exists(mScratch.path() / "Tables")) << "nothing opened in the working directory";
}

TEST_F(TableWriterTest, StopsAtTheFirstFileThatCannotBeWritten)
{
    sql("create table Table1 (Id integer not null);");
    TableStore store;
    for (int i = 0; i < 3; ++i)
        store.add(table({"C"}, 0));

    struct Case {
        std::string blocker;
        BaseTableWriter::ResultType failure;
    };
    const Case cases[] = {
        {"directory", BaseTableWriter::OpenFailed},
        {"full device", BaseTableWriter::WriteFailed},
    };
    for (const Case& c : cases) {
        fs::remove_all(mOut);
        fs::create_directories(mOut);
        if (c.blocker == "directory")
            fs::create_directories(mOut / "Table2.csv");
        else
            fs::create_symlink("/dev/full", mOut / "Table2.csv");
        TableStoreWriter writer;
        EXPECT_FALSE(writer.write(store, mOut, TalvoCore::Document::CsvTableExportFormat)) << c.blocker;
        EXPECT_EQ(c.failure, writer.getFailure()) << c.blocker;
        EXPECT_EQ((mOut / "Table2.csv").string(), writer.getFailedPath()) << c.blocker;
        EXPECT_TRUE(fs::is_regular_file(mOut / "Table1.csv")) << c.blocker;
        EXPECT_FALSE(fs::exists(mOut / "Table3.csv")) << c.blocker;
    }

    // A folder that does not exist.
    TableStoreWriter writer;
    EXPECT_FALSE(writer.write(store, mScratch.path() / "missing", TalvoCore::Document::CsvTableExportFormat));
    EXPECT_EQ(BaseTableWriter::OpenFailed, writer.getFailure());
}

TEST_F(TableWriterTest, UnknownFormatWritesNothing)
{
    TableStore store;
    store.add(table({"C"}, 0));
    TableStoreWriter writer;
    EXPECT_EQ(nullptr, writer.getTableWriter(static_cast<TalvoCore::Document::TableExportFormatType>(2)));
    EXPECT_EQ(nullptr, writer.getTableWriter(static_cast<TalvoCore::Document::TableExportFormatType>(-1)));
    EXPECT_FALSE(writer.write(store, mOut, static_cast<TalvoCore::Document::TableExportFormatType>(2)));
    EXPECT_TRUE(fs::is_empty(mOut));
}
