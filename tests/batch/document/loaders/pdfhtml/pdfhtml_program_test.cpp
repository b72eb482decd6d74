// Runs the installed talvo-batch on PDF and HTML input.

#include "../../program_runs.h"
#include "../limits_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

// The search restarts one character after each hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Output of a shell command run in folder.
std::string shell(const fs::path& folder, const std::string& command)
{
    // The output file lies in the folder the command works on, so it stays there as an extra file.
    // Callers that go on using the folder as a result folder remove it.
    const fs::path output = folder / "shell.out";
    // Both paths stand in single quotes for the shell. The redirection belongs to the last command
    // of a list only; a loop that ends in "done" is redirected as a whole.
    const std::string line = "cd '" + folder.string() + "' && " + command + " > '" + output.string() + "' 2>&1";
    // An EXPECT, as ASSERT needs a function without a return value. After a failed command the
    // test is marked failed and the caller still gets whatever was printed.
    EXPECT_EQ(0, std::system(line.c_str())) << command;
    return frametest::readFile(output);
}

// A page of tables of rows in the layout the table rules know; the cells
// of row i are "solvent i", "i" and "xi".
void writeManyRowsPage(const fs::path& path, int tables, int rows)
{
    std::ofstream out(path.string(), std::ios::binary);
    out << "<!DOCTYPE html><html><head><title>Solvent effects - ACS Publications</title></head><body>";
    for (int t = 1; t <= tables; ++t) {
        out << "<div class=\"NLM_table-wrap\"><div class=\"NLM_caption\">Table " << t
            << ". Yields</div><table><thead><tr><th>a</th><th>b</th><th>c</th></tr></thead><tbody>";
        // Rows count from 0 while the Ids in the database count from 1, so the last of 1000 rows
        // is "solvent 999" with Id 1000.
        for (int i = 0; i < rows; ++i)
            out << "<tr><td>solvent " << i << "</td><td>" << i << "</td><td>x" << i << "</td></tr>";
        out << "</tbody></table></div>";
    }
    out << "</body></html>";
}

class PdfHtmlProgramTest : public frametest::ProgramTreeTest {
protected:
    // The base set-up installs the program tree and has to come first; the script then draws the
    // PDF inputs into the home folder. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        frametest::ProgramTreeTest::SetUp();
        const std::string command = "/usr/bin/python3 '" + std::string(TALVO_SOURCE_DIR)
                                    + "/tests/data/pdfhtml/make_pdfs.py' '" + home().string() + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }

    fs::path home() const { return mDir / "home"; }
    fs::path bin() const { return mRoot / "bin"; }

    // The page lies in the source tree. Tests work on a copy in the home folder, because a run
    // without -d writes its tables beside the page.
    const fs::path kTwoTablesPage = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "pdfhtml" / "two-tables.html";

    // Looks at one level only. A set makes comparisons independent of the order in which the
    // directory is read.
    static std::set<std::string> namesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        for (fs::directory_iterator entry(folder), end; entry != end; ++entry)
            names.insert(entry->path().filename().string());
        return names;
    }

    // Every path below top with its size, in order.
    static std::vector<std::string> listing(const fs::path& top)
    {
        std::vector<std::string> entries;
        for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry) {
            // The status of the link itself is asked for, so a symbolic link is listed without a
            // size and its target is not looked at. Directories have no size to ask for either.
            const bool file = fs::is_regular_file(fs::symlink_status(entry->path()));
            entries.push_back(entry->path().string()
                              + (file ? " " + std::to_string(fs::file_size(entry->path())) : ""));
        }
        // Directory order is unspecified; sorted, two listings of an unchanged tree compare equal.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // Hands a folder tree to the unprivileged user.
    static void giveToNobody(const fs::path& top)
    {
        // The iterator does not yield the top folder itself, so it is handed over separately.
        // lchown changes a symbolic link and not its target, which may lie outside the tree.
        // Changing owners takes root, so the calling test checks for that first.
        ASSERT_EQ(0, lchown(top.c_str(), frametest::kNobody, frametest::kNobody));
        for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry)
            ASSERT_EQ(0, lchown(entry->path().c_str(), frametest::kNobody, frametest::kNobody)) << entry->path();
    }

    // Whatever the umask was, everyone can read the tree and run the program.
    static void makeWorldReadable(const fs::path& top)
    {
        const auto open = [](const fs::path& path) {
            const fs::file_status status = fs::symlink_status(path);
            // Setting permissions would follow the link and change its target.
            if (fs::is_symlink(status))
                return;
            // Bits are added, none taken away. Directories need the execute bit to be entered, and
            // files get it only if their owner has it: a file with mode 0600 becomes 0644, one
            // with 0700 becomes 0755.
            fs::permissions(path, fs::add_perms | fs::others_read | fs::group_read
                                      | (fs::is_directory(status) || (status.permissions() & fs::owner_exe)
                                             ? fs::others_exe | fs::group_exe
                                             : fs::no_perms));
        };
        open(top);
        for (fs::recursive_directory_iterator entry(top), end; entry != end; ++entry)
            open(entry->path());
    }

    // The two table files of the page and their database in folder.
    static void expectTwoTables(const fs::path& folder)
    {
        // The exact bytes: a UTF-8 byte order mark, the caption as a line without quotes, then the
        // header and the rows with each cell quoted and inner quotes doubled.
        EXPECT_EQ("\xEF\xBB\xBFTable 1. Yields in two solvents\n"
                  "\"Solvent\",\"Yield\"\n"
                  "\"THF\",\"81a\"\n"
                  "\"DMF, \"\"dry\"\"\",\"64\"\n"
                  "\"a\",\"Isolated yield.\"\n",
                  frametest::readFile(folder / "Table1.csv"))
            << folder;
        EXPECT_EQ("\xEF\xBB\xBFTable 2. Catalysts\n"
                  "\"Catalyst\",\"Loading\",\"Time\"\n"
                  "\"Pd(OAc)2\",\"5\",\"2 h\"\n",
                  frametest::readFile(folder / "Table2.csv"))
            << folder;
        // Reads the files back with an independent CSV parser. The encoding utf-8-sig drops the
        // byte order mark, and the cell with a comma and quotes has to come back whole, as in:
        // DMF, "dry"|64. The caption is printed first, so the header row has a newline before it.
        const std::string rows =
            shell(folder, "/usr/bin/python3 -c \"import csv\n"
                          "for name in ('Table1.csv', 'Table2.csv'):\n"
                          "    for row in csv.reader(open(name, newline='', encoding='utf-8-sig')):\n"
                          "        print('|'.join(row))\"");
        EXPECT_NE(std::string::npos, rows.find("\nSolvent|Yield\n")) << rows;
        EXPECT_NE(std::string::npos, rows.find("\nDMF, \"dry\"|64\n")) << rows;
        EXPECT_NE(std::string::npos, rows.find("\nPd(OAc)2|5|2 h\n")) << rows;
        EXPECT_EQ("Table1  Table2\n", shell(folder, "sqlite3 Tables .tables"));
        // Leaves the folder with only what the program wrote.
        fs::remove(folder / "shell.out");
    }

    // An attribute of the first element of that name.
    static std::string attribute(const std::string& xml, const std::string& element, const std::string& name)
    {
        // The space after the name keeps "image" from matching a longer element name that begins
        // with it. An element without attributes is therefore not found.
        const std::string::size_type open = xml.find("<" + element + " ");
        const std::string::size_type close = xml.find('>', open);
        // A missing element or attribute yields a marker text instead of an exception, so the
        // caller's comparison fails and shows what was missing.
        if (open == std::string::npos || close == std::string::npos)
            return "<no " + element + ">";
        const std::string tag = xml.substr(open, close - open);
        // The space in front tells "width" from "document-width", which ends in the same letters.
        const std::string::size_type at = tag.find(" " + name + "=\"");
        if (at == std::string::npos)
            return "<no " + name + ">";
        // Skips the space, the equals sign and the opening quote besides the name: for "id" that
        // is 2 + 3 = 5 characters. The value ends at the next quote.
        const std::string::size_type start = at + name.size() + 3;
        return tag.substr(start, tag.find('"', start) - start);
    }
};

} // namespace

TEST_F(PdfHtmlProgramTest, PageOptionPicksPdfPagesAndBadFilesFail)
{
    frametest::writeFile(home() / "fake.pdf", "This is a text file.\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> progress;
        std::string message;
    };
    // The list "2,5-6" stands for pages 2, 5 and 6, and pages without a structure still end with
    // status 0 and a warning. A range that selects no page gives 65 without any progress line; a
    // text file named .pdf gives 66.
    const Case cases[] = {
        {{"-p", "2,5-6", "ten.pdf"},
         0,
         {"Processing Page 2...", "Processing Page 5...", "Processing Page 6..."},
         "WARNING: No structure has been saved"},
        {{"-p", "20-30", "ten.pdf"}, 65, {}, "ERROR: The input file is empty"},
        {{"fake.pdf"}, 66, {}, "ERROR: Cannot open the input file"},
    };
    for (const Case& c : cases) {
        const Result result = run(c.args);
        const std::string what = c.args[0] + " " + c.args.back();
        EXPECT_EQ(c.status, result.status) << what << "\n" << result.err;
        EXPECT_EQ(c.progress, runtest::linesStarting(result.out, "Processing Page ")) << what << "\n" << result.out;
        // The newlines on both sides require the message to be a line of its own.
        EXPECT_NE(std::string::npos, result.err.find("\n" + c.message + "\n")) << what << "\n" << result.err;
    }
}

TEST_F(PdfHtmlProgramTest, XmlResultPlacesThePdfImage)
{
    const Result result = run({"-f", "xml", "--create-empty-output", "image.pdf"});
    EXPECT_EQ(0, result.status) << result.err;
    // The embedded picture has ink: its page passes component extraction.
    EXPECT_EQ(0, countOf(result.out, "WARNING: No connected components found")) << result.out;
    const fs::path xmlFile = home() / "image.xml";
    ASSERT_TRUE(fs::exists(xmlFile)) << result.out << result.err;
    const std::string xml = frametest::readFile(xmlFile);
    struct Case {
        std::string element;
        std::string name;
        std::string value;
    };
    // The picture is 120 by 80 in itself but drawn at 60 by 40 on the page, so a mix-up of the two
    // sizes would show.
    const Case cases[] = {
        {"page", "id", "1"},
        {"page", "document-width", "595"},
        {"page", "document-height", "842"},
        {"image", "id", "1"},
        {"image", "width", "120"},
        {"image", "height", "80"},
        {"image", "document-x", "100"},
        {"image", "document-y", "200"},
        {"image", "document-width", "60"},
        {"image", "document-height", "40"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, attribute(xml, c.element, c.name)) << c.element << " " << c.name << "\n" << xml;
    EXPECT_EQ(1, countOf(xml, "<image ")) << xml;
}

// The primitives of a PDF page come in 288-dpi units: a drawing near the
// bottom right corner of the page is read as one near its top left.
TEST_F(PdfHtmlProgramTest, DrawingsAllOverThePageAreRead)
{
    const Result result = run({"-f", "inchi", "rings.pdf"});
    EXPECT_EQ(0, result.status) << result.err;
    // Both drawings give the same InChI, so the test does not depend on which one is numbered
    // first. Position 0 means that the file begins with it.
    for (int n : {1, 2}) {
        const fs::path file = home() / ("rings-page1-structure" + std::to_string(n) + ".inchi");
        ASSERT_TRUE(fs::exists(file)) << result.out << result.err;
        EXPECT_EQ(0u, frametest::readFile(file).find("InChI=1S/C6H6/c1-2-4-6-5-3-1/h1-6H\n")) << file;
    }
    EXPECT_FALSE(fs::exists(home() / "rings-page1-structure3.inchi")) << result.out;
}

TEST_F(PdfHtmlProgramTest, HtmlTablesGoWhereTheStructureOutputsGo)
{
    fs::create_directories(home() / "in");
    fs::copy_file(kTwoTablesPage, home() / "in" / "two-tables.html");
    // Taken before the first run, to show afterwards that nothing was added to the program's own
    // folder.
    const std::set<std::string> programFolder = namesIn(bin());

    // Without an output folder: beside the page, not in the working directory.
    const Result result = run({"in/two-tables.html"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("\nWARNING: No structure has been saved\n")) << result.err;
    expectTwoTables(home() / "in");
    EXPECT_EQ(programFolder, namesIn(bin()));
    for (const char* name : {"Table1.csv", "Table2.csv", "Tables"})
        EXPECT_FALSE(fs::exists(home() / name)) << name;
    // The plug-in's statements and rows stay off the terminal.
    for (const char* text : {"create table", "insert into", "drop table", "| Solvent | Yield |", "1: THF | 81a"})
        EXPECT_EQ(std::string::npos, result.out.find(text)) << text << "\n" << result.out;

    // With an output folder and the log: the tables, and the plug-in's
    // lines in the log.
    fs::create_directories(home() / "out");
    // The log takes its name from the input and goes to the output folder with the tables. Even
    // with -l the statements must not reach standard output.
    const Result logged = run({"-d", "out", "-l", "in/two-tables.html"});
    EXPECT_EQ(0, logged.status) << logged.err;
    expectTwoTables(home() / "out");
    EXPECT_EQ(std::string::npos, logged.out.find("insert into")) << logged.out;
    const std::string log = frametest::readFile(home() / "out" / "two-tables.log");
    for (const char* line :
         {"\ncreate table Table1 (Id integer not null, Column1 varchar(100), Column2 varchar(100))\n",
          "\n1: THF | 81a\n", "\ninsert into Table1(Id, Column1, Column2) values(1, 'THF', '81a')\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;

    // A folder in the way of the first table file.
    fs::remove(home() / "out" / "Table1.csv");
    // A directory of that name cannot be opened for writing even by root, whom permission bits
    // would not stop. The file from the previous run has to go first, or the directory could not
    // be created.
    fs::create_directories(home() / "out" / "Table1.csv");
    const Result blocked = run({"-d", "out", "in/two-tables.html"});
    EXPECT_EQ(73, blocked.status) << blocked.err;
    EXPECT_NE(std::string::npos, blocked.err.find("\nERROR: Cannot open the output file\n")) << blocked.err;
    EXPECT_NE(std::string::npos, blocked.err.find("Reason: " + (home() / "out" / "Table1.csv").string()))
        << blocked.err;
}

TEST_F(PdfHtmlProgramTest, UnprivilegedRunsSideBySideWriteTheirTablesIntoTheirOwnFolders)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as the unprivileged user nobody";
    // The program tree stays root's; the user owns the home with the page,
    // two output folders and the working directory.
    const fs::path cwd = home() / "here";
    // The page and the folders are made before the tree is handed over, so that they too end up
    // owned by the user.
    fs::copy_file(kTwoTablesPage, home() / "page.html");
    for (const fs::path& folder : {home() / "first", home() / "second", cwd})
        fs::create_directories(folder);
    makeWorldReadable(mDir);
    giveToNobody(home());
    // Taken once everything is set up and just before the runs, so any difference later comes from
    // them.
    const std::vector<std::string> treeBefore = listing(mRoot);

    std::vector<runtest::Run> runs;
    // The runs share the page, the home and the working directory and differ in the output folder.
    // Their files have the same names, so tables written to a shared place would collide.
    for (const char* folder : {"first", "second"})
        runs.push_back(runtest::Run{
            {"-d", (home() / folder).string(), (home() / "page.html").string()}, home(), cwd, mDir / folder, true});
    const std::vector<Result> results = runtest::runTogether(mProgram, runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        const fs::path folder = runs[i].args[1];
        EXPECT_EQ(0, results[i].status) << folder << "\n" << results[i].err;
        EXPECT_NE(std::string::npos, results[i].err.find("\nWARNING: No structure has been saved\n")) << results[i].err;
        // Compares the whole set of names, so a leftover temporary file fails the test as well.
        EXPECT_EQ((std::set<std::string>{"Table1.csv", "Table2.csv", "Tables"}), namesIn(folder));
        expectTwoTables(folder);
    }
    EXPECT_EQ(treeBefore, listing(mRoot)) << "nothing is written in the program tree";
    EXPECT_TRUE(fs::is_empty(cwd)) << "nothing is written in the working directory";
}

TEST_F(PdfHtmlProgramTest, ManyTableRowsAreAllWrittenAndTheTimeoutStopsTheirLoad)
{
    fs::create_directories(home() / "out");
    writeManyRowsPage(home() / "rows.html", 10, 1000);
    const Result result = run({"-d", "out", "rows.html"});
    EXPECT_EQ(0, result.status) << result.err;
    // Three numbers per table: the rows, the distinct first cells and the highest Id. All three
    // being 1000 means that no row was lost or written twice and that the Ids have no gaps.
    std::string counts;
    for (int t = 1; t <= 10; ++t)
        counts += "select count(*), count(distinct Column1), max(Id) from Table" + std::to_string(t) + ";";
    std::string expected;
    for (int t = 1; t <= 10; ++t)
        expected += "1000|1000|1000\n";
    EXPECT_EQ(expected, shell(home() / "out", "sqlite3 Tables '" + counts + "'"));
    EXPECT_EQ("solvent 999|999|x999\n",
              shell(home() / "out", "sqlite3 Tables 'select Column1, Column2, Column3 from Table10 where Id = 1000'"));
    fs::remove(home() / "out" / "shell.out");

    // Enough rows that the load outlasts the limit several times over: a
    // release build loads 100 tables of 2000 rows in about 2 s.
    fs::create_directories(home() / "stopped");
    // 400 tables of 2000 rows are 800,000 rows, four times the load that takes about 2 s, so about
    // 8 s against a limit of 2 s.
    writeManyRowsPage(home() / "more-rows.html", 400, 2000);
    const limitstest::MeasuredRun run =
        limitstest::runMeasured(mProgram, home(), mDir, {"--maximum-timeout=2s", "-d", "stopped", "more-rows.html"},
                                120, {}, "Loading document from");
    // The program has to stop by itself; being killed from outside would say nothing about its
    // timeout.
    ASSERT_FALSE(run.killed);
    EXPECT_EQ(30, run.result.status) << run.result.err;
    // Compares all of the error output, so any further message from the interrupted load fails the
    // test.
    EXPECT_EQ("\nERROR: Maximum timeout exceeded\nExiting with an exit code of 30...\n", run.result.err);
    ASSERT_GE(run.startSeconds, 0) << run.result.out;
    // Counted from the start of loading, so a slow program start does not matter. The limit of 2 s
    // leaves 1 s for stopping.
    EXPECT_LT(run.seconds - run.startSeconds, 3.0) << run.seconds;
    // No table file; the database holds whole tables only.
    for (const std::string& name : limitstest::filesIn(home() / "stopped"))
        EXPECT_EQ(std::string::npos, name.find(".csv")) << name;
    // The run may be stopped before the database exists, which is fine.
    if (fs::exists(home() / "stopped" / "Tables")) {
        EXPECT_EQ("ok\n", shell(home() / "stopped", "sqlite3 Tables 'pragma integrity_check'"));
        // Prints one count per table, whichever tables were finished in time. A table cut off in
        // the middle would show fewer than 2000 rows; a database without tables prints nothing and
        // passes.
        const std::string counts = shell(home() / "stopped",
                                         "for t in $(sqlite3 Tables \"select name from sqlite_master "
                                         "where type = 'table'\"); do sqlite3 Tables \"select count(*) from $t\"; done");
        std::istringstream lines(counts);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ("2000", line);
    }
}
