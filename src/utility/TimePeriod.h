#pragma once

namespace Utility {
namespace Time {

// A period given as separate counts; the counts are not normalised.
struct TimePeriodType {
    unsigned long seconds = 0;
    unsigned long minutes = 0;
    unsigned long hours = 0;
    unsigned long days = 0;
    unsigned long weeks = 0;

    bool isNull() const { return seconds == 0 && minutes == 0 && hours == 0 && days == 0 && weeks == 0; }
};

class TimePeriodConverter {
public:
    // (((weeks*7+days)*24+hours)*60+minutes)*60+seconds
    static unsigned long periodToSeconds(const TimePeriodType& period)
    {
        return (((period.weeks * 7 + period.days) * 24 + period.hours) * 60 + period.minutes) * 60 + period.seconds;
    }
};

} // namespace Time
} // namespace Utility
