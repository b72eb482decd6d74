// Atom labels analysed character by character from their boxes, checked as
// element, database superatom or formula, and re-read through look-alike
// replacements; short unrecognised labels read as R-group names.

#include "table_repair_support.h"

#include "batch/structuretable/AtomChecker.h"
#include "batch/structuretable/AtomLabelAnalyzers.h"
#include "batch/structuretable/CharacterReplacer.h"
#include "batch/settings/RecognitionRules.h"

#include <chrono>

namespace {

// One character: its box (top-down y) and, where given, its kind and line
// position.
struct Glyph {
    char c;
    // Both corners belong to the box, so a glyph from 0 to 13 is 14 pixels wide. Tops may be
    // negative, which is how a raised character is drawn above a line that starts at 0.
    int left, top, right, bottom;
    // In the cases below 0 is an ordinary character, 1 a raised one and 2 a lowered one.
    int kind = 0;
    // In the cases below 0 is capital height, 1 a short letter and 2 a letter that hangs below the
    // line. The analysers set this themselves; tests that skip them must give it by hand.
    int line = 0;
};

// A row whose label has one entry per glyph, the label box around them, and
// `bonds` single bonds to rows elsewhere, attached at the first character.
AtomInStr labelRow(int code, const std::vector<Glyph>& glyphs, int bonds = 0)
{
    AtomInStr row(code, 0);
    AtomLabel& label = row.atom_label;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        label.text += g.c;
        AtomLabel::AtomLabelCharacterType entry;
        entry.box = BasicBox<int>(BasicPoint<int>(g.left, g.top), BasicPoint<int>(g.right, g.bottom));
        entry.kind = g.kind;
        entry.linePosition = g.line;
        label.characters.push_back(entry);
        // The first glyph starts the box. Joining it to the default box instead could pull in a
        // corner that no glyph has.
        label.box =
            i == 0
                ? entry.box
                : BasicBox<int>(BasicPoint<int>(std::min(label.box.xMin, g.left), std::min(label.box.yMin, g.top)),
                                BasicPoint<int>(std::max(label.box.xMax, g.right), std::max(label.box.yMax, g.bottom)));
    }
    // A row with code -2 has no element to take a name from, so the name is set from the label.
    // For other codes the constructor's name stays, as with code 6, which shows "C".
    if (code == -2)
        row.setDisplayName(label.text);
    for (int k = 0; k < bonds; ++k) {
        BondedTo connection;
        // The neighbour numbers start at 100 and differ per bond, so two bonds never lead to the
        // same row.
        connection.SetValues(1, Ct::PlainLine, -1, 0, 100 + k);
        row.AddBond(connection, true);
        // The set holds the bond's index within the row, not the neighbour's number. The guard
        // keeps a label without glyphs from reaching for a first character.
        if (!label.characters.empty())
            label.characters[0].attachedConnections.insert(k);
    }
    return row;
}

// Capital-height glyphs side by side, 14 wide and 20 high.
std::vector<Glyph> onLine(const std::string& text)
{
    // Kind and line position stay 0 whatever the letter, so a small letter made here counts as one
    // seen at capital height.
    std::vector<Glyph> glyphs;
    int x = 0;
    for (char c : text) {
        glyphs.push_back({c, x, 0, x + 13, 19});
        // A step of 16 after a width of 14 leaves two empty columns between neighbours: 0 to 13,
        // then 16 to 29.
        x += 16;
    }
    return glyphs;
}

// One digit per character, so a whole label compares as a short string: "CH3" with a lowered 3
// gives "002". This holds for kinds 0 to 9.
std::string kinds(const AtomLabel& label)
{
    std::string found;
    for (const AtomLabel::AtomLabelCharacterType& entry : label.characters)
        found += static_cast<char>('0' + entry.kind);
    return found;
}

// Same encoding as kinds(), for the line positions: "Np" with its hanging p gives "02".
std::string linePositions(const AtomLabel& label)
{
    std::string found;
    for (const AtomLabel::AtomLabelCharacterType& entry : label.characters)
        found += static_cast<char>('0' + entry.linePosition);
    return found;
}

// Runs the position pass and then the connection pass on the same row. Both work in place through
// mpAtom, so the caller reads the results from the row's own label.
void analyse(AtomInStr& row)
{
    CharacterPositionAtomLabelAnalyzerImp positions;
    positions.mpAtom = &row;
    positions.analyzeAtom();
    CharacterConnectionAtomLabelAnalyzerImp connections;
    connections.mpAtom = &row;
    connections.analyzeAtom();
}

TEST(AtomLabelAnalysis, PositionsKindsAndCase)
{
    // The expected text may differ from the glyphs given, because the position pass also settles
    // case and digits. A C whose top is at 7 beside an O from 0 to 19 becomes "c", a c as tall as
    // a capital becomes "C", and an l raised after a raised z becomes "1".
    struct Case {
        const char* what;
        std::vector<Glyph> glyphs;
        const char* text;
        const char* kinds;
        const char* lines;
    };
    const Case cases[] = {
        {"CH3, lowered 3", {{'C', 0, 0, 13, 19}, {'H', 16, 0, 29, 19}, {'3', 32, 12, 40, 26}}, "CH3", "002", "00"},
        {"NH2, raised 2", {{'N', 0, 0, 13, 19}, {'H', 16, 0, 29, 19}, {'2', 32, -6, 40, 8}}, "NH2", "001", "00"},
        {"short C of OC", {{'O', 0, 0, 13, 19}, {'C', 16, 7, 27, 19}}, "Oc", "00", "01"},
        {"tall l of Cl", {{'C', 0, 0, 13, 19}, {'l', 16, 0, 19, 19}}, "Cl", "00", "00"},
        {"raised l after a raised z",
         {{'R', 0, 0, 13, 19}, {'z', 16, -6, 24, 6}, {'l', 26, -8, 28, 6}},
         "Rz1",
         "011",
         "0"},
        {"capital-height c", {{'c', 0, 0, 13, 19}, {'l', 16, 0, 19, 19}}, "Cl", "00", "00"},
        {"descender of a short p", {{'N', 0, 0, 13, 19}, {'p', 16, 7, 27, 25}}, "Np", "00", "02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtomInStr row = labelRow(-2, c.glyphs);
        // The unrecognised label is a second copy of the text. It is filled before the analysis so
        // the test can see that a change such as "OC" to "Oc" reaches both copies.
        row.SetUnrecognizedSALabel(row.atom_label.text);
        analyse(row);
        EXPECT_EQ(row.atom_label.text, c.text);
        EXPECT_EQ(row.unrecognnized_SA_label, c.text);
        EXPECT_EQ(kinds(row.atom_label), c.kinds);
        // Only as many positions are compared as the case lists. The "Rz1" case gives a single
        // digit, so just the R is checked and the raised characters are left open.
        EXPECT_EQ(linePositions(row.atom_label).substr(0, std::string(c.lines).size()), c.lines);
    }
}

TEST(AtomLabelAnalysis, BondNextToHydrogenAttachesAtNitrogen)
{
    AtomInStr row = labelRow(-2, onLine("NH"));
    // The bond ends at x 31, just right of the H, which spans 16 to 29, while the N ends at 13.
    // Geometry alone would pick the H. The analysis must attach the bond to the N and keep the H
    // only as the nearest character. The row was built without bonds, so this one has index 0.
    row.AddBond(1, Ct::PlainLine, -1, 5, 0, BasicPoint<int>(31, 10), BasicPoint<int>(90, 10), false, true, 1, false);
    analyse(row);
    const AtomLabel& label = row.atom_label;
    EXPECT_EQ(label.characters[0].attachedConnections, std::set<int>{0});
    EXPECT_TRUE(label.characters[0].nearestConnections.empty());
    EXPECT_TRUE(label.characters[1].attachedConnections.empty());
    EXPECT_EQ(label.characters[1].nearestConnections, std::set<int>{0});
}

TEST(AtomLabelAnalysis, AllZeroBoxesAreNotAnalysed)
{
    // With real boxes the small c could become a capital and the 3 a script character. Boxes that
    // are all zero carry no layout, so text and kinds must come through unchanged.
    AtomInStr row = labelRow(-2, {{'c', 0, 0, 0, 0}, {'3', 0, 0, 0, 0}});
    CharacterPositionAtomLabelAnalyzerImp positions;
    positions.mpAtom = &row;
    EXPECT_FALSE(positions.preAnalyze());
    analyse(row);
    EXPECT_EQ(row.atom_label.text, "c3");
    EXPECT_EQ(kinds(row.atom_label), "00");
    // A missing row is refused by the same check, before any label is read.
    positions.mpAtom = nullptr;
    EXPECT_FALSE(positions.preAnalyze());
}

TEST(AtomLabelAnalysis, BelowBaseLineLetters)
{
    AtomLabel label;
    // Index 4 is one past the end of this text and -1 lies before it; both must answer false
    // rather than read outside the string. The capitals J and Y count as invertible because their
    // small forms hang below the line, while p is already small.
    label.text = "gJpY";
    EXPECT_TRUE(label.isBelowBaseLineCharacter(0));
    EXPECT_FALSE(label.isBelowBaseLineCharacter(1));
    EXPECT_TRUE(label.isBelowBaseLineCharacter(2));
    EXPECT_FALSE(label.isBelowBaseLineCharacter(4));
    EXPECT_FALSE(label.isBelowBaseLineCharacter(-1));
    EXPECT_TRUE(label.isUpperCaseInvertibleToBelowBaseLine(1));
    EXPECT_FALSE(label.isUpperCaseInvertibleToBelowBaseLine(2));
    EXPECT_TRUE(label.isUpperCaseInvertibleToBelowBaseLine(3));
}

TEST(CharacterMaps, ListsAndDefaults)
{
    SubscriptCharacterMapStore subscripts;
    subscripts.init();
    ASSERT_NE(subscripts.replacements('z'), nullptr);
    EXPECT_EQ(*subscripts.replacements('z'), std::vector<std::string>{"2"});
    EXPECT_EQ(*subscripts.replacements('l'), std::vector<std::string>{"1"});
    // Where char is signed this character is negative, so a lookup that used it directly as an
    // index would miss the table.
    EXPECT_EQ(*subscripts.replacements('\x80'), std::vector<std::string>{"2"});
    AboveBaseLineUpperCaseCharacterMapStore capitals;
    capitals.init();
    // The whole list is compared, so the order counts too: "I" comes before "l".
    EXPECT_EQ(*capitals.replacements('1'), (std::vector<std::string>{"I", "l"}));
    EXPECT_EQ(capitals.replacements('r'), nullptr);
    // Adding a control character is ignored without an error, and the later lookup finds no list.
    capitals.add('\x10', "x");
    EXPECT_EQ(capitals.replacements('\x10'), nullptr);
}

TEST(AtomLabelModifier, SplitsWideBoxesSideBySideAndTallOnesStacked)
{
    AtomLabel label;
    label.text = "NH";
    // The second entry must exist before the split: the box at the first index is divided over the
    // entries that follow, and the text already has its final length.
    label.characters.resize(2);
    label.characters[0].box = BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(39, 19));
    AtomLabelModifier::splitBox(label, 0, 2);
    // A box 40 wide and 20 high is cut across its width. The halves end at 19 and start at 20, so
    // no column belongs to both.
    EXPECT_EQ(label.characters[0].box, BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(19, 19)));
    EXPECT_EQ(label.characters[1].box, BasicBox<int>(BasicPoint<int>(20, 0), BasicPoint<int>(39, 19)));
    // Only the first box is reset; the second still holds the result of the previous split and
    // must be overwritten. At 10 wide and 30 high the cut now runs across the height, giving rows
    // 0 to 14 and 15 to 29.
    label.characters[0].box = BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(9, 29));
    AtomLabelModifier::splitBox(label, 0, 2);
    EXPECT_EQ(label.characters[0].box, BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(9, 14)));
    EXPECT_EQ(label.characters[1].box, BasicBox<int>(BasicPoint<int>(0, 15), BasicPoint<int>(9, 29)));
    // A start beyond the two characters and a split into zero parts must both return without
    // touching memory or dividing by zero.
    AtomLabelModifier::splitBox(label, 5, 2);
    AtomLabelModifier::splitBox(label, 0, 0);
}

class LabelCheckTest : public repairtest::ShippedTreeTest { };

TEST_F(LabelCheckTest, ElementsSuperatomsAndProportions)
{
    AtomChecker checker;
    AtomInStr three = labelRow(7, onLine("N"), 3);
    EXPECT_TRUE(checker.isCorrect(&three));
    // The code belongs to the latest isCorrect call, so it is read before the checker is used on
    // another row.
    EXPECT_EQ(checker.getSuperatomCode(), 7);
    AtomInStr two = labelRow(7, onLine("N"), 2);
    checker.isCorrect(&two);
    // A plain nitrogen needs its three bonds. With two, the same "N" must be read as something
    // other than code 7.
    EXPECT_NE(checker.getSuperatomCode(), 7);

    AtomInStr wide = labelRow(8, {{'O', 0, 0, 39, 19}}, 2);
    // The letter, code and bond count fit oxygen in all three rows, so the shape alone decides: 40
    // by 20 and 10 by 30 are refused, 14 by 20 passes.
    EXPECT_FALSE(checker.isCorrect(&wide));
    AtomInStr tall = labelRow(8, {{'O', 0, 0, 9, 29}}, 2);
    EXPECT_FALSE(checker.isCorrect(&tall));
    AtomInStr round = labelRow(8, onLine("O"), 2);
    EXPECT_TRUE(checker.isCorrect(&round));

    // A case-invertible letter after the first must have been seen short.
    AtomInStr capital = labelRow(21, onLine("Sc"), 3);
    checker.isCorrect(&capital);
    EXPECT_NE(checker.getSuperatomCode(), 21);
    // The last two numbers are kind 0 and line position 1. They are given by hand because labelRow
    // does not run the analysers.
    AtomInStr seenShort = labelRow(21, {{'S', 0, 0, 13, 19}, {'c', 16, 7, 27, 19, 0, 1}}, 3);
    EXPECT_TRUE(checker.isCorrect(&seenShort));
    EXPECT_EQ(checker.getSuperatomCode(), 21);

    // The two-argument form needs both the row and the label; either one missing gives false.
    EXPECT_FALSE(checker.isCorrect(nullptr, &round.atom_label));
    EXPECT_FALSE(checker.isCorrect(&round, nullptr));
}

// A counter-ion written apart reads as its element with the charge of the
// sign raised after it; a sign on the line or none leaves no element.
TEST_F(LabelCheckTest, ElementWithARaisedSignIsAnIon)
{
    struct Case {
        const char* text;
        // Both sign boxes lie within the letters' height of 0 to 19, with tops at 2 and 9. Box and
        // kind are set together so that they agree.
        int signKind; // of the last character when it is a sign
        int bonds;
        int element; // the code read, 0 for none of the text's element
    };
    // "Cl" is read as chlorine with one bond, or without bonds if a raised sign makes it an ion.
    // With neither it must not pass as the element.
    const Case cases[] = {
        {"Cl-", 1, 0, 17}, {"Br-", 1, 0, 35}, {"Cl-", 0, 0, 0}, {"Cl", 0, 0, 0}, {"Cl", 0, 1, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " kind " + std::to_string(c.signKind) + " bonds " + std::to_string(c.bonds));
        std::vector<Glyph> glyphs = onLine(c.text);
        Glyph& last = glyphs.back();
        if (last.c == '-') {
            last.top = c.signKind == 1 ? 2 : 9;
            last.bottom = last.top + 1;
            last.kind = c.signKind;
        }
        // Code -1 does not give the row a display name, so the label is handed to the checker
        // separately.
        AtomInStr row = labelRow(-1, glyphs, c.bonds);
        AtomChecker checker;
        const bool correct = checker.isCorrect(&row, &row.atom_label);
        if (c.element != 0) {
            EXPECT_TRUE(correct);
            EXPECT_EQ(c.element, checker.getSuperatomCode());
        } else {
            // The label may still pass as something else. Only a reading as an element, atomic
            // numbers 1 to 118, is ruled out.
            EXPECT_FALSE(correct && checker.getSuperatomCode() >= 1 && checker.getSuperatomCode() <= 118);
        }
    }
}

TEST_F(LabelCheckTest, ScriptStartIsRejectedWhenAsked)
{
    AtomChecker checker;
    checker.setRejectScriptStart(true);
    AtomInStr row = labelRow(-2, {{'2', 0, 8, 6, 22, 2}, {'H', 8, 0, 21, 19}}, 1);
    EXPECT_FALSE(checker.isCorrect(&row));
    EXPECT_FALSE(checker.isCorrect(&row, &row.atom_label));
    // A refused label must not leave a parsed formula behind on the row, where later code could
    // take it for a valid one.
    EXPECT_EQ(row.formula_molct, nullptr);
}

// A seed database with a two-point record and one without sub-structure.
class SeedCheckTest : public chemtexttest::SeedDatabaseTest {
protected:
    void SetUp() override
    {
        // The base class sets up the database first; only then are its cards handed to the naming
        // code.
        SeedDatabaseTest::SetUp();
        AtomNaming::setSuperAtomCards(&SuperAtomInfo::databaseCards());
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the shared pointer is cleared before the base class tears
        // down, so naming does not keep pointing at cards that may be gone.
        AtomNaming::setSuperAtomCards(nullptr);
        SeedDatabaseTest::TearDown();
    }
};

TEST_F(SeedCheckTest, AttachmentCountMustFitTheBonds)
{
    struct Case {
        int code;
        const char* text;
        int bonds;
        bool correct;
    };
    // The two-point record fits two bonds and fails with one. The record without a sub-structure
    // has no attachment points to count, so one bond and three both pass.
    const Case cases[] = {
        {1005, "CO", 2, true},
        {1005, "CO", 1, false},
        {1008, "X", 1, true},
        {1008, "X", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.bonds));
        AtomChecker checker;
        AtomInStr row = labelRow(c.code, onLine(c.text), c.bonds);
        EXPECT_EQ(checker.isCorrect(&row), c.correct);
    }
}

class LabelCorrectionTest : public repairtest::ShippedTreeTest { };

TEST_F(LabelCorrectionTest, LookAlikesAreReplaced)
{
    struct Case {
        const char* what;
        std::vector<Glyph> glyphs;
        int bonds;
        const char* text;
        // What fix() returns, which is not whether the text changed: "8r" becomes "Br" and still
        // gives false. In this table only "Qz" gives true, where the new text "Q2" matches nothing
        // known and the code stays -2.
        bool rewritten;
        int code; // 0: a database code, checked against the text
        // Rows start as unrecognised unless a case says otherwise. The last case starts as
        // chlorine to show that a label already correct is left alone.
        int startCode = -2;
    };
    const Case cases[] = {
        {"8r", {{'8', 0, 0, 13, 19}, {'r', 16, 7, 25, 19, 0, 1}}, 1, "Br", false, 35},
        {"MB after M", {{'M', 0, 0, 15, 19}, {'B', 18, 6, 29, 19, 0, 1}}, 1, "Me", false, 0},
        {"AB keeps its B", {{'A', 0, 0, 15, 19}, {'B', 18, 6, 29, 19, 0, 1}}, 1, "AB", false, -2},
        {"wide W", {{'W', 0, 0, 39, 19}}, 2, "NH", false, 0},
        {"tall W", {{'W', 0, 0, 9, 29}}, 2, "NH", false, 0},
        {"NHz, lowered z", {{'N', 0, 0, 13, 19}, {'H', 16, 0, 29, 19}, {'z', 32, 12, 40, 26, 2}}, 1, "NH2", false, 0},
        // No combination checks: the first script character is replaced all the same.
        {"Qz, lowered z", {{'Q', 0, 0, 13, 19}, {'z', 16, 12, 24, 26, 2}}, 1, "Q2", true, -2},
        {"correct label", onLine("Cl"), 1, "Cl", false, 17, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtomInStr row = labelRow(c.startCode, c.glyphs, c.bonds);
        CharacterReplacer replacer;
        EXPECT_EQ(replacer.fix(&row), c.rewritten);
        EXPECT_EQ(row.display_name, c.text);
        EXPECT_EQ(row.atom_label.text, c.text);
        // A replacement can be longer than what it replaces: one W becomes "NH", so the character
        // list must grow from one entry to two along with the text.
        EXPECT_EQ(row.atom_label.characters.size(), std::string(c.text).size());
        EXPECT_EQ(row.atom_code.atomic_num, c.code == 0 ? codeOf(c.text) : c.code);
        if (c.rewritten) {
            EXPECT_EQ(row.unrecognnized_SA_label, c.text);
        }
    }
}

// Each look-alike rule refuses its replacement where it makes no sense, and
// only while it is on; a refusal is logged once per row.
TEST_F(LabelCorrectionTest, LookAlikesAreRefusedWhereTheyMakeNoSense)
{
    // Here id is the index of the character in question, and accepted is the answer while the rule
    // is on.
    struct Case {
        const char* rule;
        std::vector<Glyph> glyphs;
        int id;
        const char* replacement;
        bool accepted;
    };
    // Paired cases differ in little, to show what decides. A b whose top is 4 above the C may be
    // an O, one level with it may not. A lowered x may be a 2 after "NH" but not after "C", and a
    // raised x is refused even after "NH".
    const Case cases[] = {
        {"EightIsBOnTheCapitalLine", {{'8', 0, 0, 13, 19}, {'r', 16, 7, 25, 19, 0, 1}}, 0, "B", true},
        // An entry of no line the analysers know.
        {"EightIsBOnTheCapitalLine", {{'8', 0, 0, 13, 19, 0, 3}, {'r', 16, 7, 25, 19, 0, 1}}, 0, "B", false},
        {"GIsCOfCl", onLine("Gl"), 0, "C", true},
        {"GIsCOfCl", onLine("GO"), 0, "C", false},
        {"GIsCOfCl", onLine("Gll"), 0, "C", false},
        {"EAfterM", {{'M', 0, 0, 15, 19}, {'8', 18, 6, 29, 19, 0, 1}}, 1, "e", true},
        {"EAfterM", {{'A', 0, 0, 15, 19}, {'8', 18, 6, 29, 19, 0, 1}}, 1, "e", false},
        {"NHFromAWideOrTallLetter", {{'W', 0, 0, 39, 19}}, 0, "NH", true},
        {"NHFromAWideOrTallLetter", {{'W', 0, 0, 13, 19}}, 0, "NH", false},
        {"NHFromAWideOrTallLetter", {{'K', 0, 0, 9, 29}}, 0, "NH", true},
        {"NHFromAWideOrTallLetter", {{'K', 0, 0, 13, 19}}, 0, "NH", false},
        {"ORisesAboveACapital", {{'b', 0, 0, 13, 23}, {'C', 16, 4, 29, 19}}, 0, "O", true},
        {"ORisesAboveACapital", {{'b', 0, 0, 13, 19}, {'C', 16, 0, 29, 19}}, 0, "O", false},
        {"ORisesAboveACapital", {{'d', 0, 0, 13, 23, 0, 1}, {'C', 16, 4, 29, 19}}, 0, "O", false},
        {"TwoOfAFormula", {{'C', 0, 0, 13, 19}, {'z', 16, 12, 24, 26, 2}}, 1, "2", true},
        {"TwoOfAFormula", {{'C', 0, 0, 13, 19}, {'x', 16, 12, 24, 26, 2}}, 1, "2", false},
        {"TwoOfAFormula", {{'N', 0, 0, 13, 19}, {'H', 16, 0, 29, 19}, {'x', 32, 12, 40, 26, 2}}, 2, "2", true},
        {"TwoOfAFormula", {{'N', 0, 0, 13, 19}, {'H', 16, 0, 29, 19}, {'x', 32, -6, 40, 8, 1}}, 2, "2", false},
    };
    const PerceiverStore store;
    for (const Case& c : cases) {
        // The rule is tried on and then off. Switched off, it must let the replacement through
        // even in the cases it would refuse.
        for (bool off : {false, true}) {
            AtomInStr row = labelRow(-2, c.glyphs, 1);
            SCOPED_TRACE(std::string(c.rule) + " " + row.atom_label.text + (off ? ", off" : ""));
            // The rule switches are global and the previous pass may have left one off, so they
            // are all turned on before one is disabled.
            Talvo::Rules::enableAllRules();
            if (off)
                Talvo::Rules::disableRule(c.rule);
            Talvo::Rules::FiredRuleLog fired;
            const Talvo::Rules::FiredRuleSink sink(&fired);
            // The perceivers take no arguments. They read the label and the character index from
            // these static members, so both must be set before perceive() is called.
            PerceiverData<int>::mpAtomLabel = &row.atom_label;
            PerceiverData<int>::mAtomLabelCharacterId = c.id;
            BasePerceiver* perceiver = store.find(c.replacement);
            ASSERT_NE(perceiver, nullptr);
            const bool accepted = off || c.accepted;
            EXPECT_EQ(perceiver->perceive(), accepted);
            ASSERT_EQ(fired.size(), accepted ? 0u : 1u);
            if (!accepted) {
                EXPECT_EQ(fired[0].rule, c.rule);
                // For the 8 after an A the entry reads "'8' -> 'e' refused", with the character
                // from the label first and the proposed text second.
                EXPECT_EQ(fired[0].change, std::string("'") + row.atom_label.text[static_cast<size_t>(c.id)]
                                               + "' -> '" + c.replacement + "' refused");
            }
        }
    }
    Talvo::Rules::enableAllRules();
    // The last row has gone out of scope, so the static pointer would otherwise refer to a
    // destroyed label.
    PerceiverData<int>::mpAtomLabel = nullptr;

    // Through the replacer: refused once, logged once, whatever the number
    // of combinations that ask.
    Talvo::Rules::FiredRuleLog fired;
    {
        // The inner block ends the sink's life before the log is read.
        const Talvo::Rules::FiredRuleSink sink(&fired);
        AtomInStr row = labelRow(-2, {{'A', 0, 0, 15, 19}, {'B', 18, 6, 29, 19, 0, 1}, {'0', 32, 0, 45, 19}}, 1);
        CharacterReplacer replacer;
        replacer.fix(&row);
    }
    int refusals = 0;
    // The comparison adds 1 for a match and 0 otherwise, so refusals of other characters in the
    // log do not disturb the count.
    for (const Talvo::Rules::FiredRule& rule : fired)
        refusals += rule.rule == "EAfterM" && rule.change == "'B' -> 'e' refused";
    EXPECT_EQ(refusals, 1);
}

TEST_F(LabelCorrectionTest, WideAndTallLettersSplitIntoTheirReplacement)
{
    CharacterReplacer replacer;
    AtomInStr wide = labelRow(-2, {{'W', 0, 0, 39, 19}}, 2);
    // The boxes expected here are the same halves as in the direct splitBox test, now reached
    // through the replacement of W by "NH".
    replacer.fix(&wide);
    ASSERT_EQ(wide.atom_label.characters.size(), 2u);
    EXPECT_EQ(wide.atom_label.characters[0].box, BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(19, 19)));
    EXPECT_EQ(wide.atom_label.characters[1].box, BasicBox<int>(BasicPoint<int>(20, 0), BasicPoint<int>(39, 19)));
    AtomInStr tall = labelRow(-2, {{'W', 0, 0, 9, 29}}, 2);
    replacer.fix(&tall);
    ASSERT_EQ(tall.atom_label.characters.size(), 2u);
    EXPECT_EQ(tall.atom_label.characters[0].box, BasicBox<int>(BasicPoint<int>(0, 0), BasicPoint<int>(9, 14)));
    EXPECT_EQ(tall.atom_label.characters[1].box, BasicBox<int>(BasicPoint<int>(0, 15), BasicPoint<int>(9, 29)));
}

TEST_F(LabelCorrectionTest, EmptyAndMissingRowsAreLeft)
{
    CharacterReplacer replacer;
    EXPECT_FALSE(replacer.fix(nullptr));
    // This row has a code but no label characters, so there is nothing to replace and the name
    // that came from the code must survive.
    AtomInStr empty(6, 0);
    EXPECT_FALSE(replacer.fix(&empty));
    EXPECT_EQ(empty.display_name, "C");
}

TEST_F(LabelCorrectionTest, LongLookAlikeLabelIsSettledQuickly)
{
    std::string text;
    // The loop stops at 40 characters, because it adds five at a time, and the resize cuts the
    // text to 39.
    while (text.size() < 39)
        text += "8l0I5";
    text.resize(39);
    AtomInStr row = labelRow(-2, onLine(text), 1);
    CharacterReplacer replacer;
    // A steady clock does not jump when the system time is changed, so the measured span stays
    // valid.
    const auto started = std::chrono::steady_clock::now();
    // Combinations multiply with length: with only two readings per character, 39 characters would
    // give 2 to the power 39, over 500 billion. Trying them all would never finish, so the search
    // has to be cut short.
    replacer.fix(&row);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(row.display_name.size(), CharacterReplacer::MaxMappedTextLength);
    // Text and character list must stay in step even when the search is cut short, since code that
    // walks one indexes the other.
    EXPECT_EQ(row.atom_label.text.size(), row.atom_label.characters.size());
    // Generous for loaded machines; the cap keeps it near a tenth of this.
    EXPECT_LT(seconds, 10.0);
    RecordProperty("seconds", std::to_string(seconds));
}

TEST_F(LabelCorrectionTest, ShortUnrecognisedLabelsBecomeRgroupNames)
{
    struct Case {
        const char* text;
        bool fixed;
        const char* after;
    };
    // Look-alikes after the first letter become digits: "RlS" turns into "R15". The label is left
    // whole when a character has no digit, as in "Rx", when it is too long, as in "RIII", or when
    // nothing needs changing, as in "R12", which also returns false.
    const Case cases[] = {
        {"RI", true, "R1"}, {"R", false, "R"},   {"RIII", false, "RIII"}, {"Rx", false, "Rx"},
        {"XO", true, "X0"}, {"Ql", false, "Ql"}, {"R12", false, "R12"},   {"RlS", true, "R15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AtomInStr row = labelRow(-2, onLine(c.text), 1);
        RgroupLabelFixer fixer;
        // The fixer needs both pointers, and they must belong to the same row, because a fix
        // updates the label text as well as the row's names.
        fixer.mpAtom = &row;
        fixer.mpAtomLabel = &row.atom_label;
        EXPECT_EQ(fixer.fix(), c.fixed);
        EXPECT_EQ(row.atom_label.text, c.after);
        EXPECT_EQ(row.display_name, c.after);
        if (c.fixed) {
            EXPECT_EQ(row.unrecognnized_SA_label, c.after);
        }
    }
    // A raised first character is no R-group name.
    AtomInStr raised = labelRow(-2, {{'R', 0, -8, 9, 6, 1}, {'I', 12, 0, 15, 19}}, 1);
    RgroupLabelFixer fixer;
    fixer.mpAtom = &raised;
    fixer.mpAtomLabel = &raised.atom_label;
    EXPECT_FALSE(fixer.fix());
}

} // namespace
