/*
 * Keeps numbers as closed ranges within fixed bounds and reads such ranges from text. The parser
 * empties the store, collects digits character by character and hands over one range at each comma
 * and at the end of the text; the store then clamps it and either extends a stored range or
 * inserts a new one. The error text is static and shared by all users of one parser type, so read
 * it right after a failed parse. The templates are instantiated here for int only.
 */
#include "utility/Ranges.h"

#include "utility/StringHandlers.h"

#include <algorithm>
#include <cmath>

namespace Utility {
namespace Ranges {

template <typename T>
RangeStore<T>::RangeStore(T lowerBound, T upperBound) : mUpperBound(upperBound), mLowerBound(lowerBound)
{
}

template <typename T>
void RangeStore<T>::add(const Range<T>& range)
{
    // With bounds 1 to 100, the range 0-250 becomes 1-100, and 200-300 shrinks to 100-100.
    const T first = clamp(range.first);
    const T last = clamp(range.last);

    for (Range<T>& stored : mRanges) {
        const bool hasFirst = stored.contains(first);
        if (!hasFirst && !stored.contains(last))
            continue;
        // Only last lies inside, so first is below the stored start: adding 2-6 to 5-8 gives 2-8.
        if (!hasFirst)
            stored.first = first;
        // Adding 7-12 to 5-8 gives 5-12; a range already covered changes nothing.
        if (last > stored.last)
            stored.last = last;
        return;
    }

    auto position = mRanges.begin();
    while (position != mRanges.end() && !(position->first > last))
        ++position;
    if (mRanges.size() == mRanges.capacity()) {
        // reserve moves the elements and invalidates position, so the place is carried over as an
        // offset.
        const size_t offset = static_cast<size_t>(position - mRanges.begin());
        mRanges.reserve(mRanges.size() + 5);
        position = mRanges.begin() + static_cast<std::ptrdiff_t>(offset);
    }
    mRanges.insert(position, Range<T>(first, last));
}

template <typename T>
bool RangeStore<T>::contains(T value) const
{
    for (const Range<T>& stored : mRanges)
        if (stored.contains(value))
            return true;
    return false;
}

template <typename T>
std::string RangeParser<T>::mErrorMessage;

namespace {

// The number is clamped into the bounds before it is truncated, so that
// digits beyond the range of T cannot overflow the conversion.
template <typename T>
T toBoundedValue(const std::string& digits, const RangeStore<T>& store)
{
    const double value = Utility::Converters::StringConverter::convertToDouble(digits);
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return store.getLowerBound();
    if (value <= static_cast<double>(store.getLowerBound()))
        return store.getLowerBound();
    if (value >= static_cast<double>(store.getUpperBound()))
        return store.getUpperBound();
    // The value now lies strictly between the bounds, so the cast fits and just drops the
    // fraction: 7.9 gives 7.
    return static_cast<T>(value);
}

} // namespace

template <typename T>
bool RangeParser<T>::parse(const std::string& text, RangeStore<T>& store)
{
    store.clear();
    size_t position = (!text.empty() && text[0] == '=') ? 1 : 0;
    std::string number;
    T firstValue = store.getLowerBound();
    T secondValue = store.getUpperBound();
    bool firstSet = false;
    bool secondSet = false;
    bool dashSeen = false;

    // Runs one step past the last character, so that the final item is closed by the same code as
    // one before a comma.
    for (; position <= text.size(); ++position) {
        const bool atEnd = position == text.size();
        const char c = atEnd ? '\0' : text[position];
        if (!atEnd) {
            if ((c >= '0' && c <= '9') || c == '.') {
                number += c;
                continue;
            }
            if (c != ',' && c != '-') {
                // The position counts from 0 and includes a leading '='.
                mErrorMessage = "Letter at position " + std::to_string(position) + ", " + c + ", is invalid";
                return false;
            }
        }
        if (!number.empty()) {
            const T value = toBoundedValue(number, store);
            if (dashSeen) {
                secondValue = value;
                secondSet = true;
            } else {
                firstValue = value;
                firstSet = true;
            }
            number.clear();
        }
        if (c == '-') {
            dashSeen = true;
            continue;
        }
        // "9-4" is stored as 4-9, "-5" starts at the lower bound and "3-" runs to the upper one.
        // An empty item or a lone dash adds nothing.
        if (!dashSeen && firstSet)
            store.add(Range<T>(firstValue, firstValue));
        else if (dashSeen && (firstSet || secondSet))
            store.add(Range<T>(std::min(firstValue, secondValue), std::max(firstValue, secondValue)));
        firstValue = store.getLowerBound();
        secondValue = store.getUpperBound();
        firstSet = secondSet = dashSeen = false;
    }

    if (store.empty()) {
        mErrorMessage = "No valid range has been specified";
        return false;
    }
    return true;
}

template struct Range<int>;
template class RangeStore<int>;
template class RangeParser<int>;

} // namespace Ranges
} // namespace Utility
