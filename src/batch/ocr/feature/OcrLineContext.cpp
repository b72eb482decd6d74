// Context corrections of a recognised line: each character's guesses are
// re-ranked or replaced from its neighbours in the line and in its word.

#include "batch/ocr/feature/OcrTextLine.h"

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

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
int cToUpper(int k) { return ascii(k) ? std::toupper(static_cast<unsigned char>(k)) : k; }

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

} // namespace

void OCR_TextLine::correct_in_context(const OCR_Charset& charset)
{
    const bool turkish = charset.enabled(OCR_Charset::iso_8859_9);

    // 1. 'B' or 'a'.
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (c.guess_count() != 2 || first(c) != 'B' || c.guess(1).code != 'a')
            continue;
        const int hc = height(c);
        if (!(5 * mean_height() >= 4 * hc))
            continue;
        visitWord(*this, i, [&](int, const OCR_Character& d) {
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

    // 2. 'a' or 'e' versus '8'.
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (c.guess_count() != 2 || (first(c) != 'a' && first(c) != 'e') || c.guess(1).code != '8')
            continue;
        const int hc = height(c);
        if (!(5 * hc >= 4 * mean_height()))
            continue;
        visitWord(*this, i, [&](int, const OCR_Character& d) {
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

    // 3. Capitals of round letters.
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (c.guess_count() != 1 || !UCS::islower_small_ambiguous(first(c)))
            continue;
        const int mh = mean_height();
        const int hc = height(c);
        if (!(5 * hc >= 4 * mh))
            continue;
        const CaseEvidence evidence = caseFromWord(*this, i, 5 * mh < 4 * hc, 'j');
        if (evidence.tall && !evidence.blocked)
            c.insert_guess(0, cToUpper(first(c)), 1);
    }

    // 4. 'i' or 'j'.
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (!onlyGuess(c, 'i'))
            continue;
        const OCR_Character* n = nullptr;
        if (i + 1 < characters() && hasGuesses(*character(i + 1)))
            n = character(i + 1);
        else if (i > 0 && hasGuesses(*character(i - 1)))
            n = character(i - 1);
        if (n && UCS::isvowel(first(*n))
            && c.extent().bottom() >= n->extent().bottom() + height(*n) / 4)
            c.insert_guess(0, 'j', 1);
    }

    // 5. Capitals of accented u and o.
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (!hasGuesses(c) || c.block_count() < 2)
            continue;
        const int k = first(c);
        const int base = UCS::base_letter(k);
        if (k <= 127 || (base != 'u' && base != 'o'))
            continue;
        const int hl = c.block(c.block_count() - 1).height();
        const int hc = height(c);
        visitWord(*this, i, [&](int, const OCR_Character& d) {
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

    // 6. Digits for 'O', 'o', 'l'.
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (!hasGuesses(c) || !oneOf(first(c), "Ool"))
            continue;
        const int code = first(c) == 'l' ? '1' : '0';
        visitWord(*this, i, [&](int, const OCR_Character& d) {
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

    // 7. 'p' or 'P', from the end of the line.
    for (int i = characters() - 1; i >= 0; --i) {
        OCR_Character& c = *character(i);
        if (!onlyGuess(c, 'p'))
            continue;
        const OCR_Rectangle& cb = c.extent();
        const OCR_Character* n = i + 1 < characters() ? character(i + 1) : nullptr;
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
        } else if (i > 0 && !character(i - 1)->maybe(' ')) {
            capital = std::abs(cb.bottom() - mTrack.bottom(cb.hcenter())) < 3;
        }
        if (capital)
            c.only_guess('P', 0);
    }

    // 8. 'Y' or 'y', from the end of the line.
    for (int i = characters() - 2; i >= 0; --i) {
        OCR_Character& c = *character(i);
        const OCR_Character& n = *character(i + 1);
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

    // 9. 's' with cedilla, lower or upper case.
    if (turkish) {
        for (int i = 0; i < characters(); ++i) {
            OCR_Character& c = *character(i);
            if (!onlyGuess(c, 351))
                continue;
            const auto passes = [&](int k) {
                if (k < 0 || k >= characters() || !hasGuesses(*character(k)))
                    return false;
                const OCR_Character& d = *character(k);
                const int j = first(d);
                return (UCS::islower(j) && c.extent().top() < d.extent().top() - 2)
                    || (UCS::base_letter(j) != 0 && j != 305
                        && similar(c.extent().top(), d.extent().top(), 10, 1));
            };
            if (passes(i - 1) || passes(i + 1))
                c.insert_guess(0, 350, 1);
        }
    }

    // 10. Numbers.
    visitNumberWords(*this, [&](int s, int e) {
        if (e - s + 1 < 2)
            return;
        const OCR_Character& f = *character(s);
        if (!hasGuesses(f) || !isDigitOrLO(first(f)))
            return;
        int counted = 0;
        int k = s + 1;
        for (; k <= e; ++k) {
            const OCR_Character& x = *character(k);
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
            OCR_Character& x = *character(m);
            if (first(x) == 'l')
                promote(x, '1');
            else if (first(x) == 'O' || first(x) == 'o')
                promote(x, '0');
        }
    });

    // 11. Bars as 'I'.
    visitNumberWords(*this, [&](int s, int e) {
        const int count = e - s + 1;
        if (count < 2 || count > 4)
            return;
        const int hf = height(*character(s));
        for (int m = s; m <= e; ++m)
            if (!character(m)->maybe('|') || !nearHeight(height(*character(m)), hf))
                return;
        for (int m = s; m <= e; ++m)
            if (!character(m)->maybe('I'))
                promote(*character(m), 'I');
    });

    // 12. 'l', '|' or 'I' from the neighbours.
    const auto firstOf = [&](int k) {
        if (k == -1)
            return mBigInitial && hasGuesses(*mBigInitial) ? first(*mBigInitial) : 0;
        if (k < 0 || k >= characters() || !hasGuesses(*character(k)))
            return 0;
        return first(*character(k));
    };
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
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
            const int after = i + 2 < characters() ? firstOf(i + 2) : 0;
            const int before = i >= 2 ? firstOf(i - 2) : 0;
            if (cIsAlpha(after) || cIsAlpha(before))
                c.insert_guess(0, 'l', 1);
        }
    }

    // 13. Dotless i.
    if (turkish) {
        for (int i = 0; i < characters(); ++i) {
            OCR_Character& c = *character(i);
            if (!hasGuesses(c) || (first(c) != 'l' && first(c) != '|'))
                continue;
            const int mh = mean_height();
            const int hc = height(c);
            if (!(5 * mh >= 4 * hc))
                continue;
            if (5 * hc < 4 * mh) {
                c.only_guess(305, 0);
                continue;
            }
            const CaseEvidence evidence = caseFromWord(*this, i, false, 'l');
            if (evidence.blocked && !evidence.tall)
                c.insert_guess(0, 305, 1);
        }
    }

    // 14. Double quotes.
    for (int i = 0; i + 1 < characters(); ++i) {
        OCR_Character& c = *character(i);
        OCR_Character& n = *character(i + 1);
        if (c.guess_count() != 1 || n.guess_count() != 1 || first(c) != first(n)
            || (first(c) != '`' && first(c) != '\''))
            continue;
        if (2 * (n.extent().left() - c.extent().right()) < 3 * c.extent().width()) {
            c.join(n);
            c.only_guess('"', 0);
            delete_character(i + 1);
        }
    }

    // 15. Semicolons.
    for (int i = 0; i + 1 < characters(); ++i) {
        OCR_Character& c = *character(i);
        OCR_Character& n = *character(i + 1);
        if (!onlyGuess(c, ',') || !onlyGuess(n, '.') || !(n.extent().bottom() < c.extent().top()))
            continue;
        if (n.extent().right() - n.extent().left() >= n.extent().left() - c.extent().right()) {
            c.join(n);
            c.only_guess(';', 0);
            delete_character(i + 1);
        }
    }

    // 16. 'a' or 'Q' at a word start.
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (i > 0 && !character(i - 1)->maybe(' '))
            continue;
        if (c.guess_count() != 2 || first(c) != 'a' || c.guess(1).code != 'Q')
            continue;
        const int hc = height(c);
        bool swap = 5 * mean_height() < 4 * hc;
        if (!swap && i + 1 < characters() && hasGuesses(*character(i + 1))) {
            const OCR_Character& n = *character(i + 1);
            const int k = first(n);
            swap = (cIsDigit(k) || UCS::isupper(k) || k == 'i') && 4 * height(n) < 5 * hc;
        }
        if (swap)
            c.swap_guesses(0, 1);
    }

    // 17. Final hyphen.
    if (characters() >= 2) {
        OCR_Character& last = *character(characters() - 1);
        const OCR_Character& before = *character(characters() - 2);
        if (last.guess_count() >= 2 && first(last) == '.' && last.guess(1).code == '-'
            && hasGuesses(before) && UCS::isalpha(first(before)))
            last.swap_guesses(0, 1);
    }

    // 18. 'n' and a bar as 'm'.
    for (int i = 0; i + 1 < characters(); ++i) {
        OCR_Character& c = *character(i);
        OCR_Character& n = *character(i + 1);
        if (!onlyGuess(c, 'n') || !(onlyGuess(n, 'l') || onlyGuess(n, 'I')))
            continue;
        if (nearHeight(height(c), height(n))
            && n.extent().right() - n.extent().left() >= n.extent().left() - c.extent().right()) {
            c.join(n);
            c.only_guess('m', 0);
            delete_character(i + 1);
        }
    }

    // 19. Per cent.
    for (int i = 0; i + 3 < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (!onlyGuess(c, 176))
            continue;
        if (!character(i + 1)->maybe('/') || !character(i + 2)->maybe('o')
            || !character(i + 3)->maybe(' '))
            continue;
        c.join(*character(i + 1));
        c.join(*character(i + 2));
        delete_character(i + 2);
        delete_character(i + 1);
        c.only_guess('%', 0);
    }
}

} // namespace OCR
