// Feature tests for blocks with one hole: they compare the first hole's box
// with the block's and look at the background around the hole.
#include "batch/ocr/feature/OcrFeatures.h"

#include "batch/ocr/feature/OcrBlockBox.h"
#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>

namespace OCR {

namespace {

const int eAcute = 233;
const int degreeSign = 176;
const int atSign = 64;
const int oAcute = 243;
const int aAcute = 225;

// The first hole's box.
struct HoleBox {
    int hx0, hy0, hx1, hy1, hc;
    explicit HoleBox(const OCR_Rectangle& r)
        : hx0(r.left()), hy0(r.top()), hx1(r.right()), hy1(r.bottom()), hc((hx0 + hx1) / 2) {}
};

} // namespace

int OCR_Features::test_4ADQao(const OCR_Charset& charset, const OCR_Rectangle& charbox) const
{
    const OCR_Bitmap* hole = block.hole(0);
    if (!hole)
        return 0;
    const BlockBox b(block);
    const HoleBox h(*hole);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const int vc = (charbox.top() + charbox.bottom()) / 2;
    const int dl = h.hx0 - b.x0;
    const int dr = b.x1 - h.hx1;

    if (!PL.ispit() && PL.isflats() && PR.ispit())
        return 'D';

    if (!PR.isconvex()) {
        if (similar(dl, dr, 40, 1) && PT.minima(-1) == 2 && PB.minima(-1) == 2)
            return '#';
        if (PT.minima(-1) == 1 && PB.minima(-1) == 1) {
            const int r = block.seek_bottom(h.hy1, h.hc, false);
            const int u = block.seek_bottom(r, h.hc, true);
            if (latinEnabled(charset) && !PL.isconvex() && PB.isconvex() && u < b.y1)
                return eAcute;
            const int m = (u + r) / 2;
            if (m < b.y1 - 1 && !PL.isflats() && block.seek_left(m, h.hc, true) <= b.x0)
                return '4';
        }
        if (3 * (h.hx1 - h.hx0 + 1) <= b.x1 - b.x0) {
            const int c = vscan()[(h.hy0 + h.hy1) / 2 - b.y0];
            const int mb = PB.minima(-1);
            if (c == 3) {
                if (h.hy0 < b.yc && b.yc < h.hy1 && b.y1 - b.y0 < 3 * (h.hy1 - h.hy0 + 1)
                    && (mb == 2 || mb == 3) && !PL.ispit())
                    return 'm';
                if (dr < dl && PL.ispit() && hscan()[h.hc - b.x0] == 4)
                    return atSign;
            } else if (c == 4) {
                if (similar(dl, dr, 40, 1) && PL.ispit())
                    return atSign;
            }
        }
        if (PT.minima(-1) == 1 && PB.istip() && !PL.isconvex() && !PR.isctip(66))
            return 'A';
    }

    if (!similar(dl, dr, 50, 1)) {
        if (dr < dl && PR.ispit() && PT.minima(-1) == 1 && PB.minima(-1) == 1)
            return 'D';
        return 0;
    }

    if (!PB.isconvex() && PR.ispit() && PB[PB.pos(5)] <= std::min(b.W, b.H) / 30)
        return 'D';
    if (PB.minima(-1) < 2 && PR.minima(-1) < 2)
        return vc <= b.row(80) ? 'o' : degreeSign;
    if (b.H * b.W <= 4 * (h.hy1 - h.hy0 + 1) * (h.hx1 - h.hx0 + 1) || PT.ispit() || PL.ispit())
        return 'Q';
    return 0;
}

int OCR_Features::test_6abd(const OCR_Charset& charset) const
{
    const OCR_Bitmap* hole = block.hole(0);
    if (!hole)
        return 0;
    const BlockBox b(block);
    const HoleBox h(*hole);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const bool latin = latinEnabled(charset);
    const bool narrowHole = 3 * (h.hx1 - h.hx0 + 1) <= b.x1 - b.x0;

    if (narrowHole
        && !(PB.minima(b.H / 4) == 1 && PT.minima((h.hy0 + h.hy1) / 2 - b.y0) == 1))
        return 0;

    // The white row above the stroke over the hole.
    int c = h.hc;
    int t = block.seek_top(h.hy0, c, false) - 1;
    if (t <= b.y0) {
        c = (h.hx1 - h.hx0 + 1 < b.x1 - h.hx1) ? h.hx1 + 1 : h.hx1;
        t = block.seek_top(h.hy0, c, false) - 1;
        if (t <= b.y0)
            return 0;
    }

    const int yb = h.hy0 - (b.y1 - h.hy1);
    bool open = block.seek_right(yb - 1, h.hx1, true) >= b.x1;
    if (!open)
        open = block.seek_right(t, c, true) >= b.x1;

    if (!block.escape_right(t, c)) {
        if (block.escape_left(t, c)) {
            const int s = block.seek_top(block.seek_top(h.hy0, h.hx0, false) - 1, h.hx0, true);
            if (s <= b.y0)
                return (latin && open) ? oAcute : 'd';
            if (latin && t > b.yc && block.seek_top(t, c, true) > b.row(20))
                return aAcute;
            return 'a';
        }
        if (narrowHole && h.hy0 < b.yc && vscan()[b.yc - b.y0] == 3 && !PL.isconvex())
            return 'm';
        int v = 0;
        if (block.top_hook(&v) && v >= 1)
            return 's';
        return 0;
    }

    // The white above the hole opens to the right.
    bool toBowl = false;
    const int a = PL[yb - b.y0];
    const int bl = PL[h.hy0 - b.y0];
    if (a > b.W / 30 + 1 + bl) {
        const int k = std::min(b.W / 4, a - 1);
        if (yb <= b.y0 + PT[k]) {
            if (open && latin
                && (h.hx1 <= b.x1 - PR[PR.pos(5)] || PL[h.hy0 - b.y0] <= (b.x1 - b.x0) * 5 / 100))
                return oAcute;
            toBowl = true;
        }
    }
    if (!toBowl && PL.ispit() && PB.ispit()) {
        const int s = block.seek_top(block.seek_top(h.hy0, h.hx1 + 1, false) - 1, h.hx1 + 1, true);
        if (s > b.y0)
            return '6';
    }

    const int m = (b.x1 + h.hx1) / 2;
    const int s = block.seek_top(block.seek_top(h.hy0, m, false) - 1, m, true);
    if (s <= b.y0)
        return 'b';

    const int tops = PT.minima(b.H / 2);
    if (tops == 1)
        return 's';
    if (tops == 2)
        return 'k';
    return 0;
}

int OCR_Features::test_49ARegpq(const OCR_Rectangle& charbox) const
{
    const OCR_Bitmap* hole = block.hole(0);
    if (!hole)
        return 0;
    const BlockBox b(block);
    const HoleBox h(*hole);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;

    if (PB.minima(b.H / 10) == 2 && PB.isctip(50) && PT.minima(-1) == 1)
        return (!PT.isvpit() && !PR.decreasing(1)) ? 'R' : 'A';

    // The first row below the stroke under the hole.
    int c = h.hc;
    int r = block.seek_bottom(h.hy1, c, false) + 1;
    if (r >= b.row(90)) {
        c = h.hx0;
        r = block.seek_bottom(h.hy1, c, false) + 1;
    }
    if (r >= b.y1)
        return 0;

    if (block.escape_right(r, c)) {
        if ((PL.ispit() && block.seek_bottom(r, h.hx1, true) < b.y1)
            || (PL.isconvex() && block.seek_bottom(r, h.hc, true) < b.y1))
            return 'e';
        if (!PB.ispit())
            return 'p';
        const int s = block.seek_bottom(r, h.hx1, true);
        if (s >= b.row(75))
            return s >= b.y1 ? 'p' : 'e';
        return 'g';
    }

    if (!block.escape_left(r, c))
        return 0;

    // Profiles of the hole itself; they live on this frame only.
    const OCR_Profile holeLeft(*hole, OCR_Profile::left);
    const OCR_Profile holeTop(*hole, OCR_Profile::top);

    if (vbars() == 1) {
        const OCR_Rectangle& vb0 = vbar_rectangles()[0];
        if (b.xc < (vb0.left() + vb0.right()) / 2 && holeLeft.decreasing(1)
            && holeTop.decreasing(1))
            return '4';
    }
    if (PR.isconvex() && PR.ispit() && PR.minima(-1) == 1 && PT.ispit()
        && b.row(80) < charbox.bottom())
        return '9';

    int v = 0;
    if (block.bottom_hook(&v) && v >= 1) {
        if (h.hy1 < b.yc && h.hx1 + 1 < b.x1
            && (!block.cell(h.hy1 + 1, h.hx1 + 1) || !block.cell(h.hy1 + 1, h.hx1 + 2)
                || PR.isctip(50)))
            return 's';
        return 'g';
    }

    if (r > b.row(85) && PT.ispit())
        return 'Q';
    const int s = block.seek_bottom(r, c, true);
    if (s < b.y1 && PR.increasing((s + r) / 2 - b.y0))
        return 'g';
    if (PB.minima(-1) != 1)
        return 0;
    if (h.hy1 - h.hy0 < charbox.bottom() - charbox.top())
        return 'q';
    return 'Q';
}

} // namespace OCR
