/*
 * Spells out a period with one helper call per unit, carrying nothing over: 90 minutes prints as
 * "90 minutes ".
 */
#include "utility/TimePeriodWriter.h"

namespace Utility {
namespace Time {

void TimePeriodWriter::write(const TimePeriodType& period, std::ostream& out)
{
    write(period.weeks, "week", out);
    write(period.days, "day", out);
    write(period.hours, "hour", out);
    write(period.minutes, "minute", out);
    write(period.seconds, "second", out);
}

void TimePeriodWriter::write(const unsigned long& count, const char* unit, std::ostream& out)
{
    // A null period therefore writes nothing, not even "0 seconds".
    if (count == 0)
        return;
    out << count << ' ' << unit << (count > 1 ? "s" : "") << ' ';
}

} // namespace Time
} // namespace Utility
