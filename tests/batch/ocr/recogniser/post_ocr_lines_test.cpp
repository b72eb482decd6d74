// Line corrections after recognition.

#include <gtest/gtest.h>

#include <string>

#include "PageFixtures.h"
#include "batch/ocr/PageStructure.h"
#include "batch/ocr/PostOcrLines.h"

using namespace ocrtest;

namespace {

// first and last are box indexes, both inclusive, so a line over n boxes is lineOver(0, n - 1). It
// spans 40 rows, and base_line and mean_line keep their defaults.
MI_LineBox lineOver(int first, int last)
{
    MI_LineBox line;
    line.first_ind = static_cast<unsigned short>(first);
    line.last_ind = static_cast<unsigned short>(last);
    line.top = 100;
    line.bottom = 139;
    line.cap_line = 100;
    return line;
}

// A line of one word; character i at x = 20 i, 30 pixels high.
std::vector<MI_CharBox> wordOf(const std::string& text, const void* word)
{
    // The word pointer serves as an identity: the tests pass the address of a local int, and boxes
    // with the same address form one word. Tests that need a class other than 7 overwrite
    // pos_in_line afterwards.
    std::vector<MI_CharBox> boxes;
    for (size_t i = 0; i < text.size(); ++i) {
        boxes.push_back(charBox(static_cast<int>(20 * i), 100, 16, 30, static_cast<unsigned char>(text[i])));
        boxes.back().word = word;
        boxes.back().pos_in_line = 7;
    }
    return boxes;
}

std::string textOf(const std::vector<MI_CharBox>& boxes)
{
    std::string text;
    for (const MI_CharBox& b : boxes)
        text += static_cast<char>(b.ch);
    return text;
}

} // namespace

TEST(PostOcrReferenceLines, FromTheConfiguredCharacters)
{
    // Here x is the one character with top_ref 2, so it alone feeds the mean line: tops 110 and
    // 112 give 111. T shares bottom_ref 3 and counts for the base line: the bottoms 129, 130 and
    // 131, y plus height minus 1, give 130.
    MI_Char_Info info[CharInfoCount];
    info['x'].top_ref = 2;
    info['x'].bottom_ref = 3;
    info['T'].bottom_ref = 3;
    std::vector<MI_CharBox> boxes = {charBox(0, 110, 10, 20, 'x'), charBox(12, 100, 10, 31, 'T'),
                                     charBox(24, 112, 10, 20, 'x')};
    MI_LineBox line = lineOver(0, 2);
    Get_PostOCR_LineInfo(&line, boxes.data(), info);
    EXPECT_EQ(111, line.mean_line);
    EXPECT_EQ(130, line.base_line);

    // The line still holds 111 from the first call, so the 0 shows that a mean line without
    // contributing characters is cleared and not carried over.
    boxes[0].ch = boxes[2].ch = 'T';
    Get_PostOCR_LineInfo(&line, boxes.data(), info);
    EXPECT_EQ(0, line.mean_line) << "no character with top_ref 2";
}

TEST(PostOcrReferenceLines, AverageWithinOneSpread)
{
    unsigned short average = 12;
    // The values lie evenly around 12, so the mean is 12 whether or not 10 and 14 count. The
    // result comes back as the return value and through the pointer.
    const int values[] = {10, 12, 14};
    EXPECT_EQ(12, ReCalcAvg(&average, 3, values));
    EXPECT_EQ(12, average);
}

TEST(PostOcrCharacterRules, CorrectByClassNeighboursAndNumbers)
{
    // One row is one call. A 0 as neighbour becomes a null pointer, which is not the same as a
    // blank: ' ' is passed as a real character, and before it the 1 stays while between two
    // letters it becomes l.
    struct Case {
        const char* what;
        unsigned char code;
        int positionClass;
        unsigned char previous; // 0: none
        unsigned char next;     // 0: none
        bool number;
        float steep;
        unsigned char expected;
        // Some rules rewrite the character before as well. Two marks that form one sign leave a
        // blank in the first place, so ".." turns into " :", while an apostrophe before a high
        // comma becomes '"' and the comma the blank.
        unsigned char previousAfter;
    };
    const Case cases[] = {
        {"'.' after '.' high in the line", '.', 4, '.', 0, false, 0, ':', ' '},
        {"'.' after '.' near the mark line", '.', 2, '.', 0, false, 0, ':', ' '},
        {"'.' after '.' on the base line", '.', 3, '.', 0, false, 0, '.', '.'},
        {"'-' after '-'", '-', 5, '-', 0, false, 0, '=', ' '},
        {"',' high after an apostrophe", ',', 4, '\'', 0, false, 0, ' ', '"'},
        {"',' on the base line", ',', 3, 'a', 0, false, 0, ',', 'a'},
        {"I without a previous in a number", 'I', 7, 0, '2', true, 0, '1', 0},
        {"l without a previous in a number", 'l', 7, 0, '2', true, 0, '1', 0},
        {"L without a previous outside numbers", 'L', 7, 0, 'a', false, 0, 'L', 0},
        {"I after a digit in a number", 'I', 7, '2', 0, true, 0, 'I', '2'},
        {"l after a digit in a number", 'l', 7, '2', 0, true, 0, '1', '2'},
        {"L after a digit in a number", 'L', 7, '2', 0, true, 0, '1', '2'},
        {"l after O in a number", 'l', 7, 'O', 0, true, 0, 'l', 'O'},
        {"l after R", 'l', 7, 'R', 0, false, 0, '1', 'R'},
        {"l after a letter outside numbers", 'l', 7, 'a', 0, false, 0, 'l', 'a'},
        {"O below the base line", 'O', 1, 'a', 0, false, 0, '0', 'a'},
        {"o high after a digit", 'o', 4, '3', 0, false, 0, 14, '3'},
        {"e high between a digit and C", 'e', 4, '3', 'C', false, 0, 14, '3'},
        {"8 between letters in x-height", '8', 5, 'a', 'b', false, 0, 's', 'a'},
        {"8 between letters", '8', 7, 'a', 'b', false, 0, 'S', 'a'},
        {"9 with a descender", '9', 6, 0, 0, false, 0, 'g', 0},
        {"b after c", 'b', 7, 'c', 0, false, 0, 'h', 'c'},
        {"bar slanted right", '|', 8, 0, 0, false, 0.3f, '\\', 0},
        {"bar slanted left", '|', 8, 0, 0, false, -0.3f, '/', 0},
        {"upright bar before a capital", '|', 8, 0, 'A', false, 0, 'I', 0},
        {"upright bar", '|', 8, 0, 'a', false, 0, 'l', 0},
        {"x-height C", 'C', 5, 0, 0, false, 0, 'c', 0},
        {"x-height C after '='", 'C', 5, '=', 0, false, 0, 'C', '='},
        {"tall o", 'o', 7, 0, 0, false, 0, 'O', 0},
        {"1 between letters", '1', 7, 'a', 'b', false, 0, 'l', 'a'},
        {"1 between a letter and a blank", '1', 7, 'a', ' ', false, 0, '1', 'a'},
        {"7 slanted outside numbers", '7', 7, 0, 0, false, -0.5f, 'J', 0},
        {"7 slanted in a number", '7', 7, 0, 0, true, -0.5f, '7', 0},
        {"apostrophe after a stem", '\'', 4, 'l', 0, false, 0, 'i', ' '},
    };
    for (const Case& c : cases) {
        MI_CharBox box = charBox(40, 100, 10, 20, c.code);
        box.pos_in_line = static_cast<signed char>(c.positionClass);
        box.steep = c.steep;
        // This box is built even for a row without a previous. Its code is then 0 and the function
        // gets a null pointer, so before.ch still equals the expected 0.
        MI_CharBox before = charBox(20, 100, 10, 30, c.previous);
        MI_CharBox after = charBox(60, 100, 10, 20, c.next);
        CharCell cell = cellOf(box);
        CharCell previous = cellOf(before);
        CharCell next = cellOf(after);
        MI_LineBox line = lineOver(0, 2);
        const unsigned char result = Text_CharPostProcess(cell, c.previous ? &previous : nullptr,
                                                          c.next ? &next : nullptr, &line, c.number);
        EXPECT_EQ(c.expected, result) << c.what;
        EXPECT_EQ(c.previousAfter, before.ch) << c.what;
    }
}

TEST(PostOcrCharacterRules, NumericWords)
{
    int word = 0, other = 0;
    struct Case {
        const char* text;
        int index;
        bool number;
    };
    // The index picks the doubtful character, and the answer depends on the word around it. "(lO)"
    // counts as a number without holding a digit, a lone l does not, and in "al2" the following 2
    // does not make up for the a.
    const Case cases[] = {
        {"12l4", 2, true}, {"al2", 1, false}, {"l", 0, false}, {"7", 0, true}, {"(lO)", 1, true}, {"I,a", 0, false},
    };
    for (const Case& c : cases) {
        std::vector<MI_CharBox> boxes = wordOf(c.text, &word);
        MI_LineBox line = lineOver(0, static_cast<int>(boxes.size()) - 1);
        EXPECT_EQ(c.number, IsWordPotentialNumber(&line, boxes.data(), c.index)) << c.text;
    }
    // Another word stops the scan.
    std::vector<MI_CharBox> boxes = wordOf("la", &word);
    boxes[1].word = &other;
    MI_LineBox line = lineOver(0, 1);
    EXPECT_FALSE(IsWordPotentialNumber(&line, boxes.data(), 0));
}

TEST(PostOcrLine, DotsAfterDotsBecomeAColon)
{
    int word = 0;
    // The first dot follows 'a' and matches no joining rule; the second has a dot before it in
    // class 4, becomes ':' and blanks the first. The text keeps its three characters, so box
    // indexes stay valid.
    std::vector<MI_CharBox> boxes = wordOf("a..", &word);
    boxes[1].pos_in_line = 4;
    boxes[2].pos_in_line = 4;
    MI_LineBox line = lineOver(0, 2);
    Text_LinePostProcess(&line, boxes.data());
    EXPECT_EQ("a :", textOf(boxes));
    EXPECT_FLOAT_EQ(-0.5f, boxes[2].steep);
}

TEST(PostOcrLine, PiecesSeeTheirOwnNeighbours)
{
    int word = 0;
    std::vector<MI_CharBox> boxes = wordOf("2x", &word);
    boxes[1].ch = 0;
    // The pieces come from new because dispose_SubCharBoxes takes them over at the end. Their
    // codes are checked before that call, since first and second must not be used after it.
    MI_SubCharBox* first = new MI_SubCharBox;
    MI_SubCharBox* second = new MI_SubCharBox;
    first->ch = 'l';
    first->pos_in_line = 7;
    second->ch = 'l';
    second->pos_in_line = 7;
    first->next = second;
    boxes[1].pieces = first;
    MI_LineBox line = lineOver(0, 1);
    // Both pieces are an l of class 7. The first counts as having no previous, although the box
    // before it holds '2', and becomes 1; the second then follows that 1, the case of an l after a
    // digit.
    Text_LinePostProcess(&line, boxes.data());
    // The pieces take the word test of their box: "2" makes it a number.
    EXPECT_EQ('1', first->ch) << "a first piece has no previous";
    EXPECT_EQ('1', second->ch) << "after the first piece";
    dispose_SubCharBoxes(boxes.data(), 2);
    EXPECT_EQ(nullptr, boxes[1].pieces);
}

TEST(PostOcrNeighbours, APieceAcceptsAnUnreadPieceOfItsOwnBox)
{
    // The arguments are the boxes, the starting index, a piece of that box or null for the box
    // itself, and the last index the search may reach. That limit is inclusive: 'z' at 4 is found
    // with a limit of 4.
    std::vector<MI_CharBox> boxes = {charBox(0, 0, 10, 20, 'a'), charBox(12, 0, 10, 20, '@'),
                                     charBox(24, 0, 20, 20, 0), charBox(50, 0, 10, 20, ' '),
                                     charBox(62, 0, 10, 20, 'z')};
    MI_SubCharBox* first = new MI_SubCharBox;
    MI_SubCharBox* second = new MI_SubCharBox;
    first->ch = '@';
    second->ch = '@';
    first->next = second;
    boxes[2].pieces = first;
    // From second the search steps to first in the same box and accepts its '@'. From first there
    // is no earlier piece, so it goes on to box 1, skips the '@' there and reaches 'a'.
    EXPECT_EQ('@', FindPrevValidChar(boxes.data(), 2, second, 0)) << "an '@' piece of its own box";
    EXPECT_EQ('a', FindPrevValidChar(boxes.data(), 2, first, 0)) << "an '@' box is passed over";
    EXPECT_EQ('a', FindPrevValidChar(boxes.data(), 2, nullptr, 0));
    EXPECT_EQ('z', FindNextValidChar(boxes.data(), 2, second, 4)) << "a blank box answers the box after it";
    EXPECT_EQ(0, FindNextValidChar(boxes.data(), 4, nullptr, 4));
    EXPECT_EQ(0, FindPrevValidChar(boxes.data(), 0, nullptr, 0));
    dispose_SubCharBoxes(boxes.data(), static_cast<int>(boxes.size()));
}

TEST(PostOcrGraphicalLine, LabelRules)
{
    struct Case {
        const char* what;
        std::string text;
        int strokeClass;
        float steep;
        std::string expected;
    };
    // The boxes are equally high, so codes, class, slant and neighbours decide. After C, A or T a
    // tall stroke stays l, as in Cl, Al and Tl; after N it is I. With a slant of 0.5 the l after C
    // still stays, while after N it turns into a backslash. A rule can change both characters:
    // "<|" and "c[" end as "Cl". Rows that stay mark the limits, such as 0, which is O before H
    // but is left after N.
    const Case cases[] = {
        {"tall stroke after C stays l", "Cl", 7, 0, "Cl"},
        {"tall stroke after A stays l", "Al", 7, 0, "Al"},
        {"tall stroke after T stays l", "Tl", 7, 0, "Tl"},
        {"tall stroke after N is I", "Nl", 7, 0, "NI"},
        {"slanted l after C is no slash", "Cl", 7, 0.5f, "Cl"},
        {"slanted l after N is a slash", "Nl", 7, 0.5f, "N\\"},
        {"short stroke is one", "N1", 5, 0, "N1"},
        {"a first stroke is I", "lN", 7, 0, "IN"},
        {"G is C", "AG", 7, 0, "AC"},
        {"lone Q is O", "Q", 7, 0, "O"},
        {"lone M stays: the generic metal", "M", 7, 0, "M"},
        {"M before a letter stays", "Me", 7, 0, "Me"},
        {"[ after C is l", "C[", 7, 0, "Cl"},
        {"[ after a c read small is l", "c[", 7, 0, "Cl"},
        {"[ after another letter stays", "N[", 7, 0, "N["},
        {"aH is OH", "aH", 7, 0, "OH"},
        {"Q before H is O", "QH", 7, 0, "OH"},
        {"D before H is O", "DH", 7, 0, "OH"},
        {"D before another letter stays", "DN", 7, 0, "DN"},
        {"a after M is e", "Ma", 7, 0, "Me"},
        {"lone 5 is S", "5", 7, 0, "S"},
        {"0 before H is O", "0H", 7, 0, "OH"},
        {"5 before a digit stays", "52", 7, 0, "52"},
        {"0 after a letter stays", "N0", 7, 0, "N0"},
        {"lone J is S", "J", 7, 0, "S"},
        {"J before H is S", "JH", 7, 0, "SH"},
        {"J before a small letter stays", "Je", 7, 0, "Je"},
        {"J after a letter stays", "NJ", 7, 0, "NJ"},
        {"< before a tall stroke is C", "<l", 7, 0, "Cl"},
        {"< before a bar is C", "<|", 7, 0, "Cl"},
        {"< before I is C", "<I", 7, 0, "Cl"},
        {"lone < stays", "<", 7, 0, "<"},
        {"< before a capital stays", "<N", 7, 0, "<N"},
        {"< after a letter stays", "N<", 7, 0, "N<"},
    };
    for (const Case& c : cases) {
        int word = 0;
        std::vector<MI_CharBox> boxes = wordOf(c.text, &word);
        for (MI_CharBox& b : boxes) {
            b.pos_in_line = static_cast<signed char>(c.strokeClass);
            b.steep = c.steep;
        }
        MI_LineBox line = lineOver(0, static_cast<int>(boxes.size()) - 1);
        Grap_LinePostProcess(&line, boxes.data());
        EXPECT_EQ(c.expected, textOf(boxes)) << c.what;
    }
}

TEST(PostOcrGraphicalLine, SmallLettersAfterTheFirst)
{
    int word = 0;
    // N covers y 100 to 129. The O starts level with it but ends at 109, 20 rows above the base,
    // and becomes code 14. The C is 20 rows high and ends at 129 like the N, so it becomes a small
    // c.
    std::vector<MI_CharBox> boxes = wordOf("NOC", &word);
    boxes[1] = charBox(20, 100, 10, 10, 'O'); // small and high: a degree sign
    boxes[2] = charBox(40, 110, 12, 20, 'C'); // small: lower case
    // charBox made new boxes, so what wordOf had set is gone. Without the word given again the
    // three would not form one label.
    boxes[1].word = boxes[2].word = &word;
    MI_LineBox line = lineOver(0, 2);
    Grap_LinePostProcess(&line, boxes.data());
    EXPECT_EQ(14, boxes[1].ch);
    EXPECT_EQ('c', boxes[2].ch);
}

// A small c after a capital: the r of a serif Br only right after a leading B.
TEST(PostOcrGraphicalLine, SmallCAfterB)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {{"Bc", "Br"}, {"OBc", "OBc"}, {"Nc", "Nc"}};
    for (const Case& c : cases) {
        int word = 0;
        std::vector<MI_CharBox> boxes;
        // The last character is left to the call below, which adds a c of 15 rows from y 110.
        // Capitals have 25 rows from 100, so both end at 124. Texts in the table must therefore
        // end in c.
        for (size_t i = 0; i + 1 < c.text.size(); ++i)
            boxes.push_back(charBox(20 * static_cast<int>(i), 100, 18, 25, c.text[i]));
        boxes.push_back(charBox(20 * static_cast<int>(c.text.size() - 1), 110, 12, 15, 'c'));
        for (MI_CharBox& b : boxes)
            b.word = &word;
        MI_LineBox line = lineOver(0, static_cast<int>(boxes.size()) - 1);
        Grap_LinePostProcess(&line, boxes.data());
        EXPECT_EQ(c.expected, textOf(boxes)) << c.text;
    }
}

// A G before a glyph cut in two whose first piece is an l is the C of Cl;
// before a box of its own, or first of a longer cut, it is left.
TEST(PostOcrGraphicalLine, GBeforeTheLOfACutGlyphIsC)
{
    struct Case {
        const char* what;
        char piece; // the first piece of the second box, or 0 for a box of its own
        std::string expected;
    };
    const Case cases[] = {
        {"the l of a cut glyph", 'l', "C"},
        {"another piece", 'N', "G"},
        {"an l of its own", 0, "Gl"},
    };
    for (const Case& c : cases) {
        int word = 0;
        std::vector<MI_CharBox> boxes = {charBox(0, 100, 18, 25, 'G'), charBox(20, 100, 12, 25, 'l')};
        // The piece lives on the stack, so it must not reach dispose_SubCharBoxes. It is also
        // destroyed before boxes, being declared later, which is why the link is cut after the
        // call.
        MI_SubCharBox piece;
        if (c.piece) {
            piece.ch = static_cast<unsigned char>(c.piece);
            boxes[1].ch = 0;
            boxes[1].pieces = &piece;
        }
        for (MI_CharBox& b : boxes)
            b.word = &word;
        MI_LineBox line = lineOver(0, 1);
        Grap_LinePostProcess(&line, boxes.data());
        boxes[1].pieces = nullptr;
        // The second box of a cut glyph was set to code 0 and has no letter of its own to compare,
        // so the first character is enough.
        EXPECT_EQ(c.expected, textOf(boxes).substr(0, c.piece ? 1 : 2)) << c.what;
    }
}

// A worn B read as a look-alike before the small stroke of its r.
TEST(PostOcrGraphicalLine, WornBAndItsR)
{
    struct Case {
        const char* what;
        std::string text;
        // Top plus height minus 1 is the last row. 110 and 15, 108 and 17, or 104 and 21 end at
        // 124, level with the first character, and can pass. 101 and 24 end there too but stay, at
        // 0.96 of its height against 0.84 for the tallest accepted. 104 and 25 end at 128, below
        // the base line.
        int secondTop, secondHeight;
        std::string expected;
    };
    // The first character spans y 100 to 124.
    const Case cases[] = {
        {"8 and r", "8r", 110, 15, "Br"},
        {"6 and f", "6f", 109, 16, "Br"},
        {"D and F", "DF", 110, 15, "Br"},
        {"R and r", "Rr", 110, 15, "Br"},
        {"B and t", "Bt", 110, 15, "Br"},
        {"8 and an r read as I", "8I", 110, 15, "Br"},
        {"B and an r read as a backslash", "B\\", 110, 15, "Br"},
        {"B and an r read as L: its stem and foot", "BL", 108, 17, "Br"},
        {"B and an f of 0.84 its height on its base line", "Bf", 104, 21, "Br"},
        {"f a row low stays", "Bf", 101, 24, "Bf"},
        {"f hanging below the base line stays", "Bf", 104, 25, "Bf"},
        {"full height F stays", "8F", 100, 25, "8F"},
        {"r after a letter of an element stays", "Cr", 110, 15, "Cr"},
        {"longer label stays", "8rN", 110, 15, "8rN"},
    };
    for (const Case& c : cases) {
        int word = 0;
        std::vector<MI_CharBox> boxes;
        boxes.push_back(charBox(0, 100, 18, 25, c.text[0]));
        for (size_t i = 1; i < c.text.size(); ++i)
            boxes.push_back(charBox(20 * static_cast<int>(i), c.secondTop, 12, c.secondHeight, c.text[i]));
        for (MI_CharBox& b : boxes)
            b.word = &word;
        MI_LineBox line = lineOver(0, static_cast<int>(boxes.size()) - 1);
        Grap_LinePostProcess(&line, boxes.data());
        EXPECT_EQ(c.expected, textOf(boxes)) << c.what;
    }
}

// Boxes as drawn: N and H 25 high, a sign of 11 over (or beside) a subscript
// digit of 17 that hangs below the letters.
TEST(PostOcrGraphicalLine, ChargeOverASubscriptFollowsIt)
{
    struct Case {
        const char* what;
        // The sign is 11 by 11; the digit covers x 50 to 60 and y 121 to 137. From 53 the sign
        // still shares eight columns with the digit, from 62 none. A sign from y 112 ends at 122,
        // past the digit's top, so it no longer lies over it.
        int signLeft;
        int signTop;
        unsigned char sign;
        bool sameWord;
        std::string expected;
    };
    const Case cases[] = {
        {"plus over the digit", 50, 100, '+', true, "NH3+"},
        {"minus over the digit", 50, 100, '-', true, "NH3-"},
        {"plus shifted a little right", 53, 100, '+', true, "NH3+"},
        {"plus beside the digit stays", 62, 100, '+', true, "NH+3"},
        {"plus below the digit top stays", 50, 112, '+', true, "NH+3"},
        {"another word is not reordered", 50, 100, '+', false, "NH+3"},
    };
    for (const Case& c : cases) {
        int word = 0;
        int other = 0;
        // The sign comes before the digit in the array, so the two have to change places for
        // "NH+3" to read "NH3+".
        std::vector<MI_CharBox> boxes = {charBox(0, 100, 19, 25, 'N'), charBox(25, 100, 20, 25, 'H'),
                                         charBox(c.signLeft, c.signTop, 11, 11, c.sign),
                                         charBox(50, 121, 11, 17, '3')};
        for (MI_CharBox& b : boxes) {
            b.word = &word;
            b.pos_in_line = 7;
        }
        if (!c.sameWord)
            boxes[3].word = &other;
        MI_LineBox line = lineOver(0, 3);
        Grap_LinePostProcess(&line, boxes.data());
        EXPECT_EQ(c.expected, textOf(boxes)) << c.what;
    }
}

// Capitals 25 high from y 100; F a glyph of their height, L a count of 17
// hanging below them, x a small letter on their base line.
TEST(PostOcrGraphicalLine, FullHeightDigitsAmongLoweredCountsAreLetters)
{
    struct Case {
        const char* what;
        std::string text;
        // One letter per character of text. In "CH25" with FFLF the lowered 2 shows how counts
        // hang in this label, so the full height 5 is no count and becomes S. In "NH5" nothing is
        // lowered and the 5 stays; in "2CH3" the 2 stays because no letter comes before it.
        std::string heights;
        std::string expected;
    };
    const Case cases[] = {
        {"5 after a count", "CH25", "FFLF", "CH2S"},
        {"5 and o after H before a count", "NH5o2", "FFFFL", "NHSO2"},
        {"0 after a count", "CH30", "FFLF", "CH3O"},
        {"0 after a letter", "OCH2CH20", "FFFLFFLF", "OCH2CH2O"},
        {"lowered counts stay", "C2H5", "FLFL", "C2H5"},
        {"no lowered count: no evidence", "NH5", "FFF", "NH5"},
        {"a small o stays", "CH2o", "FFLx", "CH2o"},
        {"a leading digit stays", "2CH3", "FFFL", "2CH3"},
    };
    for (const Case& c : cases) {
        int word = 0;
        std::vector<MI_CharBox> boxes;
        for (size_t i = 0; i < c.text.size(); ++i) {
            const char h = c.heights[i];
            // F covers y 100 to 124, L 121 to 137 and x 108 to 124. L and x are both 12 by 17, so
            // the top alone tells a lowered count from a small letter.
            const int top = h == 'F' ? 100 : h == 'L' ? 121 : 108;
            boxes.push_back(charBox(22 * static_cast<int>(i), top, h == 'F' ? 18 : 12, h == 'F' ? 25 : 17,
                                    static_cast<unsigned char>(c.text[i])));
            boxes.back().word = &word;
        }
        MI_LineBox line = lineOver(0, static_cast<int>(boxes.size()) - 1);
        Grap_LinePostProcess(&line, boxes.data());
        EXPECT_EQ(c.expected, textOf(boxes)) << c.what;
    }
}
