/*
 * Checks how element data is read from text, kept by atomic number, looked up and written out
 * again. The tests go from one line turned into an element, through whole files written to
 * temporary paths, to the table shipped with the sources. A table finds its elements by position,
 * so the file tests insist that a load either yields every element in its place or leaves the
 * table empty with a fault. The tests of the shipped table share a fixture that loads it afresh
 * for each test, and the last one compares it with RDKit through a Python process.
 */
#include <gtest/gtest.h>

#include "batch/structuretable/PeriodicTable.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Points into the source tree, so the tests that use it judge the real data file and fail when an
// edit to it breaks a rule they check.
const std::string kShippedTable = std::string(TALVO_SOURCE_DIR) + "/data/PeriodicTable.txt";

// Creates a new file with the given bytes and returns its path. Deleting it is up to the caller.
// If creation fails, the expectation records it and the path is still returned, so the caller's
// own load check fails as well.
std::string writeTempFile(const std::string& content)
{
    // A writable array, because mkstemp replaces the six X characters in place with the name it
    // has chosen.
    char path[] = "/tmp/periodic_table_testXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    return path;
}

TEST(ChemicalElementLine, ParsesNineItemsAndRefusesShortLines)
{
    struct Case {
        const char* line;
        // When this is false, the remaining columns of the case are not compared.
        bool parsed;
        const char* symbol;
        const char* name;
        int state;
        int category;
        std::vector<short> valences;
    };
    // State and category words match in any letter case ("gAS" gives 2), and a word that is not
    // known gives the unknown value, 4 or 8, without refusing the line. Valences are the runs of
    // digits, whatever separates them: "2;4x6" gives 2, 4, 6, "0,,10" gives 0, 10, and "n/a" gives
    // none.
    const Case cases[] = {
        {"6 C Carbon 12.011 2 14 Sol OM 4", true, "C", "Carbon", 0, 7, {4}},
        {"17 Cl Chlorine 35.45 3 17 Gas HAL 1,3,5,7", true, "Cl", "Chlorine", 2, 6, {1, 3, 5, 7}},
        {"  7\tN  Nitrogen 14.007 2 15 gAS om n/a", true, "N", "Nitrogen", 2, 7, {}},
        {"6 C Carbon 12.011 2 14 solid OM 4", true, "C", "Carbon", 4, 7, {4}},
        {"6 C Carbon 12.011 2 14 Sol nonmetal 4", true, "C", "Carbon", 0, 8, {4}},
        {"16 S Sulfur 32.06 3 16 Syn REM 2;4x6", true, "S", "Sulfur", 3, 4, {2, 4, 6}},
        {"0 ~~ Unknown 0.0 0 0 N/A N/A 0,,10", true, "~~", "Unknown", 4, 8, {0, 10}},
        // A 20-character name item is cut to the 19-character field.
        {"1 H Abcdefghijklmnopqrst 1.0 1 1 Liq AM 1", true, "H", "Abcdefghijklmnopqrs", 1, 0, {1}},
        {"6 C Carbon 12.011 2 14 Sol OM", false, "", "", 0, 0, {}},
        {"C 6 Carbon 12.011 2 14 Sol OM 4", false, "", "", 0, 0, {}},
        // A four-letter symbol spills into the name item and the mass fails.
        {"6 Carb on 12.011 2 14 Sol OM 4", false, "", "", 0, 0, {}},
        {"", false, "", "", 0, 0, {}},
    };
    for (const Case& c : cases) {
        // A new element for each case, so that no value left by the line before can satisfy a
        // check.
        ChemicalElement element;
        ASSERT_EQ(PeriodicTable::parseLine(c.line, element), c.parsed) << c.line;
        if (!c.parsed)
            continue;
        EXPECT_EQ(element.symbol, c.symbol) << c.line;
        EXPECT_EQ(element.name, c.name) << c.line;
        EXPECT_EQ(element.state, c.state) << c.line;
        EXPECT_EQ(element.category, c.category) << c.line;
        EXPECT_EQ(element.valences, c.valences) << c.line;
    }
}

TEST(ChemicalElementLine, OverlongDigitRunsStayInShortRange)
{
    ChemicalElement element;
    ASSERT_TRUE(PeriodicTable::parseLine("1 H Hydrogen 99999999999999999999 1 1 Gas OM 123456789012,-7", element));
    EXPECT_EQ(element.number, 1u);
    // A run of digits too large for a short is held at 32767 instead of wrapping round. The minus
    // sign only separates, so "-7" is read as 7.
    EXPECT_EQ(element.valences, (std::vector<short>{32767, 7}));
}

TEST(ChemicalElement, ValencyChecks)
{
    struct Case {
        std::vector<short> valences;
        short n;
        bool violated;
        bool full;
    };
    // The highest listed valence decides. More bonds than that violate it, and reaching it makes
    // the atom full: for {2, 4, 6}, 5 is neither, 6 is full and 7 is both. Values between the
    // listed ones are accepted. An empty list sets no limit, while {0} allows no bond at all and
    // is full from the start.
    const Case cases[] = {
        {{2, 4, 6}, 5, false, false}, {{2, 4}, 5, true, true}, {{}, 5, false, false},
        {{2, 4, 6}, 6, false, true},  {{2, 4, 6}, 7, true, true}, {{0}, 1, true, true},
        {{0}, 0, false, true},
    };
    for (const Case& c : cases) {
        ChemicalElement element(1, "X", "X", 1.0f, 0, 0, ChemicalElement::Solid, ChemicalElement::OtherNonmetal,
                                c.valences);
        EXPECT_EQ(element.IsValencyViolated(c.n), c.violated) << "n " << c.n << " count " << c.valences.size();
        EXPECT_EQ(element.IsValencyFull(c.n), c.full) << "n " << c.n << " count " << c.valences.size();
    }
}

TEST(ChemicalElement, ConstructorCutsSymbolAndName)
{
    // The symbol keeps 3 characters and the name 19, so the alphabet ends at "s". The constructor
    // cuts silently; it does not reject.
    ChemicalElement element(5, "Abcdef", "Abcdefghijklmnopqrstuvwxyz", 1.0f, 1, 2, ChemicalElement::Gaseous,
                            ChemicalElement::Halogen, {1});
    EXPECT_EQ(element.symbol, "Abc");
    EXPECT_EQ(element.name, "Abcdefghijklmnopqrs");
    // Null pointers are accepted for both texts and become empty strings.
    ChemicalElement none(0, nullptr, nullptr, 0.0f, 0, 0, ChemicalElement::UnknownState,
                         ChemicalElement::UnknownCategory, {});
    EXPECT_TRUE(none.symbol.empty());
    EXPECT_TRUE(none.name.empty());
}

TEST(PeriodicTableFile, ReadsLastLineWithoutLineEnd)
{
    // The first two lines are skipped whatever they hold, so the lithium line in second place does
    // not count. The final line has no line end and must still be taken, or the table would be one
    // element short.
    const std::string path = writeTempFile("# header one\n"
                                           "3 Li Lithium 6.94 2 1 Sol AM 1\n" // second header line, skipped
                                           "0 ~~ Unknown 0.0 0 0 N/A N/A N/A\n"
                                           "1 H Hydrogen 1.008 1 1 Gas OM 1\n"
                                           "2 He Helium 4.0026 1 18 plasma NG 0\n"
                                           "3 Li Lithium 6.94 2 1 Sol AM 1");
    PeriodicTable table;
    EXPECT_TRUE(table.load(path));
    // The file can go before the checks, since the table keeps the elements itself.
    std::remove(path.c_str());
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table.GetChemicalElement(0).symbol, "~~");
    EXPECT_EQ(table.GetChemicalElement(2).symbol, "He");
    // The state word "plasma" is not known. That makes the state unknown but does not refuse the
    // line, unlike a missing item.
    EXPECT_EQ(table.GetChemicalElement(2).state, ChemicalElement::UnknownState);
    EXPECT_EQ(table.GetChemicalElement(3).symbol, "Li");
    EXPECT_EQ(table.GetChemicalElement(3).valences, std::vector<short>{1});
    // Beyond the table: a default element.
    EXPECT_EQ(table.GetChemicalElement(4).number, 0u);
    // A position past the end is answered with an empty element, not with an error.
    EXPECT_TRUE(table.GetChemicalElement(4).symbol.empty());
}

TEST(PeriodicTableFile, LineThatDoesNotReadOrStandsOutOfPlaceIsRefused)
{
    // Elements are found by their place: a line skipped would rename every
    // element after it, so the whole file is refused, naming the line.
    const std::string head = "# header one\n# header two\n0 ~~ Unknown 0.0 0 0 N/A N/A N/A\n";
    // A good line that serves twice: as the line following the bad one, and as the bad line itself
    // when it stands in the place of element 1.
    const std::string helium = "2 He Helium 4.0026 1 18 Gas NG 0\n";
    struct Case {
        const char* what;
        std::string line; // the second element line, at byte head.size()
        const char* problem;
    };
    // The overlong line begins with nine good items and has 332 bytes before its line end, so only
    // its length can refuse it. The helium line reads well and is refused only for its position.
    const Case cases[] = {
        {"eight items", "1 H Hydrogen 1.008 1 1 Gas OM\n", "its nine items do not all read"},
        {"overlong", "1 H Hydrogen 1.008 1 1 Gas OM 1" + std::string(300, ' ') + "x\n", "it is longer than 299 bytes"},
        {"out of place", helium, "it holds element 2"},
    };
    for (const Case& c : cases) {
        // Helium follows in every case. If the bad line were merely skipped, helium would move to
        // position 1 and be found as element 1.
        const std::string path = writeTempFile(head + c.line + helium);
        PeriodicTable table;
        EXPECT_FALSE(table.load(path)) << c.what;
        std::remove(path.c_str());
        // Entry 0 had already been read without trouble, and it must not remain: a refused file
        // leaves nothing behind.
        EXPECT_TRUE(table.empty()) << c.what;
        // The fault names the element expected at this place, not the one that was read. For the
        // misplaced helium line it therefore says element 1 here and element 2 in the problem
        // text.
        EXPECT_EQ("the line of element 1", table.fault().field()) << c.what;
        EXPECT_EQ(head.size(), table.fault().offset()) << c.what;
        EXPECT_EQ(c.problem, table.fault().problem()) << c.what;
    }
}

TEST(PeriodicTableFile, LoadsOnceAndRetriesAfterMissingFile)
{
    PeriodicTable table;
    // A failed load must not mark the table as done, so the next call with a good path still fills
    // it.
    EXPECT_FALSE(table.load("/nonexistent/PeriodicTable.txt"));
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.load(kShippedTable));
    // Entry 0 for the unknown element plus elements 1 to 118.
    ASSERT_EQ(table.size(), 119u);
    const std::string other = writeTempFile("h\nh\n0 ~~ Unknown 0.0 0 0 N/A N/A N/A\n");
    // The second file holds one element. The size staying at 119 shows that a filled table answers
    // true without taking in the new file.
    EXPECT_TRUE(table.load(other)) << "a filled table answers true";
    std::remove(other.c_str());
    EXPECT_EQ(table.size(), 119u);
}

TEST(PeriodicTableFile, FileWithoutAnElementIsRefused)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // A load that ends with no elements counts as failed, even when there was no bad line to
    // blame, as in the first two cases.
    const Case cases[] = {
        {"empty", ""},
        {"headers only", "# header one\n# header two\n"},
        {"no line parses", "h\nh\n1 H Hydrogen 1.008 1 1 Gas OM\n"},
    };
    for (const Case& c : cases) {
        const std::string path = writeTempFile(c.text);
        PeriodicTable table;
        EXPECT_FALSE(table.load(path)) << c.what;
        std::remove(path.c_str());
        EXPECT_TRUE(table.empty()) << c.what;
    }
}

TEST(PeriodicTableFile, StreamNotGoodReadsNothing)
{
    std::istringstream in("a\nb\n6 C Carbon 12.011 2 14 Sol OM 4\n");
    // The stream is marked as failed although its text is still unread, so the operator has to
    // look at the state of the stream before it takes anything.
    in.setstate(std::ios::failbit);
    PeriodicTable table;
    in >> table;
    EXPECT_TRUE(table.empty());
}

// Each test gets its own fixture object and so its own freshly loaded table; nothing is shared
// between the tests.
class ShippedPeriodicTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTable.load(kShippedTable);
        // The size check stands for the result of the load. A fatal failure in SetUp keeps the
        // test body from running, so the tests below can rely on 119 entries.
        ASSERT_EQ(mTable.size(), 119u) << kShippedTable;
    }
    PeriodicTable mTable;
};

TEST_F(ShippedPeriodicTable, HasUsualValencesFirst)
{
    struct Case {
        unsigned number;
        const char* symbol;
        std::vector<short> valences;
    };
    // The order of the valences is part of the check, not only their values. Iron and the three
    // heaviest cases have no listed valence, which is an empty list rather than {0}.
    const Case cases[] = {
        {6, "C", {4}},         {7, "N", {3, 5}},        {8, "O", {2}},        {15, "P", {3, 5}},
        {16, "S", {2, 4, 6}},  {17, "Cl", {1, 3, 5, 7}}, {1, "H", {1}},        {26, "Fe", {}},
        {112, "Uub", {}},      {117, "Uus", {}},         {118, "Uuo", {}},
    };
    for (const Case& c : cases) {
        ChemicalElement element = mTable.GetChemicalElement(c.number);
        EXPECT_EQ(element.number, c.number);
        EXPECT_EQ(element.symbol, c.symbol) << c.number;
        EXPECT_EQ(element.valences, c.valences) << c.symbol;
    }
}

TEST_F(ShippedPeriodicTable, EntryZeroNeverReadsAsALabel)
{
    ChemicalElement zero = mTable.GetChemicalElement(0);
    EXPECT_EQ(zero.number, 0u);
    ASSERT_FALSE(zero.symbol.empty());
    // Entry 0 must not be taken for text from a drawing, so its symbol may hold no letter, digit,
    // question mark or sign. The cast matters because isalnum is undefined for negative char
    // values.
    for (char c : zero.symbol)
        EXPECT_TRUE(std::string("?+-").find(c) == std::string::npos && !isalnum(static_cast<unsigned char>(c)))
            << zero.symbol;
    // "Ts" (tosyl) and "?" must not be elements.
    EXPECT_TRUE(mTable.GetChemicalElementBySymbol("Ts").symbol.empty());
    // A failed lookup shows as an empty symbol.
    EXPECT_TRUE(mTable.GetChemicalElementBySymbol("?").symbol.empty());
}

TEST_F(ShippedPeriodicTable, FindsBySymbolAndNameIgnoringCase)
{
    EXPECT_EQ(mTable.GetChemicalElementBySymbol("cl").number, 17u);
    EXPECT_EQ(mTable.GetChemicalElementBySymbol("UUO").number, 118u);
    EXPECT_EQ(mTable.GetChemicalElementByName("carbon").symbol, "C");
    // The number is 0 both for a failed lookup and for entry 0. Only the symbol tells them apart,
    // being empty for the failure and "~~" for the entry.
    EXPECT_EQ(mTable.GetChemicalElementBySymbol("Xx").number, 0u);
    // A null text is treated as not found.
    EXPECT_TRUE(mTable.GetChemicalElementBySymbol(nullptr).symbol.empty());
    EXPECT_TRUE(mTable.GetChemicalElementByName(nullptr).name.empty());
}

TEST_F(ShippedPeriodicTable, NumbersMatchPositionsAndNamesFitTheirField)
{
    // Position and atomic number have to agree throughout, because GetChemicalElement takes the
    // number as the position.
    for (unsigned n = 0; n < mTable.size(); ++n) {
        ChemicalElement element = mTable.GetChemicalElement(n);
        EXPECT_EQ(element.number, n);
        EXPECT_FALSE(element.name.empty()) << n;
        EXPECT_LE(element.name.size(), ChemicalElement::MaxNameLength) << n;
        // Entry 0 is left out because its state and category are rightly unknown. For a real
        // element, an unknown value would mean a misspelt word in the data file, which the parser
        // lets through.
        if (n > 0) {
            EXPECT_NE(element.state, ChemicalElement::UnknownState) << n;
            EXPECT_NE(element.category, ChemicalElement::UnknownCategory) << n;
        }
    }
}

TEST_F(ShippedPeriodicTable, WritersUseTheirOwnLineForm)
{
    ChemicalElement carbon = mTable.GetChemicalElement(6);
    std::ostringstream line;
    line << carbon;
    // The written form differs from the one read: two blanks between items, and the pair 2 14 of
    // the file becomes [2,14].
    EXPECT_EQ(line.str(), "6  C  Carbon  12.011  [2,14]  Sol  OM  4\n");

    ChemicalElement iron = mTable.GetChemicalElement(26);
    std::ostringstream ironLine;
    ironLine << iron;
    // An empty list of valences is written as N/A.
    EXPECT_EQ(ironLine.str(), "26  Fe  Iron  55.845  [4,8]  Sol  TM  N/A\n");

    std::ostringstream all;
    all << mTable;
    // The first line is exactly 43 characters long, its line end included, and counts entry 0 as
    // well.
    EXPECT_EQ(all.str().substr(0, 43), "# chemical elements in Periodic Table: 119\n");
    // A blank line comes before the entries, and the mass 0.0 is written as plain 0.
    EXPECT_NE(all.str().find("\n\n0  ~~  Unknown  0  [0,0]  N/A  N/A  N/A\n1  H  "), std::string::npos);
}

// Symbols and standard atomic weights against RDKit, through the system Python.
TEST_F(ShippedPeriodicTable, AgreesWithRdkit)
{
    const std::string script = "from rdkit import Chem\n"
                               "pt = Chem.GetPeriodicTable()\n"
                               "for z in range(1, 112):\n"
                               "    print(z, pt.GetElementSymbol(z), repr(pt.GetAtomicWeight(z)))\n";
    // The script is handed over inside double quotes of the shell, so it must not contain double
    // quotes, dollar signs or backquotes itself. Error output is sent to the same pipe, so that a
    // Python failure can be shown by the assertion below.
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" 2>&1";
    // The pointer closes the pipe on every way out, also when an ASSERT leaves the test early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);

    std::map<int, std::pair<std::string, double>> rdkit;
    std::istringstream lines(output);
    int z = 0;
    std::string symbol;
    double weight = 0;
    // Reading stops at the first text that is not number, symbol and weight. An error message from
    // Python therefore leaves the map short, and the count of 111 catches it.
    while (lines >> z >> symbol >> weight)
        rdkit[z] = std::make_pair(symbol, weight);
    ASSERT_EQ(rdkit.size(), 111u) << "python3-rdkit output:\n" << output.substr(0, 2000);

    for (int n = 1; n <= 111; ++n) {
        ChemicalElement element = mTable.GetChemicalElement(static_cast<unsigned>(n));
        EXPECT_EQ(element.symbol, rdkit[n].first) << n;
        // Elements without a stable isotope have no standard weight, only a choice of isotope on
        // which tables differ. That leaves out 43, 61 and all above 83 except 90, 91 and 92; their
        // symbols are still compared.
        const bool standardWeight = (n <= 83 && n != 43 && n != 61) || n == 90 || n == 91 || n == 92;
        if (standardWeight) {
            EXPECT_NEAR(element.mass, rdkit[n].second, 0.05) << element.symbol;
        }
    }
}

} // namespace
