/*
 * Measures the ink of one block as run counts per column and row and as lists of horizontal and
 * vertical bars. The const methods fill mutable caches on the first call and return them
 * afterwards, so concurrent calls on one object need a lock outside it. A bar count of -1 means
 * not yet computed, which keeps a real count of zero from being worked out again. The rectangle
 * getters call the counting methods first, because those build the lists.
 */
#include "batch/ocr/feature/OcrFeatures.h"

#include "batch/ocr/feature/OcrBlock.h"

#include <algorithm>

namespace OCR {

// The profiles take the parameter block_, since members are built in declaration order and block
// is declared after them.
OCR_Features::OCR_Features(const OCR_Block& block_)
    : left_profile(block_, OCR_Profile::left),
      top_profile(block_, OCR_Profile::top),
      right_profile(block_, OCR_Profile::right),
      bottom_profile(block_, OCR_Profile::bottom),
      height_profile(block_, OCR_Profile::height),
      width_profile(block_, OCR_Profile::width),
      block(block_)
{
}

OCR_Features::~OCR_Features() = default;

const std::vector<int>& OCR_Features::hscan() const
{
    if (!hscan_done) {
        const int x0 = block.left(), x1 = block.right();
        const int y0 = block.top(), y1 = block.bottom();
        hscan_counts.assign(static_cast<std::size_t>(x1 - x0 + 1), 0);
        for (int x = x0; x <= x1; ++x) {
            int runs = 0;
            bool inRun = false;
            for (int y = y0; y <= y1; ++y) {
                const bool ink = block.cell(y, x) != 0;
                if (ink && !inRun)
                    ++runs;
                inRun = ink;
            }
            hscan_counts[static_cast<std::size_t>(x - x0)] = runs;
        }
        hscan_done = true;
    }
    return hscan_counts;
}

const std::vector<int>& OCR_Features::vscan() const
{
    if (!vscan_done) {
        const int x0 = block.left(), x1 = block.right();
        const int y0 = block.top(), y1 = block.bottom();
        vscan_counts.assign(static_cast<std::size_t>(y1 - y0 + 1), 0);
        for (int y = y0; y <= y1; ++y) {
            int runs = 0;
            bool inRun = false;
            for (int x = x0; x <= x1; ++x) {
                const bool ink = block.cell(y, x) != 0;
                if (ink && !inRun)
                    ++runs;
                inRun = ink;
            }
            vscan_counts[static_cast<std::size_t>(y - y0)] = runs;
        }
        vscan_done = true;
    }
    return vscan_counts;
}

int OCR_Features::hbars() const
{
    if (hbar_count >= 0)
        return hbar_count;

    const int x0 = block.left(), x1 = block.right();
    const int y0 = block.top(), y1 = block.bottom();
    const int lim = width_profile.max() / 2;

    // Longest ink run of each row, the first one on ties.
    struct Run {
        int len = 0, first = 0, last = 0;
    };
    std::vector<Run> runs(static_cast<std::size_t>(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y) {
        Run& best = runs[static_cast<std::size_t>(y - y0)];
        const char* cells = block.row_cells(y);
        int start = -1;
        // Going one column past the right edge supplies a blank that closes a run touching that
        // edge.
        for (int x = x0; x <= x1 + 1; ++x) {
            const bool ink = x <= x1 && (cells ? cells[x - x0] : block.cell(y, x)) != 0;
            if (ink && start < 0)
                start = x;
            if (!ink && start >= 0) {
                if (x - start > best.len)
                    best = Run{x - start, start, x - 1};
                start = -1;
            }
        }
    }
    auto lenOf = [&](int y) { return runs[static_cast<std::size_t>(y - y0)].len; };

    hbar_list.clear();
    int y = y0;
    while (y <= y1) {
        if (lenOf(y) <= lim) {
            ++y;
            continue;
        }
        const int barTop = y;
        int left = x1, right = x0;
        while (y <= y1 && lenOf(y) > lim) {
            const Run& run = runs[static_cast<std::size_t>(y - y0)];
            left = std::min(left, run.first);
            right = std::max(right, run.last);
            ++y;
        }
        int first = barTop, last = y - 1;
        // Rows at the top and bottom whose run is under two thirds of the bar's width are trimmed:
        // at width 30, w2 is 60, so a run of 19 goes (57) and one of 20 stays. If slanting leaves
        // each row too short, first passes last and no bar is added.
        const int w2 = 2 * (right - left + 1);
        while (first <= last && 3 * lenOf(first) < w2)
            ++first;
        while (last >= first && 3 * lenOf(last) < w2)
            --last;
        if (first <= last)
            hbar_list.emplace_back(left, first, right, last);
        // The row that closed the bar is not reconsidered.
        ++y;
    }
    hbar_count = static_cast<int>(hbar_list.size());
    return hbar_count;
}

int OCR_Features::vbars() const
{
    if (vbar_count >= 0)
        return vbar_count;

    const int x0 = block.left(), x1 = block.right();
    const int y0 = block.top(), y1 = block.bottom();
    const int H = y1 - y0 + 1;
    // The run length wanted of a full column: 17 for H = 20, and 36 for both 39 and 40.
    const int t = H - (H >= 40 ? H / 10 : 3);

    // Rows straight from the block's storage when it holds them whole.
    std::vector<const char*> rows(static_cast<std::size_t>(std::max(0, H)), nullptr);
    // A single row without direct storage sends all reads through block.cell.
    bool whole = true;
    for (int y = y0; y <= y1; ++y)
        whole = (rows[static_cast<std::size_t>(y - y0)] = block.row_cells(y)) != nullptr && whole;
    auto ink = [&](int y, int x) {
        return whole ? rows[static_cast<std::size_t>(y - y0)][x - x0] != 0 : block.cell(y, x) != 0;
    };

    enum Kind { weak, mid, high, full };
    // Longest vertical run in the column, leaving out the top and bottom rows. A blank cell with
    // ink to its left or right counts as ink, which bridges small nicks, but each fill in the
    // column is charged against the run: with t = 17, a run of 18 passes with 6 fills (36 >= 34)
    // and scores 0 with 7 (33).
    auto runValue = [&](int x) {
        if (H < 3)
            return 0;
        int longest = 0, current = 0, filled = 0;
        for (int y = y0 + 1; y <= y1 - 1; ++y) {
            bool counts = ink(y, x);
            if (!counts && ((x > x0 && ink(y, x - 1)) || (x < x1 && ink(y, x + 1)))) {
                counts = true;
                ++filled;
            }
            if (counts) {
                ++current;
                longest = std::max(longest, current);
            } else {
                current = 0;
            }
        }
        return 3 * (longest - filled) < 2 * t ? 0 : longest;
    };
    // With t = 17, runs up to 11 are weak, 12 is mid, 13 to 16 are high and 17 or more are full.
    auto classify = [&](int r) {
        if (3 * r < 2 * t)
            return weak;
        if (4 * r < 3 * t)
            return mid;
        if (r < t)
            return high;
        return full;
    };

    vbar_list.clear();
    // States 1 and 2 follow a mid or high column; 3 means a full column was seen, which a bar
    // needs. Repeated mid columns move start along, so the kinds mid, mid, high, full, mid, weak
    // give a bar from the second column to the fifth.
    int state = 0, start = x0;
    for (int x = x0; x <= x1; ++x) {
        const Kind kind = classify(runValue(x));
        switch (state) {
        case 0:
            if (kind != weak) {
                state = kind == mid ? 1 : kind == high ? 2 : 3;
                start = x;
            }
            break;
        case 1:
            if (kind == weak)
                state = 0;
            else if (kind == mid)
                start = x;
            else
                state = kind == high ? 2 : 3;
            break;
        case 2:
            state = kind == weak ? 0 : kind == mid ? 1 : kind == high ? 2 : 3;
            break;
        default:
            if (kind == weak) {
                vbar_list.emplace_back(start, y0, x - 1, y1);
                state = 0;
            }
            break;
        }
        // A bar reaching the last column has no weak column after it, so it is closed here.
        if (state == 3 && x == x1)
            vbar_list.emplace_back(start, y0, x1, y1);
    }
    vbar_count = static_cast<int>(vbar_list.size());
    return vbar_count;
}

const std::vector<OCR_Rectangle>& OCR_Features::hbar_rectangles() const
{
    hbars();
    return hbar_list;
}

const std::vector<OCR_Rectangle>& OCR_Features::vbar_rectangles() const
{
    vbars();
    return vbar_list;
}

} // namespace OCR
