// Runs the installed talvo-batch on PDF and HTML input.

#include "../../../frame/program_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

std::vector<std::string> linesStarting(const std::string& text, const std::string& head)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, head.size(), head) == 0)
            result.push_back(line);
    return result;
}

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
    const fs::path output = folder / "shell.out";
    const std::string line = "cd '" + folder.string() + "' && " + command + " > '" + output.string() + "' 2>&1";
    EXPECT_EQ(0, std::system(line.c_str())) << command;
    return frametest::readFile(output);
}

class PdfHtmlProgramTest : public frametest::ProgramTreeTest {
protected:
    void SetUp() override
    {
        frametest::ProgramTreeTest::SetUp();
        const std::string command = "/usr/bin/python3 '" + std::string(TALVO_SOURCE_DIR) +
                                    "/tests/data/pdfhtml/make_pdfs.py' '" + home().string() + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }

    fs::path home() const { return mDir / "home"; }
    fs::path bin() const { return mRoot / "bin"; }

    // An attribute of the first element of that name.
    static std::string attribute(const std::string& xml, const std::string& element, const std::string& name)
    {
        const std::string::size_type open = xml.find("<" + element + " ");
        const std::string::size_type close = xml.find('>', open);
        if (open == std::string::npos || close == std::string::npos)
            return "<no " + element + ">";
        const std::string tag = xml.substr(open, close - open);
        const std::string::size_type at = tag.find(" " + name + "=\"");
        if (at == std::string::npos)
            return "<no " + name + ">";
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
        EXPECT_EQ(c.progress, linesStarting(result.out, "Processing Page ")) << what << "\n" << result.out;
        EXPECT_NE(std::string::npos, result.err.find("\n" + c.message + "\n")) << what << "\n" << result.err;
    }
}

TEST_F(PdfHtmlProgramTest, XmlResultPlacesThePdfImage)
{
    const Result result = run({"-f", "xml", "--create-empty-output", "image.pdf"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(1, countOf(result.out, "WARNING: No connected components found")) << result.out;
    const fs::path xmlFile = home() / "image.xml";
    ASSERT_TRUE(fs::exists(xmlFile)) << result.out << result.err;
    const std::string xml = frametest::readFile(xmlFile);
    struct Case {
        std::string element;
        std::string name;
        std::string value;
    };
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

TEST_F(PdfHtmlProgramTest, HtmlTablesBecomeCsvFilesBesideTheProgram)
{
    fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "pdfhtml" / "two-tables.html",
                  home() / "two-tables.html");
    const Result result = run({"two-tables.html"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("\nWARNING: No structure has been saved\n")) << result.err;

    const std::string first = frametest::readFile(bin() / "Table1.csv");
    const std::string second = frametest::readFile(bin() / "Table2.csv");
    EXPECT_EQ("\xEF\xBB\xBFTable 1. Yields in two solvents\n"
              "\"Solvent\",\"Yield\"\n"
              "\"THF\",\"81a\"\n"
              "\"DMF, \"\"dry\"\"\",\"64\"\n"
              "\"a\",\"Isolated yield.\"\n",
              first);
    EXPECT_EQ("\xEF\xBB\xBFTable 2. Catalysts\n"
              "\"Catalyst\",\"Loading\",\"Time\"\n"
              "\"Pd(OAc)2\",\"5\",\"2 h\"\n",
              second);

    const std::string rows = shell(bin(), "/usr/bin/python3 -c \"import csv\n"
                                          "for name in ('Table1.csv', 'Table2.csv'):\n"
                                          "    for row in csv.reader(open(name, newline='', encoding='utf-8-sig')):\n"
                                          "        print('|'.join(row))\"");
    EXPECT_NE(std::string::npos, rows.find("\nSolvent|Yield\n")) << rows;
    EXPECT_NE(std::string::npos, rows.find("\nDMF, \"dry\"|64\n")) << rows;
    EXPECT_NE(std::string::npos, rows.find("\nPd(OAc)2|5|2 h\n")) << rows;
    EXPECT_EQ("Table1  Table2\n", shell(home(), "sqlite3 Tables .tables"));

    // A folder in the way of the first table file.
    fs::remove(bin() / "Table1.csv");
    fs::create_directories(bin() / "Table1.csv");
    const Result blocked = run({"two-tables.html"});
    EXPECT_EQ(73, blocked.status) << blocked.err;
    EXPECT_NE(std::string::npos, blocked.err.find("\nERROR: Cannot open the output file\n")) << blocked.err;
    EXPECT_NE(std::string::npos, blocked.err.find("Reason: " + (bin() / "Table1.csv").string())) << blocked.err;
}
