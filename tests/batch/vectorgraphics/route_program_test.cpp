// The installed talvo-batch on vector pages: PDFs and an engine stream from
// tests/data/vectorgraphics (made by make_route_pages.py there), and the
// bilevel PDFs of the smoke bench set.

#include "../frame/program_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using frametest::Result;

const fs::path kPages = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "vectorgraphics";

// The lines of text, each without its leading blanks.
std::vector<std::string> trimmedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::string::size_type start = line.find_first_not_of(" \t");
        lines.push_back(start == std::string::npos ? std::string() : line.substr(start));
    }
    return lines;
}

// The lines after each "Analyzing vector graphics..." up to the step's end.
std::vector<std::vector<std::string>> vectorSteps(const std::string& log)
{
    std::vector<std::vector<std::string>> steps;
    bool inside = false;
    for (const std::string& line : trimmedLines(log)) {
        if (line == "Analyzing vector graphics...") {
            steps.emplace_back();
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        if (line.compare(0, 2, "# ") != 0 && line.compare(0, 8, "...Done ") != 0) {
            inside = false;
            continue;
        }
        if (line.compare(0, 2, "# ") == 0)
            steps.back().push_back(line);
    }
    return steps;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The value of name="..." in the n-th element of the kind; empty when missing.
std::string attribute(const std::string& xml, const std::string& element, const std::string& name, int n)
{
    std::string::size_type at = 0;
    for (int i = 0; i <= n; ++i) {
        at = xml.find("<" + element + " ", i == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return std::string();
    }
    const std::string::size_type end = xml.find('>', at);
    const std::string key = " " + name + "=\"";
    const std::string::size_type found = xml.find(key, at);
    if (found == std::string::npos || found > end)
        return std::string();
    const std::string::size_type valueStart = found + key.size();
    return xml.substr(valueStart, xml.find('"', valueStart) - valueStart);
}

class VgRouteProgramTest : public frametest::ProgramTreeTest {
protected:
    fs::path home() const { return mDir / "home"; }

    // Runs the program with the log on a copy of the page in home, named
    // copy when given.
    Result runLogged(const std::string& name, std::vector<std::string> options = {}, std::string copy = "")
    {
        if (copy.empty())
            copy = name;
        fs::copy_file(kPages / name, home() / copy, fs::copy_option::overwrite_if_exists);
        options.push_back("-l");
        options.push_back(copy);
        const Result result = run(options);
        expectClean(result, name);
        return result;
    }

    std::string logOf(const std::string& name) const
    {
        return frametest::readFile(home() / (fs::path(name).stem().string() + ".log"));
    }

    // One vector step that leaves one non-interpretable block, rendered
    // into an image for the bitmap route.
    void expectBitmapRoute(const std::string& page)
    {
        const Result result = runLogged(page);
        EXPECT_EQ(0, result.status) << page << result.err;
        const std::string log = logOf(page);
        const std::vector<std::vector<std::string>> steps = vectorSteps(log);
        ASSERT_EQ(1u, steps.size()) << log;
        EXPECT_NE(steps[0].end(),
                  std::find(steps[0].begin(), steps[0].end(), "# Non-interpretable vector graphical blocks : 1"))
            << log;
        EXPECT_NE(std::string::npos, log.find("Image derived from non-interpretable vector graphics")) << log;
    }

    static void expectClean(const Result& result, const std::string& name)
    {
        EXPECT_EQ(std::string::npos, result.err.find("runtime error")) << name << result.err;
        EXPECT_EQ(std::string::npos, result.err.find("AddressSanitizer")) << name << result.err;
        EXPECT_EQ(std::string::npos, result.err.find("LeakSanitizer")) << name << result.err;
    }
};

TEST_F(VgRouteProgramTest, FixtureTextBlocksAreWhatTheirScriptDrew)
{
    struct Case {
        const char* page;
        int blocks;
        const char* words;
    };
    const Case cases[] = {
        {"hexagon-oh.pdf", 2, "OH The compound was dissolved in water and stirred for two hours at room temperature. "},
        {"rectangle-rule.pdf", 0, ""},
        {"circle-chain.pdf", 0, ""},
        {"rdkit-benzene.pdf", 0, ""},
        {"rdkit-anisole.pdf", 1, "O "},
        {"rdkit-chlorobenzene.pdf", 1, "Cl "},
        {"rdkit-dioxane.pdf", 2, "O O "},
    };
    for (const Case& c : cases) {
        const fs::path layout = mDir / "layout.html";
        const std::string command =
            "pdftotext -bbox-layout '" + (kPages / c.page).string() + "' '" + layout.string() + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        const std::string html = frametest::readFile(layout);
        EXPECT_EQ(c.blocks, countOf(html, "<block ")) << c.page;
        std::string words;
        for (std::string::size_type at = html.find("<word "); at != std::string::npos;
             at = html.find("<word ", at + 1)) {
            const std::string::size_type start = html.find('>', at) + 1;
            words += html.substr(start, html.find('<', start) - start) + " ";
        }
        EXPECT_EQ(c.words, words) << c.page;
    }
}

TEST_F(VgRouteProgramTest, PageLogCountsTheBlocksOfEachDrawing)
{
    struct Case {
        const char* page;
        std::string size; // the page's own, in points: it has no pixels
        std::vector<std::string> counts;
    };
    // OH is read as an atom label, so it leaves the text page. A drawing
    // read through its picture is a graphical block too.
    const Case cases[] = {
        {"hexagon-oh.pdf", "Page width  : 400\n      Page height : 400\n",
         {"# Graphical blocks : 1", "# Non-interpretable vector graphical blocks : 0", "# Text blocks : 1"}},
        {"rectangle-rule.pdf", "Page width  : 612\n      Page height : 792\n",
         {"# Graphical blocks : 0", "# Non-interpretable vector graphical blocks : 0", "# Text blocks : 0"}},
        {"circle-chain.pdf", "Page width  : 300\n      Page height : 200\n",
         {"# Graphical blocks : 1", "# Non-interpretable vector graphical blocks : 1", "# Text blocks : 0"}},
    };
    for (const Case& c : cases) {
        const Result result = runLogged(c.page);
        EXPECT_EQ(0, result.status) << c.page << result.err;
        const std::vector<std::vector<std::string>> steps = vectorSteps(logOf(c.page));
        ASSERT_EQ(1u, steps.size()) << c.page << "\n" << logOf(c.page);
        EXPECT_EQ(c.counts, steps[0]) << c.page << "\n" << logOf(c.page);
        EXPECT_NE(std::string::npos, logOf(c.page).find("      " + c.size))
            << c.page << "\n" << logOf(c.page);
    }
}

// RDKit's canonical SMILES of each record of an SDfile, space-separated.
std::string rdkitSmiles(const fs::path& sdf)
{
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from rdkit import Chem, RDLogger; RDLogger.DisableLog('rdApp.*'); "
        "print(' '.join(Chem.MolToSmiles(m) if m else '-' for m in Chem.SDMolSupplier(sys.argv[1])))\" '"
        + sdf.string() + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST_F(VgRouteProgramTest, HexagonWithOhSavesCyclohexanol)
{
    const Result result = runLogged("hexagon-oh.pdf");
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("OC1CCCCC1", rdkitSmiles(home() / "hexagon-oh.sdf"));
}

TEST_F(VgRouteProgramTest, AMinusStrokeAtALabelChargesItsAtom)
{
    // The stroke at N's upper right joins the label as "N-".
    const Result result = runLogged("hexagon-n-minus.pdf");
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("C1CC[N-]CC1", rdkitSmiles(home() / "hexagon-n-minus.sdf"));
}

TEST_F(VgRouteProgramTest, APointAtABondEndIsNoMinus)
{
    // A large drawing whose path leaves a point at the end of the bond to Cl.
    const Result result = runLogged("ours-delorazepam-45pt.pdf");
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("O=C1CN=C(c2ccccc2Cl)c2cc(Cl)ccc2N1", rdkitSmiles(home() / "ours-delorazepam-45pt.sdf"));
}

// The (name, SMILES) rows of a page table: the name of each page and its
// molecule's canonical SMILES, tab-separated.
std::vector<std::pair<std::string, std::string>> pageTable(const std::string& file)
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream table(frametest::readFile(kPages / file));
    for (std::string line; std::getline(table, line);) {
        const std::string::size_type tab = line.find('\t');
        if (tab != std::string::npos)
            rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return rows;
}

TEST_F(VgRouteProgramTest, RdkitPagesSaveTheirMolecule)
{
    // One record each, read as drawn.
    const auto rows = pageTable("rdkit-smiles.tsv");
    for (const auto& row : rows) {
        const std::string name = "rdkit-" + row.first;
        const Result result = runLogged(name + ".pdf");
        EXPECT_EQ(0, result.status) << name << result.err;
        EXPECT_EQ(row.second, rdkitSmiles(home() / (name + ".sdf"))) << name;
    }
    EXPECT_EQ(11u, rows.size());
}

TEST_F(VgRouteProgramTest, RaisedSignsChargeTheirAtomsInOpenBabelDrawingsAndPictures)
{
    // O- is an O with a raised underscore in the PDF and a flat stroke clear
    // above the O's corner in the picture; N+ a raised plus.
    const auto rows = pageTable("obabel-smiles.tsv");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows)
        for (const char* extension : {".pdf", ".png"}) {
            const std::string name = "obabel-" + row.first + extension;
            // Both inputs write one SDfile; the first one's must not stand in.
            fs::remove(home() / ("obabel-" + row.first + ".sdf"));
            const Result result = runLogged(name);
            EXPECT_EQ(0, result.status) << name << result.err;
            EXPECT_EQ(row.second, rdkitSmiles(home() / ("obabel-" + row.first + ".sdf"))) << name;
        }
}

TEST_F(VgRouteProgramTest, OutlinedLabelsAreReadFromARenderingOfTheDrawing)
{
    // Pages whose labels are glyph outlines: read as a bitmap, not as bonds
    // and rings.
    const auto rows = pageTable("outlined-smiles.tsv");
    for (const auto& row : rows) {
        const std::string name = "outlined-" + row.first;
        const Result result = runLogged(name + ".pdf");
        EXPECT_EQ(0, result.status) << name << result.err;
        EXPECT_NE(std::string::npos, logOf(name).find("Image derived from non-interpretable vector graphics"))
            << name << "\n" << logOf(name);
        EXPECT_EQ(row.second, rdkitSmiles(home() / (name + ".sdf"))) << name;
    }
    EXPECT_EQ(2u, rows.size());
}

TEST_F(VgRouteProgramTest, ALargeOutlinedDrawingIsReadAtTheWorkingScale)
{
    // 30-pt bonds of 0.6-pt strokes, hashed wedges and an outlined OH: at
    // 576 dpi its letters are larger than the page analysis takes letters
    // to be; one structure, OH included.
    const Result result = runLogged("outlined-menthol.pdf");
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_NE(std::string::npos,
              logOf("outlined-menthol.pdf").find("Image derived from non-interpretable vector graphics"));
    EXPECT_EQ("CC(C)[C@H]1CC[C@@H](C)C[C@@H]1O", rdkitSmiles(home() / "outlined-menthol.sdf"));
}

TEST_F(VgRouteProgramTest, OutlinedLabelsAreReadNoSmallerThanTheirWorkingHeight)
{
    // Cairo's Liberation Sans outlines on 14.4-pt bonds: halved with the
    // drawing, as its strokes and bonds ask, the imidazole lost its N and
    // came open; reduced only down to the letters' working height, it
    // reads as drawn.
    const Result result = runLogged("cairo-butenylxanthine.pdf");
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_NE(std::string::npos,
              logOf("cairo-butenylxanthine.pdf").find("Image derived from non-interpretable vector graphics"));
    EXPECT_EQ("C/C=C/Cn1c(N(C)Cc2ccccc2)nc2c1c(=O)[nH]c(=O)n2C",
              rdkitSmiles(home() / "cairo-butenylxanthine.sdf"));
}

TEST_F(VgRouteProgramTest, APageWithTextAndOutlinedLabelsGivesBothStructures)
{
    const Result result = runLogged("text-and-outlined.pdf");
    ASSERT_EQ(0, result.status) << result.err;
    const std::string found = rdkitSmiles(home() / "text-and-outlined.sdf");
    EXPECT_TRUE(found == "COc1ccccc1 Clc1ccccc1" || found == "Clc1ccccc1 COc1ccccc1") << found;
}

TEST_F(VgRouteProgramTest, ABondStoppingFarShortOfItsLabelStillReachesIt)
{
    // The bond stops 9 pt short of "Cl" at 10 pt, as Open Babel leaves room
    // around its labels: a chlorine, not a methyl with the label as text.
    const Result result = runLogged("hexagon-far-cl.pdf");
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("ClC1CCCCC1", rdkitSmiles(home() / "hexagon-far-cl.sdf"));
}

TEST_F(VgRouteProgramTest, ACrossedDoubleBondIsOneDoubleBond)
{
    // Two strokes crossing at a small angle between the same two atoms: one
    // double bond whose geometry the drawing leaves open, not a single bond
    // with a stray stroke (a methyl, or a two-carbon fragment).
    struct Case {
        const char* page;
        const char* smiles;
    };
    const Case cases[] = {
        {"hexagon-crossed-ethylidene.pdf", "CC=C1CCCCC1"}, // whole strokes, vector route
        {"crossed-outlined.pdf", "CC1=NCCCCC1"},           // outlined label, bitmap route
        {"crossed-text.pdf", "CC1=NCCCCC1"},
    };
    for (const Case& c : cases) {
        const Result result = runLogged(c.page);
        EXPECT_EQ(0, result.status) << c.page << result.err;
        const std::string stem = fs::path(c.page).stem().string();
        EXPECT_EQ(c.smiles, rdkitSmiles(home() / (stem + ".sdf"))) << c.page;
    }
}

TEST_F(VgRouteProgramTest, ADrawingReadIntoAnImpossibleValenceGoesTheBitmapRoute)
{
    // A carbon of five bonds: the vector reading is not written; the
    // drawing's region is rendered for the bitmap route instead.
    expectBitmapRoute("five-bond-carbon.pdf");
}

TEST_F(VgRouteProgramTest, ADrawingLeavingALabelWithinItUnattachedGoesTheBitmapRoute)
{
    // "N" inside a ring, no bond reaching it: the vector route would write
    // the ring without it.
    expectBitmapRoute("label-in-ring.pdf");
}

TEST_F(VgRouteProgramTest, ARectangleAndARuleSaveNothing)
{
    const Result result = runLogged("rectangle-rule.pdf");
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("WARNING: No structure has been saved")) << result.err;
}

TEST_F(VgRouteProgramTest, NonInterpretableGraphicsBecomeAnImageOverTheirRegion)
{
    const Result result = runLogged("circle-chain.pdf", {"-f", "xml", "--create-empty-output"});
    EXPECT_EQ(0, result.status) << result.err;
    const std::string log = logOf("circle-chain.pdf");
    EXPECT_NE(std::string::npos, log.find("Image derived from non-interpretable vector graphics")) << log;
    const std::string xml = frametest::readFile(home() / "circle-chain.xml");
    ASSERT_EQ(1, countOf(xml, "<image ")) << xml;
    // The chain: twelve circles of 7.5 pt from x 46.25 to 136.25, y 96.25 to 103.75.
    struct Case {
        const char* name;
        double value;
    };
    const Case cases[] = {
        {"document-x", 46.25}, {"document-y", 96.25}, {"document-width", 90}, {"document-height", 7.5}};
    for (const Case& c : cases) {
        const std::string text = attribute(xml, "image", c.name, 0);
        ASSERT_FALSE(text.empty()) << c.name << "\n" << xml;
        EXPECT_NEAR(c.value, std::stod(text), 1.0) << c.name << "\n" << xml;
    }
}

TEST_F(VgRouteProgramTest, EngineStreamPagesReadTheirOwnVectorBuffers)
{
    // An engine stream's name has no extension.
    const Result result = runLogged("hexagon-pages.estream", {"--engine"}, "hexagon-pages");
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<std::vector<std::string>> steps = vectorSteps(logOf("hexagon-pages"));
    ASSERT_EQ(2u, steps.size()) << logOf("hexagon-pages");
    ASSERT_FALSE(steps[0].empty());
    ASSERT_FALSE(steps[1].empty());
    EXPECT_EQ("# Graphical blocks : 1", steps[0][0]);
    EXPECT_EQ("# Graphical blocks : 0", steps[1][0]);
}

TEST_F(VgRouteProgramTest, EveryVectorPageRunsToTheEnd)
{
    std::vector<fs::path> pages;
    for (fs::directory_iterator entry(kPages), end; entry != end; ++entry)
        if (entry->path().extension() == ".pdf")
            pages.push_back(entry->path());
    const fs::path smoke = fs::path(TALVO_SOURCE_DIR) / "tests" / "data" / "bench" / "smoke";
    for (fs::directory_iterator entry(smoke), end; entry != end; ++entry)
        if (entry->path().extension() == ".pdf")
            pages.push_back(entry->path());
    ASSERT_GE(pages.size(), 20u);
    for (const fs::path& page : pages) {
        fs::copy_file(page, home() / page.filename(), fs::copy_option::overwrite_if_exists);
        const Result result = run({page.filename().string()});
        EXPECT_EQ(0, result.status) << page << result.err;
        expectClean(result, page.string());
    }
}

} // namespace
