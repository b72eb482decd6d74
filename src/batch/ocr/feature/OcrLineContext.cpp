// Context corrections of a recognised line: each character's guesses are
// re-ranked or replaced from its neighbours in the line and in its word.

#include "batch/ocr/feature/OcrTextLine.h"

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/settings/RecognitionRules.h"

namespace OCR {

namespace {

// The C letter classes answer only for codes 0..127 (as the "C" locale
// does above them); larger codes are no letters here.
bool ascii(int k)
{
    return k >= 0 && k <= 127;
}

bool cIsAlpha(int k) { return ascii(k) && std::isalpha(static_cast<unsigned char>(k)) != 0; }
bool cIsUpper(int k) { return ascii(k) && std::isupper(static_cast<unsigned char>(k)) != 0; }
bool cIsLower(int k) { return ascii(k) && std::islower(static_cast<unsigned char>(k)) != 0; }
bool cIsAlnum(int k) { return ascii(k) && std::isalnum(static_cast<unsigned char>(k)) != 0; }
bool cIsDigit(int k) { return k >= '0' && k <= '9'; }

bool oneOf(int k, const char* codes)
{
    return k > 0 && k <= 127 && std::strchr(codes, k) != nullptr;
}

int height(const OCR_Character& c)
{
    return c.extent().height();
}

bool hasGuesses(const OCR_Character& c)
{
    return c.guess_count() > 0;
}

int first(const OCR_Character& c)
{
    return c.guess(0).code;
}

bool onlyGuess(const OCR_Character& c, int code)
{
    return c.guess_count() == 1 && first(c) == code;
}

bool nearHeight(int a, int b)
{
    return similar(a, b, 10, 1);
}

// insert_guess(0, code, v + 1) with v the value of the first guess.
void promote(OCR_Character& c, int code)
{
    c.insert_guess(0, code, c.guess(0).value + 1);
}

// Walks the other characters of the space word of character i, from the
// word's first character on; the visitor answers true to stop.
template <typename Visit>
void visitWord(const OCR_TextLine& line, int i, Visit visit)
{
    int start = i;
    while (start > 0 && !line.character(start - 1)->maybe(' '))
        --start;
    for (int k = start; k < line.characters(); ++k) {
        if (k == i)
            continue;
        const OCR_Character& d = *line.character(k);
        if (d.maybe(' '))
            break;
        if (visit(k, d))
            return;
    }
}

// Case evidence from the word of character i: tall from its own height or
// an upper-case neighbour, blocked by a lower-case one (other than the
// excluded letter).
struct CaseEvidence {
    bool tall;
    bool blocked;
};

CaseEvidence caseFromWord(const OCR_TextLine& line, int i, bool tall, int excluded)
{
    const OCR_Character& c = *line.character(i);
    const int hc = height(c);
    bool blocked = false;
    visitWord(line, i, [&](int k, const OCR_Character& d) {
        if (!hasGuesses(d))
            return false;
        const int j = first(d);
        if (!cIsAlpha(j))
            return false;
        const int hd = height(d);
        if (!tall)
            tall = 5 * hd < 4 * hc
                || (cIsUpper(j) && j != 'B' && j != 'Q' && (hc >= hd || nearHeight(hc, hd)));
        if (cIsLower(j) && j != excluded
            && (5 * hc < 4 * hd
                || (UCS::islower_small(j) && (k < i || !UCS::islower_small_ambiguous(j))
                    && nearHeight(hc, hd))))
            blocked = true;
        return false;
    });
    return CaseEvidence{tall, blocked};
}

// Number words: runs of characters ended by one that may be a space or a
// hyphen. Calls visit(first, last) for each non-empty run.
template <typename Visit>
void visitNumberWords(const OCR_TextLine& line, Visit visit)
{
    int start = 0;
    for (int k = 0; k <= line.characters(); ++k) {
        const bool end = k == line.characters() || line.character(k)->maybe(' ')
            || line.character(k)->maybe('-');
        if (!end)
            continue;
        if (k > start)
            visit(start, k - 1);
        start = k + 1;
    }
}

bool isDigitOrLO(int k)
{
    return cIsDigit(k) || k == 'l' || k == 'O' || k == 'o';
}

// What the context rules of one line share.
struct LineContext {
    OCR_TextLine& line;
    bool turkish; // the Turkish letters are enabled
};

// The first guesses of a line before a rule, to tell whether the rule
// changed them, and to log the line before and after.
class LineText {
public:
    explicit LineText(const OCR_TextLine& line) : mCodes(codesOf(line)) { }

    bool changed(const OCR_TextLine& line) const
    {
        const std::vector<int> after = codesOf(line);
        if (after == mCodes)
            return false;
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(where(line), "\"" + text(mCodes) + "\" -> \"" + text(after) + "\"");
        return true;
    }

private:
    static std::string where(const OCR_TextLine& line)
    {
        if (line.characters() == 0)
            return "empty line";
        const OCR_Rectangle& box = line.character(0)->extent();
        return "line at " + Talvo::Rules::at(box.left(), box.top());
    }
    static std::vector<int> codesOf(const OCR_TextLine& line)
    {
        std::vector<int> codes;
        for (int i = 0; i < line.characters(); ++i)
            codes.push_back(hasGuesses(*line.character(i)) ? first(*line.character(i)) : -1);
        return codes;
    }
    static std::string text(const std::vector<int>& codes)
    {
        std::string out;
        for (int code : codes)
            if (code >= 32 && code < 127)
                out += static_cast<char>(code);
            else
                out += "&#" + std::to_string(code) + ";";
        return out;
    }

    std::vector<int> mCodes;
};

// The rules, in the order they run.

// 'B' or 'a'.
bool bOrA(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (c.guess_count() != 2 || first(c) != 'B' || c.guess(1).code != 'a')
            continue;
        const int hc = height(c);
        if (!(5 * line.mean_height() >= 4 * hc))
            continue;
        visitWord(line, i, [&](int, const OCR_Character& d) {
            if (!hasGuesses(d) || first(d) > 127)
                return false;
            const int k = first(d);
            const int hd = height(d);
            if ((cIsAlpha(k) && 5 * hc < 4 * hd)
                || (cIsLower(k) && !UCS::islower_small_ambiguous(k)
                    && (hd >= hc || nearHeight(hc, hd)))) {
                c.swap_guesses(0, 1);
                return true;
            }
            return false;
        });
    }
    return before.changed(line);
}

// 'a' or 'e' versus '8'.
bool aOrEVersus8(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (c.guess_count() != 2 || (first(c) != 'a' && first(c) != 'e') || c.guess(1).code != '8')
            continue;
        const int hc = height(c);
        if (!(5 * hc >= 4 * line.mean_height()))
            continue;
        visitWord(line, i, [&](int, const OCR_Character& d) {
            if (!hasGuesses(d) || first(d) > 127)
                return false;
            const int k = first(d);
            const int hd = height(d);
            if (((cIsAlpha(k) || k == ':') && 5 * hd < 4 * hc)
                || ((cIsDigit(k) || cIsUpper(k) || k == 'l') && (hc >= hd || nearHeight(hc, hd)))) {
                c.swap_guesses(0, 1);
                return true;
            }
            return false;
        });
    }
    return before.changed(line);
}

// 'i' or 'j'.
bool iOrJ(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (!onlyGuess(c, 'i'))
            continue;
        const OCR_Character* n = nullptr;
        if (i + 1 < line.characters() && hasGuesses(*line.character(i + 1)))
            n = line.character(i + 1);
        else if (i > 0 && hasGuesses(*line.character(i - 1)))
            n = line.character(i - 1);
        if (n && UCS::isvowel(first(*n))
            && c.extent().bottom() >= n->extent().bottom() + height(*n) / 4)
            c.insert_guess(0, 'j', 1);
    }
    return before.changed(line);
}

// Capitals of accented u and o.
bool accentedCapitals(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (!hasGuesses(c) || c.block_count() < 2)
            continue;
        const int k = first(c);
        const int base = UCS::base_letter(k);
        if (k <= 127 || (base != 'u' && base != 'o'))
            continue;
        const int hl = c.block(c.block_count() - 1).height();
        const int hc = height(c);
        visitWord(line, i, [&](int, const OCR_Character& d) {
            if (!hasGuesses(d))
                return false;
            const int j = first(d);
            if (UCS::base_letter(j) == 0 && j > 127)
                return false;
            const int e = UCS::base_letter(j);
            const int hd = height(d);
            if ((cIsAlpha(j) && 5 * hd < 4 * hl) || (cIsUpper(j) && nearHeight(hl, hd))
                || (cIsAlpha(e) && 5 * hd < 4 * hc) || (cIsUpper(e) && nearHeight(hc, hd))) {
                c.insert_guess(0, UCS::toupper(k), 1);
                return true;
            }
            return false;
        });
    }
    return before.changed(line);
}

// Digits for 'O', 'o', 'l'.
bool digitsForLetters(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (!hasGuesses(c) || !oneOf(first(c), "Ool"))
            continue;
        const int code = first(c) == 'l' ? '1' : '0';
        visitWord(line, i, [&](int, const OCR_Character& d) {
            if (!hasGuesses(d))
                return false;
            const int j = first(d);
            if (cIsDigit(j)) {
                if (nearHeight(height(c), height(d)))
                    promote(c, code);
                return true;
            }
            return UCS::isalpha(j) && !oneOf(j, "Ool");
        });
    }
    return before.changed(line);
}

// 'p' or 'P', from the end of the line.
bool pOrCapitalP(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = line.characters() - 1; i >= 0; --i) {
        OCR_Character& c = *line.character(i);
        if (!onlyGuess(c, 'p'))
            continue;
        const OCR_Rectangle& cb = c.extent();
        const OCR_Character* n = i + 1 < line.characters() ? line.character(i + 1) : nullptr;
        bool capital = false;
        if (n && hasGuesses(*n) && first(*n) <= 127
            && (cIsAlnum(first(*n)) || first(*n) == '.' || first(*n) == '|')) {
            const int k = first(*n);
            const OCR_Rectangle& nb = n->extent();
            if (oneOf(k, "gjpqy"))
                capital = cb.bottom() + 1 < nb.bottom();
            else if (k == 'Q')
                capital = std::abs(cb.top() - nb.top()) < 3;
            else
                capital = std::abs(cb.bottom() - nb.bottom()) < 3;
        } else if (i > 0 && !line.character(i - 1)->maybe(' ')) {
            capital = std::abs(cb.bottom() - line.track().bottom(cb.hcenter())) < 3;
        }
        if (capital)
            c.only_guess('P', 0);
    }
    return before.changed(line);
}

// 'Y' or 'y', from the end of the line.
bool yOrSmallY(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = line.characters() - 2; i >= 0; --i) {
        OCR_Character& c = *line.character(i);
        const OCR_Character& n = *line.character(i + 1);
        if (!onlyGuess(c, 'Y') || !hasGuesses(n))
            continue;
        const int k = first(n);
        if (!(UCS::isvowel(k) || cIsAlnum(k) || k == '|' || k == '.'))
            continue;
        const OCR_Rectangle& cb = c.extent();
        const OCR_Rectangle& nb = n.extent();
        bool lower;
        if (oneOf(k, "gjpqy"))
            lower = cb.bottom() >= nb.bottom() - 2;
        else if (k == 'Q')
            lower = nb.top() + 1 < cb.top();
        else
            lower = nb.bottom() + 1 < cb.bottom();
        if (lower)
            c.only_guess('y', 0);
    }
    return before.changed(line);
}

// 's' with cedilla, lower or upper case.
bool sCedilla(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    if (context.turkish) {
        for (int i = 0; i < line.characters(); ++i) {
            OCR_Character& c = *line.character(i);
            if (!onlyGuess(c, 351))
                continue;
            const auto passes = [&](int k) {
                if (k < 0 || k >= line.characters() || !hasGuesses(*line.character(k)))
                    return false;
                const OCR_Character& d = *line.character(k);
                const int j = first(d);
                return (UCS::islower(j) && c.extent().top() < d.extent().top() - 2)
                    || (UCS::base_letter(j) != 0 && j != 305
                        && similar(c.extent().top(), d.extent().top(), 10, 1));
            };
            if (passes(i - 1) || passes(i + 1))
                c.insert_guess(0, 350, 1);
        }
    }
    return before.changed(line);
}

// Numbers.
bool numbers(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    visitNumberWords(line, [&](int s, int e) {
        if (e - s + 1 < 2)
            return;
        const OCR_Character& f = *line.character(s);
        if (!hasGuesses(f) || !isDigitOrLO(first(f)))
            return;
        int counted = 0;
        int k = s + 1;
        for (; k <= e; ++k) {
            const OCR_Character& x = *line.character(k);
            if (!hasGuesses(x))
                return;
            const int code = first(x);
            if (isDigitOrLO(code) && nearHeight(height(f), height(x)))
                ++counted;
            else if (!(code == ':' || (code >= 43 && code <= 46)))
                break;
        }
        if (counted < 2 || k <= e)
            return;
        for (int m = s; m <= e; ++m) {
            OCR_Character& x = *line.character(m);
            if (first(x) == 'l')
                promote(x, '1');
            else if (first(x) == 'O' || first(x) == 'o')
                promote(x, '0');
        }
    });
    return before.changed(line);
}

// Bars as 'I'.
bool barsAsI(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    visitNumberWords(line, [&](int s, int e) {
        const int count = e - s + 1;
        if (count < 2 || count > 4)
            return;
        const int hf = height(*line.character(s));
        for (int m = s; m <= e; ++m)
            if (!line.character(m)->maybe('|') || !nearHeight(height(*line.character(m)), hf))
                return;
        for (int m = s; m <= e; ++m)
            if (!line.character(m)->maybe('I'))
                promote(*line.character(m), 'I');
    });
    return before.changed(line);
}

// 'l', '|' or 'I' from the neighbours.
bool lOrBarOrI(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    const auto firstOf = [&](int k) {
        if (k == -1)
            return line.big_initial() && hasGuesses(*line.big_initial()) ? first(*line.big_initial()) : 0;
        if (k < 0 || k >= line.characters() || !hasGuesses(*line.character(k)))
            return 0;
        return first(*line.character(k));
    };
    for (int i = 0; i < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (!onlyGuess(c, 'l') && !onlyGuess(c, '|'))
            continue;
        const int p = firstOf(i - 1);
        const int n = firstOf(i + 1);
        if (UCS::isupper(n) && (p == 0 || UCS::isupper(p) || !UCS::isalnum(p))) {
            c.insert_guess(0, 'I', 1);
            continue;
        }
        if (first(c) != '|')
            continue;
        if (UCS::isalpha(p) || UCS::isalpha(n)) {
            c.insert_guess(0, 'l', 1);
        } else if (n == '|' && (p == 0 || !UCS::isalnum(p))) {
            const int after = i + 2 < line.characters() ? firstOf(i + 2) : 0;
            const int before = i >= 2 ? firstOf(i - 2) : 0;
            if (cIsAlpha(after) || cIsAlpha(before))
                c.insert_guess(0, 'l', 1);
        }
    }
    return before.changed(line);
}

// Dotless i.
bool dotlessI(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    if (context.turkish) {
        for (int i = 0; i < line.characters(); ++i) {
            OCR_Character& c = *line.character(i);
            if (!hasGuesses(c) || (first(c) != 'l' && first(c) != '|'))
                continue;
            const int mh = line.mean_height();
            const int hc = height(c);
            if (!(5 * mh >= 4 * hc))
                continue;
            if (5 * hc < 4 * mh) {
                c.only_guess(305, 0);
                continue;
            }
            const CaseEvidence evidence = caseFromWord(line, i, false, 'l');
            if (evidence.blocked && !evidence.tall)
                c.insert_guess(0, 305, 1);
        }
    }
    return before.changed(line);
}

// Double quotes.
bool doubleQuotes(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i + 1 < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        OCR_Character& n = *line.character(i + 1);
        if (c.guess_count() != 1 || n.guess_count() != 1 || first(c) != first(n)
            || (first(c) != '`' && first(c) != '\''))
            continue;
        if (2 * (n.extent().left() - c.extent().right()) < 3 * c.extent().width()) {
            c.join(n);
            c.only_guess('"', 0);
            line.delete_character(i + 1);
        }
    }
    return before.changed(line);
}

// Semicolons.
bool semicolons(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i + 1 < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        OCR_Character& n = *line.character(i + 1);
        if (!onlyGuess(c, ',') || !onlyGuess(n, '.') || !(n.extent().bottom() < c.extent().top()))
            continue;
        if (n.extent().right() - n.extent().left() >= n.extent().left() - c.extent().right()) {
            c.join(n);
            c.only_guess(';', 0);
            line.delete_character(i + 1);
        }
    }
    return before.changed(line);
}

// 'a' or 'Q' at a word start.
bool aOrQ(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (i > 0 && !line.character(i - 1)->maybe(' '))
            continue;
        if (c.guess_count() != 2 || first(c) != 'a' || c.guess(1).code != 'Q')
            continue;
        const int hc = height(c);
        bool swap = 5 * line.mean_height() < 4 * hc;
        if (!swap && i + 1 < line.characters() && hasGuesses(*line.character(i + 1))) {
            const OCR_Character& n = *line.character(i + 1);
            const int k = first(n);
            swap = (cIsDigit(k) || UCS::isupper(k) || k == 'i') && 4 * height(n) < 5 * hc;
        }
        if (swap)
            c.swap_guesses(0, 1);
    }
    return before.changed(line);
}

// Final hyphen.
bool finalHyphen(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    if (line.characters() >= 2) {
        OCR_Character& last = *line.character(line.characters() - 1);
        const OCR_Character& before = *line.character(line.characters() - 2);
        if (last.guess_count() >= 2 && first(last) == '.' && last.guess(1).code == '-'
            && hasGuesses(before) && UCS::isalpha(first(before)))
            last.swap_guesses(0, 1);
    }
    return before.changed(line);
}

// 'n' and a bar as 'm'.
bool nBarAsM(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i + 1 < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        OCR_Character& n = *line.character(i + 1);
        if (!onlyGuess(c, 'n') || !(onlyGuess(n, 'l') || onlyGuess(n, 'I')))
            continue;
        if (nearHeight(height(c), height(n))
            && n.extent().right() - n.extent().left() >= n.extent().left() - c.extent().right()) {
            c.join(n);
            c.only_guess('m', 0);
            line.delete_character(i + 1);
        }
    }
    return before.changed(line);
}

// Per cent.
bool perCent(LineContext& context)
{
    OCR_TextLine& line = context.line;
    const LineText before(line);
    for (int i = 0; i + 3 < line.characters(); ++i) {
        OCR_Character& c = *line.character(i);
        if (!onlyGuess(c, 176))
            continue;
        if (!line.character(i + 1)->maybe('/') || !line.character(i + 2)->maybe('o')
            || !line.character(i + 3)->maybe(' '))
            continue;
        c.join(*line.character(i + 1));
        c.join(*line.character(i + 2));
        line.delete_character(i + 2);
        line.delete_character(i + 1);
        c.only_guess('%', 0);
    }
    return before.changed(line);
}

const Talvo::Rules::Rule<LineContext> kContextRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ocr/feature/LineContextRules.def"
};

} // namespace

void OCR_TextLine::correct_in_context(const OCR_Charset& charset)
{
    LineContext context{*this, charset.enabled(OCR_Charset::iso_8859_9)};
    Talvo::Rules::runEach(kContextRules, context);
}

} // namespace OCR
