#ifndef TALVO_GEOMETRY_STATTABLE_H
#define TALVO_GEOMETRY_STATTABLE_H

// Integer histogram over an inclusive range with sliding-window searches.

#include <memory>
#include <ostream>

class StatTable {
public:
    // Range first..last; throws std::invalid_argument when it is empty or
    // has more than INT_MAX bins.
    StatTable(int first, int last);
    // Range 0..size-1.
    explicit StatTable(int size);
    ~StatTable();
    StatTable(const StatTable&) = delete;
    StatTable& operator=(const StatTable&) = delete;

    void Add(int value);

    // Window searches. Widths below 1 count as 1, and start is cut to the
    // range's top, so no search reads outside the bins.
    int FindGap(int start, int width, int threshold) const;
    int FindPeak(int start, int width, int threshold) const;
    int FindPeakBack(int width, int threshold) const;
    int FindMaxPeak(int start, int width, int& position) const;

    // Bar chart; a lineWidth of 12 or less counts as 13.
    void Show(std::ostream& out, int lineWidth) const;
    static void PutLine(std::ostream& out, int n, char c);

    std::unique_ptr<int[]> counts;
    int minValue;
    int maxValue;
    int lowestSeen;
    int highestSeen;
    int belowCount;
    int aboveCount;

private:
    void init(int first, int last);
    long long bin(long long value) const { return counts[value - minValue]; }
    int windowWidth(int width) const;
    long long firstWindowTop(int start, int window) const;
    long long windowSum(long long top, int window) const;
};

#endif
