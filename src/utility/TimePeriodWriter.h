#pragma once

#include "utility/TimePeriod.h"

#include <ostream>

namespace Utility {
namespace Time {

class TimePeriodWriter {
public:
    // "1 day 2 hours ": every non-zero count from weeks down to seconds,
    // each followed by a blank.
    static void write(const TimePeriodType& period, std::ostream& out);

private:
    static void write(const unsigned long& count, const char* unit, std::ostream& out);
};

} // namespace Time
} // namespace Utility
