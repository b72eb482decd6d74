/*
 * Counts ints in one bin per value and searches the bins with a window that slides one value at a
 * time. init sets the range; Add fills the bins and tallies values beyond either end separately.
 * The searches share windowWidth, firstWindowTop and windowSum for the first window, then update
 * the sum by adding the bin that enters and subtracting the one that leaves. Show prints the bins
 * between the lowest and highest values seen.
 */
#include "batch/geometry/StatTable.h"

#include "batch/geometry/IntConversions.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

StatTable::StatTable(int first, int last)
{
    init(first, last);
}

StatTable::StatTable(int size)
{
    if (size < 1)
        throw std::invalid_argument("StatTable: size must be at least 1");
    init(0, size - 1);
}

StatTable::~StatTable() {}

void StatTable::init(int first, int last)
{
    // Computed in 64 bits, since last - first can overflow an int.
    long long bins = static_cast<long long>(last) - first + 1;
    if (bins < 1 || bins > INT_MAX)
        throw std::invalid_argument("StatTable: invalid value range");
    counts.reset(new int[static_cast<size_t>(bins)]());
    minValue = first;
    maxValue = last;
    // Outside the range while nothing is counted; saturates at the int limits.
    lowestSeen = Geometry::clampToInt(static_cast<long long>(last) + 1);
    highestSeen = Geometry::clampToInt(static_cast<long long>(first) - 1);
    belowCount = 0;
    aboveCount = 0;
}

void StatTable::Add(int value)
{
    if (value < minValue) {
        ++belowCount;
        // A value below the range stretches the seen span to the range's edge, and so affects
        // which bins Show prints.
        lowestSeen = minValue;
    } else if (value > maxValue) {
        ++aboveCount;
        highestSeen = maxValue;
    } else {
        ++counts[static_cast<long long>(value) - minValue];
        if (value < lowestSeen)
            lowestSeen = value;
        if (value > highestSeen)
            highestSeen = value;
    }
}

int StatTable::windowWidth(int width) const
{
    long long bins = static_cast<long long>(maxValue) - minValue + 1;
    return static_cast<int>(std::min<long long>(std::max(width, 1), bins));
}

long long StatTable::firstWindowTop(int start, int window) const
{
    // Names the window by its highest value. In a range 0..99 with a window of 10, start 3 gives
    // 9, because the window 0..9 is the lowest that fits.
    long long top = std::min(start, maxValue);
    return std::max(top, static_cast<long long>(minValue) + window - 1);
}

long long StatTable::windowSum(long long top, int window) const
{
    long long sum = 0;
    for (long long v = top - window + 1; v <= top; ++v)
        sum += bin(v);
    return sum;
}

// Slides up until the window holds at most threshold counts, and returns the value after the last
// non-empty bin met. With bins 0..3 filled in a range 0..9, width 3 and threshold 0, the window
// stops at 4..6 and the result is 4. Without such a window the result is maxValue + 1, saturated.
int StatTable::FindGap(int start, int width, int threshold) const
{
    int window = windowWidth(width);
    long long top = firstWindowTop(start, window);
    long long sum = windowSum(top, window);
    // Stands if the first window is empty; the result is then one above the window's lowest value.
    long long last = top - window + 1;
    for (long long v = top; v > top - window; --v) {
        if (bin(v) != 0) {
            last = v;
            break;
        }
    }
    while (sum > threshold && top < maxValue) {
        ++top;
        sum += bin(top) - bin(top - window);
        if (bin(top) != 0)
            last = top;
    }
    if (sum <= threshold)
        return Geometry::clampToInt(last + 1);
    return Geometry::clampToInt(static_cast<long long>(maxValue) + 1);
}

// Slides up until the window holds at least threshold counts. The result is the window's top when
// the sum equals the threshold and one more when it exceeds it. A result of maxValue can also mean
// that no window reached the threshold.
int StatTable::FindPeak(int start, int width, int threshold) const
{
    int window = windowWidth(width);
    long long top = firstWindowTop(start, window);
    long long sum = windowSum(top, window);
    while (sum < threshold && top < maxValue) {
        ++top;
        sum += bin(top) - bin(top - window);
    }
    return sum > threshold ? Geometry::clampToInt(top + 1) : Geometry::clampToInt(top);
}

int StatTable::FindPeakBack(int width, int threshold) const
{
    int window = windowWidth(width);
    long long top = maxValue;
    long long sum = windowSum(top, window);
    // Stops when the window touches minValue, so bin(top - window) stays inside the array.
    while (sum < threshold && top - window + 1 > minValue) {
        sum += bin(top - window) - bin(top);
        --top;
    }
    return sum > threshold ? Geometry::clampToInt(top - 1) : Geometry::clampToInt(top);
}

int StatTable::FindMaxPeak(int start, int width, int& position) const
{
    int window = windowWidth(width);
    long long top = firstWindowTop(start, window);
    long long sum = windowSum(top, window);
    long long best = sum;
    position = Geometry::clampToInt(top);
    while (top < maxValue) {
        ++top;
        sum += bin(top) - bin(top - window);
        // The strict comparison keeps the lowest of several equally full windows.
        if (sum > best) {
            best = sum;
            position = Geometry::clampToInt(top);
        }
    }
    return Geometry::clampToInt(best);
}

void StatTable::Show(std::ostream& out, int lineWidth) const
{
    if (lineWidth <= 12)
        lineWidth = 13;
    long long peak = std::max(belowCount, aboveCount);
    for (long long v = lowestSeen; v <= highestSeen; ++v)
        peak = std::max(peak, bin(v));
    // The added 1 keeps the divisor above zero and bars shorter than lineWidth - 12. A peak of 100
    // at width 62 gives scale 3 and a bar of 33.
    long long scale = peak / (lineWidth - 12) + 1;

    if (belowCount > 0) {
        out << "Below:\t";
        PutLine(out, static_cast<int>(belowCount / scale), '-');
        out << belowCount << "\n\n";
    }
    for (long long v = lowestSeen; v <= highestSeen; ++v) {
        out << v << ":\t";
        PutLine(out, static_cast<int>(bin(v) / scale), '-');
        out << bin(v) << "\n";
    }
    if (aboveCount > 0) {
        out << "\nAbove:\t";
        PutLine(out, static_cast<int>(aboveCount / scale), '-');
        out << aboveCount << "\n";
    }
}

void StatTable::PutLine(std::ostream& out, int n, char c)
{
    for (int i = 0; i < n; ++i)
        out << c;
}
