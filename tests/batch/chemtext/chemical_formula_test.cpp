// Chemical formulas in atom labels: the grammar over the shipped superatom
// database, the candidate sub-molecules, realignment of labels written
// backwards, the parser's two passes, the interpreter and its store. The
// readings are checked against RDKit's canonical SMILES of the written molfile.

#include "batch/chemtext/ChemicalFormula.h"
#include "batch/chemtext/ChemicalFormulaAlignment.h"
#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/chemtext/ChemicalFormulaStore.h"
#include "batch/chemtext/SubCTAdapter.h"
#include "batch/chemtext/SubMolCTBuilder.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/frame/Application.h"
#include "batch/ocr/MI_CharBox.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "molgraph/mdl/MdlMolfileWriterImp.h"
#include "molgraph/tables/Tables.h"
#include "superatom_seed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace chemtexttest;
using ChemicalFormulas::ChemicalFormula;

// The data file and its seven index files; SetUpTestSuite copies them by name into the program
// tree.
const char* const kDatabaseFiles[] = {"SuperAtom.dat",  "SuperAtom.ind0", "SuperAtom.ind1", "SuperAtom.ind2",
                                      "SuperAtom.ind3", "SuperAtom.ind4", "SuperAtom.ind5", "SuperAtom.ind6"};

// A formula with one single bond drawn to character `bondAt` (-1: none);
// `kinds` gives the character kinds ('1' superscript, '2' subscript).
ChemicalFormula makeFormula(const std::string& text, int bondAt, const std::string& kinds = std::string())
{
    ChemicalFormula formula(text);
    // A position outside the text, such as -1, simply draws no bond.
    if (bondAt >= 0 && bondAt < static_cast<int>(text.size()))
        formula.characters[static_cast<size_t>(bondAt)].bondOrders.push_back(1);
    // Subtracting '0' turns "002" into the kinds 0, 0 and 2. A kinds string shorter than the text
    // leaves the remaining characters at their initial kind.
    for (size_t i = 0; i < kinds.size() && i < text.size(); ++i)
        formula.characters[i].kind = kinds[i] - '0';
    return formula;
}

// An atom row with its label and one single bond drawn to character `bondAt`.
AtomInStr labelledRow(const std::string& text, int bondAt, const std::string& kinds = std::string())
{
    AtomInStr row(-2, 0);
    row.atom_label.text = text;
    // Kinds and connections are stored per character, so there has to be one entry for each letter
    // before either is set.
    row.atom_label.characters.resize(text.size());
    for (size_t i = 0; i < kinds.size() && i < text.size(); ++i)
        row.atom_label.characters[i].kind = kinds[i] - '0';
    // Unlike makeFormula, this has no upper bound check: bondAt must lie inside the text.
    if (bondAt >= 0) {
        BondedTo connection;
        connection.order = 1;
        connection.atom_row = 1;
        row.AddBond(connection, false);
        // The set holds indexes into the row's connections, not atom rows: 0 is the connection
        // just added.
        row.atom_label.characters[static_cast<size_t>(bondAt)].attachedConnections.insert(0);
    }
    return row;
}

std::string molfile(const CT::MolCT& ct)
{
    // The writer is given a copy, so the reading under test stays as it is. A failed write is
    // reported by the expectation, and the text written so far is still returned.
    CT::MolCT copy(ct);
    std::ostringstream out;
    IO::Mdl::MdlMolfileWriter writer;
    writer.setStream(out);
    writer.setMolCT(copy, true);
    EXPECT_TRUE(writer.writeMolecule());
    return out.str();
}

// RDKit's canonical SMILES of each molfile, and whether each equals the
// canonical form of its expected SMILES; empty when RDKit is missing.
std::vector<std::string> rdkitSmiles(const std::vector<std::string>& molfiles, const std::vector<std::string>& expected)
{
    // A directory with a random name keeps runs in parallel from overwriting each other's
    // molfiles.
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("formula-peer-%%%%-%%%%");
    fs::create_directories(dir);
    std::string script = "import sys\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n";
    // One script reads all the molfiles, so Python starts only once. Each molfile prints one line,
    // such as "CCO True"; one that RDKit cannot read prints "unreadable", which keeps line i on
    // molfile i. The expected list must be at least as long as the list of molfiles.
    for (size_t i = 0; i < molfiles.size(); ++i) {
        const fs::path path = dir / ("m" + std::to_string(i) + ".mol");
        writeFile(path, molfiles[i]);
        script += "m = Chem.MolFromMolFile('" + path.string() + "')\n";
        script += "s = Chem.MolToSmiles(m) if m else 'unreadable'\n";
        script += "print(s, s == Chem.CanonSmiles('" + expected[i] + "'))\n";
    }
    writeFile(dir / "read.py", script);
    std::vector<std::string> lines;
    // Error output is merged into the lines, so a script that breaks off shows its message when
    // the callers compare the line count.
    FILE* pipe = popen(("/usr/bin/python3 " + (dir / "read.py").string() + " 2>&1").c_str(), "r");
    if (pipe) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
        }
        pclose(pipe);
    }
    boost::system::error_code error;
    // The error code form does not throw, so a failed clean-up cannot fail the test.
    fs::remove_all(dir, error);
    if (!lines.empty() && lines.front().find("No module named") != std::string::npos)
        return {};
    if (lines.size() == 1 && lines.front().find("No such file") != std::string::npos)
        return {};
    return lines;
}

// Records what the grammar hands to the evaluator, and builds as usual.
class RecordingEvaluator : public ChemicalFormulas::ChemicalFormulaEvaluator {
public:
    void setChemicalFormula(ChemicalFormula& formula) override
    {
        // Clearing on each new formula lets one evaluator serve several recognise calls without
        // mixing their events.
        events.clear();
        ChemicalFormulaEvaluator::setChemicalFormula(formula);
    }
    void evaluateBond(char const& c) override
    {
        // As in the other overrides, the event is noted first and then passed to the base class,
        // so the sub-molecule is built exactly as it would be without recording.
        events.push_back(std::string("bond ") + c);
        ChemicalFormulaEvaluator::evaluateBond(c);
    }
    void evaluateCharge(int const& value) override
    {
        events.push_back("charge " + std::to_string(value));
        ChemicalFormulaEvaluator::evaluateCharge(value);
    }
    // The value is an element number or, for an abbreviation, the superatom code of its record;
    // both are recorded as "atom n".
    void evaluateAtomSymbol(int const& value) override
    {
        events.push_back("atom " + std::to_string(value));
        ChemicalFormulaEvaluator::evaluateAtomSymbol(value);
    }
    void evaluateMultiplier(int const& value) override
    {
        events.push_back("multiplier " + std::to_string(value));
        ChemicalFormulaEvaluator::evaluateMultiplier(value);
    }
    void evaluateBranchStart() override
    {
        events.push_back("(");
        ChemicalFormulaEvaluator::evaluateBranchStart();
    }
    void evaluateBranchEnd() override
    {
        events.push_back(")");
        ChemicalFormulaEvaluator::evaluateBranchEnd();
    }

    std::vector<std::string> events;
};

// Gives one comparable line: the events for "CCl4" become "atom 6, atom 17, multiplier 4", and no
// events become an empty string.
std::string joined(const std::vector<std::string>& events)
{
    std::string text;
    for (const std::string& event : events)
        text += (text.empty() ? "" : ", ") + event;
    return text;
}

// One program tree with the shipped database for the whole suite: the
// grammar's superatom table is read once, as the program reads it.
class ChemicalFormulaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The temporary directory is made canonical first, so the tree's path contains no symbolic
        // links.
        sDir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("formula-tree-%%%%-%%%%-%%%%");
        const fs::path root = sDir / "root";
        makeProgramTree(root);
        for (const char* name : kDatabaseFiles)
            fs::copy_file(fs::path(TALVO_BINARY_DIR) / "data" / name, root / "data" / name,
                          fs::copy_option::overwrite_if_exists);
        openSettings(root);
        // Has to come after the files are copied and the settings opened, and before the grammar
        // is made: a grammar takes its superatom table from the records loaded at its construction
        // and does not follow later ones.
        SuperAtomInfoFactory::create()->Init(1);
        sGrammar = new ChemicalFormulas::ChemicalFormulaGrammar();
        sParser = new ChemicalFormulas::ChemicalFormulaParser();
        sInterpreter = new ChemicalFormulaInterpreter();
    }

    static void TearDownTestSuite()
    {
        // Undone in the reverse order of the set-up: the objects and the store go before the
        // settings are closed, and the directory goes last. Deleting a pointer that is still null
        // does nothing, so an incomplete set-up can be cleaned up as well.
        delete sInterpreter;
        delete sParser;
        delete sGrammar;
        ChemicalFormulas::ChemicalFormulaStoreFactory::destroy();
        closeSettings();
        boost::system::error_code error;
        fs::remove_all(sDir, error);
    }

    // Runs the grammar alone; true when the whole text was read.
    static bool recognise(const std::string& text, RecordingEvaluator& evaluator, const std::string& kinds = "")
    {
        ChemicalFormula formula = makeFormula(text, -1, kinds);
        CT::SubMolCT output;
        evaluator.setOutput(&output);
        evaluator.setChemicalFormula(formula);
        // The grammar is shared by the whole suite, so the evaluator has to be set again before
        // each parse.
        sGrammar->setEvaluator(&evaluator);
        ChemicalFormulas::ChemicalFormulaGrammar::iterator first = formula.text.cbegin();
        // The grammar's answer alone is not enough, the iterator must have reached the end too:
        // "FE" gets as far as fluorine and leaves the E unread.
        const bool read = sGrammar->parse(first, formula.text.cend()) && first == formula.text.cend();
        // The output is local to this call; detaching it keeps the caller's evaluator from
        // pointing at a dead object.
        evaluator.setOutput(nullptr);
        return read;
    }

    static int superAtomCode(const std::string& item)
    {
        // An item that is not in the table fails the expectation and answers 0.
        int code = 0;
        EXPECT_TRUE(sGrammar->getSuperAtomSymbols().find(item, code)) << item;
        return code;
    }

    static ChemicalFormulas::ChemicalFormulaStore& store()
    {
        // Goes through create because get answers null when there is no store, which would make
        // the dereference invalid.
        return *ChemicalFormulas::ChemicalFormulaStoreFactory::create();
    }

    static fs::path sDir;
    static ChemicalFormulas::ChemicalFormulaGrammar* sGrammar;
    static ChemicalFormulas::ChemicalFormulaParser* sParser;
    static ChemicalFormulaInterpreter* sInterpreter;
};

fs::path ChemicalFormulaTest::sDir;
ChemicalFormulas::ChemicalFormulaGrammar* ChemicalFormulaTest::sGrammar = nullptr;
ChemicalFormulas::ChemicalFormulaParser* ChemicalFormulaTest::sParser = nullptr;
ChemicalFormulaInterpreter* ChemicalFormulaTest::sInterpreter = nullptr;

// ---- element tables and symbol tables --------------------------------------

TEST(FormulaTables, ForbiddenElementsPairsAndRepetitionLimits)
{
    // Numbers outside the table, here 0, -1 and 119, count as forbidden, so a caller needs no
    // range check of its own.
    for (int z : {0, 60, 61, 65, 66, 67, 68, 69, 74, 87, 100, 118, -1, 119})
        EXPECT_TRUE(CT::Tables::isForbiddenElement(z)) << z;
    for (int z : {1, 6, 7, 8, 26, 59, 62, 73, 75, 86})
        EXPECT_FALSE(CT::Tables::isForbiddenElement(z)) << z;
    // Oxygen next to oxygen is the forbidden pair; this is why "OO" gets no reading in the tests
    // further down.
    EXPECT_TRUE(CT::Tables::isForbiddenElementPair(8, 8));
    EXPECT_FALSE(CT::Tables::isForbiddenElementPair(8, 16));
    EXPECT_FALSE(CT::Tables::isForbiddenElementPair(6, 6));
    // Pairs of element number and limit. A limit of -1 means none, which is also the answer for
    // numbers outside the table; tungsten's 0 allows no repetition at all.
    const std::pair<int, int> limits[] = {{9, 3},  {17, 4}, {35, 3},  {53, 3},  {74, 0},
                                          {85, 3}, {6, -1}, {16, -1}, {-1, -1}, {119, -1}};
    for (const auto& limit : limits)
        EXPECT_EQ(limit.second, CT::Tables::maxElementRepetition(limit.first)) << limit.first;
    // 119 entries cover the indexes 0 to 118, so 119 is the first number past the end.
    EXPECT_EQ(119, CT::Tables::forbiddenElementCount());
    EXPECT_EQ(119, CT::Tables::maxElementRepetitionCount());
    EXPECT_EQ(1, CT::Tables::forbiddenElementPairCount());
}

TEST(FormulaTables, SymbolTablesTakeTheLongestKeyAndKeepTheFirstValue)
{
    const ChemicalFormulas::ElementSymbolTable_& elements = ChemicalFormulas::ElementSymbolTable();
    int value = 0;
    const std::string text = "Cl2";
    // match answers how many characters the longest key took: "Cl2" gives 2 for chlorine, not 1
    // for carbon.
    EXPECT_EQ(2u, elements.match(text.cbegin(), text.cend(), value));
    EXPECT_EQ(17, value);
    const std::string upper = "CO";
    // Case counts: "CO" is carbon followed by oxygen, not cobalt, so only one character is taken.
    EXPECT_EQ(1u, elements.match(upper.cbegin(), upper.cend(), value));
    EXPECT_EQ(6, value);
    EXPECT_FALSE(elements.find("Nd", value)); // forbidden
    EXPECT_FALSE(elements.find("W", value));
    EXPECT_TRUE(elements.find("Fe", value));
    EXPECT_EQ(26, value);

    const ChemicalFormulas::ChargeSymbolTable_& charges = ChemicalFormulas::ChargeSymbolTable();
    // A charge is a repeated sign or a digit before one sign, up to three, with "^" in place of
    // the minus: "2^" and "^^" both give -2. Five spellings for each sign make the ten entries.
    const std::pair<const char*, int> cases[] = {{"^", -1}, {"2^", -2}, {"^^", -2}, {"3^", -3}, {"^^^", -3},
                                                 {"+", 1},  {"2+", 2},  {"++", 2},  {"3+", 3},  {"+++", 3}};
    EXPECT_EQ(10, charges.size());
    for (const auto& c : cases) {
        const std::string key = c.first;
        EXPECT_EQ(key.size(), charges.match(key.cbegin(), key.cend(), value)) << key;
        EXPECT_EQ(c.second, value) << key;
    }

    ChemicalFormulas::SymbolTable table;
    table.add("Me", 1);
    // A second value for a key already present is ignored, so "Me" keeps 1.
    table.add("Me", 2);
    table.add("MeO", 3);
    EXPECT_TRUE(table.find("Me", value));
    EXPECT_EQ(1, value);
    const std::string label = "MeOH";
    EXPECT_EQ(3u, table.match(label.cbegin(), label.cend(), value));
    EXPECT_EQ(3, value);
    const std::string none = "X";
    // A length of 0 is how match says that no key fits.
    EXPECT_EQ(0u, table.match(none.cbegin(), none.cend(), value));
}

// ---- grammar ---------------------------------------------------------------

TEST_F(ChemicalFormulaTest, SuperAtomTableHoldsGroupsAndMnemonicsButNoFormulasOrElements)
{
    const ChemicalFormulas::SuperAtomSymbolTable_& symbols = sGrammar->getSuperAtomSymbols();
    int code = 0;
    for (const char* item : {"Et", "Me", "CO2Et", "MeO", "OMe", "Ph"}) {
        EXPECT_TRUE(symbols.find(item, code)) << item;
        // Codes begin where the element numbers end, so a single integer can tell the evaluator an
        // abbreviation from an element.
        EXPECT_GE(code, CT::Tables::symbolCount()) << item;
    }
    // Chemical formulas, generic groups and elements stay out.
    for (const char* item : {"CF3", "CH2OH", "HO", "CH3", "R", "C", "O"})
        EXPECT_FALSE(symbols.find(item, code)) << item;
}

TEST_F(ChemicalFormulaTest, GrammarEdgeCases)
{
    struct Case {
        const char* text;
        const char* kinds;
        bool read;
        const char* events;
    };
    // The events are compared for rejected texts too, which shows how far the reading got. In
    // "Fe3+" the digit belongs to the sign and gives charge 3, while in "Fe+3" the sign is read
    // first and the 3 becomes a multiplier. Opening and closing brackets need not be of the same
    // kind, a trailing blank is not skipped, and a count too large for an int yields no
    // multiplier.
    const Case cases[] = {
        {"Cl", "", true, "atom 17"},
        {"CCl4", "", true, "atom 6, atom 17, multiplier 4"},
        {"Fe", "", true, "atom 26"},
        {"FE", "", false, "atom 9"},
        {"Fe3+", "", true, "atom 26, charge 3"},
        {"Fe+3", "", true, "atom 26, charge 1, multiplier 3"},
        {"O2^", "", true, "atom 8, charge -2"},
        {"C-C", "", true, "atom 6, bond -, atom 6"},
        {"S=O", "", true, "atom 16, bond =, atom 8"},
        {"C(O]C", "", true, "atom 6, (, atom 8, ), atom 6"},
        {"[CH3]2", "", true, "(, atom 6, atom 1, multiplier 3, ), multiplier 2"},
        {"CH3 ", "", false, "atom 6, atom 1, multiplier 3"},
        {"", "", false, ""},
        {"C(O", "", false, "atom 6, (, atom 8"},
        {"C#C", "", false, "atom 6"},
        {"C99999999999", "", false, "atom 6"},
    };
    for (const Case& c : cases) {
        RecordingEvaluator evaluator;
        EXPECT_EQ(c.read, recognise(c.text, evaluator, c.kinds)) << c.text;
        EXPECT_EQ(c.events, joined(evaluator.events)) << c.text;
    }
}

TEST_F(ChemicalFormulaTest, DatabaseAbbreviationIsTriedBeforeTheElements)
{
    // "CO2Et" is one event with the record's code, although C, O and 2 could be read separately.
    // "CCl2Ph" begins with no abbreviation, so its elements are read one by one until "Ph"
    // matches.
    RecordingEvaluator evaluator;
    EXPECT_TRUE(recognise("CO2Et", evaluator));
    EXPECT_EQ("atom " + std::to_string(superAtomCode("CO2Et")), joined(evaluator.events));
    EXPECT_TRUE(recognise("CCl2Ph", evaluator));
    EXPECT_EQ("atom 6, atom 17, multiplier 2, atom " + std::to_string(superAtomCode("Ph")), joined(evaluator.events));
}

TEST_F(ChemicalFormulaTest, SuperscriptMinusIsAChargeAndAPlainOneABond)
{
    // The grammar sees "^" for a superscript minus once the parser's charge
    // modifier has run.
    ChemicalFormula formula = makeFormula("SO3-", -1, "0001");
    ChemicalFormulas::ChemicalFormulaChargeModifier modifier;
    modifier.setChemicalFormula(formula);
    // Only the raised minus is rewritten. The grammar gets no kinds of its own to tell the two
    // signs apart, so the difference has to be put into the text.
    modifier.modify('-', '^');
    EXPECT_EQ("SO3^", formula.text);
    RecordingEvaluator evaluator;
    EXPECT_TRUE(recognise(formula.text, evaluator, "0001"));
    // "3^" is itself a charge symbol, so the 3 goes into the charge of -3 and is not a multiplier
    // of oxygen.
    EXPECT_EQ("atom 16, atom 8, charge -3", joined(evaluator.events));
    // The exchange can be undone, which gives the label its written text back after the parse.
    modifier.modify('^', '-');
    EXPECT_EQ("SO3-", formula.text);

    EXPECT_TRUE(recognise("SO3-", evaluator));
    EXPECT_EQ("atom 16, atom 8, multiplier 3, bond -", joined(evaluator.events));

    CT::SubMolCT reading;
    // The parser makes the exchange itself: here the raised "-" is passed in unchanged and still
    // ends up as a charge.
    EXPECT_TRUE(sParser->parse(makeFormula("O-", -1, "01"), reading));
    ASSERT_EQ(1, reading.atomCount());
    EXPECT_EQ(-1, reading.getAtomCharge(1));
}

// ---- candidate sub-molecules -----------------------------------------------

TEST_F(ChemicalFormulaTest, CandidatesFollowTheBondingRules)
{
    struct Case {
        const char* text;
        int bondAt;
        bool read;
        int atoms;
        int score; // the chosen candidate's open valence
    };
    // The read column tells whether a candidate was built, not whether the grammar accepted the
    // text; it accepts all nine. "OO" fails on the forbidden pair and "HOCH3" because it begins
    // with a hydrogen, which only the parser's realignment could move. Hydrogens are not counted
    // as atoms, so "CH2OH" has two. "CHO" scores 0 because the drawn bond, the hydrogen and a
    // double bond to oxygen use up carbon's four.
    const Case cases[] = {
        {"CH2OH", 0, true, 2, 0},   {"CHO", 0, true, 2, 0},     {"COH", 0, true, 2, 2},
        {"CF3", 0, true, 4, 0},     {"C(CH3)3", 0, true, 4, 0}, {"C(O)C", 0, true, 3, 2},
        {"N(CH3)2", 0, true, 3, 0}, {"OO", 0, false, 0, 0},     {"HOCH3", -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        CT::SubMolCT reading;
        ChemicalFormulas::ChemicalFormulaEvaluator evaluator;
        ChemicalFormula formula = makeFormula(c.text, c.bondAt);
        evaluator.setOutput(&reading);
        evaluator.setChemicalFormula(formula);
        // The grammar and the evaluator run without the parser, so no label is realigned or read a
        // second time.
        sGrammar->setEvaluator(&evaluator);
        ChemicalFormulas::ChemicalFormulaGrammar::iterator first = formula.text.cbegin();
        const bool read = sGrammar->parse(first, formula.text.cend()) && first == formula.text.cend();
        EXPECT_TRUE(read) << c.text;
        EXPECT_EQ(c.read, reading.atomCount() > 0) << c.text;
        EXPECT_EQ(c.atoms, reading.atomCount()) << c.text;
        // Without a reading there is no chosen candidate whose score could be compared.
        if (c.read) {
            EXPECT_EQ(c.score, evaluator.getScore()) << c.text;
        }
    }
}

TEST_F(ChemicalFormulaTest, CountedChainLinksFormOneChain)
{
    // Bonds drawn to the characters at and; the atoms, the chain's bonds
    // and, per attached atom in atom order, the written position of its bond.
    struct Case {
        const char* text;
        int at;
        int and_;
        int atoms;
        int bonds;
        std::vector<int> positions;
    };
    // Five links need four bonds between them. In "(CF2)6H" each link brings three atoms, giving
    // 18, and five bonds along the chain plus twelve to fluorine give 17. "N(C2H5)2" has one
    // nitrogen and two pairs of carbons: five atoms and four bonds.
    const Case cases[] = {
        {"(CH2)5", 0, 5, 5, 4, {0, 5}},
        {"(CH2)5", 1, 4, 5, 4, {1, 4}},
        // Two bonds drawn to the front of the label meet the chain's ends.
        {"(CH2)10", 0, 1, 10, 9, {0, 1}},
        {"(CH2)4O", 0, 6, 5, 4, {0, 6}},
        {"(CF2)6H", 0, -1, 18, 17, {0}},
        // Branches hang on the atom before them.
        {"C(CH3)3", 0, -1, 4, 3, {0}},
        {"N(C2H5)2", 0, -1, 5, 4, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChemicalFormula formula = makeFormula(c.text, c.at);
        // An and_ of -1 leaves the label with a single drawn bond.
        if (c.and_ >= 0)
            formula.characters[static_cast<size_t>(c.and_)].bondOrders.push_back(1);
        CT::SubMolCT reading;
        ASSERT_TRUE(sParser->parse(formula, reading));
        EXPECT_EQ(c.atoms, reading.atomCount());
        EXPECT_EQ(c.bonds, reading.bondCount());
        std::vector<int> positions;
        // Atom ids start at 1, and findAttachment answers null for an atom that carries no drawn
        // bond.
        for (int atom = 1; atom <= reading.atomCount(); ++atom)
            if (const CT::AtomAttachmentType* entry = reading.findAttachment(atom))
                positions.push_back(entry->mCharacterPosition);
        EXPECT_EQ(c.positions, positions);
    }
}

TEST_F(ChemicalFormulaTest, CarbinolCarbonCarriesTheDrawnBond)
{
    CT::SubMolCT reading;
    ASSERT_TRUE(sParser->parse(makeFormula("CH2OH", 0), reading));
    ASSERT_EQ(2, reading.atomCount());
    EXPECT_EQ(6, reading.getAtomElement(1));
    EXPECT_EQ(8, reading.getAtomElement(2));
    // atomsToBond answers a pair: the bond's id and whether the two atoms are bonded at all, so
    // second is tested before first is used.
    ASSERT_TRUE(reading.atomsToBond(1, 2).second);
    EXPECT_EQ(1, reading.getBondOrder(reading.atomsToBond(1, 2).first));
    const CT::AtomAttachmentType* entry = reading.findAttachment(1);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(std::vector<int>{1}, entry->mBondOrders);
    EXPECT_EQ(0, entry->mCharacterPosition);
    EXPECT_EQ(nullptr, reading.findAttachment(2));

    // The aldehyde: a double-bonded oxygen.
    ASSERT_TRUE(sParser->parse(makeFormula("CHO", 0), reading));
    // The same object is read into again and now describes the new label alone. Carbon's four are
    // the drawn bond, one hydrogen and two to the oxygen.
    EXPECT_EQ(2, reading.getBondOrder(reading.atomsToBond(1, 2).first));
}

TEST_F(ChemicalFormulaTest, ChargeGoesOnTheLastAtomAndShiftsTheOpenValence)
{
    CT::SubMolCT reading;
    ChemicalFormulas::ChemicalFormulaEvaluator evaluator;
    ChemicalFormula formula = makeFormula("CH+", 0);
    evaluator.setOutput(&reading);
    evaluator.setChemicalFormula(formula);
    sGrammar->setEvaluator(&evaluator);
    ChemicalFormulas::ChemicalFormulaGrammar::iterator first = formula.text.cbegin();
    ASSERT_TRUE(sGrammar->parse(first, formula.text.cend()));
    ASSERT_EQ(1, reading.atomCount());
    EXPECT_EQ(1, reading.getAtomCharge(1));
    // Carbon's four less the drawn bond and the hydrogen leave 2, and the charge of +1 raises that
    // to 3.
    EXPECT_EQ(3, evaluator.getScore());
}

TEST_F(ChemicalFormulaTest, CandidateOrderAndChoice)
{
    using ChemicalFormulas::SubMolCTHolder;
    using ChemicalFormulas::SubMolCTHolderStore;
    // Builds a candidate with only the two numbers that the comparison looks at.
    auto holder = [](int sideScore, int openValence) {
        SubMolCTHolder h;
        h.sideScore = sideScore;
        h.openValence = openValence;
        return h;
    };
    // The side score decides first, so a higher one wins even with a worse open valence. With
    // equal side scores, valences of 0 or more come before negative ones, and within each group
    // the one nearer to 0 comes first.
    EXPECT_TRUE(SubMolCTHolderStore::compareSubMolCTHolder(holder(2, 5), holder(1, 0)));
    EXPECT_TRUE(SubMolCTHolderStore::compareSubMolCTHolder(holder(0, 1), holder(0, 3)));
    EXPECT_TRUE(SubMolCTHolderStore::compareSubMolCTHolder(holder(0, 3), holder(0, -1)));
    EXPECT_TRUE(SubMolCTHolderStore::compareSubMolCTHolder(holder(0, -1), holder(0, -2)));
    // Equal candidates must not precede each other, as a sort requires of its comparison.
    EXPECT_FALSE(SubMolCTHolderStore::compareSubMolCTHolder(holder(0, 2), holder(0, 2)));

    struct Case {
        std::vector<std::pair<int, int>> holders; // side score, open valence
        int score;
        int sideScore;
    };
    // Each case lists the candidates, then the expected winner. In the second, 2 beats -1 although
    // -1 is nearer to 0; in the third even 25 beats -1. With negative valences only, -25 beats
    // -30, and in the fifth the side score of 3 settles equal valences.
    const Case cases[] = {
        {{{0, 3}, {0, 0}, {0, 1}}, 0, 0}, {{{0, 3}, {0, -1}, {0, 2}}, 2, 0}, {{{0, 25}, {0, -3}, {0, -1}}, 25, 0},
        {{{0, -30}, {0, -25}}, -25, 0},   {{{0, 2}, {3, 2}}, 2, 3},          {{{0, 7}}, 7, 0},
    };
    for (const Case& c : cases) {
        SubMolCTHolderStore store;
        for (const auto& h : c.holders)
            store.add(holder(h.first, h.second));
        // Starts at a value that no case expects, so a call that left it unset would be noticed.
        int score = 99;
        const SubMolCTHolder& best = store.findBestMolCT(score);
        EXPECT_EQ(c.score, score);
        EXPECT_EQ(c.score, best.openValence);
        EXPECT_EQ(c.sideScore, best.sideScore);
    }

    // Equal candidates keep their order.
    SubMolCTHolderStore store;
    for (int i = 0; i < 30; ++i) {
        // Odd numbers get side score 1 and even ones 0, so the odd ones have to come first, each
        // half in the order of adding: place 3 holds number 7 and place 18 holds number 6.
        SubMolCTHolder h = holder(i % 2, 1);
        h.attachmentAtom = i;
        store.add(h);
    }
    store.sort(&SubMolCTHolderStore::compareSubMolCTHolder);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(2 * i + 1, store.get(i).attachmentAtom);
        EXPECT_EQ(2 * i, store.get(15 + i).attachmentAtom);
    }
}

TEST_F(ChemicalFormulaTest, AttachmentQueries)
{
    CT::SubMolCT ct;
    // Ids run from 1, so carbon is 1, sulfur 2 and oxygen 3. Carbon and sulfur are bonded, and the
    // oxygen stands alone.
    const int c = ct.addAtom();
    ct.setAtomElement(c, 6);
    const int s = ct.addAtom();
    ct.setAtomElement(s, 16);
    const int o = ct.addAtom();
    ct.setAtomElement(o, 8);
    ct.setBondOrder(ct.addBond(c, s).first, 1);
    // Two drawn bonds on one atom, a single at character 3 and a double at character 4, take three
    // of sulfur's valence together.
    ct.addAttachment(s, 1, 3);
    ct.addAttachment(s, 2, 4);
    const CT::SubMolCTFeatures features(&ct);
    EXPECT_EQ(s, features.getFirstAttachmentAtomId());
    std::set<int> ids;
    // The second argument is added to each id, so the sulfur's 2 comes back as 12.
    features.getAttachmentAtomIds(ids, 10);
    EXPECT_EQ(std::set<int>{s + 10}, ids);
    std::vector<int> values;
    features.openValence(s, values);
    // 2 less 4 is negative and 4 less 4 is zero; both are left out, and only 6 less 4 remains.
    EXPECT_EQ((std::vector<int>{2}), values); // 2, 4, 6 less 1 bond and 3 attached
    features.openValence(c, values);
    EXPECT_EQ(std::vector<int>{3}, values);
    const std::set<int> all = {c, s, o};
    EXPECT_EQ(s, features.getAttachmentAtomId('S', all, true));
    // A blank asks for no particular element and yields the carbon here.
    EXPECT_EQ(c, features.getAttachmentAtomId(' ', all, true));
    EXPECT_EQ(o, features.getAttachmentAtomId('O', all, false));
    EXPECT_EQ(-1, features.getAttachmentAtomId('N', all, false));
    // Features made without a molecule must answer -1 instead of reading through a null pointer.
    EXPECT_EQ(-1, CT::SubMolCTFeatures().getFirstAttachmentAtomId());
}

// ---- realignment -----------------------------------------------------------

TEST(FormulaBranches, BracketsAndTheirMultipliers)
{
    struct Case {
        const char* text;
        const char* kinds;
        std::vector<std::vector<int>> entries; // open, close, three multiplier positions
        std::vector<int> branchCharacters;
    };
    // A position of -1 means there is none. In "(H3C)3C" the bracket spans 0 to 4 and its
    // multiplier stands at 5. At most three digits are kept, so the 4 of "C(O)1234" is dropped. A
    // closing bracket with no opening one is ignored, and an opening one left alone has no closing
    // position. Raised characters do not count: a superscript 2 ends the multiplier before it
    // starts, and raised brackets are no brackets.
    const Case cases[] = {
        {"(H3C)3C", "", {{0, 4, 5, -1, -1}}, {0, 4, 5}},
        {"(A)(B)", "", {{0, 2, -1, -1, -1}, {3, 5, -1, -1, -1}}, {0, 2, 3, 5}},
        {"C(O)123", "", {{1, 3, 4, 5, 6}}, {1, 3, 4, 5, 6}},
        {"C(O)1234", "", {{1, 3, 4, 5, 6}}, {1, 3, 4, 5, 6}},
        {"C)(O", "", {{2, -1, -1, -1, -1}}, {2}},
        {"(CH3)23", "0000010", {{0, 4, -1, -1, -1}}, {0, 4}},
        {"(CH3)2", "000002", {{0, 4, 5, -1, -1}}, {0, 4, 5}},
        {"C(O)", "0101", {}, {}},
        {"[N]2", "", {{0, 2, 3, -1, -1}}, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        ChemicalFormula formula = makeFormula(c.text, -1, c.kinds);
        ChemicalFormulas::ChemicalFormulaBranchFeatures features;
        features.setChemicalFormula(formula);
        const auto& entries = features.getBranchPositions();
        ASSERT_EQ(c.entries.size(), entries.size()) << c.text;
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::vector<int> got = {entries[i].open, entries[i].close, entries[i].multiplierPositions[0],
                                          entries[i].multiplierPositions[1], entries[i].multiplierPositions[2]};
            EXPECT_EQ(c.entries[i], got) << c.text << " entry " << i;
        }
        std::vector<int> branchCharacters;
        // Runs from one before the text to one past it, so positions outside the text have to
        // answer false.
        for (int i = -1; i <= static_cast<int>(formula.text.size()); ++i) {
            if (features.isBranchCharacter(i))
                branchCharacters.push_back(i);
        }
        EXPECT_EQ(c.branchCharacters, branchCharacters) << c.text;
    }
}

TEST(FormulaAlignment, LabelsWrittenBackwardsStartAtTheirBondedAtom)
{
    struct Case {
        const char* text;
        int bondAt;
        bool hydrogens;
        const char* aligned;
        std::vector<int> sources;
    };
    // sources[i] is the written position of the character now at i. "(H3C)3C" becomes "C(CH3)3"
    // from 6, 4, 3, 1, 2, 0, 5: the bonded carbon comes first, the two brackets change places and
    // shape, and the multiplier stays last. With hydrogens set, "CH3O" is split further, into O,
    // H3 and C, where otherwise CH3 moves as one piece. Labels that are not realigned have no
    // sources.
    const Case cases[] = {
        {"HO", 1, false, "OH", {1, 0}},
        {"H2N", 2, false, "NH2", {2, 0, 1}},
        {"H3CO", 3, false, "OCH3", {3, 2, 0, 1}},
        {"H3CO", 3, true, "OCH3", {3, 2, 0, 1}},
        {"CH3O", 3, false, "OCH3", {3, 0, 1, 2}},
        {"CH3O", 3, true, "OH3C", {3, 1, 2, 0}},
        {"(H3C)3C", 6, false, "C(CH3)3", {6, 4, 3, 1, 2, 0, 5}},
        {"F3C", 2, false, "CF3", {2, 0, 1}},
        {"MeO", 2, false, "OMe", {2, 0, 1}},
        {"(C2H5)2N", 7, false, "N(C2H5)2", {7, 5, 1, 2, 3, 4, 0, 6}},
        {"C2H5O", 4, false, "OC2H5", {4, 0, 1, 2, 3}},
        {"H15C7", 3, false, "C7H15", {3, 4, 0, 1, 2}},
        // Not realigned: starts at its heavy atom, bonds at two characters,
        // one capital, the bond not at the last heavy atom, no bond.
        {"NH2", 0, false, "NH2", {}},
        {"CO", -1, false, "CO", {}},
        {"HO", 0, false, "HO", {}},
        {"Br", 1, false, "Br", {}},
        {"OCH3", 2, false, "OCH3", {}},
    };
    for (const Case& c : cases) {
        ChemicalFormula formula = makeFormula(c.text, c.bondAt);
        ChemicalFormulas::ChemicalFormulaAlignmentModifier modifier;
        modifier.setChemicalFormula(formula);
        // The modifier's two feature objects do not take the formula from setChemicalFormula, so
        // they are given the same one here before alignLeft.
        modifier.getAlignmentFeatures().setChemicalFormula(formula);
        modifier.getBranchFeatures().setChemicalFormula(formula);
        modifier.alignLeft(c.hydrogens);
        EXPECT_EQ(c.aligned, formula.text) << c.text;
        EXPECT_EQ(c.sources, formula.sourcePositions) << c.text;
        // Kinds and bonds move along with the letters, so both sequences must keep the same
        // length.
        ASSERT_EQ(formula.text.size(), formula.characters.size()) << c.text;
        if (!c.sources.empty() && c.bondAt >= 0) {
            // The drawn bond has to arrive at the front together with its atom.
            EXPECT_EQ(std::vector<int>{1}, formula.characters[0].bondOrders) << c.text;
        }

        // Back to the written order, with the attachment positions.
        CT::SubMolCT result;
        const int atom = result.addAtom();
        // The attachment refers to character 0 of the realigned text; alignRight must turn that
        // into the written position, which is 6 for "(H3C)3C".
        result.addAttachment(atom, 1, 0);
        modifier.alignRight(result);
        EXPECT_TRUE(formula.sourcePositions.empty()) << c.text;
        if (!c.sources.empty()) {
            EXPECT_EQ(c.sources[0], result.findAttachment(atom)->mCharacterPosition) << c.text;
            EXPECT_EQ(std::vector<int>{1}, formula.characters[static_cast<size_t>(c.bondAt)].bondOrders) << c.text;
        } else {
            // Without a realignment there is nothing to translate, and the position stays as it
            // was.
            EXPECT_EQ(0, result.findAttachment(atom)->mCharacterPosition) << c.text;
        }
    }
}

TEST(FormulaAlignment, MultiplierBeforeAnEmptyFormulaIsLeftAlone)
{
    ChemicalFormulas::ChemicalFormulaAlignmentModifier modifier;
    // Both directions are called before a formula is set, so the modifier has to cope with having
    // none.
    modifier.alignLeft(false);
    CT::SubMolCT result;
    modifier.alignRight(result);
    ChemicalFormula empty;
    modifier.setChemicalFormula(empty);
    modifier.getAlignmentFeatures().setChemicalFormula(empty);
    modifier.getBranchFeatures().setChemicalFormula(empty);
    modifier.alignLeft(true);
    EXPECT_TRUE(empty.text.empty());
    EXPECT_TRUE(empty.sourcePositions.empty());
}

// ---- parser and interpreter ------------------------------------------------

TEST_F(ChemicalFormulaTest, LabelsReadAsTheirMolecules)
{
    struct Case {
        const char* label;
        int bondAt;
        const char* smiles;
        int attachedPosition; // of the atom carrying the drawn bond
    };
    // The SMILES describe the group with its drawn bond closed by a hydrogen: "CF3" is fluoroform
    // and "CO2Et" is ethyl formate. The last column is a position in the label as written, so
    // "H2N" gives 2 although it is read from its nitrogen.
    const Case cases[] = {
        {"CO2Et", 0, "CCOC=O", 0},   {"CF3", 0, "FC(F)F", 0}, {"N(CH3)2", 0, "CNC", 0}, {"CH2OH", 0, "CO", 0},
        {"CHO", 0, "C=O", 0},        {"COOH", 0, "O=CO", 0},  {"HO", 1, "O", 1},        {"H2N", 2, "N", 2},
        {"(H3C)3C", 6, "CC(C)C", 6}, {"MeO", 2, "CO", 2}, {"NHSO2Me", 0, "CS(N)(=O)=O", 0}, {"C(O)OCH3", 0, "COC=O", 0}, {"CH2C(O)CH3", 0, "CC(C)=O", 0}, {"CH2CH2C(O)OCH2CH3", 0, "CCOC(=O)CC", 0}, {"NHSO2CH3", 0, "CS(N)(=O)=O", 0},
    };
    std::vector<std::string> molfiles;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        AtomInStr row = labelledRow(c.label, c.bondAt);
        sInterpreter->interpret(&row, nullptr, false);
        // A row whose label has no reading keeps a null pointer, so this has to be tested before
        // the reading is used.
        ASSERT_NE(nullptr, row.formula_molct) << c.label;
        const CT::SubMolCT& reading = *row.formula_molct;
        const CT::SubMolCTFeatures features(&reading);
        const int attached = features.getFirstAttachmentAtomId();
        ASSERT_NE(-1, attached) << c.label;
        const CT::AtomAttachmentType* entry = reading.findAttachment(attached);
        EXPECT_EQ(std::vector<int>{1}, entry->mBondOrders) << c.label;
        EXPECT_EQ(c.attachedPosition, entry->mCharacterPosition) << c.label;
        molfiles.push_back(molfile(reading));
        expected.push_back(c.smiles);
    }
    // The ester's first carbon: the carbonyl carbon carries the bond.
    AtomInStr ester = labelledRow("CO2Et", 0);
    sInterpreter->interpret(&ester, nullptr, false);
    ASSERT_NE(nullptr, ester.formula_molct);
    const int carbon = CT::SubMolCTFeatures(ester.formula_molct).getFirstAttachmentAtomId();
    EXPECT_EQ(6, ester.formula_molct->getAtomElement(carbon));
    std::vector<int> open;
    // The drawn bond, the double bond and the ester oxygen fill carbon's four. A valence of zero
    // is not listed, so the result is empty.
    CT::SubMolCTFeatures(ester.formula_molct).openValence(carbon, open);
    EXPECT_TRUE(open.empty());

    const std::vector<std::string> smiles = rdkitSmiles(molfiles, expected);
    // Only the comparison of SMILES is skipped; the checks on the attachments have already run.
    if (smiles.empty())
        GTEST_SKIP() << "RDKit is not installed";
    // Tested first because the loops pair line i with case i; on a mismatch the message shows the
    // script's own output.
    ASSERT_EQ(molfiles.size(), smiles.size()) << joined(smiles);
    for (size_t i = 0; i < smiles.size(); ++i)
        EXPECT_EQ(std::string(cases[i].smiles), smiles[i].substr(0, smiles[i].find(' ')))
            << cases[i].label << ": " << smiles[i];
    // The script prints " True" after the SMILES when RDKit's canonical form of the expected text
    // is the same.
    for (size_t i = 0; i < smiles.size(); ++i)
        EXPECT_NE(std::string::npos, smiles[i].find(" True")) << cases[i].label << ": " << smiles[i];
}

TEST_F(ChemicalFormulaTest, UnreadableLabelsLeaveNoReadingAndNoEntry)
{
    // Other tests share the store, so its size is compared with the size at the start and not with
    // zero.
    const int before = store().size();
    for (const char* label : {"OO", "", "CH3 ", "FE", "C(", "Xx", "-"}) {
        // An empty label has no first character to which labelledRow could attach the bond.
        AtomInStr row = labelledRow(label, label[0] ? 0 : -1);
        sInterpreter->interpret(&row, nullptr, false);
        EXPECT_EQ(nullptr, row.formula_molct) << label;
    }
    // A label that fails is not remembered in the store.
    EXPECT_EQ(before, store().size());
    // A null row has to be accepted without effect.
    sInterpreter->interpret(nullptr, nullptr, false);
}

// A text the database does not hold is kept when it reads as a formula
// with its drawn bonds still unknown: one single bond, or one at each end,
// one of the two maybe double (CHCOO of H2C=CHCOO- written around an
// equals sign). A text no bonds read stays unresolved.
TEST_F(ChemicalFormulaTest, UnresolvedTextsReadWithADoubleBondAtOneEnd)
{
    // Only the addresses matter: boxes that point to the same element belong to one word.
    int words[2] = {0, 0};
    struct Case {
        const char* text;
        bool formula;
    };
    const Case cases[] = {{"CHCOO", true}, {"CH2COO", true}, {"COOCH", true}, {"Xq", false}, {"C(", false}};
    for (const Case& c : cases) {
        std::vector<MI_CharBox> boxes;
        const std::string texts[2] = {"Ph", c.text};
        for (int w = 0; w < 2; ++w)
            for (size_t i = 0; i < texts[w].size(); ++i) {
                MI_CharBox box;
                // Letters are 10 apart and the second word starts 90 further right: its third
                // letter runs from 120 to 129.
                box.left = static_cast<unsigned short>(10 + 90 * w + 10 * static_cast<int>(i));
                box.right = static_cast<unsigned short>(box.left + 9);
                box.top = 10;
                box.bottom = 29;
                box.ch = static_cast<unsigned char>(texts[w][i]);
                box.font_size = 20;
                box.word = &words[w];
                box.region = static_cast<short>(w);
                boxes.push_back(box);
            }
        SuperStrings strings;
        // The three calls build on each other: the strings are made from the boxes, matched
        // against the database, and those still unmatched are then tried as formulas or marked.
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        strings.PickSuperAtom();
        strings.ReplaceUnrecognised();
        ASSERT_EQ(2, strings.size()) << c.text;
        // A text that gives no formula becomes "?" with code 0, while a formula keeps its text and
        // gets FormulaCode.
        EXPECT_EQ(c.formula ? c.text : "?", strings.getSuperatomString(1)) << c.text;
        EXPECT_EQ(c.formula ? SuperStrings::FormulaCode : 0, strings.getCode(1)) << c.text;
    }
}

TEST_F(ChemicalFormulaTest, InterpreterTakesKindsAndDrawnBondOrdersFromTheLabel)
{
    // Two connections, a double bond drawn to "C" and a single one; an index
    // without a connection is skipped; "-" is raised.
    AtomInStr row = labelledRow("CO2-", -1, "0001");
    BondedTo connection;
    connection.order = 2;
    connection.atom_row = 1;
    row.AddBond(connection, false);
    connection.order = 1;
    connection.atom_row = 2;
    row.AddBond(connection, false);
    // The orders come out by ascending index whatever the order written here: connection 0 gives
    // 2, then connection 1 gives 1.
    row.atom_label.characters[0].attachedConnections = {1, 0, 7};
    sInterpreter->interpret(&row, nullptr, false);
    const ChemicalFormula& formula = sInterpreter->getChemicalFormula();
    // The raised minus shows as "-" again, so the exchange made for the grammar has been undone by
    // now.
    EXPECT_EQ("CO2-", formula.text);
    ASSERT_EQ(4u, formula.characters.size());
    EXPECT_EQ((std::vector<int>{2, 1}), formula.characters[0].bondOrders);
    EXPECT_EQ(1, formula.characters[3].kind);
    EXPECT_EQ(0, formula.characters[2].kind);

    // The label argument wins over the row's own.
    AtomInStr other = labelledRow("CH2OH", 0);
    AtomInStr target = labelledRow("Xx", 0);
    sInterpreter->interpret(&target, &other.atom_label, false);
    EXPECT_EQ("CH2OH", sInterpreter->getChemicalFormula().text);
}

TEST_F(ChemicalFormulaTest, SecondPassSplitsHydrogensOnlyWhenItReadsBetter)
{
    // Realigned, read exactly at once: no second pass needed.
    CT::SubMolCT reading;
    EXPECT_TRUE(sParser->parse(makeFormula("H3CO", 3), reading));
    EXPECT_EQ(2, reading.atomCount());
    const CT::AtomAttachmentType* entry =
        reading.findAttachment(CT::SubMolCTFeatures(&reading).getFirstAttachmentAtomId());
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(3, entry->mCharacterPosition);

    // A formula that begins with hydrogen and is not realigned has no reading.
    EXPECT_FALSE(sParser->parse(makeFormula("HOCH2", -1), reading));
    // The parse leaves the caller's formula as it was.
    const ChemicalFormula formula = makeFormula("(H3C)3C", 6);
    const ChemicalFormula copy = formula;
    EXPECT_TRUE(sParser->parse(formula, reading));
    // Neither being less than the other means that they are equal as store keys. The source
    // positions take no part in that comparison, so they are tested separately.
    EXPECT_FALSE(formula < copy || copy < formula);
    EXPECT_EQ(copy.text, formula.text);
    EXPECT_TRUE(formula.sourcePositions.empty());
}

// Without a drawn bond a text may be a molecule of its own, written hydrogen
// first as acids are; it is read with its hydrogens last when that reading
// leaves no free valence (a hydroxy written backwards does not).
TEST_F(ChemicalFormulaTest, HydrogenFirstFormulaWithoutBondsReadsAsAWholeMolecule)
{
    struct Case {
        const char* text;
        int bondAt; // -1: none drawn
        bool read;
        int atoms;
    };
    // Hydrogens add no atoms, so each whole molecule here has one. Oxygen's two are used up in
    // "H2O", but "HO" leaves one of them free and is refused.
    const Case cases[] = {
        {"HCl", -1, true, 1}, {"HBr", -1, true, 1}, {"HI", -1, true, 1}, {"H2O", -1, true, 1},
        {"ClH", -1, true, 1}, {"HOCH2", -1, false, 0}, {"HO", -1, false, 0},
    };
    for (const Case& c : cases) {
        CT::SubMolCT reading;
        EXPECT_EQ(c.read, sParser->parse(makeFormula(c.text, c.bondAt), reading)) << c.text;
        if (c.read) {
            EXPECT_EQ(c.atoms, reading.atomCount()) << c.text;
            EXPECT_EQ(0, sParser->openValence()) << c.text;
        }
    }
}

// A text written apart from a drawing is a molecule or an ion of its own
// when nothing is left to bond: a sign raised beside the letter before it is
// a charge, one on its middle a bond; one element alone with no charge is a
// misread number (54 as SS).
TEST_F(ChemicalFormulaTest, StandAloneTextsReadAsMoleculesOrIons)
{
    struct Case {
        const char* text;
        int signTop; // top row of a last sign 4 rows high beside letters of rows 0 to 19
        bool whole;
    };
    // Letters fill the rows 0 to 19. A sign with its top at 1 ends at row 4, near their upper
    // edge, and makes "Cl-" an ion; with its top at 8 it covers rows 8 to 11, their middle, and is
    // a bond that leads nowhere. "CH3" is refused because its carbon still has a free valence.
    const Case cases[] = {
        {"ClH", 0, true}, {"HCl", 0, true},  {"H2O", 0, true}, {"Cl-", 1, true}, {"Br-", 2, true},
        {"Cl-", 8, false}, {"Cl", 0, false}, {"SS", 0, false}, {"CH3", 0, false},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        std::vector<BasicBox<int>> boxes;
        for (size_t i = 0; i < text.size(); ++i) {
            BasicBox<int> box;
            // One box per character, 12 apart and a little narrower than that, in the order of the
            // text.
            box.xMin = 12 * static_cast<int>(i);
            box.xMax = box.xMin + 10;
            const bool sign = text[i] == '-' || text[i] == '+';
            box.yMin = sign ? c.signTop : 0;
            box.yMax = sign ? c.signTop + 3 : 19;
            boxes.push_back(box);
        }
        EXPECT_EQ(c.whole, ChemicalFormulas::readsAsWholeMolecule(*sParser, text, boxes)) << c.text << " " << c.signTop;
    }
}

TEST_F(ChemicalFormulaTest, CacheKeepsOneEntryPerLabelAndBondPattern)
{
    AtomInStr row = labelledRow("COOH", 0);
    sInterpreter->interpret(&row, nullptr, false);
    // Rows do not get a copy but a pointer to the store's entry, so equal addresses show that an
    // entry was reused.
    CT::SubMolCT* first = row.formula_molct;
    ASSERT_NE(nullptr, first);
    const int entries = store().size();

    // Without force a row that has a reading keeps it, even for another label.
    AtomInStr other = labelledRow("CF3", 0);
    sInterpreter->interpret(&row, &other.atom_label, false);
    EXPECT_EQ(first, row.formula_molct);

    // With force the reading is looked up again: the same address.
    sInterpreter->interpret(&row, nullptr, true);
    EXPECT_EQ(first, row.formula_molct);
    AtomInStr twin = labelledRow("COOH", 0);
    sInterpreter->interpret(&twin, nullptr, false);
    EXPECT_EQ(first, twin.formula_molct);
    EXPECT_EQ(entries, store().size());

    // The same text with the bond at another character is another entry.
    AtomInStr moved = labelledRow("COOH", 3);
    sInterpreter->interpret(&moved, nullptr, false);
    ASSERT_NE(nullptr, moved.formula_molct);
    EXPECT_NE(first, moved.formula_molct);
    // The bond pattern is part of the key: one text with the bond on its first carbon and on its
    // last character makes two entries.
    EXPECT_EQ(entries + 1, store().size());

    // Another label through the row: forced, it reads that one.
    sInterpreter->interpret(&row, &other.atom_label, true);
    ASSERT_NE(nullptr, row.formula_molct);
    EXPECT_EQ(4, row.formula_molct->atomCount());
    EXPECT_EQ("CF3", sInterpreter->getChemicalFormula().text);

    // Forced onto a label that does not read: null again.
    AtomInStr bad = labelledRow("OO", 0);
    sInterpreter->interpret(&row, &bad.atom_label, true);
    // A forced call must not leave the earlier reading in place, or the row would show a molecule
    // that its label does not describe.
    EXPECT_EQ(nullptr, row.formula_molct);
}

// ---- superatoms inside formulas, over a database of our own ---------------

class FormulaSuperAtomTest : public ProgramTreeTest {
protected:
    void SetUp() override
    {
        // The base class prepares the program tree first; the records below are written into it.
        ProgramTreeTest::SetUp();
        std::vector<SuperAtom>& records = mRecords;
        // Adds one record and its bonds, given as pairs of atom rows counted from 0. Each bond is
        // entered on both atoms, because every row lists its own connections.
        auto add = [&records](SeedRecord seed, const std::vector<std::pair<int, int>>& bonds) {
            SuperAtom record = makeRecord(seed);
            for (const auto& bond : bonds) {
                BondedTo connection;
                connection.order = 1;
                connection.atom_row = bond.second;
                record.subcon_tab.atoms[static_cast<size_t>(bond.first)].AddBond(connection, false);
                connection.atom_row = bond.first;
                record.subcon_tab.atoms[static_cast<size_t>(bond.second)].AddBond(connection, false);
            }
            records.push_back(record);
        };
        add({"Et", "ethyl", "superatom_mnemo", 1001, 1, "", 0, 0, {6, 6}, {1}, {}}, {{0, 1}});
        // No table of its own: built from its equivalent's.
        add({"Eth", "ethyl", "superatom_mnemo", 1002, 1, "Et", 0, 0, {}, {}, {}}, {});
        add({"O", "oxygen", "atom", 8, 2, "", 0, 0, {8}, {1}, {}}, {});
        // Its equivalent is an element: built as oxygen with its hydrogens.
        add({"OH2", "water", "superatom_group", 1003, 1, "O", 0, 0, {}, {}, {}}, {});
        add({"Ox", "oxo", "superatom_group", 1004, 1, "O", 0, 0, {}, {}, {}}, {});
        // Left out of the grammar's table: a formula, a generic group.
        add({"CH3", "methyl", "superatom_group", 1005, 1, "", 3, 0, {6}, {1}, {}}, {});
        records.back().is_chemical_formula = 1;
        add({"X", "halogen", "superatom_general", 1006, 1, "", 0, 0, {}, {}, {}}, {});
        writeDatabase(records);
        // The order matters: the database is written, then loaded, and only then is the parser
        // made, since a grammar copies its table from the records it finds at construction.
        SuperAtomInfoFactory::create()->Init(1);
        mParser.reset(new ChemicalFormulas::ChemicalFormulaParser());
    }
    void TearDown() override
    {
        // The parser goes before the base class takes the program tree away.
        mParser.reset();
        ProgramTreeTest::TearDown();
    }

    std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser> mParser;
    std::vector<SuperAtom> mRecords;
};

TEST_F(FormulaSuperAtomTest, EveryGrammarHasTheTableOfTheRecordsOfItsTime)
{
    int code = 0;
    const ChemicalFormulas::ChemicalFormulaGrammar first;
    const ChemicalFormulas::ChemicalFormulaGrammar second;
    // Four of the seven records qualify: Et, Eth, OH2 and Ox.
    EXPECT_EQ(4, first.getSuperAtomSymbols().size());
    EXPECT_EQ(4, second.getSuperAtomSymbols().size());
    EXPECT_TRUE(second.getSuperAtomSymbols().find("Ox", code));
    EXPECT_EQ(1004, code);

    // Ox takes another code in place: the same records at the same places.
    for (SuperAtom& record : mRecords)
        if (std::string(record.item) == "Ox")
            record.code = 1014;
    writeDatabase(mRecords);
    SuperAtomInfoFactory::create()->Init(1);
    const ChemicalFormulas::ChemicalFormulaGrammar recoded;
    // The number of records has not changed, so a table reused because the count still fits would
    // go on answering 1004.
    EXPECT_EQ(4, recoded.getSuperAtomSymbols().size());
    EXPECT_TRUE(recoded.getSuperAtomSymbols().find("Ox", code));
    EXPECT_EQ(1014, code);

    // A new group.
    mRecords.push_back(makeRecord({"Pr", "propyl", "superatom_group", 1007, 1, "", 0, 0, {6, 6, 6}, {1}, {}}));
    writeDatabase(mRecords);
    SuperAtomInfoFactory::create()->Init(1);
    const ChemicalFormulas::ChemicalFormulaGrammar later;
    EXPECT_EQ(5, later.getSuperAtomSymbols().size());
    EXPECT_TRUE(later.getSuperAtomSymbols().find("Pr", code));
    EXPECT_EQ(1007, code);
    // A grammar made earlier keeps the table of its own time: the old code for Ox and no Pr.
    EXPECT_TRUE(first.getSuperAtomSymbols().find("Ox", code));
    EXPECT_EQ(1004, code);
    EXPECT_FALSE(first.getSuperAtomSymbols().find("Pr", code));
}

TEST_F(FormulaSuperAtomTest, TableTakesOnlyGroupsAndMnemonicsThatAreNoFormulas)
{
    ChemicalFormulas::ChemicalFormulaGrammar grammar;
    int code = 0;
    for (const char* item : {"Et", "Eth", "OH2", "Ox"})
        EXPECT_TRUE(grammar.getSuperAtomSymbols().find(item, code)) << item;
    // Each is left out for its own reason: O is an element, CH3 is marked as a formula and X is of
    // the general type.
    for (const char* item : {"O", "CH3", "X"})
        EXPECT_FALSE(grammar.getSuperAtomSymbols().find(item, code)) << item;
}

TEST_F(FormulaSuperAtomTest, AbbreviationsAreBuiltFromTheirTablesOrAsElements)
{
    CT::SubMolCT reading;
    // After atoms: bonded to the chain by its first attachment atom.
    ASSERT_TRUE(mParser->parse(makeFormula("CH2Eth", 0), reading));
    // One carbon from CH2 and two from Eth, which has no atoms of its own and takes those of its
    // equivalent, Et.
    ASSERT_EQ(3, reading.atomCount());
    EXPECT_TRUE(reading.atomsToBond(1, 2).second);
    EXPECT_TRUE(reading.atomsToBond(2, 3).second);
    EXPECT_EQ(1, reading.getAtomType(2)); // from the table

    // An equivalent coded as an element: oxygen, and its hydrogens.
    ASSERT_TRUE(mParser->parse(makeFormula("CH2Ox", 0), reading));
    ASSERT_EQ(2, reading.atomCount());
    EXPECT_EQ(8, reading.getAtomElement(2));
    ChemicalFormulas::ChemicalFormulaEvaluator evaluator;
    ChemicalFormulas::ChemicalFormulaGrammar grammar;
    struct Case {
        const char* text;
        int score;
    };
    // Oxygen's two less the bond to the chain leave 1 for "CH2Ox". The two hydrogens in the name
    // "OH2" are taken off as well, which gives -1. The carbon adds nothing, as the drawn bond, two
    // hydrogens and the oxygen fill it.
    for (const Case& c : {Case{"CH2Ox", 1}, Case{"CH2OH2", -1}}) {
        ChemicalFormula formula = makeFormula(c.text, 0);
        evaluator.setOutput(&reading);
        evaluator.setChemicalFormula(formula);
        grammar.setEvaluator(&evaluator);
        ChemicalFormulas::ChemicalFormulaGrammar::iterator first = formula.text.cbegin();
        EXPECT_TRUE(grammar.parse(first, formula.text.cend())) << c.text;
        EXPECT_EQ(2, reading.atomCount()) << c.text;
        EXPECT_EQ(c.score, evaluator.getScore()) << c.text;
    }
    evaluator.setOutput(nullptr);

    // Text after a leading abbreviation continues from its attachment atom.
    ASSERT_TRUE(mParser->parse(makeFormula("EtCl", 0), reading));
    ASSERT_EQ(3, reading.atomCount());
    EXPECT_EQ(17, reading.getAtomElement(3));
    // The ethyl takes atoms 1 and 2, and chlorine becomes atom 3 bonded to atom 1, not to the atom
    // added last.
    EXPECT_TRUE(reading.atomsToBond(1, 3).second);
}

TEST(TableAdaptation, RowsBecomeAtomsWithTheirOwnIds)
{
    CT::MolCT molCT;
    AtomInStr nitrogen;
    nitrogen.atom_code.atomic_num = 7;
    nitrogen.atom_code.charge = AtomCode::Unset;
    nitrogen.atom_coord.x = 10;
    nitrogen.atom_coord.y = 20;
    // Rows count from 0 and atoms from 1, so row 0 becomes atom 1, and rows have to be added in
    // order without gaps.
    ASSERT_TRUE(adaptTableRowAtom(molCT, nitrogen, 0));
    EXPECT_EQ(molCT.getAtomType(1), 1);
    EXPECT_EQ(molCT.getAtomElement(1), 7);
    EXPECT_EQ(molCT.getAtomCharge(1), 0) << "an unset charge is none";
    EXPECT_FLOAT_EQ(molCT.getAtomX(1), 10.0f);
    EXPECT_FLOAT_EQ(molCT.getAtomY(1), -20.0f) << "rows count y downwards";

    AtomInStr cation = nitrogen;
    cation.atom_code.charge = 1;
    ASSERT_TRUE(adaptTableRowAtom(molCT, cation, 1));
    EXPECT_EQ(molCT.getAtomCharge(2), 1);

    // Row 5 cannot be atom 6 while the next id is 3: the atom is not kept.
    EXPECT_FALSE(adaptTableRowAtom(molCT, nitrogen, 5));
    EXPECT_EQ(molCT.atomCount(), 2);
    EXPECT_FALSE(molCT.testAtom(3));
}

TEST(TableAdaptation, DrawnStylesGiveStereoCodesToSingleBondsOnly)
{
    struct Case {
        Ct::BondLineStyleType style;
        int order;
        int first;
        int second;
    };
    // Each case gives the drawn style, the bond order and the two expected codes. Dashed and
    // hashed lines set both codes, wedges and wavy lines only the first. Which end a wedge points
    // to makes no difference here. Orders 2 and 3 get the codes of a plain line whatever the
    // style, while order 0 is treated like a single bond.
    const Case cases[] = {
        {Ct::PlainLine, 1, 1, 1},          {Ct::DashedLine, 1, 3, 3},         {Ct::HashedLine, 1, 3, 3},
        {Ct::WavyLine, 1, 4, 1},           {Ct::SolidWedgeToEnd, 1, 2, 1},    {Ct::SolidWedgeToStart, 1, 2, 1},
        {Ct::HashedWedgeToEnd, 1, 3, 1},   {Ct::HashedWedgeToStart, 1, 3, 1}, {Ct::ArrowToEnd, 1, 1, 1},
        {Ct::SolidWedgeToEnd, 2, 1, 1},    {Ct::WavyLine, 2, 1, 1},           {Ct::HashedLine, 3, 1, 1},
        {Ct::HashedWedgeToStart, 0, 3, 1},
    };
    for (const Case& c : cases) {
        CT::MolCT molCT;
        const int a = molCT.addAtom();
        const int b = molCT.addAtom();
        const int bond = molCT.addBond(a, b).first;
        BondedTo connection;
        connection.style = c.style;
        connection.order = c.order;
        adaptTableBondStereo(molCT, bond, connection);
        EXPECT_EQ(molCT.getBondStereoDirection1(bond), c.first) << "style " << c.style << " order " << c.order;
        EXPECT_EQ(molCT.getBondStereoDirection2(bond), c.second) << "style " << c.style << " order " << c.order;
    }
}

TEST(FormulaStoreKeys, TextKindsAndBondOrdersDecideSourcePositionsDoNot)
{
    ChemicalFormulas::ChemicalFormulaStore store;
    CT::SubMolCT one;
    one.addAtom();
    CT::SubMolCT two;
    two.addAtom();
    two.addAtom();
    ChemicalFormula plain = makeFormula("OH", 0);
    CT::SubMolCT* stored = store.add(plain, one);
    ChemicalFormula realigned = plain;
    realigned.sourcePositions = {1, 0};
    EXPECT_EQ(stored, store.find(realigned));
    // Replaced in place.
    EXPECT_EQ(stored, store.add(realigned, two));
    EXPECT_EQ(2, stored->atomCount());
    EXPECT_EQ(1, store.size());

    // Each differs from the stored key in one respect: the bond's position, no bond at all, a
    // raised second character, or a longer text.
    const ChemicalFormula others[] = {makeFormula("OH", 1), makeFormula("OH", -1), makeFormula("OH", 0, "01"),
                                      makeFormula("OH2", 0)};
    for (const ChemicalFormula& other : others)
        EXPECT_EQ(nullptr, store.find(other)) << other.text;
    ChemicalFormula doubled = plain;
    doubled.characters[0].bondOrders = {2};
    EXPECT_EQ(nullptr, store.find(doubled));
    // The whole list of orders is compared, so two single bonds on one character are a different
    // key from one.
    doubled.characters[0].bondOrders = {1, 1};
    EXPECT_EQ(nullptr, store.find(doubled));
    ChemicalFormula shorter = plain;
    shorter.characters.pop_back();
    EXPECT_EQ(nullptr, store.find(shorter));
}

TEST_F(ChemicalFormulaTest, RepeatedMultiValenceElementsAreAnsweredQuickly)
{
    // Sulfur can take a valence of 2, 4 or 6. Following each choice for 39 atoms would mean 3 to
    // the power of 39 candidates, so the evaluator has to limit what it keeps.
    for (const char* element : {"S", "P"}) {
        std::string label;
        for (int i = 0; i < 39; ++i)
            label += element;
        AtomInStr row = labelledRow(label, 0);
        // Processor time: the machine the tests run on is shared.
        const std::clock_t start = std::clock();
        sInterpreter->interpret(&row, nullptr, false);
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_LT(seconds, 1.0) << label;
        ASSERT_NE(nullptr, row.formula_molct) << label;
        EXPECT_EQ(39, row.formula_molct->atomCount()) << label;
    }
}

TEST_F(ChemicalFormulaTest, HugeMultipliersMakeNoReading)
{
    CT::SubMolCT reading;
    // Refused for the number of atoms they would create, not for their grammar.
    for (const char* text : {"C1000", "(CH2)5000", "Me200"})
        EXPECT_FALSE(sParser->parse(makeFormula(text, 0), reading)) << text;
    // Extreme hydrogen counts and negative multipliers read without overflow.
    EXPECT_TRUE(sParser->parse(makeFormula("CH2147483647H2147483647", 0), reading));
    EXPECT_EQ(1, reading.atomCount());
    EXPECT_TRUE(sParser->parse(makeFormula("C-2147483648", 0), reading));
    EXPECT_EQ(1, reading.atomCount());
    EXPECT_TRUE(sParser->parse(makeFormula("C(CH2)20H", 0), reading));
    // One carbon and twenty links: a multiplier of ordinary size must still be read.
    EXPECT_EQ(21, reading.atomCount());
}

TEST_F(ChemicalFormulaTest, ThousandLabelsThenTheShutdownHook)
{
    ChemicalFormulaInterpreter interpreter;
    const char* const stems[] = {"CH2", "CF2", "NH", "O", "CO", "SO2", "CH(CH3)"};
    int read = 0;
    for (int i = 0; i < 1000; ++i) {
        // The stem changes with each step and the count, 1 to 9, with every seventh: step 10 gives
        // "CO2Me". There are 63 labels, each with and without a drawn bond, so after 126 steps the
        // same keys return and the store is asked for entries it has already seen.
        const std::string label = "C" + std::string(stems[i % 7]) + std::to_string(1 + i / 7 % 9) + "Me";
        AtomInStr row = labelledRow(label, i % 2 == 0 ? 0 : -1);
        interpreter.interpret(&row, nullptr, false);
        if (row.formula_molct)
            ++read;
    }
    // Not each made-up label is a valid formula, so only some reading is required.
    EXPECT_GT(read, 0);
    EXPECT_GT(store().size(), 0);
    bool ran = false;
    // Runs the store's own shutdown entry, found by name, and leaves the others alone, because the
    // suite still needs the rest of the program.
    for (const auto& row : Talvo::Application::AppShutdowner::getRows()) {
        if (std::string(row.name) == "ChemicalFormulaStore") {
            row.run();
            ran = true;
        }
    }
    EXPECT_TRUE(ran);
    // The store is gone, and later tests of this suite get a new one through create.
    // TearDownTestSuite calls destroy again after that.
    EXPECT_EQ(nullptr, ChemicalFormulas::ChemicalFormulaStoreFactory::get());
}

} // namespace

namespace {

// A group in a chain: one bond drawn to its first character, one to the
// character at last.
AtomInStr inlineRow(const std::string& text, const std::string& kinds, size_t last)
{
    // labelledRow has already added connection 0 at the first character, so the one added below is
    // number 1.
    AtomInStr row = labelledRow(text, 0, kinds);
    BondedTo connection;
    connection.order = 1;
    connection.atom_row = 2;
    row.AddBond(connection, false);
    row.atom_label.characters[last].attachedConnections.insert(1);
    return row;
}

} // namespace

TEST_F(ChemicalFormulaTest, InlineGroupWrittenFromItsOtherEndCarriesBothBonds)
{
    struct Case {
        const char* label;
        const char* kinds;
        size_t last; // the character the second bond is drawn to
        const char* smiles;
        int firstElement; // of the atom bonded at the first character
        int lastElement;  // of the atom bonded at the other
    };
    // O2C is the ester CO2 written backwards; CO2 with its repeated oxygen
    // bonded takes the drawn bond on one oxygen only. A bond drawn to the O
    // of a carbonyl or to a CF2's fluorine or count belongs to the carbon;
    // one to the O of CH2O stays there. NHSO2 is no NHS (an abbreviation)
    // before two oxygens.
    const Case cases[] = {
        {"O2C", "020", 2, "O=CO", 8, 6},
        {"O2C", "", 2, "O=CO", 8, 6},
        {"CO2", "002", 1, "O=CO", 6, 8},
        {"OCH2O", "00020", 4, "OCO", 8, 8},
        {"NHCO", "", 3, "NC=O", 7, 6},
        {"NHCO", "0000", 3, "NC=O", 7, 6},
        {"OCF2", "0002", 3, "OC(F)F", 8, 6},
        {"OCF2", "0002", 2, "OC(F)F", 8, 6},
        {"OCH2", "0002", 3, "CO", 8, 6},
        {"CH2O", "0020", 3, "CO", 6, 8},
        {"CH2CH2", "002002", 3, "CC", 6, 6},
        {"NHSO2", "00002", 4, "NS(=O)=O", 7, 16},
        {"NHSO2", "00002", 3, "NS(=O)=O", 7, 16},
        {"SO2NH", "00200", 3, "NS(=O)=O", 16, 7},
    };
    std::vector<std::string> molfiles;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        AtomInStr row = inlineRow(c.label, c.kinds, c.last);
        // Forced, so the label is looked up again even if the row should already have a reading.
        sInterpreter->interpret(&row, nullptr, true);
        ASSERT_NE(nullptr, row.formula_molct) << c.label << " " << c.kinds;
        const CT::SubMolCT& reading = *row.formula_molct;
        std::map<int, int> elementAt; // character position -> element
        int attachments = 0;
        for (const auto& entry : reading.getSubMoleculeProperty()->mAttachments) {
            EXPECT_EQ(std::vector<int>{1}, entry.second.mBondOrders) << c.label;
            // Keyed by the character to which the bond was drawn, even where the atom that carries
            // it belongs to another character.
            elementAt[entry.second.mCharacterPosition] = reading.getAtomElement(entry.first);
            ++attachments;
        }
        // There is one entry per atom, so a count of two also shows that the bonds went to
        // different atoms.
        EXPECT_EQ(2, attachments) << c.label << " " << c.kinds;
        EXPECT_EQ(c.firstElement, elementAt[0]) << c.label;
        // A position without an attachment yields 0 from the map, which is no element and fails
        // the comparison.
        EXPECT_EQ(c.lastElement, elementAt[static_cast<int>(c.last)]) << c.label;
        molfiles.push_back(molfile(reading));
        expected.push_back(c.smiles);
    }
    // No reading bonds a fluorine into a chain.
    AtomInStr fluoro = inlineRow("F2C", "020", 2);
    sInterpreter->interpret(&fluoro, nullptr, true);
    // Carbon stands at the second bond, but the first is drawn to a fluorine that has no valence
    // left for it.
    EXPECT_EQ(nullptr, fluoro.formula_molct);

    const std::vector<std::string> smiles = rdkitSmiles(molfiles, expected);
    if (smiles.empty())
        GTEST_SKIP() << "RDKit is not installed";
    ASSERT_EQ(molfiles.size(), smiles.size()) << joined(smiles);
    for (size_t i = 0; i < smiles.size(); ++i)
        EXPECT_NE(std::string::npos, smiles[i].find(" True")) << cases[i].label << ": " << smiles[i];
}

TEST_F(ChemicalFormulaTest, AlkylFormulasReadAsSaturatedChains)
{
    // Hydrogens beyond the open valence of the last atom saturate the chain a
    // multiplier built: C2H5 is ethyl, never ethynyl with five hydrogens lost.
    struct Case {
        const char* label;
        int bondAt;
        const char* smiles;
    };
    // The hydrogens fix the bond orders. Two carbons have eight valences; the bond between them
    // takes two and the drawn bond one, which leaves five for "C2H5". "C2H3" has two hydrogens
    // fewer and needs a double bond. In the same way "C5H11" has 20 less 8 less 1, which is 11,
    // and "N2H3" has 6 less 2 less 1.
    const Case cases[] = {
        {"C2H5", 0, "CC"},        {"OC2H5", 0, "CCO"},  {"COOC2H5", 0, "CCOC=O"}, {"C3H7", 0, "CCC"},
        {"OC3H7", 0, "CCCO"},     {"C4H9", 0, "CCCC"},  {"N(C2H5)2", 0, "CCNCC"}, {"SC2H5", 0, "CCS"},
        {"CH2C2H5", 0, "CCC"},    {"C2H3", 0, "C=C"},   {"CH2CH3", 0, "CC"},      {"N2H3", 0, "NN"},
        {"CO2C2H5", 0, "CCOC=O"}, {"NHC2H5", 0, "CCN"}, {"C5H11", 0, "CCCCC"},    {"(C2H5)2N", 7, "CCNCC"},
    };
    std::vector<std::string> molfiles;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        AtomInStr row = labelledRow(c.label, c.bondAt);
        sInterpreter->interpret(&row, nullptr, true);
        ASSERT_NE(nullptr, row.formula_molct) << c.label;
        const CT::SubMolCT& reading = *row.formula_molct;
        const int attached = CT::SubMolCTFeatures(&reading).getFirstAttachmentAtomId();
        ASSERT_NE(-1, attached) << c.label;
        // The position is given in the written label, so "(C2H5)2N" answers 7 although it is read
        // from its nitrogen.
        EXPECT_EQ(c.bondAt, reading.findAttachment(attached)->mCharacterPosition) << c.label;
        molfiles.push_back(molfile(reading));
        expected.push_back(c.smiles);
    }
    const std::vector<std::string> smiles = rdkitSmiles(molfiles, expected);
    if (smiles.empty())
        GTEST_SKIP() << "RDKit is not installed";
    ASSERT_EQ(molfiles.size(), smiles.size()) << joined(smiles);
    // Only the script's own verdict is needed here, as it compares canonical forms on both sides.
    for (size_t i = 0; i < smiles.size(); ++i)
        EXPECT_NE(std::string::npos, smiles[i].find(" True")) << expected[i] << ": " << smiles[i];
}
