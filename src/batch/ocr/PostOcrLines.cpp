/*
 * Corrects the characters read on a line from their neighbours, word, slope and position class,
 * rewriting the boxes in place. For text, one pass settles boxes marked '@' through the rule set,
 * and another walks left to right, so each character is judged against corrected ones before it
 * and raw ones after it. For labels in drawings, Grap_LinePostProcess repairs the first box, then
 * the rest against the first alphanumeric one, and finally the label as a whole. Throughout, a
 * code of 0 means that the characters are in the box's list of pieces.
 */
#include "batch/ocr/PostOcrLines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batch/ocr/CharBoxGeometry.h"
#include "batch/ocr/PageStructure.h"
#include "batch/settings/RecognitionRules.h"

namespace {

// strchr also finds the terminating zero of the set, so without the test a code of 0 would count
// as a member of every set.
bool among(unsigned char c, const char* set)
{
    return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr;
}
bool Upper_Lower_Eq(unsigned char c)
{
    return among(c, "COSUVWXZ");
}
// p and y are here although P and Y are missing from the set above: those two are lowered through
// Touching_Bottom_Char, which accepts class 6 as well as class 5.
bool Lower_Upper_Eq(unsigned char c)
{
    return among(c, "copsuvwxyz");
}
bool Touching_Bottom_Char(unsigned char c)
{
    return among(c, "YP");
}
bool IsNumber(unsigned char c)
{
    return c >= '0' && c <= '9';
}
// 243 counts as a possible digit because Text_CharPostProcess settles it later, as 6 in a number
// and as o elsewhere.
bool IsPotentialNumber(unsigned char c)
{
    return IsNumber(c) || c == 243 || among(c, "ILlOog");
}
bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// The range leaves out the space, and '@' is excluded because it marks a character still
// undecided, which can give its neighbours no context.
bool isValid(unsigned char c)
{
    return c >= 33 && c <= 126 && c != '@';
}
unsigned char toUpper(unsigned char c)
{
    return static_cast<unsigned char>(std::toupper(c));
}
unsigned char toLower(unsigned char c)
{
    return static_cast<unsigned char>(std::tolower(c));
}
bool inLetters(unsigned char c)
{
    return c >= 65 && c <= 122;
}
// The pointers lead to the box's own pieces, so writing through them changes the box. The vector
// allows stepping backwards, which the next links alone do not.
std::vector<MI_SubCharBox*> piecesOf(const MI_CharBox& box)
{
    std::vector<MI_SubCharBox*> pieces;
    for (MI_SubCharBox* p = box.pieces; p; p = p->next)
        pieces.push_back(p);
    return pieces;
}
unsigned char lastValidPiece(const MI_CharBox& box)
{
    const std::vector<MI_SubCharBox*> pieces = piecesOf(box);
    int looked = 0;
    // The search gives up after eight pieces from the end, so a longer run of unusable codes
    // yields 0 even if a valid piece stands before it.
    for (auto it = pieces.rbegin(); it != pieces.rend() && looked < 8; ++it, ++looked)
        if (isValid((*it)->ch))
            return (*it)->ch;
    return 0;
}
unsigned char firstValidPiece(const MI_CharBox& box)
{
    for (const MI_SubCharBox* p = box.pieces; p; p = p->next)
        if (isValid(p->ch))
            return p->ch;
    return 0;
}

} // namespace

unsigned short ReCalcAvg(unsigned short* average, int n, const int* values)
{
    // Without values the average passed in stands. Otherwise the result is both stored through the
    // pointer and returned.
    if (n <= 0 || !values)
        return *average;
    double squares = 0;
    for (int i = 0; i < n; ++i)
        squares += static_cast<double>(values[i] - *average) * (values[i] - *average);
    const double s = std::sqrt(squares);
    long long sum = 0;
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (*average - s <= values[i] && values[i] <= *average + s) {
            sum += values[i];
            ++count;
        }
    if (count > 0)
        *average = static_cast<unsigned short>(sum / count);
    return *average;
}

// Derives the mean line from the tops of characters whose top_ref is 2 and the base line from the
// bottoms of those whose bottom_ref is 3, so only characters already recognised contribute.
void Get_PostOCR_LineInfo(MI_LineBox* line, const MI_CharBox* boxes, const MI_Char_Info* info)
{
    std::vector<int> tops, bottoms;
    for (int i = line->first_ind; i <= line->last_ind; ++i) {
        const MI_CharBox& b = boxes[i];
        // The range test must come before info is indexed by the code. Group members and split
        // boxes are passed over as well.
        if (b.cont == GroupMemberCont || b.ch == 0 || b.ch >= CharInfoCount)
            continue;
        if (info[b.ch].top_ref == 2)
            tops.push_back(b.top);
        if (info[b.ch].bottom_ref == 3)
            bottoms.push_back(b.bottom);
    }
    const auto average = [](const std::vector<int>& values) {
        if (values.empty())
            return static_cast<unsigned short>(0);
        long long sum = 0;
        for (int v : values)
            sum += v;
        unsigned short mean = static_cast<unsigned short>(sum / static_cast<long long>(values.size()));
        return ReCalcAvg(&mean, static_cast<int>(values.size()), values.data());
    };
    // A line with no suitable character gets 0 here, replacing what the field held before.
    line->mean_line = average(tops);
    line->base_line = average(bottoms);
}

// With a piece, the search starts inside the box at index and moves on to earlier boxes when
// nothing is found there; without one it starts at the box before. It never goes below first, and
// 0 means that nothing was found.
unsigned char FindPrevValidChar(const MI_CharBox* boxes, int index, const MI_SubCharBox* piece, int first)
{
    if (piece) {
        const std::vector<MI_SubCharBox*> pieces = piecesOf(boxes[index]);
        int at = -1;
        for (int k = 0; k < static_cast<int>(pieces.size()); ++k)
            if (pieces[static_cast<size_t>(k)] == piece)
                at = k;
        // If the piece does not belong to this box, at stays -1, this loop does not run and the
        // search continues with the earlier boxes.
        for (int k = at - 1, looked = 0; k >= 0 && looked < 8; --k, ++looked) {
            const unsigned char c = pieces[static_cast<size_t>(k)]->ch;
            if (c >= 33 && c <= 126)
                return c;
        }
        for (int i = index - 1; i >= first; --i) {
            if (boxes[i].ch == 0) {
                if (const unsigned char c = lastValidPiece(boxes[i]))
                    return c;
            } else if (isValid(boxes[i].ch)) {
                return boxes[i].ch;
            }
        }
        return 0;
    }
    for (int i = index - 1; i >= first; --i) {
        const unsigned char c = boxes[i].ch;
        if (c == 0) {
            if (const unsigned char p = lastValidPiece(boxes[i]))
                return p;
        } else if (c == ' ' && i > first) {
            // A space hands over to the box before it. If that one is split or undecided, nothing
            // is returned yet and the next turn of the loop handles it by the usual tests.
            const unsigned char before = boxes[i - 1].ch;
            if (before != 0 && before != '@')
                return before;
        } else if (isValid(c)) {
            return c;
        }
    }
    return 0;
}

// The mirror of FindPrevValidChar, except that the code right after a space is returned unchecked,
// so a caller can receive '@' or 0 from there.
unsigned char FindNextValidChar(const MI_CharBox* boxes, int index, const MI_SubCharBox* piece, int last)
{
    if (piece) {
        for (const MI_SubCharBox* p = piece->next; p; p = p->next) {
            // A space that ends the list has no piece after it, so the search leaves the box and
            // goes on with the following ones.
            if (p->ch == ' ') {
                if (p->next)
                    return p->next->ch;
                break;
            }
            if (isValid(p->ch))
                return p->ch;
        }
    }
    for (int i = index + 1; i <= last; ++i) {
        const unsigned char c = boxes[i].ch;
        if (c == 0) {
            if (const unsigned char p = firstValidPiece(boxes[i]))
                return p;
        } else if (c == ' ' && i < last) {
            return boxes[i + 1].ch;
        } else if (isValid(c)) {
            return c;
        }
    }
    return 0;
}

// Working from left to right lets a solved character serve as context for the next '@'. A filter
// without a problem number leaves its '@' in place.
void Text_LineRulesBasedPostProcess(const MI_LineBox* line, MI_CharBox* boxes, CharRules rules)
{
    for (int i = line->first_ind; i <= line->last_ind; ++i) {
        MI_CharBox& box = boxes[i];
        if (box.ch == '@') {
            const int problem = rules.GetProblemNum(box.filter);
            if (problem >= 0)
                box.ch = static_cast<unsigned char>(rules.SolveProblem(
                    static_cast<char>(FindPrevValidChar(boxes, i, nullptr, line->first_ind)), box.filter,
                    static_cast<char>(FindNextValidChar(boxes, i, nullptr, line->last_ind)), problem));
        } else if (box.ch == 0) {
            for (MI_SubCharBox* piece = box.pieces; piece; piece = piece->next) {
                if (piece->ch != '@')
                    continue;
                const int problem = rules.GetProblemNum(piece->filter);
                if (problem >= 0)
                    piece->ch = static_cast<unsigned char>(rules.SolveProblem(
                        static_cast<char>(FindPrevValidChar(boxes, i, piece, line->first_ind)), piece->filter,
                        static_cast<char>(FindNextValidChar(boxes, i, piece, line->last_ind)), problem));
            }
        }
    }
}

// Walks outwards from the box in both directions while the word lasts. Digits and their
// look-alikes speak for a number, any other ASCII letter refutes it at once, and a delimiter or
// split box only ends that direction. In 1O5, asked at the O, both neighbours are digits and the
// answer is true; in 1O5m the m makes it false.
bool IsWordPotentialNumber(const MI_LineBox* line, const MI_CharBox* boxes, int index)
{
    bool accepted = false;
    for (int direction = -1; direction <= 1; direction += 2) {
        for (int i = index + direction; i >= line->first_ind && i <= line->last_ind; i += direction) {
            const MI_CharBox& b = boxes[i];
            if (b.ch == 0 || b.word != boxes[index].word)
                break;
            // The look-alikes are letters too, so they must be accepted before the letter test
            // below, which would otherwise reject the word.
            if (b.ch == ' ' || IsNumber(b.ch) || b.ch == 243 || among(b.ch, "ILlOog")) {
                accepted = true;
                continue;
            }
            if (isAsciiLetter(b.ch))
                return false;
            break; // a delimiter
        }
    }
    // The box's own code counts only here and only as a true digit: a lone 1 is a number, a lone l
    // is not.
    return accepted || IsNumber(boxes[index].ch);
}

namespace {
// The cell points at the code and slope of the box but copies its edges. Writing through a cell
// therefore changes the box, and the cell must not outlive it.
template <class Box> CharCell cellOfBox(Box& box)
{
    CharCell cell;
    cell.ch = &box.ch;
    cell.steep = &box.steep;
    cell.top = box.top;
    cell.bottom = box.bottom;
    cell.left = box.left;
    cell.right = box.right;
    cell.pos = box.pos_in_line;
    return cell;
}
} // namespace

CharCell cellOf(MI_CharBox& box)
{
    return cellOfBox(box);
}

CharCell cellOf(MI_SubCharBox& piece)
{
    return cellOfBox(piece);
}

// Returns the new code and leaves storing it to the caller, but may blank or rewrite the previous
// character and set this one's slope when two marks make one sign. A missing neighbour reads as
// code 0, which matches none of the sets.
unsigned char Text_CharPostProcess(CharCell& box, CharCell* previous, CharCell* next, const MI_LineBox* line,
                                   bool number)
{
    unsigned char c = *box.ch;
    const int cls = box.pos;
    const unsigned char P = previous ? *previous->ch : 0;
    const unsigned char N = next ? *next->ch : 0;
    const bool high = cls == 4 || cls == 2;
    // The stroke before becomes a space and the dot takes over as the i, so the number of boxes
    // stays the same. It dereferences previous, so callers test that first.
    const auto mergeIntoI = [&]() -> unsigned char {
        *previous->ch = ' ';
        *box.steep = -0.5f;
        return 'i';
    };
    const auto stroke = [](unsigned char p) { return among(p, "l|I1"); };

    if (Upper_Lower_Eq(c) && cls == 5 && !(c == 'C' && P == '=')) {
        return toLower(c);
    }
    // A letter raised to a capital here still goes through the switch, unlike the lowered ones,
    // which return at once. That lets an o of class 7 reach the zero and degree tests as O.
    if (Lower_Upper_Eq(c) && (cls == 7 || (cls == 5 && std::abs(box.top - static_cast<int>(line->cap_line)) <= 4)))
        c = toUpper(c);
    else if (Touching_Bottom_Char(c) && (cls == 5 || cls == 6))
        return toLower(c);

    switch (c) {
    case '\'':
    case '`':
        return previous && stroke(P) ? mergeIntoI() : c;
    case '*':
    case 'e':
        if (previous && IsPotentialNumber(P) && N == 'C' && high)
            return DegreeCode;
        return c;
    case ',':
        if (!high)
            return ',';
        // Two raised commas make a double quote: the first was returned as an apostrophe, and the
        // second turns it into the quote and blanks itself.
        if (previous && P == '\'') {
            *previous->ch = '"';
            return ' ';
        }
        if (previous && stroke(P))
            return mergeIntoI();
        return '\'';
    case '-':
    case '_':
        if (previous && (P == '-' || P == '_')) {
            *previous->ch = ' ';
            return '=';
        }
        return cls == 1 ? '_' : c;
    case '.':
        if (previous && P == '.') {
            if (!high)
                return '.';
            *previous->ch = ' ';
            *box.steep = -0.5f;
            return ':';
        }
        if (!high)
            return '.';
        // The dot must lie wholly above the stroke, rows being counted downwards; a raised dot
        // beside a stroke is not joined to it.
        if (previous && stroke(P) && box.bottom < previous->top)
            return mergeIntoI();
        if (previous && P == ',') {
            *previous->ch = ' ';
            *box.steep = -0.5f;
            return ';';
        }
        return '.';
    case '0':
    case 'O':
    case 'o':
        if (cls == 1 || cls == 9)
            return '0';
        if (high)
            return !previous || IsPotentialNumber(P) ? DegreeCode : c;
        if (previous && IsPotentialNumber(P) && N == 'C')
            return DegreeCode;
        if ((c == 'O' || c == 'o') && previous && IsNumber(P)) {
            // After a digit, an O that shares at least 80% of its own rows with it is a zero. With
            // the O on rows 100 to 119 and the digit on 102 to 121, 18 rows are shared and 16 are
            // needed.
            const int shared = std::max(0, std::min(box.bottom, previous->bottom) - std::max(box.top, previous->top) + 1);
            if (shared >= 0.8 * (box.bottom - box.top + 1))
                return '0';
        }
        return c;
    case '1':
        if (previous && next && (P == '1' || (P >= 65 && P <= 81) || (P >= 83 && P <= 122)))
            return inLetters(N) || N == '1' ? 'l' : '1';
        return '1';
    case '6':
    case 243:
        return number ? '6' : 'o';
    case '7':
        if (number)
            return '7';
        return *box.steep <= -0.39f ? 'J' : '7';
    case '8':
        if (previous && next && inLetters(P) && inLetters(N))
            return cls == 5 ? 's' : 'S';
        return '8';
    case '9':
        return cls == 6 ? 'g' : '9';
    case 'I':
    case 'L':
    case 'l':
        // At the start of a word there is no neighbour to judge by, so only the verdict on the
        // whole word turns the stroke into a 1.
        if (!previous)
            return number ? '1' : c;
        if (P == 'R')
            return '1';
        if (!number || P == 'O')
            return c;
        return c == 'I' ? 'I' : '1';
    case 'b':
        return previous && (P == 'c' || P == 't') ? 'h' : 'b';
    case 'g':
        return !number && cls != 7 ? 'g' : '9';
    case '|':
        if (*box.steep >= 0.1f && *box.steep <= 1.0f)
            return '\\';
        if (*box.steep >= -1.0f && *box.steep <= -0.1f)
            return '/';
        return (N >= 'A' && N <= 'Z') || N == '(' ? 'I' : 'l';
    default:
        return c;
    }
}

void Text_LinePostProcess(MI_LineBox* line, MI_CharBox* boxes)
{
    // Must run first, because Text_CharPostProcess compares the tops of letters with cap_line.
    CalcLine_Attr(boxes, line, CapLine);
    CharCell last;
    bool haveLast = false;
    const void* lastWord = nullptr;
    for (int i = line->first_ind; i <= line->last_ind; ++i) {
        MI_CharBox& box = boxes[i];
        const bool number = IsWordPotentialNumber(line, boxes, i);
        if (box.ch != 0) {
            CharCell cell = cellOf(box);
            // The previous character normally has to be in the same word. A hyphen is exempt, so
            // that two strokes assigned to different words can still be joined into an equals
            // sign.
            CharCell* previous = haveLast && (lastWord == box.word || box.ch == '-') ? &last : nullptr;
            CharCell following;
            CharCell* next = nullptr;
            if (i < line->last_ind && boxes[i + 1].word == box.word) {
                following = cellOf(boxes[i + 1]);
                next = &following;
            }
            box.ch = Text_CharPostProcess(cell, previous, next, line, number);
            last = cellOf(box);
            haveLast = true;
            lastWord = box.word;
            continue;
        }
        const std::vector<MI_SubCharBox*> pieces = piecesOf(box);
        for (size_t k = 0; k < pieces.size(); ++k) {
            CharCell cell = cellOf(*pieces[k]);
            CharCell before, after;
            if (k > 0)
                before = cellOf(*pieces[k - 1]);
            if (k + 1 < pieces.size())
                after = cellOf(*pieces[k + 1]);
            // Pieces see only neighbours from their own box, so the first has no previous and the
            // last no next one. They share the verdict on the word taken for the whole box.
            pieces[k]->ch = Text_CharPostProcess(cell, k > 0 ? &before : nullptr,
                                                 k + 1 < pieces.size() ? &after : nullptr, line, number);
        }
        if (!pieces.empty()) {
            // The last piece stands for the whole box, so the next box of the word can be judged
            // against it, or merge with it.
            last = cellOf(*pieces.back());
            haveLast = true;
            lastWord = box.word;
        }
    }
}

bool SmallerThanFirst(const MI_CharBox& first, const MI_CharBox& box)
{
    // For a first box 20 rows high the limit is 16.6, so 16 rows count as smaller and 17 do not.
    return box.bottom - box.top + 1 <= 0.83 * (first.bottom - first.top + 1);
}

bool InTheUpperPart(const MI_CharBox& first, const MI_CharBox& box)
{
    const int middle = first.top + (first.bottom - first.top + 1) / 2;
    if (box.top >= middle)
        return false;
    // A box across the middle belongs to the half that holds more of it. For a first box on rows
    // 100 to 119 the middle is 110, and a box on 104 to 114 is upper: 4 against 6.
    return box.bottom <= middle || box.bottom - middle < middle - box.top;
}

namespace {

// A letter of x-height after a capital: smaller than it, or standing on its
// base line with its top clearly below the capital's (an r's arm rises a
// little above the x-height; at 150 dpi its top is two rows below a B's).
bool SmallLetterAfter(const MI_CharBox& capital, const MI_CharBox& box)
{
    if (box.top <= capital.top)
        return false;
    if (SmallerThanFirst(capital, box))
        return true;
    const int height = capital.bottom - capital.top + 1;
    // The minimums keep the test usable on small print: for a capital 12 rows high an eighth is 1,
    // yet the top must still lie 2 rows lower, while the foot may differ by 1.
    return box.top - capital.top >= std::max(2, height / 8)
           && std::abs(box.bottom - capital.bottom) <= std::max(1, height / 8);
}

// A subscript digit: smaller than the capital and hanging below its base line.
bool LoweredDigit(const MI_CharBox& capital, const MI_CharBox& box)
{
    const int height = capital.bottom - capital.top + 1;
    // Beside a capital on rows 100 to 119, a digit on 110 to 122 qualifies: 13 rows high and 3
    // below the foot, where more than 2 are needed.
    return std::isdigit(box.ch) && SmallerThanFirst(capital, box)
           && box.bottom - capital.bottom > std::max(1, height / 8);
}

// A glyph on the capital's full height: its top and foot on the capital's.
bool OnCapitalHeight(const MI_CharBox& capital, const MI_CharBox& box)
{
    const int slack = std::max(1, (capital.bottom - capital.top + 1) / 8);
    return std::abs(box.top - capital.top) <= slack && std::abs(box.bottom - capital.bottom) <= slack;
}

// Where a label sets its counts low, a 5, 0 or o of the capitals' height
// after a letter or a count is the letter S or O: CH2S, NHSO2.
void CapitalsAmongSubscripts(int a, int last, MI_CharBox* boxes)
{
    const MI_CharBox& A = boxes[a];
    bool lowered = false;
    // One lowered digit is the evidence that this label sets its counts low. Without it a
    // full-height 5 or 0 may be a real digit and is left alone.
    for (int i = a + 1; i <= last && !lowered; ++i)
        lowered = LoweredDigit(A, boxes[i]);
    if (!lowered)
        return;
    for (int i = a + 1; i <= last; ++i) {
        MI_CharBox& B = boxes[i];
        if (!std::isalnum(boxes[i - 1].ch) || B.word != boxes[i - 1].word || !OnCapitalHeight(A, B))
            continue;
        if (B.ch == '5')
            B.ch = 'S';
        else if (B.ch == '0' || B.ch == 'o')
            B.ch = 'O';
    }
}

} // namespace

namespace {

// A graphical line's label under repair: its boxes, the first and last, the
// first alphanumeric box and the box a rule of the loop looks at.
struct GraphicalLabel {
    // The indices are positions in the whole array, not offsets into the label. The caller sets a
    // and i before running a rule that reads them.
    MI_CharBox* boxes;
    int first, last;
    int a = 0, i = 0;

    MI_CharBox& F() const { return boxes[first]; }
    // The result is always true, so a rule can return it to report that it fired. The box must be
    // an element of boxes, since its place is found by pointer subtraction.
    bool logged(const MI_CharBox& box, unsigned char before) const
    {
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired("label at " + Talvo::Rules::at(boxes[first].left, boxes[first].top),
                                    std::string("'") + static_cast<char>(before) + "' -> '"
                                        + static_cast<char>(box.ch) + "' at "
                                        + std::to_string(&box - boxes - first));
        return true;
    }
    bool rewrite(MI_CharBox& box, unsigned char to) const
    {
        const unsigned char before = box.ch;
        box.ch = to;
        return logged(box, before);
    }
};

// No label is DH: an O whose ring a bond flattened on the left.
bool dhIsOH(GraphicalLabel& s)
{
    // Like most rules here, this one puts rewrite last in a chain of conditions, so the code
    // changes only when all the tests before it hold, and the result says whether it did.
    return s.last - s.first == 1 && s.F().ch == 'D' && s.boxes[s.last].ch == 'H' && s.rewrite(s.F(), 'O');
}

// A label starts with an element, never a lone digit: S and O.
bool labelStartsWithAnElement(GraphicalLabel& s)
{
    MI_CharBox& F = s.F();
    // The label's length is tested before the second box is read. A 5 or 0 with another digit
    // after it is taken as a number and kept.
    if ((F.ch != '5' && F.ch != '0') || (s.last != s.first && std::isdigit(s.boxes[s.first + 1].ch)))
        return false;
    return s.rewrite(F, F.ch == '5' ? 'S' : 'O');
}

// No element begins with J: a speck-worn S.
bool noElementBeginsWithJ(GraphicalLabel& s)
{
    return s.F().ch == 'J' && (s.last == s.first || !std::islower(s.boxes[s.first + 1].ch)) && s.rewrite(s.F(), 'S');
}

// A worn B and the few pixels of its r (its stem alone reads as a stroke,
// with its foot as L): no other label reads so.
bool wornBAndItsR(GraphicalLabel& s)
{
    MI_CharBox& F = s.F();
    MI_CharBox& R = s.boxes[s.last];
    if (s.last != s.first + 1 || !among(F.ch, "B8690DRb") || !among(R.ch, "rfFtIlL|\\") || !SmallLetterAfter(F, R))
        return false;
    s.rewrite(F, 'B');
    return s.rewrite(R, 'r');
}

// A serif C whose bowl thins at the back, before the stem of an l.
bool serifCBeforeL(GraphicalLabel& s)
{
    return s.F().ch == '<' && s.last > s.first && among(s.boxes[s.first + 1].ch, "l|1I") && s.rewrite(s.F(), 'C');
}

// No label is Gl: a C before the l of a glyph cut in two.
bool glIsCl(GraphicalLabel& s)
{
    if (s.F().ch != 'G' || s.last <= s.first)
        return false;
    // Only a split box qualifies: its code is 0 and its first piece is the l.
    const MI_CharBox& next = s.boxes[s.first + 1];
    return next.ch == 0 && next.pieces && next.pieces->ch == 'l' && s.rewrite(s.F(), 'C');
}

// No element is Bc: a serif r whose arm curls down.
bool bcIsBr(GraphicalLabel& s)
{
    MI_CharBox& B = s.boxes[s.i];
    return B.ch == 'c' && s.boxes[s.i - 1].ch == 'B' && s.i == s.a + 1 && s.rewrite(B, 'r');
}

// The l of Cl whose foot a speck lengthened.
bool bracketAfterCIsL(GraphicalLabel& s)
{
    MI_CharBox& B = s.boxes[s.i];
    return B.ch == '[' && s.boxes[s.i - 1].ch == 'C' && s.i == s.last && s.rewrite(B, 'l');
}

bool capitalsAmongLoweredCounts(GraphicalLabel& s)
{
    if (!std::isupper(s.boxes[s.a].ch))
        return false;
    // CapitalsAmongSubscripts reports nothing back, so the codes are saved beforehand and compared
    // afterwards to log each change.
    std::vector<unsigned char> before;
    for (int i = s.first; i <= s.last; ++i)
        before.push_back(s.boxes[i].ch);
    CapitalsAmongSubscripts(s.a, s.last, s.boxes);
    bool changed = false;
    for (int i = s.first; i <= s.last; ++i)
        if (s.boxes[i].ch != before[static_cast<size_t>(i - s.first)])
            changed = s.logged(s.boxes[i], before[static_cast<size_t>(i - s.first)]);
    return changed;
}

// A charge drawn over the subscript digit before it is read after it:
// NH3+, not NH+3.
bool chargeAfterItsDigit(GraphicalLabel& s)
{
    bool changed = false;
    for (int i = s.first; i < s.last; ++i) {
        MI_CharBox& sign = s.boxes[i];
        MI_CharBox& digit = s.boxes[i + 1];
        if ((sign.ch == '+' || sign.ch == '-') && std::isdigit(digit.ch) && sign.word == digit.word
            && sign.bottom < digit.top
            && 2 * CharBoxGeometry::columnOverlap(sign, digit)
                   >= std::min(CharBoxGeometry::widthOf(sign), CharBoxGeometry::widthOf(digit))) {
            // Whole boxes change places, so position and slope travel with the code. The sign is
            // then at i + 1 and meets the next digit on the following turn, which carries it past
            // a count of two digits if it stands over both.
            std::swap(sign, digit);
            changed = true;
            if (Talvo::Rules::loggingRules())
                Talvo::Rules::ruleFired("label at " + Talvo::Rules::at(s.boxes[s.first].left, s.boxes[s.first].top),
                                        std::string("'") + static_cast<char>(digit.ch) + static_cast<char>(sign.ch)
                                            + "' -> '" + static_cast<char>(sign.ch) + static_cast<char>(digit.ch)
                                            + "'");
        }
    }
    return changed;
}

// The enum and the table below are generated from the same list, so a row's name is also its index
// in the table.
enum GraphicalLabelRow {
#define TALVO_RULE(name, order, function, meaning, test) name##Row,
#include "batch/ocr/GraphicalLabelRules.def"
};

const Talvo::Rules::Rule<GraphicalLabel> kGraphicalLabelRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ocr/GraphicalLabelRules.def"
};

} // namespace

void Grap_LinePostProcess(const MI_LineBox* line, MI_CharBox* boxes)
{
    const int first = line->first_ind;
    const int last = line->last_ind;
    // The line must hold at least one box, because the first is read without a test.
    GraphicalLabel label{boxes, first, last};
    MI_CharBox& F = boxes[first];
    // At most one of these repairs applies. The rule rows are tried only when no plain test
    // matched, and the first that fires ends the search.
    if (Lower_Upper_Eq(F.ch) && F.pos_in_line == 7)
        F.ch = toUpper(F.ch);
    else if (last - first == 1 && F.ch == 'a' && boxes[last].ch == 'H')
        F.ch = 'O';
    else if (last == first && F.ch == 'Q')
        F.ch = 'O';
    else if (F.ch == 'l' || F.ch == '|')
        F.ch = 'I';
    else
        for (GraphicalLabelRow row :
             {DHIsOHRow, LabelStartsWithAnElementRow, NoElementBeginsWithJRow, WornBAndItsRRow, SerifCBeforeLRow,
              GlIsClRow})
            if (Talvo::Rules::runRow(kGraphicalLabelRules[row], label))
                break;

    int a = first;
    while (a <= last && !std::isalnum(boxes[a].ch))
        ++a;
    // A label without letters or digits is measured against its first box instead.
    if (a > last)
        a = first;
    label.a = a;
    const MI_CharBox& A = boxes[a];
    for (int i = a + 1; i <= last; ++i) {
        MI_CharBox& B = boxes[i];
        MI_CharBox& Q = boxes[i - 1];
        if (Lower_Upper_Eq(B.ch) && B.pos_in_line == 7)
            B.ch = toUpper(B.ch);
        else if (Upper_Lower_Eq(B.ch) && SmallerThanFirst(A, B))
            B.ch = toLower(B.ch);
        // A small raised o is a degree sign and skips the remaining repairs. Beside a capital on
        // rows 100 to 119, an O on 98 to 107 is 10 rows high and ends above the middle row 110.
        if ((B.ch == 'O' || B.ch == 'o') && SmallerThanFirst(A, B) && InTheUpperPart(A, B)) {
            B.ch = DegreeCode;
            continue;
        }
        // A slanting l is a drawn line and becomes a slash by the sign of its slope, except after
        // C, where it is kept as the l of Cl.
        if (B.ch == 'l' && Q.ch != 'C') {
            if (B.steep >= 0.1f && B.steep <= 1.0f)
                B.ch = '\\';
            else if (B.steep >= -1.0f && B.steep <= -0.1f)
                B.ch = '/';
        }
        // Q is judged together with its neighbour, so this can still change the box before, which
        // has already had its own turn.
        if ((B.ch == 'C' || B.ch == 'H') && Q.ch == 'Q')
            Q.ch = 'O';
        else if (B.ch == 'Q' && (Q.ch == 'C' || Q.ch == 'H'))
            B.ch = 'O';
        else if (B.ch == 'G')
            B.ch = 'C';
        else if ((B.ch == '@' || B.ch == 'a') && Q.ch == 'M')
            B.ch = 'e';
        label.i = i;
        for (GraphicalLabelRow row : {BcIsBrRow, BracketAfterCIsLRow})
            Talvo::Rules::runRow(kGraphicalLabelRules[row], label);
        // A full-height stroke of class 7 is I, but l after A, C or T, as in Al, Cl and Tl. Adding
        // the class to '0' turns it into a digit that can be looked up in the list of classes that
        // mean 1.
        if (among(B.ch, "l|1I")) {
            if (B.pos_in_line == 7 && !among(Q.ch, "ACT"))
                B.ch = 'I';
            else if (among(static_cast<unsigned char>('0' + B.pos_in_line), "14569"))
                B.ch = '1';
            else
                B.ch = 'l';
        }
    }
    // These rows look at the whole label and test for capitals and digits, so they wait until the
    // loop has settled the codes, for instance a stroke that became a 1.
    for (GraphicalLabelRow row : {CapitalsAmongLoweredCountsRow, ChargeAfterItsDigitRow})
        Talvo::Rules::runRow(kGraphicalLabelRules[row], label);
}
