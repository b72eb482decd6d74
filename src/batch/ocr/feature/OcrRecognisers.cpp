// The recogniser for one block without holes, and those for characters of
// two and three blocks.

#include "batch/ocr/feature/OcrCharacter.h"

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrFeatures.h"
#include "batch/ocr/feature/OcrProfile.h"

#include <algorithm>
#include <cstdlib>

namespace OCR {

namespace {

using Guess = OCR_Character::Guess;

// Finds the code at any place in the list, so a caller accepts it even when it is not the first
// guess.
bool hasCode(const std::vector<Guess>& guesses, int code)
{
    for (const Guess& g : guesses)
        if (g.code == code)
            return true;
    return false;
}

bool latinEnabled(const OCR_Charset& charset)
{
    return charset.enabled(OCR_Charset::iso_8859_15) || charset.enabled(OCR_Charset::iso_8859_9);
}

// Column where the second ink run of a row starts, less one.
int secondRunStart(const OCR_Block& B, int y)
{
    // The three scans look for ink, then white, then ink, each starting one column past the
    // previous result. Callers use the answer only if it lies strictly inside the block, which
    // covers rows without a usable second run.
    return B.seek_right(y, B.seek_right(y, B.seek_right(y, B.left(), true) + 1, false) + 1, true);
}

// First column right of the centre whose ink, seen from the middle row, no
// longer reaches the bottom row (the gap between two legs); m bounds it.
int legGap(const OCR_Block& B)
{
    // The result runs from hc, when the centre column already stops short of the bottom, to m + 1,
    // when no column does. Callers therefore check that it lies inside the block before splitting
    // at j - 1.
    const int vc = B.vcenter(), hc = B.hcenter();
    const int m = B.seek_right(vc, hc, true);
    int j = hc;
    while (j <= m && B.seek_bottom(vc, j, true) >= B.bottom())
        ++j;
    return j;
}

} // namespace

// Tries tests from the most specific shapes to the loosest and stops at the first that answers.
// Results are recorded with add_guess(), or with split2() when the block looks like two touching
// letters. Several paths return without either, which leaves the block without a guess from this
// function, so a caller cannot count on one.
void OCR_Character::recognize110(const OCR_Charset& charset, const OCR_Rectangle& cb)
{
    const OCR_Block& B = block(0);
    OCR_Features F(B);
    const OCR_Profile& L = F.left_profile;
    const OCR_Profile& T = F.top_profile;
    const OCR_Profile& R = F.right_profile;
    const OCR_Profile& D = F.bottom_profile;
    const OCR_Profile& V = F.height_profile;

    const int H = B.height(), W = B.width();
    const int vc = B.vcenter(), hc = B.hcenter();
    const int dx = B.right() - B.left(), dy = B.bottom() - B.top();

    // Easy shapes.
    const int e = F.test_easy(cb);
    if (e) {
        // A dot wider than tall that spans the middle of cb may also be a dash, so both are
        // recorded. This is the one place here that passes a nonzero second argument to
        // add_guess().
        if (e == '.' && dx > dy && B.v_includes(cb.vcenter())) {
            add_guess('.', 1);
            add_guess('-', 0);
        } else {
            add_guess(e, 0);
        }
        return;
    }

    // Too small, too thin or too flat.
    if (dy <= 3 || (dy <= 6 && dx <= 4) || dy >= 10 * W || dx >= 5 * H)
        return;

    // The first nonzero answer ends the chain, so the order decides which letter wins when a shape
    // would satisfy several tests. Moving a test changes results even if the test itself is
    // untouched.
    int c = F.test_CEFIJLlT(charset);
    if (!c)
        c = F.test_frst(cb);
    if (!c)
        c = F.test_G();
    if (!c)
        c = F.test_c();
    if (!c && charset.enabled(OCR_Charset::iso_8859_9))
        c = F.test_s_cedilla();
    if (!c)
        c = F.test_235Esz(charset);
    if (c) {
        add_guess(c, 0);
        return;
    }

    c = F.test_HKMNUuvwYy(cb);
    if (c == 'u') {
        // Maybe 't' and 'r' touching.
        if (!L.istpit()) {
            add_guess('u', 0);
            return;
        }
        // The ink found from the right at middle height must lie clearly inside the block and be
        // closed above. With dx = 40, x must be less than 36 columns from the left for the split
        // to be considered.
        const int x = B.seek_left(vc, B.right(), true);
        if (x >= B.left() + dx * 90 / 100 || B.escape_top(vc, x)) {
            add_guess('u', 0);
            return;
        }
        int i = B.seek_left(vc, x - 1, false);
        for (;;) {
            --i;
            if (i <= B.left() + dx * 40 / 100) {
                add_guess('u', 0);
                return;
            }
            // The cut needs a column whose ink is at most a tenth of the height and whose upward
            // scan reaches the top. V is indexed from the block's left edge, hence the
            // subtraction. The search gives up at 40 percent of the width, which also ends the
            // loop.
            if (B.seek_top(vc, i, true) > B.top() || V[i - B.left()] > H / 10)
                continue;
            if (i < B.right())
                split2(B.left(), 't', i, 'r', B.right());
            else
                add_guess('u', 0);
            return;
        }
    }
    if (c == 'N') {
        // Maybe 'r' and 'v' touching.
        if (dy < dx && B.top() > cb.top()) {
            // The thinnest column must fall strictly between 40 and 50 percent. For 41 columns
            // pos() gives 16 and 20, so d may be 17 to 19; it is an index, and B.left() turns it
            // into an image column for the cut.
            const int d = V.iminimum(0, -1);
            if (V.pos(40) < d && d < V.pos(50)) {
                split2(B.left(), 'r', B.left() + d, 'v', B.right());
                return;
            }
        }
        add_guess('N', 0);
        return;
    }
    if (c) {
        add_guess(c, 0);
        return;
    }

    // Two legs.
    if (D.minima(H / 8) == 2) {
        c = F.test_hknwx();
        // Blank cells left of the ink near the top. A small value means the shape starts at its
        // left edge there; more than half the width means the upper left is empty, which the
        // branches below read as a leading 'r'.
        const int L10 = L[L.pos(10)];
        if (c == 'n') {
            // Maybe a quote, or 'r' 't', 'f' 'l', 'r' 'r', 'T' 'T' touching.
            if (B.bottom() <= cb.vcenter()) {
                add_guess('"', 0);
                return;
            }
            if (dx > dy && 10 * L10 <= dx && !R.increasing(R.pos(75)) && 10 * R[R.pos(50)] > W
                && !B.escape_top(vc, B.right())) {
                // With the left side nearly filled at half height the pair is 'r' 'r'. 'T' 'T'
                // needs similar blanks on both sides and a top above that of cb; anything else
                // falls back to 'r' 'r'.
                const int L50 = L[L.pos(50)], R50 = R[R.pos(50)];
                if (10 * L50 <= W)
                    split2(B.left(), 'r', hc, 'r', B.right());
                else if (!B.escape_top(vc, B.left()) && similar(L50, R50, 10, 1) && B.top() < cb.top())
                    split2(B.left(), 'T', hc, 'T', B.right());
                else
                    split2(B.left(), 'r', hc, 'r', B.right());
                return;
            }
            if (2 * L10 > W && !R.increasing(R.pos(75))) {
                const int x = B.seek_left(vc, B.right(), true);
                if (x <= B.left() + dx * 95 / 100 && !B.escape_top(vc, x)) {
                    split2(B.left(), 'r', hc, 't', B.right());
                    return;
                }
            }
            if (R.minima(-1) != 1 || R.increasing(R.pos(75))) {
                add_guess('n', 0);
                return;
            }
            // Waist of 'f' and 'l'.
            int E = 0;
            // Walks up the left half, with E as the widest gap from the centre so far. A gap under
            // half of E sets flag; a later gap similar to E then suggests a waist between two
            // letters. With gaps 6, 2, 6 the 2 sets flag because 4 < 6, and the last 6 matches E.
            // If legGap() gives no usable column, the walk goes on, and 'n' remains the fallback.
            bool flag = false;
            for (int i = B.top() + dy * 60 / 100; i > B.top() + dy * 25 / 100; --i) {
                const int d = hc - B.seek_left(i, hc, true);
                bool due;
                if (d > E) {
                    E = d;
                    due = flag;
                } else {
                    due = flag || (2 * d < E && E > 2);
                }
                if (!due)
                    continue;
                if (similar(d, E, 25, 1)) {
                    const int j = legGap(B);
                    if (B.left() < j && j < B.right()) {
                        split2(B.left(), 'f', j - 1, 'l', B.right());
                        return;
                    }
                }
                flag = true;
            }
            add_guess('n', 0);
            return;
        }
        if (c == 'h') {
            // Maybe 'f' 'i' or 'r' 'f' touching.
            if (2 * L10 <= W) {
                if (R.isctip(33))
                    split2(B.left(), 'f', hc, 'i', B.right());
                else
                    add_guess('h', 0);
                return;
            }
            // An 'h' with an empty upper left is no longer accepted as 'h': from here the block is
            // either split into 'r' and 'f' or left without a guess.
            if (R[R.pos(70)] < 2 || B.seek_top(B.top() + dy * 70 / 100, B.right(), true) <= B.top())
                return;
            // Only columns of at most max - min cells qualify: with 20 and 6 the start is 15, so
            // 14 or less. The strict comparison keeps the leftmost of equal columns. If none
            // qualifies, F0 stays 0 and the bounds check decides.
            int best = V.max() - V.min() + 1;
            int F0 = 0;
            for (int x = B.left() + dx * 40 / 100; x <= B.left() + dx * 60 / 100; ++x) {
                if (V[x - B.left()] < best) {
                    best = V[x - B.left()];
                    F0 = x;
                }
            }
            if (B.left() < F0 && F0 < B.right())
                split2(B.left(), 'r', F0 - 1, 'f', B.right());
            return;
        }
        if (c == 'k') {
            if (2 * L10 > W && !R.increasing(R.pos(75)))
                split2(B.left(), 'r', hc, 't', B.right());
            else
                add_guess('k', 0);
            return;
        }
        if (c) {
            add_guess(c, 0);
            return;
        }
    }

    const int bottomMinima = D.minima(-1);
    if (bottomMinima == 3) {
        if (D.minima(H / 2) == 1 && T.minima(-1) == 3 && L.minima(-1) == 2 && R.minima(-1) == 2) {
            add_guess('*', 0);
            return;
        }
        // White at the centre with ink near the left edge suggests 'r' and 'n' touching. The cut
        // is taken from a row close to the foot, where the legs stand apart; for dy = 40 that is
        // row 38 below the top.
        if (B.id(vc, hc) == 0 && B.seek_left(vc, hc, true) <= B.left() + dx * 25 / 100) {
            const int x = secondRunStart(B, B.top() + dy * 95 / 100);
            if (B.left() < x && x < B.right()) {
                split2(B.left(), 'r', x, 'n', B.right());
                return;
            }
        }
        // Three feet count as 'm' only under a single top. The return follows in either case, so
        // such a block never reaches the 'w' or line tests.
        if (T.minima(H / 3) == 1)
            add_guess('m', 0);
        return;
    }
    if (bottomMinima == 4 && T.minima(H / 3) == 1) {
        const int x = secondRunStart(B, B.top() + dy * 95 / 100);
        if (B.left() < x && x < B.right()) {
            split2(B.left(), 'r', x, 'm', B.right());
            return;
        }
    }

    if (T.minima(H / 4) == 3) {
        // Three peaks alone do not make a 'w'. A hook at the bottom, or more than three counts on
        // the middle row with an open top at the centre, ends the search without a guess.
        if (B.bottom_hook(nullptr))
            return;
        if (F.vscan()[static_cast<size_t>(vc - B.top())] > 3 && B.escape_top(vc, hc))
            return;
        add_guess('w', 0);
        return;
    }

    c = F.test_line(cb);
    if (!c)
        c = F.test_misc();
    if (c)
        add_guess(c, 0);
}

// Sorts two-block characters by comparing areas: equal parts, comparable parts, a smaller second
// part, then a larger one. The first and third cases always return, while comparable parts that
// match nothing fall through to the later cases. Only a larger second part reaches
// recognize_marked() and, if that declines, recognize_accented().
void OCR_Character::recognize12(const OCR_Charset& charset, const OCR_Rectangle& cb)
{
    const OCR_Block& b1 = block(0);
    const OCR_Block& b2 = block(1);
    const int a1 = b1.area(), a2 = b2.area();
    const int H1 = b1.height(), W1 = b1.width();
    const int H2 = b2.height(), W2 = b2.width();
    const bool latin = latinEnabled(charset);

    OCR_Features F1(b1);
    OCR_Features F2(b2);

    // Equal parts.
    if (similar(a1, a2, 10, 1)) {
        // Both parts must be free of holes and fill more than half of their boxes; a 10 by 4 box
        // needs an area of at least 21.
        if (b1.holes() || b2.holes() || 2 * a1 <= H1 * W1 || 2 * a2 <= H2 * W2)
            return;
        const int dw = mExtent.right() - mExtent.left();
        const int dh = mExtent.bottom() - mExtent.top();
        if (dh < dw || similar(dw + 1, dh + 1, 40, 1))
            add_guess('=', 0);
        else if (similar(W1, H1, 20, 2) && similar(W2, H2, 20, 2))
            add_guess(':', 0);
        return;
    }

    // Comparable parts.
    if (similar(a1, a2, 60, 1)) {
        if (F1.test_solid(cb) == '.') {
            if (F2.test_solid(cb) == '.') {
                add_guess(':', 0);
                return;
            }
            if (b2.bottom() - b2.top() > b1.bottom() - b1.top() && b2.top() > cb.vcenter()) {
                add_guess(';', 0);
                return;
            }
        }
        if (latin) {
            const int t2 = F2.test_solid(cb);
            if (t2 == '_' || t2 == '-') {
                add_guess(177, 0);
                return;
            }
        }
        if (b1.includes_hcenter(b2) && b2.includes_hcenter(b1) && b1.holes() && b2.holes()) {
            add_guess('g', 0);
            return;
        }
        if (b2.hcenter() > b1.hcenter()) {
            // The second part must be upright, shorter than the first and end at about the same
            // level. The split into 'f' and 'i' is made only if the first block alone also reads
            // as 'l'.
            if (b2.bottom() - b2.top() > b2.right() - b2.left() && b2.left() > b1.hcenter()
                && b1.includes_hcenter(b2) && 4 * H1 > 5 * H2
                && similar(b1.bottom() - b1.top(), b2.bottom() - b1.top(), 10, 1)) {
                if (hasCode(recognize_alone(0, charset, cb), 'l')) {
                    split2(b1.left(), 'f', b2.left(), 'i', b2.right());
                    return;
                }
            }
            if (2 * H1 > 3 * H2 && b1.holes() == 1 && b2.holes() == 1 && similar(W2, H2, 50, 1)) {
                add_guess('%', 0);
                return;
            }
        }
    }

    if (a2 <= a1) {
        // Smaller second part: '?', '!', 'º', 'ª'.
        if (b2.top() < b1.bottom())
            return;
        const int t2 = F2.test_solid(cb);
        if (b1.holes()) {
            if ((t2 == '_' || t2 == '-') && latin && b1.holes() == 1) {
                // Compares the margins on both sides of the hole within the first block. Similar
                // margins mean a centred hole and give 186, uneven ones 170. The test for exactly
                // one hole above makes hole(0) valid.
                const OCR_Bitmap& h = *b1.hole(0);
                add_guess(similar(h.left() - b1.left(), b1.right() - h.right(), 40, 1) ? 186 : 170, 0);
            }
            return;
        }
        if (t2 == 0)
            return;
        if (t2 != '.' && !similar(H2, W2, 50, 1))
            return;
        add_guess(!similar(W1, W2, 50, 1) || F1.left_profile.isctip(50) ? '?' : '!', 0);
        return;
    }

    // Larger second part: 'i', 'j', marks over letters.
    int t1 = F1.test_solid(cb);
    // Reduces the upper part to '.' or '\'' for recognize_marked(). A dash stays a dash once it is
    // at least twice as wide as high, and so goes directly to the accent test.
    if (t1 == '-') {
        if (W1 < 2 * H1)
            t1 = '.';
    } else if (t1 == '|' || t1 == '\'') {
        t1 = '.';
    } else if (t1 == 0 && b1.holes() == 0 && 2 * H1 <= b2.bottom() - b2.top()
               && b1.right() - b1.left() <= b2.right() - b2.left()) {
        t1 = '.';
        // A mark that fills less than 70 percent of its box is taken as a stroke: in a 5 by 4 box,
        // an area of 13 or less.
        if (10 * a1 < 7 * H1 * W1)
            t1 = '\'';
    }
    if (b2.holes() == 0 && (t1 == '\'' || t1 == '.')) {
        if (recognize_marked(t1 == '.', charset, cb))
            return;
    }
    recognize_accented(charset, cb);
}

// Answers true once it has recorded a guess or a split, which tells recognize12() to stop; false
// leaves the character to recognize_accented(). Without a dot only the two-legged case can
// succeed.
bool OCR_Character::recognize_marked(bool dot, const OCR_Charset& charset, const OCR_Rectangle& cb)
{
    const OCR_Block& b1 = block(0);
    const OCR_Block& b2 = block(1);
    const int H2 = b2.height();
    const bool latin = latinEnabled(charset);
    OCR_Features F1(b1);
    OCR_Features F2(b2);
    const OCR_Profile& L2 = F2.left_profile;
    const OCR_Profile& T2 = F2.top_profile;
    const OCR_Profile& R2 = F2.right_profile;
    const OCR_Profile& D2 = F2.bottom_profile;
    const OCR_Profile& V5_1 = F1.width_profile;
    const OCR_Profile& V5_2 = F2.width_profile;
    const bool turkish = charset.enabled(OCR_Charset::iso_8859_9);

    // A dot or stroke over two legs: 'n', or 'r' and 'i' touching.
    if (D2.minima(H2 / 4) == 2 && b2.top() > b1.bottom() && b1.left() > b2.hcenter()) {
        // The lower block must read as 'n' on its own first. A dot reaching past its right edge
        // then leaves it an 'n'; otherwise the mark belongs to the right leg, and the block is cut
        // at the gap between the legs.
        if (hasCode(recognize_alone(1, charset, cb), 'n')) {
            if (dot && b1.right() > b2.right()) {
                add_guess('n', 0);
                return true;
            }
            const int j = legGap(b2);
            if (b2.left() < j && j < b2.right()) {
                if (turkish && R2.istip())
                    split2(b2.left(), 'T', j - 1, 304, b2.right());
                else
                    split2(b2.left(), 'r', j - 1, dot ? 'i' : 237, b2.right());
                return true;
            }
        }
    }

    // 'i', 'j' and their variants.
    if (dot && D2.minima(H2 / 4) == 1 && b1.bottom() <= b2.top()) {
        int x = 0;
        const bool hook = b2.bottom_hook(&x);
        // Only a hook of at least half the height counts, and its sign picks the side. For H2 = 20
        // a left-hand value from -10 to -15 can give 191, if the body is also over twice as wide
        // as the mark; other negative values give 'i'. A positive one that fails the slope test
        // continues below.
        if (hook && std::abs(x) >= H2 / 2) {
            if (x > 0) {
                if (R2.increasing((R2.size() - 1) * 80 / 100)) {
                    add_guess('j', 0);
                    return true;
                }
            } else if (x < 0) {
                if (latin && -4 * x <= 3 * H2 && 2 * V5_1.max() < V5_2.max() && L2.minima(-1) == 1)
                    add_guess(191, 0);
                else
                    add_guess('i', 0);
                return true;
            }
        }
        if (T2.minima(-1) == 1) {
            // Used only for the fallback: the body is taller than cb and cb ends above 80 percent
            // of it. For a body from row 10 to 50, cb must end above row 42. Then 'j' is preferred
            // to 'i'.
            const bool far = cb.bottom() - cb.top() < b2.bottom() - b2.top()
                             && cb.bottom() < b2.top() + (b2.bottom() - b2.top()) * 80 / 100;
            const int max1 = V5_1.max(), max2 = V5_2.max();
            if (!similar(max1, max2, 20, 1)) {
                const int x10 = b2.left() + (b2.right() - b2.left()) * 10 / 100;
                if (3 * max2 > 4 * max1 && b2.seek_bottom(b2.vcenter(), x10, true) < b2.bottom()
                    && R2.increasing(R2.pos(75))
                    && (b2.hcenter() <= b1.left() || b2.seek_top(b2.vcenter(), x10, true) <= b2.top())) {
                    add_guess('j', 0);
                    return true;
                }
                if (turkish && R2.istip()) {
                    add_guess(304, 0);
                    return true;
                }
            } else if (latin && !L2.isctip(50) && max2 >= max1 && 3 * V5_2[V5_2.pos(10)] < 2 * max1) {
                add_guess(161, 0);
                return true;
            }
            add_guess(far ? 'j' : 'i', 0);
            return true;
        }
    }

    return false;
}

void OCR_Character::recognize_accented(const OCR_Charset& charset, const OCR_Rectangle& cb)
{
    const OCR_Block& b1 = block(0);
    const OCR_Block& b2 = block(1);
    const int a1 = b1.area(), a2 = b2.area();
    const int H1 = b1.height(), W1 = b1.width();
    OCR_Features F1(b1);

    // A letter with an accent.
    if ((b2.vcenter() <= b1.bottom() && a2 <= 2 * a1) || b1.holes())
        return;
    // The lower block is read alone, and only its first guess is used as the letter. No guess
    // there means none for the whole character.
    const std::vector<Guess> below = recognize_alone(1, charset, cb);
    if (below.empty())
        return;
    int c = below.front().code;
    // An accent is added only when the upper block ends above the middle of the lower one;
    // otherwise the letter is recorded plain. The accent tests run from ':' through '^' to the
    // slopes, and marks under 6 cells in either direction become '\'' before slopes can matter.
    if (b1.bottom() < b2.vcenter()) {
        const OCR_Profile& L1 = F1.left_profile;
        const OCR_Profile& T1 = F1.top_profile;
        const OCR_Profile& R1 = F1.right_profile;
        const OCR_Profile& D1 = F1.bottom_profile;
        int accent;
        if (UCS::isvowel(c) && 2 * W1 > 3 * H1 && !T1.iscpit(50) && F1.height_profile.iscpit(50))
            accent = ':';
        else if (D1.minima(-1) == 2)
            accent = '^';
        else if (std::min(H1, W1) < 6 || (!R1.decreasing(1) && !T1.increasing(1))
                 || (!D1.decreasing(1) && !L1.increasing(1)))
            accent = '\'';
        else
            accent = '`';
        c = UCS::compose(c, accent);
        // With ASCII alone the accent is dropped again and the plain letter returned, except that
        // anything based on 'i' becomes 'i'.
        if (charset.only(OCR_Charset::ascii))
            c = UCS::base_letter(c) == 'i' ? 'i' : below.front().code;
    }
    if (c)
        add_guess(c, 0);
}

void OCR_Character::recognize13(const OCR_Charset& charset, const OCR_Rectangle& cb)
{
    const OCR_Block& b1 = block(0);
    const OCR_Block& b2 = block(1);
    const OCR_Block& b3 = block(2);
    const int H1 = b1.height(), W1 = b1.width();
    const int H2 = b2.height(), W2 = b2.width();
    const bool asciiOnly = charset.only(OCR_Charset::ascii);

    // The third block, read on its own, selects the case: a dot is tested first, then a wide
    // letter below two marks of similar height, then an 'o'.
    const std::vector<Guess> lowest = recognize_alone(2, charset, cb);
    int code = 0;
    if (hasCode(lowest, '.')) {
        const bool stacked = b2.top() >= b1.bottom() && b3.top() >= b2.bottom();
        // With the three blocks stacked, the middle one must be at least twice as wide as high, or
        // nothing is recorded. Blocks that are not stacked are taken as '%'.
        if (stacked)
            code = W2 >= 2 * H2 ? (asciiOnly ? '%' : 247) : 0;
        else
            code = '%';
    } else if (b3.right() - b3.left() >= 2 * std::max(W1, W2) && similar(H1, H2, 20, 2)
               && b3.bottom() - b3.top() >= 2 * std::max(H1, H2)) {
        code = lowest.empty() ? 0 : UCS::compose(lowest.front().code, ':');
        if (asciiOnly)
            code = code == 247 ? '%' : UCS::base_letter(code);
    } else if (hasCode(lowest, 'o')) {
        // Of the first two blocks, the one further left must have exactly one hole and the other
        // none, whichever order they are stored in.
        if ((b1.hcenter() < b2.hcenter() && b1.holes() == 1 && b2.holes() == 0)
            || (b2.hcenter() < b1.hcenter() && b2.holes() == 1 && b1.holes() == 0))
            code = '%';
    }
    if (code)
        add_guess(code, 0);
}

} // namespace OCR
