// Words of the characters inside drawings: atom labels become one word each.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/ocr/CharBoxGeometry.h"
#include "batch/ocr/PageStructure.h"

namespace {

using namespace CharBoxGeometry;

// Classification reads only some components; one it left unread is read
// here, so a subscript digit joins its label whatever classification did.
bool readAsDigit(const MI_CharBox& b)
{
    if (!b.ccx)
        return false;
    b.ccx->CalcChar();
    return std::isdigit(static_cast<unsigned char>(b.ccx->character));
}

// A small 2 is often read as z; no atom label holds a z.
bool readAsDigitOrZ(const MI_CharBox& b)
{
    if (readAsDigit(b))
        return true;
    return b.ccx && (b.ccx->character == 'z' || b.ccx->character == 'Z');
}

bool continuesRow(const MI_CharBox& previous, const MI_CharBox& current)
{
    const int smaller = std::min(heightOf(previous), heightOf(current));
    const int larger = std::max(heightOf(previous), heightOf(current));
    return rowOverlap(previous, current) >= 0.1 * smaller && columnGap(previous, current) <= 1.2 * larger;
}

bool inside(const BasicBox<int>& r, const BasicPoint<int>& p)
{
    return r.xMin <= p.x && p.x <= r.xMax && r.yMin <= p.y && p.y <= r.yMax;
}

// The side of the line through a and b that p lies on: -1, 0 or 1.
int sideOf(const BasicPoint<int>& a, const BasicPoint<int>& b, int x, int y)
{
    const long long cross = static_cast<long long>(b.x - a.x) * (y - a.y) - static_cast<long long>(b.y - a.y) * (x - a.x);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

bool touchesBondLine(const BasicBox<int>& row, const std::vector<std::vector<CcxVectorShape>>& vectors, int average)
{
    for (const std::vector<CcxVectorShape>& component : vectors)
        for (const CcxVectorShape& v : component) {
            const long long dx = v.second.x - v.first.x;
            const long long dy = v.second.y - v.first.y;
            const long long squared = dx * dx + dy * dy;
            if (squared > 16 && !inside(row, v.first) && !inside(row, v.second)) {
                const int s0 = sideOf(v.first, v.second, row.xMin, row.yMin);
                const int s1 = sideOf(v.first, v.second, row.xMax, row.yMin);
                const int s2 = sideOf(v.first, v.second, row.xMin, row.yMax);
                const int s3 = sideOf(v.first, v.second, row.xMax, row.yMax);
                if (s0 != 0 && s0 == s1 && s0 == s2 && s0 == s3)
                    continue;
            }
            const int E = rangeOverlap(std::min(v.first.x, v.second.x), std::max(v.first.x, v.second.x), row.xMin,
                                       row.xMax);
            const int F = rangeOverlap(std::min(v.first.y, v.second.y), std::max(v.first.y, v.second.y), row.yMin,
                                       row.yMax);
            if (std::min(E, F) >= static_cast<int>(0.3 * std::sqrt(static_cast<double>(squared))))
                continue;
            if (row.Abs_Dist(v.first) <= average || row.Abs_Dist(v.second) <= average)
                return true;
        }
    return false;
}

// letter stands right of capital on its baseline, no taller than it and no
// farther off than 0.6 of its height: the r of Br and the H of NH, set with
// the wide letter spacing of some drawing programs. A letter of the
// capital's height stands level with its top too.
bool smallLetterOnBaseline(const MI_CharBox& capital, const MI_CharBox& letter)
{
    const int height = heightOf(capital);
    const int tolerance = std::max(20, height);
    const auto level = [](int a, int b) { return std::abs(a - b); };
    if (letter.left <= capital.right || 10 * heightOf(letter) > 11 * height || 5 * heightOf(letter) < 2 * height)
        return false;
    if (10 * heightOf(letter) > 9 * height && 10 * level(letter.top, capital.top) > tolerance)
        return false;
    return 10 * level(letter.bottom, capital.bottom) <= tolerance && 5 * columnGap(capital, letter) <= 3 * height;
}

// mark stands right of letter in the subscript place: from the lower half of
// the letter to below its baseline, no taller than 0.8 of it and no farther
// off than 0.6 of its height, as letters of wide set labels stand apart.
bool subscriptBeside(const MI_CharBox& letter, const MI_CharBox& mark)
{
    const int height = heightOf(letter);
    if (mark.left <= letter.right || 5 * heightOf(mark) > 4 * height || 5 * heightOf(mark) < 2 * height)
        return false;
    if (2 * (mark.top - letter.top) < height || mark.top > letter.bottom || mark.bottom <= letter.bottom)
        return false;
    return 5 * columnGap(letter, mark) <= 3 * height && readAsDigitOrZ(mark);
}

} // namespace

float AvgXDistance(const MI_CharBox* boxes, int n, Image::CcxImage* image)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    if (!boxes || n <= 0 || !image)
        return none;
    std::vector<std::vector<CcxVectorShape>> vectors;
    const int mask = Image::groupMaskOf(Image::Lines) | Image::groupMaskOf(Image::Graphics)
                     | Image::groupMaskOf(Image::SmallGraphics);
    Image::CcxGroupMaskIter it(mask);
    for (image->first(it); it.group < Image::GroupCount && it.holder; image->next(it)) {
        const CCX* component = image->getCcx(it);
        if (!component)
            continue;
        std::vector<CcxVectorShape> shapes;
        component->getVectorShapes(shapes);
        if (!shapes.empty())
            vectors.push_back(std::move(shapes));
    }
    const int average = Image::CcxImageMetricsMeta::getAvgCharacterSize(image, false);
    std::map<int, int> histogram;
    for (int k = 0; k < n;) {
        BasicBox<int> row = boxOf(boxes[k]);
        int end = k + 1;
        while (end < n && continuesRow(boxes[end - 1], boxes[end])) {
            const BasicBox<int> b = boxOf(boxes[end]);
            row.xMin = std::min(row.xMin, b.xMin);
            row.xMax = std::max(row.xMax, b.xMax);
            row.yMin = std::min(row.yMin, b.yMin);
            row.yMax = std::max(row.yMax, b.yMax);
            ++end;
        }
        if (touchesBondLine(row, vectors, average))
            for (int m = k + 1; m < end; ++m) {
                const int gap = columnGap(boxes[m - 1], boxes[m]);
                if (gap > 0)
                    ++histogram[gap];
            }
        k = end;
    }
    int best = 0;
    for (const auto& entry : histogram)
        best = std::max(best, entry.second);
    if (best == 0)
        return none;
    long long sum = 0;
    int count = 0;
    for (const auto& entry : histogram)
        if (entry.second == best) {
            sum += entry.first;
            ++count;
        }
    return static_cast<float>(sum) / static_cast<float>(count);
}

bool CloseCharBoxes(const MI_CharBox* a, const MI_CharBox* b, int averageSize)
{
    const int v = rowOverlap(*a, *b);
    const int gap = std::max(columnGap(*a, *b), rangeGap(a->top, a->bottom, b->top, b->bottom));
    const auto overlapsBy = [&](double K) {
        return v >= static_cast<int>(K * heightOf(*a)) || v >= static_cast<int>(K * heightOf(*b));
    };
    const double L = std::max(0.4 * heightOf(*a), 0.4 * heightOf(*b));
    const int O = L <= 6 ? 6 : (L < 30 ? static_cast<int>(L) : 30);
    // The digit test reads glyphs, so it runs only where it decides.
    if (O >= gap && (overlapsBy(0.4) || (overlapsBy(0.1) && (readAsDigit(*a) || readAsDigit(*b)))))
        return true;
    if (smallLetterOnBaseline(*a, *b) || smallLetterOnBaseline(*b, *a))
        return true;
    if (subscriptBeside(*a, *b) || subscriptBeside(*b, *a))
        return true;
    // Two letters of one size stacked are two labels (or one label written
    // downwards), which the page strings pair; only a smaller mark joins.
    const bool oneSize = 5 * heightOf(*a) >= 4 * heightOf(*b) && 5 * heightOf(*b) >= 4 * heightOf(*a);
    const int columns = rangeOverlap(a->left, a->right, b->left, b->right);
    if (!oneSize && (columns >= 0.8 * widthOf(*a) || columns >= 0.8 * widthOf(*b)) && averageSize / 2.0 >= gap) {
        const MI_CharBox& lower = a->top < b->top ? *b : *a;
        const MI_CharBox& upper = a->top < b->top ? *a : *b;
        // A lower letter nearly as tall as the upper one and as wide as a
        // letter is a letter of its own, however few pixels: the H under an
        // N with its charge. A thin bar under a letter is a mark of it.
        const bool small = widthOf(lower) - 1 < 20 || heightOf(lower) - 1 < 20;
        const bool letter = 4 * heightOf(lower) >= 3 * heightOf(upper) && 2 * widthOf(lower) >= heightOf(lower);
        return (small && !letter) || 2 * heightOf(upper) <= heightOf(lower);
    }
    return false;
}

void RegroupCharsInGraphicRegion(MI_CharBox* boxes, int n, int averageCharSize, float usualGap)
{
    if (!boxes || n <= 0)
        return;
    std::uintptr_t next = 1;
    for (int p = 0; p < n; ++p) {
        if (wordNumber(boxes[p]) != 0)
            continue;
        int close = -1;
        for (int q = 0; q < n && close < 0; ++q)
            if (q != p && CloseCharBoxes(&boxes[p], &boxes[q], averageCharSize))
                close = q;
        if (close >= 0 && wordNumber(boxes[close]) != 0) {
            setWordNumber(boxes[p], wordNumber(boxes[close]));
        } else {
            setWordNumber(boxes[p], next);
            if (close >= 0)
                setWordNumber(boxes[close], next);
            ++next;
        }
    }
    // Closeness that links two words makes them one: a letter between its
    // subscript and its charge may have opened a word with the charge.
    for (int p = 0; p < n; ++p)
        for (int q = p + 1; q < n; ++q) {
            const std::uintptr_t kept = std::min(wordNumber(boxes[p]), wordNumber(boxes[q]));
            const std::uintptr_t gone = std::max(wordNumber(boxes[p]), wordNumber(boxes[q]));
            if (kept == gone || !CloseCharBoxes(&boxes[p], &boxes[q], averageCharSize))
                continue;
            for (int i = 0; i < n; ++i)
                if (wordNumber(boxes[i]) == gone)
                    setWordNumber(boxes[i], kept);
        }
    // Every box has a word number below next: the rewrite is a permutation.
    std::vector<std::vector<int>> words(static_cast<size_t>(next));
    for (int i = 0; i < n; ++i) {
        std::vector<int>& word = words[static_cast<size_t>(wordNumber(boxes[i]))];
        auto at = word.begin();
        while (at != word.end() && boxes[*at].left <= boxes[i].left)
            ++at;
        word.insert(at, i);
    }
    std::vector<MI_CharBox> ordered;
    ordered.reserve(static_cast<size_t>(n));
    for (const std::vector<int>& word : words)
        for (int i : word)
            ordered.push_back(boxes[i]);
    std::copy(ordered.begin(), ordered.end(), boxes);
    SplitWordsInGraphicRegion(boxes, n, next, usualGap);
}

void SplitWordsInGraphicRegion(MI_CharBox* boxes, int n, std::uintptr_t nextWord, float usualGap)
{
    int b = 0;
    while (b < n) {
        int r = 1;
        while (b + r < n && wordNumber(boxes[b + r]) == wordNumber(boxes[b]))
            ++r;
        if (r == 1) {
            ++b;
            continue;
        }
        int split = -1;
        for (int k = 1; k < r && split < 0; ++k) {
            const MI_CharBox& P = boxes[b + k - 1];
            const MI_CharBox& C = boxes[b + k];
            // A NaN usual gap never splits. A small letter on its capital's
            // base line stays with it: the r of Br stands off its B wider
            // than the letters of CH3 in a tightly set drawing.
            if (columnGap(P, C) >= 2.5 * usualGap
                && !(10 * heightOf(C) <= 9 * heightOf(P) && smallLetterOnBaseline(P, C)))
                split = b + k;
        }
        if (split < 0 && r > 2) {
            const MI_CharBox& S = boxes[b];
            for (int k = 2; k < r && split < 0; ++k) {
                const MI_CharBox& P = boxes[b + k - 1];
                const MI_CharBox& C = boxes[b + k];
                if (rowOverlap(P, C) <= 0 || heightOf(C) < 1.2 * heightOf(P))
                    continue;
                const bool higher = C.bottom <= P.top + 0.75 * heightOf(P) && C.bottom <= S.top + 0.55 * heightOf(S);
                const bool lower = C.top >= P.top + 0.25 * heightOf(P) && C.top >= S.top + 0.45 * heightOf(S);
                if (higher || lower)
                    split = b + k;
            }
        }
        if (split < 0) {
            b += r;
            continue;
        }
        for (int i = split; i < b + r; ++i)
            setWordNumber(boxes[i], nextWord);
        ++nextWord;
        b = split;
    }
}

bool ExistsIntersect(int* low, int* high, const MI_CharBox& box)
{
    const int overlap = rangeOverlap(*low, *high, box.top, box.bottom);
    const int boxHeight = heightOf(box);
    const int rangeLength = *high - *low + 1;
    if (overlap < 0.3 * boxHeight && overlap < 0.3 * rangeLength)
        return false;
    if (!(overlap > 0.41 * boxHeight || overlap > 0.41 * rangeLength || widthOf(box) <= 1.8 * rangeLength))
        return false;
    *low = std::min(*low, static_cast<int>(box.top));
    *high = std::max(*high, static_cast<int>(box.bottom));
    return true;
}
