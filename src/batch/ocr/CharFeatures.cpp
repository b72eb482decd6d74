// Glyph features and the feature classifier of CharBitmap.

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharFilter.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

namespace {
const float kInk = 0.4f;
const int kProfileMargin = 3;

// Filter indices of the classifier's filter file.
const int kContourFilters = 128;
// The filter blocks follow one another: side types 0..127, contours 128..130, widths 131..134,
// heights 135..137, peep holes 138..155, then six per stroke feature from 156 to 179. Changing one
// start shifts what the computed indices select.
const int kWidthFilters = 131;
const int kHeightFilters = 135;
const int kPeepHoleFilters = 138;
const int kStrokeFilters[4] = {156, 162, 168, 174};

// Feature indices.
const int kWidthRatio = 4;
const int kHeightRatio = 5;
// Features 0..3 hold the side types, 7..15 the peep holes, 16..19 the strokes and 20..31 the
// attributes.
const int kContours = 6;
const int kPeepHoles = 7;
const int kStrokes = 16;
const int kAttributes = 20;
const int kAttributeCount = 12;
} // namespace

// The strict comparison against 0 keeps the first of equal maxima and ignores entries that are not
// positive. For 0, 4, 4, 1 with margin 0 the value is 4 and the place (1 + 1) / 4 = 0.5. With n =
// 0 the loop finds nothing, so the division is not reached.
void get_MaxPlace_and_Value(const int* v, int n, float* place, int* value, int margin)
{
    int best = 0;
    int at = -1;
    for (int i = std::max(margin, 0); v && i < n - margin; ++i)
        if (v[i] > best) {
            best = v[i];
            at = i;
        }
    if (place)
        *place = at < 0 ? 0.0f : static_cast<float>(at + 1) / static_cast<float>(n);
    if (value)
        *value = at < 0 ? 0 : best;
}

namespace {
// For each of lines lines, the cells before the first of at least 0.4 along
// it; steps when it has none.
template <class Cell> void sideProfile(int lines, int steps, int* out, Cell cell)
{
    // out needs one entry per line. A line of 0, 0.2, 1 gives 2, and a line without ink gives
    // steps.
    for (int line = 0; line < lines; ++line) {
        int n = 0;
        while (n < steps && cell(line, n) < kInk)
            ++n;
        out[line] = n;
    }
}
} // namespace

void CharBitmap::Calc_Left_Function(int* out) const
{
    sideProfile(rows, columns, out, [this](int y, int n) { return cells[n][y]; });
}

void CharBitmap::Calc_Right_Function(int* out) const
{
    // n counts inwards from the right edge, so the last column is tested first.
    sideProfile(rows, columns, out, [this](int y, int n) { return cells[columns - 1 - n][y]; });
}

void CharBitmap::Calc_Top_Function(int* out) const
{
    sideProfile(columns, rows, out, [this](int x, int n) { return cells[x][n]; });
}

void CharBitmap::Calc_Bottom_Function(int* out) const
{
    sideProfile(columns, rows, out, [this](int x, int n) { return cells[x][rows - 1 - n]; });
}

// Differences run from the previous value to the current one, with a 0 assumed before the first:
// profile 5, 3, 3 gives -5, 2, 0. A positive entry means that the profile came closer to its edge.
void CharBitmap::Calc_Diff_Width_Function(const int* f, int* d) const
{
    for (int x = 0; x < columns; ++x)
        d[x] = x == 0 ? -f[0] : f[x - 1] - f[x];
}

void CharBitmap::Calc_Diff_Height_Function(const int* f, int* d) const
{
    for (int y = 0; y < rows; ++y)
        d[y] = y == 0 ? -f[0] : f[y - 1] - f[y];
}

void CharBitmap::LengthNorm_of_VertFunction(const int* f, float* out) const
{
    // Point i takes the entry at the whole part of i * step, without interpolation. With 30 rows
    // the step is 0.5, so each row is used twice and point 59 reads row 29, the last one.
    const float step = static_cast<float>(rows) / ProfilePoints;
    for (int i = 0; i < ProfilePoints; ++i)
        out[i] = rows > 0 && columns > 0 ? static_cast<float>(f[static_cast<int>(i * step)]) / columns : 0.0f;
}

void CharBitmap::LengthNorm_of_HorizFunction(const int* f, float* out) const
{
    const float step = static_cast<float>(columns) / ProfilePoints;
    // A top or bottom profile counts cells downwards or upwards, so it is divided by the rows
    // although it has one entry per column.
    for (int i = 0; i < ProfilePoints; ++i)
        out[i] = rows > 0 && columns > 0 ? static_cast<float>(f[static_cast<int>(i * step)]) / rows : 0.0f;
}

// Finds the nearest row by squared distance, where row t is accepted only below its own limit
// minDist[t]. Ties keep the earlier row.
int CharBitmap::get_closest_Func(const float* v, const int* minDist) const
{
    float best = MaxDistance;
    int taken = -1;
    for (int t = 0; t < PrototypeCount && t < rows && best > 0.0f; ++t) {
        // A limit of 0 or less could not be undercut, so such a prototype is skipped.
        if (minDist[t] <= 0)
            continue;
        const float limit = std::min(best, static_cast<float>(minDist[t]));
        float d = 0.0f;
        // Leaves out three points at each end and stops once the sum can no longer win. A constant
        // difference of 0.05 adds 25 for each of the 54 points, 1350 in all.
        for (int k = 3; k <= ProfilePoints - 4 && d < limit; ++k) {
            const float difference = 100.0f * value(t, k) - 100.0f * v[k];
            d += difference * difference;
        }
        if (d < best && d < minDist[t]) {
            best = d;
            taken = t;
        }
    }
    // Types count from 1, which leaves 0 free for no match.
    return taken >= 0 && best < 31999.0f ? taken + 1 : 0;
}

bool CharBitmap::CharIsIn_AttrDistance(int r, const float* f) const
{
    for (int i = 0; i < kAttributeCount; ++i) {
        const float expected = value(r, i);
        const float tolerance = value(r, i + kAttributeCount) + 0.01f;
        if (f[i] < expected - tolerance || f[i] > expected + tolerance)
            return false;
    }
    return true;
}

void CharBitmap::NinePeepHoles(float* out) const
{
    // Mixed windows keep this 0.5, and so do all nine when the glyph has fewer than five rows or
    // columns.
    std::fill(out, out + 9, 0.5f);
    if (columns < 5 || rows < 5)
        return;
    // With 10 columns and 20 rows the windows start at columns 1, 4, 7 and rows 1, 9, 15, which
    // leaves the outermost cells untested. In small glyphs the windows overlap.
    const int xs[3] = {1, columns / 2 - 1, std::max(columns - 3, 0)};
    const int ys[3] = {1, rows / 2 - 1, std::max(rows - 5, 0)};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            int ink = 0;
            for (int x = xs[i]; x < xs[i] + 2; ++x)
                for (int y = ys[j]; y < ys[j] + 4; ++y)
                    if (cell(x, y) != 0.0f)
                        ++ink;
            if (ink == 8)
                out[3 * j + i] = 1.0f;
            else if (ink == 0)
                out[3 * j + i] = 0.0f;
        }
}

namespace {
// The longest run over lines first..last of a matrix seen as lines x steps.
template <class Cell> float longestRun(int lines, int steps, short half, int* pos, int* length, Cell cell)
{
    int best = 0;
    int bestAt = 0;
    if (lines > 0 && steps > 0) {
        // The middle line belongs to both halves: of 10 lines, half 0 covers 0..5 and the other
        // 5..9.
        const int first = half == 0 ? 0 : lines / 2;
        const int last = half == 0 ? std::min(lines / 2, lines - 1) : lines - 1;
        for (int line = first; line <= last; ++line) {
            int longest = 0;
            int start = -1;
            for (int s = 0; s < steps; ++s) {
                const float v = cell(line, s);
                // A cell of exactly 0.4 neither ends a run nor extends it by itself, but it is
                // counted when ink follows within the same run.
                if (v < kInk)
                    start = -1;
                else if (v > kInk) {
                    if (start < 0)
                        start = s;
                    longest = std::max(longest, s - start + 1);
                }
            }
            if (longest > best) {
                best = longest;
                bestAt = static_cast<int>((line - first) / (lines * 0.5));
            }
        }
    }
    if (pos)
        *pos = bestAt;
    if (length)
        *length = best;
    // The run is given as a share of the line's length: 12 of 20 cells give 0.6.
    return lines > 0 && steps > 0 ? static_cast<float>(best) / steps : 0.5f;
}
} // namespace

float CharBitmap::MaxVertLineInChar(int* pos, int* length, short half) const
{
    return longestRun(columns, rows, half, pos, length, [this](int x, int y) { return cells[x][y]; });
}

float CharBitmap::MaxHorizLineInChar(int* pos, int* length, short half) const
{
    return longestRun(rows, columns, half, pos, length, [this](int y, int x) { return cells[x][y]; });
}

namespace {
// The first line whose steps first..last all hold ink (every line when there
// are fewer than 4 steps), with its next line too when pair is set.
template <class Cell> bool fullLine(int lines, int steps, bool pair, int* found, Cell cell)
{
    const auto qualifies = [&](int line, int first, int last) {
        if (steps < 4)
            return true;
        for (int s = first; s <= last; ++s)
            if (cell(line, s) < 0.5f)
                return false;
        return true;
    };
    // With 20 steps, the first pass tests 1..17 on all lines before the second tries 2..18. A line
    // found by the first pass therefore wins over an earlier line that only fits the second.
    for (const int inset : {1, 2}) {
        const int first = inset, last = steps - 4 + inset;
        for (int line = 0; line < lines; ++line)
            if (qualifies(line, first, last) && (!pair || (line + 1 < lines && qualifies(line + 1, first, last)))) {
                if (found)
                    *found = line;
                return true;
            }
    }
    if (found)
        *found = 0;
    return false;
}
} // namespace

bool CharBitmap::IsVertLineInChar(int* column, int width) const
{
    return fullLine(columns, rows, width >= 2, column, [this](int x, int y) { return cells[x][y]; });
}

bool CharBitmap::IsHorizLineInChar(int* row, int height) const
{
    return fullLine(rows, columns, height >= 2, row, [this](int y, int x) { return cells[x][y]; });
}

void CharBitmap::MaxOf_Diff_Function(const int* f, const int* d, int n, int* max1, int* pos1, int* max2, int* pos2,
                                     int norm, bool percent, float fraction, int minValue) const
{
    int high = -32000, highAt = 0, second = -32000, secondAt = 0;
    const int tenth = static_cast<int>(n * 0.1);
    // Distances are compared as squares, which spares the sign: n = 40 gives a tenth of 4 and a
    // separation of 16.
    const int separation = tenth * tenth;
    // Every peak test reads the next value: the scan stops before the last.
    const int end = std::min(static_cast<int>((n - 1) * fraction), n - 1);
    for (int i = 0; f && d && i < end; ++i) {
        // A peak needs a zero difference or a change of sign towards the next one. The product is
        // taken in 64 bits so that large differences cannot overflow.
        const bool turns = d[i] == 0 || static_cast<long long>(d[i]) * d[i + 1] <= 0;
        // Neither neighbour may be higher. Plateaus pass, and the first entry has no left
        // neighbour to test.
        if (!turns || (i > 0 && f[i] < f[i - 1]) || f[i] < f[i + 1])
            continue;
        const long long apart = static_cast<long long>(highAt - i) * (highAt - i);
        if (f[i] > high) {
            // The former highest peak moves to second place when it is far enough away. At the
            // first peak both values are still -32000, so nothing moves.
            if (second < high && apart >= separation) {
                second = high;
                secondAt = highAt;
            }
            high = f[i];
            highAt = i;
        } else if (f[i] > second && apart >= separation) {
            second = f[i];
            secondAt = i;
        }
    }
    const auto settle = [&](int& value, int& at) {
        // When no peak was found the value is still -32000, which a minValue of 0 turns into 0 at
        // position 0.
        if (value <= minValue) {
            value = 0;
            at = 0;
        } else if (percent) {
            // A value of 8 with norm 32 becomes 25, and position 18 of 36 becomes 50.
            value = norm != 0 ? static_cast<int>(static_cast<float>(value) / norm * 100) : 0;
            at = n != 0 ? static_cast<int>(static_cast<float>(at) / n * 100) : 0;
        }
    };
    settle(high, highAt);
    settle(second, secondAt);
    if (max1)
        *max1 = high;
    if (pos1)
        *pos1 = highAt;
    if (max2)
        *max2 = second;
    if (pos2)
        *pos2 = secondAt;
}

void CharBitmap::Print_NNinput(std::ostream& out, int contours, float extra, const CharBitmap& prototypes,
                               const int* minDist)
{
    // Changes this glyph in place and has to come first, as the features are measured on the
    // straightened cells.
    SlantNormalization();
    float features[FeatureCount];
    get_CharFeatures(prototypes, minDist, features, contours);
    // get_CharFeatures fills 32 entries; the last of the 33 is set here.
    features[FeatureCount - 1] = extra;
    out << "\n";
    for (float value : features)
        out << value << " ";
}

// out must hold 32 entries. The two buffers are reused for one profile after another, so side has
// to read each profile before the next calculation overwrites it.
void CharBitmap::get_CharFeatures(const CharBitmap& prototypes, const int* minDist, float* out, int contours) const
{
    std::fill(out, out + FeatureCount - 1, 0.0f);
    std::vector<int> byRow(std::max(rows, 1)), byColumn(std::max(columns, 1));
    float v[ProfilePoints];
    int peak = 0;
    // Writes the prototype type of one side to out[type], its deepest indentation to out[maxAt]
    // and the place of that to out[maxAt + 1]. In a glyph of 20 rows and 10 columns, a left
    // profile whose maximum 4 lies in row 9 gives out[20] = 0.4 and out[21] = 0.5.
    const auto side = [&](int type, int maxAt, std::vector<int>& profile, bool vertical, int unit) {
        if (vertical)
            LengthNorm_of_VertFunction(profile.data(), v);
        else
            LengthNorm_of_HorizFunction(profile.data(), v);
        out[type] = static_cast<float>(prototypes.get_closest_Func(v, minDist));
        const int n = vertical ? rows : columns;
        // The margin ignores three lines at each end of the profile.
        get_MaxPlace_and_Value(profile.data(), n, &out[maxAt + 1], &peak, kProfileMargin);
        out[maxAt] = unit > 0 ? static_cast<float>(peak) / unit : 0.0f;
    };
    Calc_Left_Function(byRow.data());
    side(0, 20, byRow, true, columns);
    Calc_Right_Function(byRow.data());
    side(1, 22, byRow, true, columns);
    // The buffer now takes the ink cells of each row, counted above 0.5 rather than from 0.4 as in
    // the profiles. The fullest row is sought without a margin.
    for (int y = 0; y < rows; ++y) {
        byRow[y] = 0;
        for (int x = 0; x < columns; ++x)
            byRow[y] += cells[x][y] > 0.5f;
    }
    get_MaxPlace_and_Value(byRow.data(), rows, &out[31], &peak, 0);
    out[30] = columns > 0 ? static_cast<float>(peak) / columns : 0.0f;
    Calc_Top_Function(byColumn.data());
    side(2, 24, byColumn, false, rows);
    Calc_Bottom_Function(byColumn.data());
    side(3, 26, byColumn, false, rows);
    for (int x = 0; x < columns; ++x) {
        byColumn[x] = 0;
        for (int y = 0; y < rows; ++y)
            byColumn[x] += cells[x][y] > 0.5f;
    }
    get_MaxPlace_and_Value(byColumn.data(), columns, &out[29], &peak, 0);
    out[28] = rows > 0 ? static_cast<float>(peak) / rows : 0.0f;

    // The longer side gives the other ratio its unit: 20 rows by 10 columns give width 0.5 and
    // height 1, and a square gives 1 for both. An empty matrix gives 0 for both.
    out[kWidthRatio] = rows == 0 ? 0.0f : rows <= columns ? 1.0f : static_cast<float>(columns) / rows;
    out[kHeightRatio] = columns == 0 ? 0.0f : rows < columns ? static_cast<float>(rows) / columns : 1.0f;
    out[kContours] = static_cast<float>(contours);
    NinePeepHoles(out + kPeepHoles);
    out[kStrokes] = MaxVertLineInChar(nullptr, nullptr, 0);
    out[kStrokes + 1] = MaxVertLineInChar(nullptr, nullptr, 1);
    out[kStrokes + 2] = MaxHorizLineInChar(nullptr, nullptr, 0);
    out[kStrokes + 3] = MaxHorizLineInChar(nullptr, nullptr, 1);
}

bool CharBitmap::CharHeuristics(char c, float density) const
{
    const auto bandHasInk = [this]() {
        // Looks only at the middle column between 30 and 70 percent of the height: rows 6..13 of
        // 20.
        const int x = columns / 2;
        for (int y = rows * 3 / 10; y < rows * 7 / 10; ++y)
            if (cell(x, y) > kInk)
                return true;
        return false;
    };
    // A glyph without rows fails, which also avoids dividing by 0. With 20 rows, 11 columns pass a
    // limit of 0.6 and 13 do not.
    const auto widthAtMost = [this](double ratio) { return rows > 0 && static_cast<double>(columns) / rows <= ratio; };
    // Has to precede the strchr calls, which would find a 0 character at the end of their strings.
    if (c == 0)
        return true;
    switch (c) {
    case ',':
        return density >= 0.5f && density <= 0.85f;
    case '-':
        return rows <= columns && density >= 0.8f;
    case '.':
        return density >= 0.8f;
    case 'I':
    case 'f':
    case 't':
        return widthAtMost(0.6);
    case 'J':
        return widthAtMost(0.68);
    case 'm':
        return density <= 0.7f;
    default:
        break;
    }
    // These need ink in the middle band; the next group needs the band to be empty.
    if (std::strchr("69EFHPSbde", c))
        return bandHasInk();
    if (std::strchr("CDOQn", c))
        return !bandHasInk();
    return true;
}

// Each filter removes characters from candidates in place, and the method returns as soon as none
// is left. The later steps, by position class and by attributes, are applied only where they leave
// at least one character, so they cannot empty the set.
void CharBitmap::CalculateCharacter(const CharFilter* main, int mainCount, const CharFilter* byClass, int byClassCount,
                                    CharFilter* candidates, int contours, int positionClass,
                                    const CharBitmap& prototypes, const int* minDist,
                                    const CharBitmap& attributes) const
{
    if (!candidates)
        return;
    float f[FeatureCount] = {};
    get_CharFeatures(prototypes, minDist, f, contours);
    // False once the candidate set is empty.
    const auto narrow = [&](int index) {
        // Intersect narrows its argument, not the filter it is called on.
        if (main && index >= 0 && index < mainCount)
            main[index].Intersect(candidates);
        return !candidates->IsEmpty();
    };
    for (int k = 0; k < 4; ++k) {
        const int type = static_cast<int>(f[k]);
        // Types 0 and 1 restrict nothing. Type 5 on side 2, the top, selects filter 64 + 4 = 68.
        if (type > 1 && !narrow(32 * k + type - 1))
            return;
    }
    const double w = f[kWidthRatio];
    // Ratios from 0.4 up to 1 and those below 0.1 select no filter. A glyph of 6 columns and 20
    // rows has 0.3 and uses filter 132.
    const int widthFilter = w == 1.0              ? 0
                            : w >= 0.3 && w < 0.4 ? 1
                            : w >= 0.2 && w < 0.3 ? 2
                            : w >= 0.1 && w < 0.2 ? 3
                                                  : -1;
    if (widthFilter >= 0 && !narrow(kWidthFilters + widthFilter))
        return;
    const double h = f[kHeightRatio];
    // Ten rows by 20 columns give 0.5 and filter 136. Ratios between 0.7 and 1 restrict nothing.
    const int heightFilter = h == 1.0 ? 0 : h >= 0.4 && h < 0.7 ? 1 : h < 0.4 ? 2 : -1;
    if (heightFilter >= 0 && !narrow(kHeightFilters + heightFilter))
        return;
    // Zero contours share the last filter with three or more.
    if (!narrow(kContourFilters + (contours == 1 ? 0 : contours == 2 ? 1 : 2)))
        return;
    for (int j = 0; j < 9; ++j) {
        const float hole = f[kPeepHoles + j];
        // Each window has a pair of filters, first for no ink and then for all ink: window 4 full
        // of ink uses 138 + 8 + 1 = 147. Mixed windows are skipped.
        if ((hole == 0.0f || hole == 1.0f) && !narrow(kPeepHoleFilters + 2 * j + static_cast<int>(hole)))
            return;
    }
    for (int s = 0; s < 4; ++s) {
        const double v = f[kStrokes + s];
        int bin = -1;
        // Values below 0.4 fall into bins 0..4 and those from 0.9 into 4 or 5; the range between
        // is not used. For the first stroke feature 0.25 gives 156 + 2 = 158 and 1.0 gives 156 - 5
        // + 10 = 161.
        if (v < 0.4)
            bin = kStrokeFilters[s] + static_cast<int>(v / 0.099);
        else if (v >= 0.9)
            bin = kStrokeFilters[s] - 5 + static_cast<int>(v / 0.099);
        if (bin >= 0 && !narrow(bin))
            return;
    }

    const int n = candidates->Number_of_Elements();
    if (n > 1) {
        CharFilter kept;
        kept.InitAllValues();
        // Makes kept a working copy of the candidates, so that a class filter that would remove
        // them all can be dropped.
        candidates->Intersect(&kept);
        if (byClass && positionClass >= 0 && positionClass < byClassCount)
            byClass[positionClass].Intersect(&kept);
        const int m = kept.Number_of_Elements();
        // A single remaining character ends the search without the attribute test.
        if (m > 0 && m < n) {
            *candidates = kept;
            if (m == 1)
                return;
        }
    }

    // GetDensity is not declared const, hence the cast.
    const float density = const_cast<CharBitmap*>(this)->GetDensity();
    CharFilter survivors;
    const int count = candidates->Number_of_Elements();
    char c = candidates->GetTheFirst_inSet();
    for (int i = 0; i < count; ++i, c = candidates->GetTheNextAfter(c)) {
        const int code = static_cast<unsigned char>(c);
        // Attribute records start at the blank, code 32, so 'A' with code 65 is tested against
        // record 33.
        if (attributes.CharIsIn_AttrDistance(code - 32, f + kAttributes) && CharHeuristics(c, density))
            survivors.Add(code);
    }
    // When no candidate passes, the set from the filters stays as the answer.
    if (!survivors.IsEmpty())
        *candidates = survivors;
}
