/*
 * Reduces a bitmap to one number per row or column, either the distance from a side to the first
 * ink or the extent of the ink, and answers questions about the shape of that curve. The numbers
 * are computed on first use and then kept, as are the mean, the extremes and several yes or no
 * answers, so later changes to the bitmap are not seen. Methods call size() or values() before
 * touching at() or limit, because that call fills them. Low values mean ink close to the side, so
 * a dip in the curve is a bulge in the shape.
 */
#include "batch/ocr/feature/OcrProfile.h"

#include "batch/ocr/feature/OcrBitmap.h"

#include <algorithm>
#include <cstdlib>

namespace OCR {

OCR_Profile::OCR_Profile(const OCR_Bitmap& bitmap_, Type type_)
    : bitmap(bitmap_), type(type_)
{
    // -1 marks an answer not yet computed; cached() replaces it by 0 or 1.
    std::fill(answers, answers + answer_count, static_cast<signed char>(-1));
}

// Fills data with one entry per row for left, right and width, or per column for the others. It
// also sets limit to the length of the scanned line, which is at least 0 and so marks the profile
// as built.
void OCR_Profile::initialize() const
{
    const int x0 = bitmap.left(), y0 = bitmap.top();
    const int x1 = bitmap.right(), y1 = bitmap.bottom();
    const int W = std::max(0, x1 - x0 + 1), H = std::max(0, y1 - y0 + 1);
    const bool perRow = type == left || type == right || type == width;
    const int n = perRow ? H : W;
    limit = (type == left || type == right || type == width) ? W : H;
    data.assign(static_cast<std::size_t>(n), 0);

    // Rows read straight from the bitmap's storage when it holds them whole.
    std::vector<const char*> rows(static_cast<std::size_t>(H), nullptr);
    bool whole = true;
    // The assignment stands before the && so that each row's pointer is stored even after an
    // earlier row gave null. Columns use the pointers only if all rows have one; rows decide one
    // by one.
    for (int i = 0; i < H; ++i)
        whole = (rows[static_cast<std::size_t>(i)] = bitmap.row_cells(y0 + i)) != nullptr && whole;
    // The first and the last k below count where ink(k) holds; -1 for none.
    auto span = [](int count, int& first, int& last, auto ink) {
        for (int k = 0; k < count; ++k)
            if (ink(k)) {
                first = k;
                break;
            }
        if (first >= 0)
            for (int k = count - 1; k >= 0; --k)
                if (ink(k)) {
                    last = k;
                    break;
                }
    };

    for (int i = 0; i < n; ++i) {
        int first = -1, last = -1;
        if (perRow) {
            const int y = y0 + i;
            if (const char* cells = rows[static_cast<std::size_t>(i)])
                span(W, first, last, [cells](int k) { return cells[k] != 0; });
            else
                span(W, first, last, [&](int k) { return bitmap.cell(y, x0 + k) != 0; });
        } else {
            const int x = x0 + i;
            if (whole)
                span(H, first, last, [&](int k) { return rows[static_cast<std::size_t>(k)][i] != 0; });
            else
                span(H, first, last, [&](int k) { return bitmap.cell(y0 + k, x) != 0; });
        }
        int value = 0;
        // For a row of 10 cells with ink from 2 to 6, left is 2, right is 10 - 1 - 6 = 3 and width
        // is 5. A line without ink gives the full limit as a distance but 0 as an extent.
        switch (type) {
        case left:
        case top:
            value = first >= 0 ? first : limit;
            break;
        case right:
        case bottom:
            value = first >= 0 ? limit - 1 - last : limit;
            break;
        case height:
        case width:
            value = first >= 0 ? last - first + 1 : 0;
            break;
        }
        data[static_cast<std::size_t>(i)] = value;
    }
}

const std::vector<int>& OCR_Profile::values() const
{
    // A negative limit means that nothing has been computed yet.
    if (limit < 0)
        initialize();
    return data;
}

int OCR_Profile::size() const
{
    return static_cast<int>(values().size());
}

int OCR_Profile::get_limit() const
{
    // Called for its effect: limit is valid only after the data is built.
    values();
    return limit;
}

// Clamps the index to the nearest end, so callers may pass positions slightly outside; an empty
// profile gives 0.
int OCR_Profile::operator[](int i) const
{
    const int n = size();
    if (n == 0)
        return 0;
    return at(std::min(std::max(i, 0), n - 1));
}

// Turns a percentage into an index, rounding down: with 41 entries, pos(40) is 40 * 40 / 100 = 16.
int OCR_Profile::pos(int p) const
{
    const int n = size();
    return n == 0 ? 0 : p * (n - 1) / 100;
}

// Rounds down. The call to size() fills data before the sum, and an empty profile gives 0 without
// a division.
int OCR_Profile::mean() const
{
    if (cached_mean < 0) {
        const int n = size();
        long long sum = 0;
        for (int v : data)
            sum += v;
        cached_mean = static_cast<int>(n < 2 ? sum : sum / n);
    }
    return cached_mean;
}

int OCR_Profile::max() const
{
    if (cached_max < 0) {
        values();
        cached_max = data.empty() ? 0 : *std::max_element(data.begin(), data.end());
    }
    return cached_max;
}

int OCR_Profile::min() const
{
    if (cached_min < 0) {
        values();
        cached_min = data.empty() ? 0 : *std::min_element(data.begin(), data.end());
    }
    return cached_min;
}

// A negative or too large last stands for the end of the profile. An empty range gives 0.
int OCR_Profile::max(int first, int last) const
{
    const int n = size();
    if (last < 0 || last >= n)
        last = n - 1;
    int best = 0;
    for (int i = std::max(first, 0); i <= last; ++i)
        best = std::max(best, at(i));
    return best;
}

int OCR_Profile::min(int first, int last) const
{
    const int n = size();
    if (last < 0 || last >= n)
        last = n - 1;
    // Starting from limit makes an empty range answer limit; size() above has already set it.
    int best = limit;
    for (int i = std::max(first, 0); i <= last; ++i)
        best = std::min(best, at(i));
    return best;
}

int OCR_Profile::area(int first, int last) const
{
    const int n = size();
    if (last < 0 || last >= n)
        last = n - 1;
    int sum = 0;
    for (int i = std::max(first, 0); i <= last; ++i)
        sum += at(i);
    return sum;
}

// True if the values do not fall from i to the end and rise by at least 2 in total. Neither end is
// accepted as a starting point.
bool OCR_Profile::increasing(int i) const
{
    const int n = size();
    if (i <= 0 || i >= n - 1)
        return false;
    if (at(n - 1) - at(i) <= 1)
        return false;
    for (int j = i + 1; j < n; ++j)
        if (at(j) < at(j - 1))
            return false;
    return true;
}

// Like increasing, but tolerant at the far end: the last q values are left out of the step check
// and the drop must exceed q. For 60 entries and limit 40, q is 40 / 20 + 1 = 3.
bool OCR_Profile::decreasing(int i) const
{
    const int n = size();
    const int q = std::min(n, limit) / 20 + 1;
    if (i < 0 || 2 * q >= n - i)
        return false;
    if (at(i) - at(n - q) <= q)
        return false;
    for (int j = i + 1; j < n - q; ++j)
        if (at(j) > at(j - 1))
            return false;
    return true;
}

// Counts the dips below level. A level of 0 or less stands for the mean, but at least 2, which is
// what callers ask for with -1.
int OCR_Profile::minima(int level) const
{
    const int n = size();
    if (level <= 0)
        level = std::max(2, mean());
    // Two thresholds keep small ripples from splitting a dip. With limit 100 and level 20, a dip
    // opens below 19 and closes above 21. If low is not positive, no value could open a dip, and
    // the answer is 1.
    const int low = level - (limit / 40 + 1) / 2;
    const int high = level + limit / 80;
    if (n == 0)
        return 0;
    if (low <= 0)
        return 1;
    int count = 0;
    bool open = false;
    for (int i = 0; i < n; ++i) {
        if (open) {
            if (at(i) > high)
                open = false;
        } else if (at(i) < low) {
            open = true;
            ++count;
        }
    }
    return count;
}

// Gives the position of the lowest point in dip k, counted from 0. It answers 0 if there is no
// such dip, so the result alone does not tell that from a dip at index 0.
int OCR_Profile::iminimum(int k, int level) const
{
    const int n = size();
    if (n < 1 || k < 0)
        return 0;
    if (level < 2)
        level = std::max(2, mean());
    int count = 0, first = 0, last = n - 1;
    bool open = false, found = false;
    for (int i = 0; i < n && !found; ++i) {
        if (!open) {
            if (at(i) < level) {
                open = true;
                ++count;
                first = i;
            }
        } else if (at(i) > level) {
            if (count == k + 1) {
                last = i - 1;
                found = true;
            } else {
                open = false;
            }
        }
    }
    if (count < k + 1)
        return 0;
    // The scan stops inside dip k + 1 or ends with it open: [first, last].
    int smallest = at(first), lo = first, hi = first;
    for (int i = first; i <= last; ++i) {
        if (at(i) < smallest) {
            smallest = at(i);
            lo = hi = i;
        } else if (at(i) == smallest) {
            hi = i;
        }
    }
    // Takes the middle between the first and last lowest entries. For 5 1 1 1 5 the level is 2,
    // the dip covers indices 1 to 3 and the answer is 2.
    return (lo + hi) / 2;
}

// Gives the middle of the highest stretch, ignoring m entries at each end when looking for the
// peak. With the peak first reached at index 2 and the first lower value at 5, the answer is (2 +
// 5 - 1) / 2 = 3.
int OCR_Profile::imaximum() const
{
    const int n = size();
    const int m = n / 30 + 1;
    int best = 0, j = 0;
    for (int i = m; i < n - m; ++i)
        if (at(i) > best) {
            best = at(i);
            j = i;
        }
    int e = n;
    for (int i = j + 1; i < n; ++i)
        if (at(i) < best) {
            e = i;
            break;
        }
    return (j + e - 1) / 2;
}

// Runs the given test once and keeps its answer. Tests that take an argument are not stored this
// way, since their result depends on it.
bool OCR_Profile::cached(Answer which, bool (OCR_Profile::*compute)() const) const
{
    if (answers[which] < 0)
        answers[which] = (this->*compute)() ? 1 : 0;
    return answers[which] == 1;
}

bool OCR_Profile::isconcave() const { return cached(answer_concave, &OCR_Profile::computeConcave); }
bool OCR_Profile::isconvex() const { return cached(answer_convex, &OCR_Profile::computeConvex); }
bool OCR_Profile::isflat() const { return cached(answer_flat, &OCR_Profile::computeFlat); }
bool OCR_Profile::isflats() const { return cached(answer_flats, &OCR_Profile::computeFlats); }
bool OCR_Profile::ispit() const { return cached(answer_pit, &OCR_Profile::computePit); }
bool OCR_Profile::istpit() const { return cached(answer_tpit, &OCR_Profile::computeTpit); }
bool OCR_Profile::isupit() const { return cached(answer_upit, &OCR_Profile::computeUpit); }
bool OCR_Profile::isvpit() const { return cached(answer_vpit, &OCR_Profile::computeVpit); }
bool OCR_Profile::istip() const { return cached(answer_tip, &OCR_Profile::computeTip); }

// Tests for a single hump: the highest values lie in the middle half, with no fall before their
// midpoint and no rise after it. The outer tenth at each end is ignored.
bool OCR_Profile::computeConcave() const
{
    const int n = size();
    if (n <= 4)
        return false;
    const int last = n - 1;
    const int from = last * 10 / 100, to = last * 90 / 100;
    int M = at(from), d = from, e = from;
    for (int i = from; i <= to; ++i) {
        if (at(i) > M) {
            M = at(i);
            d = e = i;
        } else if (at(i) == M) {
            e = i;
        }
    }
    if (d > e || d < last * 25 / 100 || e > last * 75 / 100 || at(from) >= M || at(to) >= M)
        return false;
    const int h = (d + e) / 2;
    for (int j = from; j <= h - 1; ++j)
        if (at(j + 1) < at(j))
            return false;
    for (int j = h + 1; j <= to; ++j)
        if (at(j - 1) < at(j))
            return false;
    return true;
}

// Tests for a rounded bulge: the curve starts high, drops to a low floor around the middle and
// climbs again, bending one way throughout.
bool OCR_Profile::computeConvex() const
{
    const int n = size();
    if (n <= 8 || limit <= 4)
        return false;
    const int last = n - 1;
    int smallestStep = limit, largestStep = -limit, a = 0, b = 0;
    int lowest = limit, f = 0, g = 0;
    // Finds the steepest fall, at a, and the steepest rise, ending at b. On ties the first fall
    // and the last rise win, which puts a and b as far apart as possible.
    for (int i = 0; i <= n - 2; ++i) {
        const int delta = at(i + 1) - at(i);
        if (delta < smallestStep) {
            smallestStep = delta;
            a = i;
        }
        if (delta >= largestStep) {
            largestStep = delta;
            b = i + 1;
        }
    }
    // Locates the floor from f to g, leaving out index 0.
    for (int i = 1; i <= n - 1; ++i) {
        if (at(i) < lowest) {
            lowest = at(i);
            f = g = i;
        } else if (at(i) == lowest) {
            g = i;
        }
    }
    // The fall must come in the first quarter and the rise in the last. The floor may take at most
    // two thirds of the length and must keep clear of both ends.
    if (!(a < b && a < last * 25 / 100 && b > last * 75 / 100 && largestStep > 0 && smallestStep < 0
          && at(a) > 1 && at(b) > 1 && std::min(n, limit) < 3 * (at(a) + at(b))
          && 3 * (g - f + 1) <= 2 * n && 2 * a < f && n + g <= 2 * b && f >= last * 10 / 100
          && g <= last * 90 / 100))
        return false;

    const int q = std::min(n, limit) / 30 + 1;
    int r = -limit;
    for (int j = a + 1; j <= b; ++j) {
        if (j >= f && j <= g) {
            if (at(j) > q)
                return false;
            continue;
        }
        const int delta = at(j) - at(j - 1);
        if (delta == 0)
            continue;
        // Checks the bend: r follows the slope upwards, and a step more than q below it ends the
        // test. Small steps raise r by just 1, so the staircase of a digital curve is not taken
        // for a kink.
        if (delta > r)
            r = std::abs(delta) > q ? delta : r + 1;
        else if (delta < r - q)
            return false;
    }
    // With a short floor, straight flanks could still pass, as in a V. The area under the flanks
    // must therefore be smaller than that of the triangles below their chords.
    if (2 * (g - f + 1) < n) {
        const int flanks = area(a, f - 1) + area(g + 1, b);
        const int chords = (f - a + 1) * at(a) / 2 + (b - g + 1) * at(b) / 2;
        if (flanks >= chords)
            return false;
    }
    return true;
}

// Leaves out the first and last entries, where corners may be worn. With 40 entries the others may
// differ by 40 / 30 + 1 = 2.
bool OCR_Profile::computeFlat() const
{
    const int n = size();
    if (n <= 14)
        return false;
    int hi = at(n / 2), lo = at(n / 2);
    for (int i = 1; i <= n - 2; ++i) {
        hi = std::max(hi, at(i));
        lo = std::min(lo, at(i));
    }
    return hi - lo <= n / 30 + 1;
}

// A looser form of computeFlat that lets the curve run lower near its ends. Its reference value f
// comes from the first two equal neighbours in the inner part.
bool OCR_Profile::computeFlats() const
{
    const int n = size();
    if (n < 15)
        return false;
    const int last = n - 1;
    const int s = std::max(3, last * 15 / 100);
    const int e = std::min(last * 85 / 100, n - 4);
    if (e <= s + 2)
        return false;
    int f = 0;
    bool found = false;
    if (at(s + 1) == at(s + 2)) {
        f = at(s + 2);
        found = true;
    } else {
        for (int k = s + 3; k <= e - 1 && !found; ++k)
            if (at(k - 1) == at(k)) {
                f = at(k);
                found = true;
            }
    }
    if (!found)
        return false;
    int hi = f, lo = f;
    // Peaks count over nearly the whole length, low values only between s and e. That is what
    // allows lower values near the ends.
    for (int i = 1; i <= n - 2; ++i)
        hi = std::max(hi, at(i));
    for (int i = s + 1; i <= e - 1; ++i)
        lo = std::min(lo, at(i));
    return hi - lo <= n / 30 + 1;
}

// Walks from one end towards the first index holding m, letting the values
// fall freely but rise by at most 1 above the running level. Sets ok to false
// on a steeper rise.
int OCR_Profile::lowScanEnd(int m, bool fromLeft, bool& ok) const
{
    const int n = size();
    int level = limit;
    ok = true;
    for (int step = 0; step < n; ++step) {
        const int i = fromLeft ? step : n - 1 - step;
        const int v = at(i);
        if (v == m)
            return i;
        if (v > level + 1) {
            ok = false;
            return i;
        }
        // The level is not raised by a step of 1, so a slow climb is caught as well: after 5, a 6
        // passes but a following 7 is refused.
        if (v != level + 1)
            level = v;
    }
    ok = false;
    return fromLeft ? n - 1 : 0;
}

// Tests for a single valley: both ends stand clear of the side, the curve falls from each towards
// the minimum, and everything between the two places where it is reached stays within 1 of it.
bool OCR_Profile::computePit() const
{
    const int n = size();
    if (n <= 4)
        return false;
    const int q = n / 30;
    // The outermost entries have a minimum height that shrinks inwards. With 60 entries q is 2, so
    // the first three must be at least 4, 3 and 2, and likewise from the other end.
    for (int i = 0; i <= q; ++i)
        if (at(i) < q + 2 - i || at(n - 1 - i) < q + 2 - i)
            return false;
    const int m = min();
    bool ok = false;
    const int g = lowScanEnd(m, true, ok);
    if (!ok || g <= 1 || g >= n - 2)
        return false;
    const int k = lowScanEnd(m, false, ok);
    if (!ok || k >= n - 2)
        return false;
    for (int i = g + 1; i < k; ++i)
        if (at(i) > m + 1)
            return false;
    return true;
}

// Searches outwards from p percent, up to a quarter of the length, for an entry below the mean (at
// least 2). Higher entries must then exist on both sides of it. Percentages outside 25 to 75 give
// false.
bool OCR_Profile::iscpit(int p) const
{
    const int n = size();
    if (n <= 4 || p < 25 || p > 75)
        return false;
    const int a = std::max(2, mean());
    const int s = (n - 1) * p / 100;
    int l = -1;
    for (int i = 0; i < n / 4 && l < 0; ++i) {
        if (s + i < n && at(s + i) < a)
            l = s + i;
        else if (s - i > 0 && at(s - 1 - i) < a)
            l = s - 1 - i;
    }
    if (l < 0)
        return false;
    bool rightHigh = false, leftHigh = false;
    for (int i = l + 1; i < n; ++i)
        rightHigh = rightHigh || at(i) > a;
    for (int i = 0; i < l; ++i)
        leftHigh = leftHigh || at(i) > a;
    return rightHigh && leftHigh;
}

// Tests only the start: the curve begins clear of the side and falls to its minimum before the
// halfway point. What follows is not examined.
bool OCR_Profile::islpit() const
{
    const int n = size();
    if (n <= 4 || at(0) <= n / 30 + 1)
        return false;
    bool ok = false;
    const int e = lowScanEnd(min(), true, ok);
    return ok && e > 1 && 2 * e < n;
}

// A pit with a pointed bottom: the stretch from the first to the last entry at or below q covers
// less than a quarter of the length.
bool OCR_Profile::computeTpit() const
{
    const int n = size();
    if (limit <= 4 || n <= 4 || !ispit())
        return false;
    const int q = std::min(n, limit) / 30 + 1;
    int f = -1, e = -1;
    for (int i = 0; i < n; ++i)
        if (at(i) <= q) {
            if (f < 0)
                f = i;
            e = i;
        }
    return f > 0 && 4 * (e - f + 1) < n;
}

// Tests for a high, low, high sequence around the threshold t. The state goes from 0 to 2 and a
// second drop fails. Both changes must fall near the middle, and entries equal to t change
// nothing.
bool OCR_Profile::computeUpit() const
{
    const int n = size();
    if (n < 5)
        return false;
    const int last = n - 1;
    const int t = (mean() < 2 && max() - min() >= 3) ? 2 : mean();
    int state = 0;
    long long A = 0, B = 0;
    int cA = 0, cB = 0;
    for (int i = 0; i < n; ++i) {
        const int v = at(i);
        switch (state) {
        case 0:
            if (v > t) {
                A += v;
                ++cA;
            } else if (v < t) {
                if (i < last * 25 / 100 || i > last * 70 / 100)
                    return false;
                state = 1;
            }
            break;
        case 1:
            if (v < t) {
                B += v;
                ++cB;
            } else if (v > t) {
                if (i < last * 30 / 100 || i > last * 75 / 100)
                    return false;
                state = 2;
            }
            break;
        default:
            if (v < t)
                return false;
            if (v > t) {
                A += v;
                ++cA;
            }
            break;
        }
    }
    if (cA > 1)
        A /= cA;
    if (cB > 1)
        B /= cB;
    // The average height of the sides must exceed that of the bottom by more than half the whole
    // range, so a shallow ripple does not pass.
    return state == 2 && A - B > (max() - min()) / 2;
}

// A pit whose walls close in steadily: it compares the stretch at or below b with the one at or
// below a. For limit 40 these are 6 and 2, and the stretches may differ by at most 8 entries.
bool OCR_Profile::computeVpit() const
{
    const int n = size();
    if (limit <= 4 || n <= 4 || !ispit())
        return false;
    const int a = limit / 20, b = limit / 10 + 2;
    int h = -1, d = -1, f = -1, g = -1;
    for (int i = 0; i < n; ++i) {
        if (at(i) <= b) {
            if (h < 0)
                h = i;
            d = i;
        }
        if (at(i) <= a) {
            if (f < 0)
                f = i;
            g = i;
        }
    }
    return f > 0 && 2 * (d - h + 1) <= n + 1 && (d - h + 1) - (g - f + 1) <= 2 * (b - a);
}

// Tests for one raised stretch between two low ends. The low points i1 and i2 are sought among the
// outermost k entries, and only what lies between them is examined.
bool OCR_Profile::computeTip() const
{
    const int n = size();
    if (n < 5)
        return false;
    int t = mean();
    if (mean() < 2)
        t = max() - min() >= 3 ? 2 : mean() + 1;
    const int k = std::max(2, n / 10);
    int d = at(0), i1 = 0;
    for (int i = 1; i < k; ++i)
        if (at(i) < d) {
            d = at(i);
            i1 = i;
        }
    int g = at(n - 1), i2 = n - 1;
    for (int i = n - 2; i >= n - k; --i)
        if (at(i) < g) {
            g = at(i);
            i2 = i;
        }
    const int span = max() - min();
    if (!(d < t && g < t && 3 * d < 2 * span && 3 * g < 2 * span && i1 + 1 < i2))
        return false;
    const int m = std::max(d, g);
    int state = 0;
    for (int i = i1 + 1; i <= i2 - 1; ++i) {
        const int v = at(i);
        // It takes two entries in a row above m + 1 to reach state 2, so a single spike does not
        // count. Once the curve has come back down to m, another rise above m + 1 fails the test.
        switch (state) {
        case 0:
            state = v > m + 1 ? 1 : 0;
            break;
        case 1:
            state = v > m + 1 ? 2 : 0;
            break;
        case 2:
            if (v <= m)
                state = 3;
            break;
        default:
            if (v > m + 1)
                return false;
            break;
        }
    }
    return state >= 2;
}

// Counterpart of iscpit: looks near p percent for an entry above the level d and then for lower
// ones on both sides.
bool OCR_Profile::isctip(int p) const
{
    const int n = size();
    if (n <= 4 || p < 25 || p > 75)
        return false;
    const int s = (n - 1) * p / 100;
    int d = std::max(2, std::min(limit / 3, mean()));
    auto search = [&](int level) {
        for (int i = 0; i < n / 4; ++i) {
            if (s + i < n && at(s + i) > level)
                return s + i;
            if (s - i > 0 && at(s - 1 - i) > level)
                return s - 1 - i;
        }
        return -1;
    };
    int l = search(d);
    if (l < 0) {
        // With a mean of 0 even small bumps matter, so the search is repeated with the level
        // lowered by one.
        if (mean() != 0)
            return false;
        --d;
        l = search(d);
        if (l < 0)
            return false;
    }
    bool rightLow = false, leftLow = false;
    for (int i = l + 1; i < n; ++i)
        rightLow = rightLow || at(i) < d;
    for (int i = 0; i < l; ++i)
        leftLow = leftLow || at(i) < d;
    return rightLow && leftLow;
}

// Tests whether the curve follows a line drawn through averaged points near both ends. The sign of
// rise gives its direction; rise may be null and is written only on success.
bool OCR_Profile::straight(int* rise) const
{
    const int n = size();
    if (n <= 4)
        return false;
    const int m = n / 30 + 1;
    const long long s = (at(m) + at(m + 1)) / 2;
    const long long e = (at(n - m - 2) + at(n - m - 1)) / 2;
    const long long D = (n - m - 1) - m;
    if (D <= 0)
        return false;
    const long long c = e - s;
    // All terms are multiplied by D to avoid rounding from a division. With 40 entries the
    // tolerance is 4 cells and D is 35, so T is 140.
    const long long T = (n / 20 + 2) * D;
    int allowance = n / 10;
    for (int i = 0; i < n; ++i) {
        const long long scaled = at(i) * D;
        const long long line = s * D + (i - m) * c;
        const long long deviation = scaled > line ? scaled - line : line - scaled;
        // Near the ends only values below the line count, since rounded corners lie above it. A
        // deviation of exactly T uses up the allowance of n / 10 entries; a larger one fails at
        // once.
        const bool fault = deviation >= T && (scaled < line || (m <= i && i <= n - m - 1));
        if (!fault)
            continue;
        if (deviation > T)
            return false;
        if (--allowance < 0)
            return false;
    }
    if (rise)
        *rise = static_cast<int>(c);
    return true;
}

} // namespace OCR
