#pragma once

// Sets of numbers kept as closed ranges, and the parser of range texts such
// as "1,3,5-12".

#include <limits>
#include <string>
#include <vector>

namespace Utility {
namespace Ranges {

template <typename T>
struct Range {
    Range() : first(), last() {}
    Range(T firstValue, T lastValue) : first(firstValue), last(lastValue) {}

    bool contains(T value) const { return first <= value && value <= last; }
    bool operator==(const Range& other) const { return first == other.first && last == other.last; }

    T first;
    T last;
};

// Ranges kept inside [lower bound, upper bound]. Overlapping additions extend
// a stored range; the capacity grows by 5 ranges.
template <typename T>
class RangeStore {
public:
    typedef typename std::vector<Range<T>>::const_iterator ConstIterator;

    RangeStore(T lowerBound = std::numeric_limits<T>::min(), T upperBound = std::numeric_limits<T>::max());

    void add(const Range<T>& range);
    void clear() { mRanges.clear(); }
    bool empty() const { return mRanges.empty(); }
    int size() const { return static_cast<int>(mRanges.size()); }
    // Only for 0 <= index < size().
    const Range<T>& get(int index) const { return mRanges[static_cast<size_t>(index)]; }
    // True when some range holds value.
    bool contains(T value) const;
    ConstIterator begin() const { return mRanges.begin(); }
    ConstIterator end() const { return mRanges.end(); }

    T getLowerBound() const { return mLowerBound; }
    T getUpperBound() const { return mUpperBound; }
    T clamp(T value) const
    {
        return value < mLowerBound ? mLowerBound : (value > mUpperBound ? mUpperBound : value);
    }

private:
    std::vector<Range<T>> mRanges;
    T mUpperBound;
    T mLowerBound;
};

template <typename T>
class RangeParser {
public:
    // Fills store from text; false with mErrorMessage set on a bad character
    // or when no range results. Ranges read before a bad character stay.
    static bool parse(const std::string& text, RangeStore<T>& store);

    static std::string mErrorMessage;
};

extern template struct Range<int>;
extern template class RangeStore<int>;
extern template class RangeParser<int>;

} // namespace Ranges
} // namespace Utility
