/*
 * Pins the text written for a time period: the nonzero units from weeks down to seconds, singular
 * for a count of one, with a space after each unit.
 */
#include "utility/TimePeriodWriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Utility::Time::TimePeriodType;
using Utility::Time::TimePeriodWriter;

TEST(TimePeriodWriterTest, WritesNonZeroCountsWithUnits)
{
    struct Case {
        unsigned long weeks, days, hours, minutes, seconds;
        std::string text;
    };
    // Counts are not carried into larger units: 90 minutes stays "90 minutes ", and a period of
    // zeros writes nothing.
    const std::vector<Case> cases = {
        {0, 0, 0, 1, 1, "1 minute 1 second "},
        {0, 1, 2, 0, 0, "1 day 2 hours "},
        {1, 1, 0, 0, 0, "1 week 1 day "},
        {2, 0, 0, 0, 12, "2 weeks 12 seconds "},
        {0, 0, 0, 0, 0, ""},
        {0, 0, 0, 90, 0, "90 minutes "},
    };
    for (const Case& c : cases) {
        TimePeriodType period;
        period.weeks = c.weeks;
        period.days = c.days;
        period.hours = c.hours;
        period.minutes = c.minutes;
        period.seconds = c.seconds;
        std::ostringstream out;
        TimePeriodWriter::write(period, out);
        EXPECT_EQ(c.text, out.str());
    }
}
