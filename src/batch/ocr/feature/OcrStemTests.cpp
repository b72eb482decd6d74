// Feature tests for hole-free blocks built from stems and arms:
// x ^ w h k n, l t f r x T, and v u y Y w H N M K ~.
#include "batch/ocr/feature/OcrFeatures.h"

#include "batch/ocr/feature/OcrBlockBox.h"
#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>
#include <cstdlib>

namespace OCR {

// Tries its rules in order and returns 0 when none fits. After the profile test for x, it locates
// the opening at the bottom, probes upward from it through the stroke above, and uses the row
// where that probe ends to separate w, k and h from w and n.
int OCR_Features::test_hknwx() const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;

    if (PT.minima(b.H / 8) == 2 && PB.minima(b.H / 2) == 1
        && ((PL.istip() && PR.istip()) || (PL.isconcave() && PR.isconcave())))
        return 'x';

    // The deepest opening from the bottom in the middle columns.
    int c = PB[PB.pos(40)], d = PB.pos(40);
    // The strict comparison keeps the first of several equally deep positions.
    for (int i = PB.pos(40) + 1; i <= PB.pos(60); ++i) {
        if (PB[i] > c) {
            c = PB[i];
            d = i;
        }
    }
    // Turns the profile depth into a page row: with b.y1 = 50 and depth 20, g is 31. The check
    // below refuses openings that are too shallow (g past b.row(90)) or that run up to b.y0.
    const int g = b.y1 - c + 1;
    if (!(b.y0 < g && g <= b.row(90)))
        return 0;

    // d is a profile index, so b.x0 is added to get a page column. m steps back one column from
    // where the seek stopped, unless it never moved.
    const int l = block.seek_right(g, b.x0 + d, true);
    const int m = l > b.x0 + d ? l - 1 : l;
    const int o = block.seek_top(g, m, true);

    if (PT.ispit() && b.x1 - b.x0 >= b.y1 - b.y0 && PL.decreasing(1) && PR.decreasing(1))
        return '^';

    // Starts just above the row found by the previous seek and looks for the other side of that
    // stroke, so u and o bracket it.
    const int u = block.seek_top(o - 1, m, false);

    // The stroke ends well below the top. From here each path returns: two or three minima leave
    // only w, a single one leaves k or h, and other counts give 0.
    if (u > b.row(20)) {
        const int v = PT.minima(b.H / 5);
        if (v == 2 || v == 3) {
            if (PT.minima(-1) <= 1)
                return 0;
            if (PR[PR.pos(25)] <= b.W / 4 && (!PL.istpit() || PR.minima(-1) == 1))
                return 'w';
            return 0;
        }
        if (v == 1)
            return PR.isctip(66) ? 'k' : 'h';
        return 0;
    }

    // Reached only when u is at or above b.row(20). A stroke that spans the centre row at m gives
    // w a second chance before n is considered.
    if (similar(b.H, b.W, 40, 1) && b.yc < o && u < b.yc) {
        // The level mixes a page row with profile values, as the rule has it.
        if (PT.minima(b.H / 5) == 2 && PB.minima(u + 1) == 3)
            return 'w';
    }
    if (PT.minima(b.H / 4) != 1)
        return 0;
    if (b.y1 - b.y0 < b.x1 - b.x0 || similar(b.H, b.W, 40, 1))
        return 'n';
    return 0;
}

// Starts with hook-based rules for l, t and f, then tries an open r, and from there on works
// relative to a single vertical bar. Rules run from specific to general, so moving one changes
// which letter wins.
int OCR_Features::test_frst(const OCR_Rectangle& charbox) const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;

    if (!(PB.minima(b.H / 4) == 1 && PT.minima(b.H / 2) == 1 && PB.minima(b.H / 2) == 1))
        return 0;
    const int a = PT.minima(b.H / 4);
    // Cleared once a top hook is found that did not make an f; the t rule further down needs it
    // still set.
    bool f = true;

    if (a == 1) {
        // Reset to 0 when no hook is reported, so that bh == 0 can stand for "no bottom hook" in
        // the f test. The sign matters: with b.H = 20 the l and t rules need bh of -11 or lower.
        int bh = 0;
        if (!block.bottom_hook(&bh))
            bh = 0;
        else if (b.H < -2 * bh) {
            // The test for zero bars comes first so that entry 0 is read only when a bar exists.
            if (b.H >= 3 * PW.max()
                && (hbars() == 0 || hbar_rectangles()[0].bottom() < b.row(20)))
                return 'l';
            if (b.x1 - b.x0 >= 2 * PW[PW.pos(6)] && (hbars() == 1 || hbars() == 2)) {
                const OCR_Rectangle& hb0 = hbar_rectangles()[0];
                if (hb0.top() >= b.row(15) && hb0.bottom() < b.yc
                    && similar(hb0.width(), PW.max(), 10, 1))
                    return 't';
            }
        }
        // The f rule needs a hook above two thirds of b.H: with b.H = 30, th must be at least 21.
        int th = 0;
        if (block.top_hook(&th)) {
            if (2 * b.H < 3 * th && b.y1 - b.y0 >= 2 * PW.max()
                && PT.iminimum(0, -1) > PT.pos(50) && PB.iminimum(0, -1) <= PB.pos(50)
                && (bh == 0 || PR.increasing(PR.pos(50))))
                return 'f';
            // Two hooks that are both positive and over half of b.H match no letter here.
            if (b.H < 2 * bh && b.H < 2 * th)
                return 0;
            f = false;
        }
    }

    if (b.W < 2 * PR[PR.pos(50)] && b.H < 2 * PB[PB.pos(50)] && PT.isctip(50))
        return 'r';

    // All later rules depend on this: it makes entry 0 of the vertical bars valid, and the next
    // check requires the bar's centre not to lie right of b.xc.
    if (!(a == 1 && vbars() == 1))
        return 0;
    const OCR_Rectangle& vb0 = vbar_rectangles()[0];
    if (!(vb0.width() >= 2 && b.xc >= (vb0.left() + vb0.right()) / 2))
        return 0;

    // e falls left of b.x1 only if the right profile is at least 3 at its middle; a value of 3
    // gives b.x1 - 1.
    const int e = b.x1 + 2 - PR[PR.pos(50)];
    if (e < b.x1) {
        const int h = block.seek_bottom(b.yc, e, true);
        if (h >= b.y1 || block.escape_bottom(h - 1, e)) {
            // Three minima on the right end the search here, as f or as nothing.
            if (PR.minima(-1) == 3)
                return PR.minima(b.W / 8) < 3 ? 'f' : 0;
            if (similar(b.H, b.W, 40, 1)) {
                if (PT.minima(b.H / 8) == 2 && PB.minima(b.H / 8) == 2)
                    return 'x';
                // The first ink right of the stroke through the centre column,
                // sought from one past that stroke's end.
                const int l = b.row(75);
                const int m = block.seek_right(l, block.seek_right(l, b.xc, false) + 1, true);
                if (m >= b.x1) {
                    if (PL.isconvex() && (e > b.column(60) || h < b.y1))
                        return 0;
                    // Chooses the bar that could top a T: a lone one, or the first of two when the
                    // second sits at the bottom and is under two thirds as wide, such as 13
                    // against 20. Without such a bar the shape is taken as r.
                    const int bars = hbars();
                    const std::vector<OCR_Rectangle>& hb = hbar_rectangles();
                    const OCR_Rectangle* bar = nullptr;
                    if (bars == 1)
                        bar = &hb[0];
                    else if (bars == 2 && hb[1].bottom() >= b.y1 - 1
                             && 3 * hb[1].width() < 2 * hb[0].width())
                        bar = &hb[0];
                    if (!bar)
                        return 'r';
                    if (b.y0 + 1 >= bar->top() && b.H >= 4 * bar->height()
                        && b.x1 - b.x0 < 4 * PL[PL.pos(50)])
                        return 'T';
                    return 'r';
                }
            }
        }
        if (similar(b.H, b.W, 40, 1) && vscan()[PL.pos(15)] == 3 && vscan()[PL.pos(85)] == 3
            && block.seek_right(h - 1, e, true) < b.x1 && PL.isctip(50))
            return 'x';
    }

    if (4 * b.W < 3 * b.H && b.x0 < vb0.left() && PR.minima(-1) < 3) {
        // std::max keeps the probe column from passing b.x1 when the profile value is 0.
        if (block.escape_bottom(b.yc, b.x1 - std::max(0, PR[PR.pos(50)] - 1))) {
            if (b.W < 2 * PW.max()) {
                // A right minimum at or beyond pos(20) settles the matter as t or nothing; only an
                // earlier one goes on to r and f.
                const int u = PR.iminimum(0, -1);
                if (u >= PR.pos(20))
                    return (f && !PR.isconvex() && PB.minima(b.H / 3) == 1) ? 't' : 0;
                if (PR.increasing(PR.pos(20)) || PB.increasing(1) || PT.minima(1) == 2)
                    return 'r';
                if (PR.minima(-1) == 1) {
                    if (b.y1 - b.y0 < charbox.bottom() - charbox.top()
                        || PT.iminimum(0, -1) > PT.pos(50))
                        return 'r';
                }
                if (3 * b.H >= 5 * b.W)
                    return 'f';
            }
        } else if (3 * PW[PW.pos(6)] < 2 * b.W && PT.ispit()
                   && PL.iminimum(0, -1) < PL.pos(40)) {
            return 't';
        }
    }

    // Last resort for shapes the rules above left open: if the downward seek reaches b.y1, the
    // count of right minima picks f or r.
    const int o = block.seek_bottom(b.yc, b.column(60) + 1, true);
    if (o >= b.y1)
        return PR.minima(-1) == 2 ? 'f' : 'r';

    if (b.xc >= vb0.right() && hbars() == 1 && hbar_rectangles()[0].bottom() >= b.y1 - 1
        && PL.istip() && PR.istip() && !block.escape_top(b.yc, b.column(75)))
        return 'r';
    return 0;
}

// Needs two minima in the top profile, then splits on the bottom one: one opening leads to v, u, y
// and Y, two lead to w, H, u, N, M and K. Both branches return on every path, so only blocks that
// enter neither reach the ~ and M tests at the end.
int OCR_Features::test_HKMNUuvwYy(const OCR_Rectangle& charbox) const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;

    if (!(PT.minima(b.H / 5) == 2 && PT.minima(b.H / 4) == 2 && PT.isctip(50)))
        return 0;

    // Very wide or very low blocks skip both main branches.
    const bool tall = b.x1 - b.x0 < 2 * b.H && b.y1 - b.y0 >= 9;
    if (tall && PB.minima(b.H / 5) == 1) {
        // One opening at the bottom.
        const int c = PL.min(PL.pos(90), -1);
        if (c >= 2 && PB.isvpit() && PT.minima(b.H / 2) == 2 && c >= PL[PL.pos(75)])
            return 'v';

        int v = 0;
        if (block.bottom_hook(&v)) {
            // A hook of at most an eighth of b.H counts as nearly none, leaving v or u; one over
            // half of b.H leaves only y.
            if (std::abs(v) <= b.H / 8) {
                if (vscan()[b.H / 4] > 2)
                    return 'v';
                if (PB.isconvex()) {
                    // Tells v from u by steady narrowing: each step must lose more than a tenth,
                    // as in 40, 35, 31.
                    if (10 * PW[PW.pos(50)] < 9 * PW[PW.pos(30)]
                        && 10 * PW[PW.pos(70)] < 9 * PW[PW.pos(50)])
                        return 'v';
                    return 'u';
                }
            }
            if (v > b.H / 2)
                return PB.minima(b.H / 2) == 1 ? 'y' : 0;
        }

        const int d = PR.min(PR.pos(90), -1);
        const int e = PL.max(PL.pos(70), PL.pos(90));
        const int g = PR.max(PR.pos(70), PR.pos(90));
        // Lies two thirds of the way from c to b.W - d: with b.W = 30, c = 6 and d = 12 it is 14.
        // The second Y rule compares it with the midpoint between e and b.W - g, which admits a Y
        // whose foot is off centre.
        const int k = (c + 2 * (b.W - d)) / 3;

        if (PB.ispit() && 7 * (PT.max() - PT.min()) < 4 * b.H
            && b.x1 - b.x0 >= 2 * PW[PW.pos(70)]) {
            if (similar(c, d, 20, 1)
                && 5 * (PR[PR.pos(70)] + PL[PL.pos(70)]) >= 4 * (PR[PR.pos(98)] + PL[PL.pos(98)]))
                return 'Y';
            if (c < d && c > 1 && k >= (b.W + e - g) / 2 && !PR.increasing(1))
                return 'Y';
        }

        if (block.escape_top(b.row(60), b.xc) && !PL.istip())
            return 'u';

        if (c <= d && !PL.increasing(PL.pos(50))) {
            if ((2 * c < d || charbox.bottom() <= b.row(90))
                && (PT.minima(b.H / 2) == 1 || PL.imaximum() > b.H / 2))
                return 'y';
        }

        // The foot nearly touches the left side, so only a v can still match, and only under
        // stricter conditions.
        if (c < 2) {
            if (b.x1 - b.x0 < 2 * (b.W - d - c) || !PR.increasing(1))
                return 0;
            return PT.minima(b.H / 2) == 2 ? 'v' : 0;
        }
        if (!PB.ispit())
            return 0;
        return PT.minima(b.H / 3) == 2 ? 'v' : 0;
    }

    if (tall && PB.minima(-1) == 2 && PB.isctip(50)) {
        // Two openings at the bottom.
        const int q = std::min(b.W, b.H) / 30 + 1;
        const int bm = PB[PB.pos(50)];
        const int lm = PL[PL.pos(50)];
        const int rm = PR[PR.pos(50)];

        if (similar(lm, rm, 80, 2) && b.x1 - b.x0 >= 4 * lm && b.x1 - b.x0 >= 4 * rm) {
            if (rm > 1 && lm > 1 && PL.increasing(1) && PR.increasing(1))
                return 'w';
            if (hbars() == 1 && vbars() == 2) {
                const OCR_Rectangle& hb0 = hbar_rectangles()[0];
                const std::vector<OCR_Rectangle>& vb = vbar_rectangles();
                // The bar must lie within a tenth of b.H and b.W of the centre and meet both
                // vertical bars; h_distance is 0 when the column ranges overlap or share an edge.
                if (3.5 * hb0.height() < b.H && 10 * hb0.v_distance(b.yc) <= b.H
                    && 10 * hb0.h_distance(b.xc) <= b.W && hb0.h_distance(vb[0]) == 0
                    && hb0.h_distance(vb[1]) == 0)
                    return 'H';
            }
            if (vscan()[PR.pos(60)] == 4 || vscan()[PR.pos(70)] == 4) {
                const int fifth = static_cast<int>(0.2f * static_cast<float>(b.W));
                if (PR[PR.pos(87)] >= fifth && PL[PL.pos(87)] >= fifth)
                    return 'w';
            }
            const int vcount = vbars();
            if (vcount <= 2 || (vcount == 3 && b.y1 - b.y0 >= b.x1 - b.x0)) {
                if (PT.minima(b.H / 2) < 3 && PT.minima(2 * b.H / 5) < 3 && !PL.istpit()
                    && 4 * std::abs(PR[PR.pos(20)] - PR[PR.pos(80)]) <= b.W) {
                    // Only the part up to b.xc is examined, which separates u from N. It is u when
                    // the seek down its right edge passes mid-height and the bottom hook is
                    // negative and over half its height; otherwise N.
                    const OCR_Bitmap half(block, OCR_Rectangle(b.x0, b.y0, b.xc, b.y1));
                    const int s = half.seek_bottom(half.top(), half.right(), true);
                    int hv = 0;
                    if (s > (half.top() + half.bottom()) / 2 && half.bottom_hook(&hv)
                        && half.height() < -2 * hv)
                        return 'u';
                    return 'N';
                }
            }
        }
        if (PB.minima(std::max(bm + q, b.H / 4)) == 3)
            return 'M';
        // K is lopsided: its left margin is under a quarter of b.W and its right one over. With
        // b.W = 40, margins of 2 and 12 qualify.
        if (3 * lm < 2 * rm && lm < b.W / 4 && b.W / 4 < rm && PR.isctip(50)
            && PT.minima(b.H / 8) == 2)
            return 'K';
        return 0;
    }

    // Accepts only flat shapes: with b.H = 10, b.W must be at least 26.
    if (PB.minima(-1) < 3 && 5 * b.H < 2 * b.W)
        return '~';
    if (PB.minima(-1) == 3)
        return 'M';
    return 0;
}

} // namespace OCR
