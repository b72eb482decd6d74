/*
 * Checks how a text line corrects the guesses of its characters from their neighbours, their
 * heights and the track. A case places solid boxes with preset guesses on a line, sets the track,
 * runs recognize2 and compares the first guess of every character left, so the shapes matter only
 * through their boxes. Neighbouring cases often differ in one distance, row or code, which pins
 * down the condition that makes a correction happen. The last test repeats many of these lines
 * with the responsible rule switched off, and there the set of enabled rules is state shared
 * between runs that has to be reset.
 */
#include "LineFixtures.h"

#include "batch/ocr/feature/OcrCharset.h"
#include "batch/settings/RecognitionRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LineTest;
using OCR::OCR_Charset;
using OCR::OCR_TextLine;

namespace {

// One character as a solid box with inclusive corners. A guess is a pair of code and value, the
// best one first.
struct Ch {
    int l, t, r, b;
    Guesses guesses;
};

// Letter cells are 10 wide and 12 apart; x-height rows 16-29, capitals and
// ascenders 10-29, descenders down to 34.
Ch at(int slot, int top, int bottom, Guesses guesses)
{
    // Slot 1 covers columns 12 to 21 and slot 2 starts at 24, so two empty columns part
    // neighbours.
    return Ch{12 * slot, top, 12 * slot + 9, bottom, std::move(guesses)};
}

// Sets the height and not the kind of letter: the cases also use it for digits, bars and even
// lower-case codes that should stand as tall as a capital.
Ch capital(int slot, int code) { return at(slot, 10, 29, {{code, 0}}); }
// Likewise any code at x-height, such as the p that stands on the baseline or the 5 before a final
// dot.
Ch small(int slot, int code) { return at(slot, 16, 29, {{code, 0}}); }

struct Case {
    const char* name;
    std::vector<Ch> characters;
    bool turkish;
    std::vector<int> expected;  // first guesses after the corrections
};

// Carries out one case. A failed ASSERT in here returns from run alone, so the caller goes on with
// its next case.
void run(const Case& c)
{
    SCOPED_TRACE(c.name);
    OCR_TextLine line;
    for (const Ch& ch : c.characters)
        line.shift_characterp(box(ch.l, ch.t, ch.r, ch.b, ch.guesses));
    // The track is worked out from the characters in the line, so it has to follow the loop that
    // adds them and come before recognize2, whose baseline rules compare against it.
    line.set_track();
    OCR_Charset charset;
    // Without this the charset stays empty, which leaves the Turkish set off;
    // EmptyCharsetCountsAsLatin9 checks that.
    if (c.turkish) {
        ASSERT_TRUE(charset.enable("iso-8859-9"));
    }
    line.recognize2(charset);
    EXPECT_EQ(firstGuesses(line), c.expected);
}

TEST(OcrLineContext, PairsOfMarksBecomeOneCharacter)
{
    // The pairs come as a near and a far variant. Apostrophes 4 columns wide join when the second
    // starts 2 columns after the first ends (3 to 5), and stay apart at 6 columns (3 to 9), one
    // and a half widths. An n ending at column 9 takes in a bar at 11 but not one at 20. The per
    // cent sign needs a character after the o: with the space it forms, at the line end the three
    // marks stay.
    const Case cases[] = {
        {"close apostrophes", {{0, 10, 3, 15, {{'\'', 0}}}, {5, 10, 8, 15, {{'\'', 0}}}}, false,
         codes("\"")},
        {"apostrophes one and a half widths apart", {{0, 10, 3, 15, {{'\'', 0}}}, {9, 10, 12, 15, {{'\'', 0}}}},
         false, codes("''")},
        {"close grave accents", {{0, 10, 3, 15, {{'`', 0}}}, {5, 10, 8, 15, {{'`', 0}}}}, false,
         codes("\"")},
        {"apostrophe and grave accent", {{0, 10, 3, 15, {{'\'', 0}}}, {5, 10, 8, 15, {{'`', 0}}}},
         false, codes("'`")},
        {"comma under a dot", {{0, 25, 3, 32, {{',', 0}}}, {1, 14, 4, 17, {{'.', 0}}}}, false,
         codes(";")},
        {"dot beside a comma", {{0, 25, 3, 32, {{',', 0}}}, {6, 26, 9, 29, {{'.', 0}}}}, false,
         codes(",.")},
        {"n and a close bar", {{0, 16, 9, 29, {{'n', 0}}}, {11, 16, 13, 29, {{'l', 0}}}}, false,
         codes("m")},
        {"n and a distant bar", {{0, 16, 9, 29, {{'n', 0}}}, {20, 16, 22, 29, {{'l', 0}}}}, false,
         codes("nl")},
        {"degree, slash, o and space",
         {{0, 10, 5, 15, {{176, 0}}}, {6, 10, 11, 29, {{'/', 0}}}, {12, 20, 17, 29, {{'o', 0}}},
          {20, 10, 25, 29, {{' ', 0}}}},
         false, codes("% ")},
        {"degree, slash, o at the line end",
         {{0, 10, 5, 15, {{176, 0}}}, {6, 10, 11, 29, {{'/', 0}}}, {12, 20, 17, 29, {{'o', 0}}}},
         false, {176, '/', 'o'}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(OcrLineContext, JoinedMarksTakeTheWholeBox)
{
    OCR_TextLine line;
    line.shift_characterp(box(0, 10, 3, 15, {{'\'', 0}}));
    // One row lower than the first mark, so that a bottom of 16 proves the joined box covers both.
    line.shift_characterp(box(5, 11, 8, 16, {{'\'', 0}}));
    line.set_track();
    line.recognize2(OCR_Charset());
    ASSERT_EQ(line.characters(), 1);
    const OCR::OCR_Character& quote = *line.character(0);
    // Joining keeps both blocks inside one character and replaces the old guesses by a single one
    // of value 0.
    EXPECT_EQ(quote.block_count(), 2);
    EXPECT_EQ(quote.extent().left(), 0);
    EXPECT_EQ(quote.extent().right(), 8);
    EXPECT_EQ(quote.extent().bottom(), 16);
    ASSERT_EQ(quote.guess_count(), 1);
    EXPECT_EQ(quote.guess(0).value, 0);
}

TEST(OcrLineContext, DigitsAndLettersFromTheWord)
{
    // Where a character has two guesses, the correction brings the second to the front. The word
    // decides, and a space ends it: B or a turns into a directly before n, but stays B when a
    // space lies between. Height counts as well: l becomes 1 beside a 0 on the same rows 10 to 29,
    // yet stays l beside a 0 on rows 0 to 29. The i turns into j because its bottom, 34, lies
    // below the vowel's 29.
    const Case cases[] = {
        {"l, 0 and O of one height", {capital(0, 'l'), capital(1, '0'), capital(2, 'O')}, false,
         codes("100")},
        {"l beside a much taller digit", {capital(0, 'l'), at(1, 0, 29, {{'0', 0}})}, false,
         codes("l0")},
        {"O between letters", {capital(0, 'K'), capital(1, 'O'), capital(2, 'H')}, false,
         codes("KOH")},
        {"two bars of one height", {capital(0, '|'), capital(1, '|')}, false, codes("II")},
        {"B or a alone in its word", {at(0, 10, 29, {{'B', 0}, {'a', 1}})}, false, codes("B")},
        {"B or a beside a lower-case letter", {at(0, 16, 29, {{'B', 0}, {'a', 1}}), small(1, 'n')},
         false, codes("an")},
        {"B or a, a space, then a lower-case letter",
         {at(0, 16, 29, {{'B', 0}, {'a', 1}}), at(1, 16, 29, {{' ', 0}}), small(2, 'n')}, false,
         codes("B n")},
        {"a or 8 beside a digit", {at(0, 10, 29, {{'a', 0}, {'8', 1}}), capital(1, '5')}, false,
         codes("85")},
        {"a or 8 beside a small letter", {at(0, 10, 29, {{'a', 0}, {'8', 1}}), small(1, 'n')},
         false, codes("8n")},
        {"i reaching below a vowel", {at(0, 10, 34, {{'i', 0}}), small(1, 'a')}, false,
         codes("ja")},
        {"i on the baseline", {at(0, 10, 29, {{'i', 0}}), small(1, 'a')}, false, codes("ia")},
        {"a or Q, tall, at a word start", {at(0, 5, 34, {{'a', 0}, {'Q', 1}}), small(1, 'n'),
                                          small(2, 'n')},
         false, codes("Qnn")},
        {"final dot or hyphen after a letter", {small(0, 'n'), at(1, 20, 22, {{'.', 0}, {'-', 1}})},
         false, codes("n-")},
        {"final dot or hyphen after a digit", {small(0, '5'), at(1, 20, 22, {{'.', 0}, {'-', 1}})},
         false, codes("5.")},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(OcrLineContext, BaselineDecidesCase)
{
    // Level bottoms alone do not settle the case of p: with p and a both ending at 29 the result
    // is P, but with p and g both ending at 34 it stays p, since g is itself a descender. A p at
    // the end has no next letter and is measured against the track: bottom 29 gives P, bottom 36
    // gives p.
    const Case cases[] = {
        {"p level with the next letter", {small(0, 'p'), small(1, 'a')}, false, codes("Pa")},
        {"p descending below the next letter", {at(0, 16, 34, {{'p', 0}}), small(1, 'a')}, false,
         codes("pa")},
        {"p above a descender", {small(0, 'p'), at(1, 16, 34, {{'g', 0}})}, false, codes("Pg")},
        {"p level with a descender", {at(0, 16, 34, {{'p', 0}}), at(1, 16, 34, {{'g', 0}})}, false,
         codes("pg")},
        {"last p on the track's bottom", {small(0, 'a'), small(1, 'p')}, false, codes("aP")},
        {"last p below the track", {small(0, 'a'), small(1, 'n'), at(2, 16, 36, {{'p', 0}})},
         false, codes("anp")},
        {"Y descending below a vowel", {at(0, 16, 34, {{'Y', 0}}), small(1, 'a')}, false,
         codes("ya")},
        {"Y level with a vowel", {capital(0, 'Y'), small(1, 'a')}, false, codes("Ya")},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(OcrLineContext, BarsReadFromTheirNeighbours)
{
    // Codes above 127 are written as numbers, because codes() turns each byte of its text into one
    // code. In the case with 353 even the bar directly beside the letter stays a bar, whereas
    // beside 233 that bar becomes l.
    const Case cases[] = {
        {"bar before a capital", {capital(0, 'l'), capital(1, 'K')}, false, codes("IK")},
        {"bar between letters", {small(0, 'a'), capital(1, '|'), small(2, 'n')}, false,
         codes("aln")},
        {"two bars before a letter", {capital(0, '|'), capital(1, '|'), small(2, 'e'), at(3, 16, 29, {{' ', 0}}),
                                      small(4, 'n'), small(5, 'n')},
         false, codes("lle nn")},
        // The C letter classes answer only below 128: an accented letter two
        // along does not count, while the UCS class next door does.
        {"two bars before an accented letter",
         {capital(0, '|'), capital(1, '|'), small(2, 233), at(3, 16, 29, {{' ', 0}}), small(4, 'n'),
          small(5, 'n')},
         false, {'|', 'l', 233, ' ', 'n', 'n'}},
        {"two bars before a code above the Latin-1 range",
         {capital(0, '|'), capital(1, '|'), small(2, 353), at(3, 16, 29, {{' ', 0}}), small(4, 'n'),
          small(5, 'n')},
         false, {'|', '|', 353, ' ', 'n', 'n'}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(OcrLineContext, AccentedCapitalsFromTheWord)
{
    // u with diaeresis: dots above a body of x-height.
    const auto umlaut = [](int slot, int bodyTop, int code) {
        // The body is the first block and the two dots are added above it, with two empty rows
        // between. For a body top of 10 the dots take rows 5 to 7, so the character's own top is 5
        // and a rule must look at the body to compare heights.
        OCR::OCR_Character* c = box(12 * slot, bodyTop, 12 * slot + 9, 29, {{code, 0}});
        c->shift_blockp(solidBlock(12 * slot + 1, bodyTop - 5, 12 * slot + 3, bodyTop - 3));
        c->shift_blockp(solidBlock(12 * slot + 6, bodyTop - 5, 12 * slot + 8, bodyTop - 3));
        return c;
    };
    // A separate case type, because Ch describes a single box and this character has three blocks.
    struct AccentCase {
        const char* name;
        int bodyTop;
        Ch neighbour;
        int expected;
    };
    // The input guess is 252, the small u with diaeresis; 220 is its capital. A body top of 10
    // leads to the capital and 16 to the small letter, beside neighbours of different heights and
    // codes.
    const AccentCase cases[] = {
        {"body as tall as a capital", 10, capital(1, 'K'), 220},
        {"body of x-height beside a small letter", 16, small(1, 'n'), 252},
        {"small letter of another script", 16, at(1, 22, 29, {{353, 0}}), 252},
        {"small accented letter under the dots", 10, at(1, 22, 29, {{233, 0}}), 220},
    };
    for (const AccentCase& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_TextLine line;
        line.shift_characterp(umlaut(0, c.bodyTop, 252));
        line.shift_characterp(box(c.neighbour.l, c.neighbour.t, c.neighbour.r, c.neighbour.b,
                                  c.neighbour.guesses));
        line.set_track();
        line.recognize2(OCR_Charset());
        ASSERT_EQ(line.characters(), 2);
        EXPECT_EQ(line.character(0)->guess(0).code, c.expected);
    }
}

TEST(OcrLineContext, TurkishLettersOnlyWithTheirCharset)
{
    // The same lines run with and without the charset, and the expected codes follow the flag. 351
    // turns into its capital 350 only if its top, 10, is above the small letter's 16; level with
    // it, it stays. A bar turns into the dotless i, 305, when it rises no higher than its
    // neighbours.
    for (bool turkish : {false, true}) {
        const Case cases[] = {
            {"s with cedilla above a small letter", {at(0, 10, 32, {{351, 0}}), small(1, 'a')},
             turkish, {turkish ? 350 : 351, 'a'}},
            {"s with cedilla level with a small letter", {at(0, 16, 32, {{351, 0}}), small(1, 'a')},
             turkish, {351, 'a'}},
            {"short bar among letters", {at(0, 20, 29, {{'l', 0}}), capital(1, 'a'), capital(2, 'n')},
             turkish, {turkish ? 305 : 'l', 'a', 'n'}},
            {"bar of x-height beside small letters",
             {small(0, 'a'), at(1, 16, 29, {{'l', 0}}), small(2, 'n')}, turkish,
             {'a', turkish ? 305 : 'l', 'n'}},
        };
        for (const Case& c : cases)
            run(c);
    }
}

TEST(OcrLineContext, EmptyCharsetCountsAsLatin9)
{
    // This is why the tests can hand recognize2 a default OCR_Charset and still get Latin-9
    // letters.
    const OCR_Charset empty;
    EXPECT_TRUE(empty.enabled(OCR_Charset::iso_8859_15));
    EXPECT_FALSE(empty.enabled(OCR_Charset::iso_8859_9));
}

} // namespace

// Each rule is a row of its own: switched off, its case keeps the reading
// the other rules leave; the rule that changed a line logs it.
TEST(OcrLineContext, EachRuleSwitchedOffLeavesItsCase)
{
    // The rules to switch off, and the line with the reading expected without them. A row can name
    // several: l, 0 and O keep their reading with both number rules off.
    struct OffCase {
        std::vector<std::string> off;
        Case line;
    };
    // The lines repeat cases from the tests above, where the same boxes give the corrected
    // reading: "an" there is "Bn" here. The rows for ContextSCedilla and ContextDotlessI enable
    // the Turkish charset, as those rules would otherwise do nothing and the row would prove
    // nothing.
    const OffCase cases[] = {
        {{"ContextBOrA"},
         {"B or a beside a lower-case letter",
          {at(0, 16, 29, {{'B', 0}, {'a', 1}}), small(1, 'n')},
          false,
          codes("Bn")}},
        {{"ContextAOrEVersus8"},
         {"a or 8 beside a digit", {at(0, 10, 29, {{'a', 0}, {'8', 1}}), capital(1, '5')}, false, codes("a5")}},
        {{"ContextIOrJ"}, {"i reaching below a vowel", {at(0, 10, 34, {{'i', 0}}), small(1, 'a')}, false, codes("ia")}},
        {{"ContextDigitsForLetters", "ContextNumbers"},
         {"l, 0 and O of one height", {capital(0, 'l'), capital(1, '0'), capital(2, 'O')}, false, codes("l0O")}},
        {{"ContextPOrCapitalP"}, {"p level with the next letter", {small(0, 'p'), small(1, 'a')}, false, codes("pa")}},
        {{"ContextYOrSmallY"},
         {"Y descending below a vowel", {at(0, 16, 34, {{'Y', 0}}), small(1, 'a')}, false, codes("Ya")}},
        {{"ContextSCedilla"},
         {"s with cedilla above a small letter", {at(0, 10, 32, {{351, 0}}), small(1, 'a')}, true, {351, 'a'}}},
        {{"ContextBarsAsI"}, {"two bars of one height", {capital(0, '|'), capital(1, '|')}, false, codes("||")}},
        {{"ContextLOrBarOrI"}, {"bar before a capital", {capital(0, 'l'), capital(1, 'K')}, false, codes("lK")}},
        {{"ContextDotlessI"},
         {"short bar among letters",
          {at(0, 20, 29, {{'l', 0}}), capital(1, 'a'), capital(2, 'n')},
          true,
          codes("lan")}},
        {{"ContextDoubleQuotes"},
         {"close apostrophes", {{0, 10, 3, 15, {{'\'', 0}}}, {5, 10, 8, 15, {{'\'', 0}}}}, false, codes("''")}},
        {{"ContextSemicolons"},
         {"comma under a dot", {{0, 25, 3, 32, {{',', 0}}}, {1, 14, 4, 17, {{'.', 0}}}}, false, codes(",.")}},
        {{"ContextAOrQ"},
         {"a or Q, tall, at a word start",
          {at(0, 5, 34, {{'a', 0}, {'Q', 1}}), small(1, 'n'), small(2, 'n')},
          false,
          codes("ann")}},
        {{"ContextFinalHyphen"},
         {"final dot or hyphen after a letter",
          {small(0, 'n'), at(1, 20, 22, {{'.', 0}, {'-', 1}})},
          false,
          codes("n.")}},
        {{"ContextNBarAsM"},
         {"n and a close bar", {{0, 16, 9, 29, {{'n', 0}}}, {11, 16, 13, 29, {{'l', 0}}}}, false, codes("nl")}},
        {{"ContextPerCent"},
         {"degree, slash, o and space",
          {{0, 10, 5, 15, {{176, 0}}},
           {6, 10, 11, 29, {{'/', 0}}},
           {12, 20, 17, 29, {{'o', 0}}},
           {20, 10, 25, 29, {{' ', 0}}}},
          false,
          {176, '/', 'o', ' '}}},
    };
    for (const OffCase& c : cases) {
        // Disabled rules stay disabled from one run to the next, so each row starts from the full
        // set; otherwise the rules of earlier rows would still be off.
        Talvo::Rules::enableAllRules();
        for (const std::string& rule : c.off)
            Talvo::Rules::disableRule(rule);
        run(c.line);
    }
    // Brings back the rules of the last row, for the log check below and for tests that run later
    // in the same process.
    Talvo::Rules::enableAllRules();

    Talvo::Rules::FiredRuleLog fired;
    {
        // The sink holds a pointer to fired, so fired is declared outside the block and outlives
        // it; the block ends the logging before the entries are read.
        const Talvo::Rules::FiredRuleSink sink(&fired);
        run({"B or a beside a lower-case letter",
             {at(0, 16, 29, {{'B', 0}, {'a', 1}}), small(1, 'n')},
             false,
             codes("an")});
    }
    // A single entry, although all rules were enabled, shows that rules which changed nothing do
    // not log. The object is named by the left and top of the line, and the change gives the text
    // of the whole line before and after.
    ASSERT_EQ(1u, fired.size());
    EXPECT_EQ("ContextBOrA", fired[0].rule);
    EXPECT_EQ("line at (0, 16)", fired[0].object);
    EXPECT_EQ("\"Bn\" -> \"an\"", fired[0].change);
}
