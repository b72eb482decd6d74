// Condensed formulas read into structure tables, checked row by row and,
// after expansion and adaptation, by RDKit.

#include "../structuretable/table_repair_support.h"

#include "batch/chemtext/SuperStringParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Neither helper keeps state, so what carries over between two parses in a test is only the table
// that the test passes in.
class CondensedFormulaTest : public repairtest::ShippedTreeTest {
protected:
    // Works on a private copy because tokenising can rewrite characters in place, such as "_" to
    // "-". The caller's string stays intact for failure messages and later parses.
    static bool parse(const std::string& formula, ChemStrucTable& table)
    {
        std::string text = formula;
        BasicBox<int> box;
        SuperStringParser parser;
        return parser.ParseSuperString(text, table, box, false, nullptr);
    }
    // Takes the table by value, so expanding groups in place changes only this copy and the
    // caller's rows and counts stay as parsed.
    static std::string smiles(ChemStrucTable table)
    {
        table.ExpandAtomsInPlace(true);
        return repairtest::rdkitSmiles(table);
    }
};

TEST_F(CondensedFormulaTest, FormulasReadAsTheirStructures)
{
    struct Case {
        const char* formula;
        const char* smiles;
    };
    // Each SMILES is the fragment with its open attachment point filled by hydrogen. CO2Et is thus
    // compared as ethyl formate, CCOC=O, and N(CH3)2 as dimethylamine, CNC.
    const Case cases[] = {
        {"CO2Et", "CCOC=O"},
        {"CH2CH2OH", "CCO"},
        {"N(CH3)2", "CNC"},
        {"CF3", "FC(F)F"},
        {"OC2H5", "CCO"},
        {"C2H5", "CC"},
        {"N(C2H5)2", "CCNCC"},
        {"OC3H7", "CCCO"},
        {"OC6H5", "Oc1ccccc1"},
    };
    for (const Case& c : cases) {
        ChemStrucTable table;
        ASSERT_TRUE(parse(c.formula, table)) << c.formula;
        EXPECT_GT(table.nr_atoms, 0) << c.formula;
        // Without RDKit the loop still requires a successful parse and at least one row; only the
        // structure comparison is skipped.
        if (repairtest::haveRdkit()) {
            EXPECT_EQ(repairtest::canonical(c.smiles), smiles(table)) << c.formula;
        }
    }
}

TEST_F(CondensedFormulaTest, ChainRowsCarryTheirHydrogens)
{
    ChemStrucTable table;
    ASSERT_TRUE(parse("CH2CH2OH", table));
    ASSERT_EQ(3, table.nr_atoms);
    // Hydrogens are counts on their heavy atom, not rows of their own. CH2CH2OH therefore gives
    // three rows in text order, C, C and O, holding 2, 2 and 1 hydrogens.
    const int elements[] = {6, 6, 8};
    const int hydrogens[] = {2, 2, 1};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(elements[row], table[row].atom_code.atomic_num) << row;
        EXPECT_EQ(hydrogens[row], table[row].num_hydrogens) << row;
    }
    EXPECT_TRUE(table.BondBtw(0, 1));
    EXPECT_TRUE(table.BondBtw(1, 2));
    EXPECT_FALSE(table.BondBtw(0, 2));
}

TEST_F(CondensedFormulaTest, PhenylIsALaidOutAlternatingRing)
{
    ChemStrucTable table;
    ASSERT_TRUE(parse("C6H5", table));
    ASSERT_EQ(6, table.nr_atoms);
    // The corners lie around (170, 178) with edges of about 80: the vertical ones are exactly 80,
    // the slanted ones span 70 by 38, about 79.6.
    const int xs[] = {170, 240, 240, 170, 100, 100};
    const int ys[] = {100, 138, 218, 256, 218, 138};
    // Entry i is the order of the bond from row i to row i + 1, with the modulo closing the ring
    // from row 5 to row 0. Each bond is read from both ends, so a one-sided entry fails.
    const int orders[] = {2, 1, 2, 1, 2, 1};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(xs[row], table[row].atom_coord.x) << row;
        EXPECT_EQ(ys[row], table[row].atom_coord.y) << row;
        EXPECT_EQ(orders[row], table[row].GiveBondOrder((row + 1) % 6)) << row;
        EXPECT_EQ(orders[row], table[(row + 1) % 6].GiveBondOrder(row)) << row;
    }
}

TEST_F(CondensedFormulaTest, CountsUpToFiftyAndFortyCharacters)
{
    ChemStrucTable table;
    // Fifty is the largest repeat count accepted; the rejection test below pins 51 as refused.
    ASSERT_TRUE(parse("(CH2)50", table));
    EXPECT_EQ(50, table.nr_atoms);
    std::string forty = "Cl";
    for (int i = 0; i < 12; ++i)
        forty += "CH2";
    forty += "Br";
    ASSERT_EQ(40u, forty.size());
    EXPECT_TRUE(parse(forty, table));
    // One Cl, twelve CH2 and one Br make 14 rows. The table held 50 before, so a successful parse
    // replaces the old content instead of appending to it.
    EXPECT_EQ(14, table.nr_atoms);
}

TEST_F(CondensedFormulaTest, RejectedFormulasLeaveTheTableUntouched)
{
    std::string fortyOne = "Cl";
    for (int i = 0; i < 12; ++i)
        fortyOne += "CH2";
    // The extra digit brings the text to 41 characters, one past the longest accepted.
    fortyOne += "Br2";
    const std::string cases[] = {fortyOne, "(CH2)51", "H2", "", "C\xC3\xA9", "Xq", "(CH3", "CH12", "CH251", "=2CH3"};
    for (const std::string& formula : cases) {
        ChemStrucTable table;
        // The table starts with a real structure, so a failed parse that cleared or partly
        // overwrote it would show as a difference between the two saved texts.
        ASSERT_TRUE(parse("CF3", table));
        std::ostringstream before;
        table.Save(before);
        EXPECT_FALSE(parse(formula, table)) << formula;
        std::ostringstream after;
        table.Save(after);
        EXPECT_EQ(before.str(), after.str()) << formula;
    }
}

TEST_F(CondensedFormulaTest, TokensAndTheirRewrites)
{
    struct Case {
        const char* text;
        int kind;
        int length;
        const char* rewritten;
    };
    // The length counts characters consumed, separator included. For "12_C" it is 3 and the "_"
    // becomes "-"; for "o_C" it is 2 and the ortho prefix becomes the locant 2.
    const Case cases[] = {
        {"Cl", 1, 1, "Cl"},     {"R1O", 1, 2, "R1O"},      {"R''", 1, 3, "R''"},      {"lO", 2, 1, "lO"},
        {"12_C", 3, 3, "12-C"}, {"3,C", 3, 2, "3,C"},      {"o_C", 3, 2, "2-C"},      {"t_Bu", 1, 3, "t-Bu"},
        {"n_C", 23, 2, "n-C"},  {"^i", 23, 2, "i-"},       {"^+", 4, 2, "^+"},        {"^-", 5, 2, "^-"},
        {"-C", 6, 1, "-C"},     {"=C", 7, 1, "=C"},        {"#C", 8, 1, "#C"},        {"-", 9, 1, "-"},
        {"(=)", 10, 3, "(=)"},  {"cis_C", 14, 4, "cis-C"}, {"(E)_C", 15, 4, "(E)-C"}, {"^12", 22, 3, "^12"},
        {"_", 24, 1, "_"},      {"(CH3)", 25, 1, "(CH3)"}, {"*", 0, 1, "*"},
    };
    for (const Case& c : cases) {
        // The tokeniser writes into its input, so it gets a mutable copy of the literal.
        std::string buffer = c.text;
        int length = -1;
        EXPECT_EQ(c.kind, next_token(&buffer[0], &length)) << c.text;
        EXPECT_EQ(c.length, length) << c.text;
        EXPECT_EQ(c.rewritten, buffer) << c.text;
    }
    int length = -1;
    // Null text is accepted and sets the length to 0. The starting value of -1 reveals a call that
    // leaves the length unwritten.
    EXPECT_EQ(0, next_token(nullptr, &length));
    EXPECT_EQ(0, length);
}

TEST_F(CondensedFormulaTest, ChargesAndBondMarks)
{
    ChemStrucTable table;
    ASSERT_TRUE(parse("N^+", table));
    ASSERT_EQ(1, table.nr_atoms);
    EXPECT_EQ(1, table[0].atom_code.charge);
    // A negative mark goes back to the nearest token with room for it.
    ASSERT_TRUE(parse("CH2^-", table));
    ASSERT_EQ(1, table.nr_atoms);
    EXPECT_EQ(-1, table[0].atom_code.charge);
    // A leading bond mark adds no row, so only the two carbons are counted.
    ASSERT_TRUE(parse("-CH2CH3", table));
    EXPECT_EQ(2, table.nr_atoms);
    ASSERT_TRUE(parse("CH2=CH2", table));
    ASSERT_EQ(2, table.nr_atoms);
    EXPECT_EQ(2, table[1].GiveBondOrder(0));
}

TEST_F(CondensedFormulaTest, OddStringsAnswerWithoutHarm)
{
    const char* const cases[] = {"((",     ")(",       "^",        "C^",       "-",
                                 "=",      "(-)",      "C(",       "R'''",     "t_",
                                 "^9",     "C6H5C6H5", "2,4,C6H3", "2_3_C6H4", "1,2,3,4,5,6,7,C",
                                 "o_C6H4", "i_Pr",     "n_CH3",    "C^nH",     "(E)_CH=CH",
                                 "CH2=",   "C#CH",     "(CH2)n",   "(O)3",     "(OH)2^-",
                                 "C(=O)",  "_C",       "C_",       "(C6H5)3C", "CO2CO2CO2",
                                 "HHHH",   "C2H6",     "C3H7",     "^+",       "(Xq)",
                                 "C,"};
    for (const char* formula : cases) {
        ChemStrucTable table;
        // The result is deliberately ignored, since these strings may be read or refused. What
        // must hold is that the call returns and every connection left in the table names an
        // existing row.
        parse(formula, table);
        for (int row = 0; row < table.nr_atoms; ++row)
            for (int k = 0; k < table[row].num_connections; ++k)
                EXPECT_TRUE(table.isRow(table[row].GetConnectedRowNum(k))) << formula;
    }
}

} // namespace
