/*
 * Checks the time, user, computer, environment, process and command helpers against the running
 * system, so several expected values come from POSIX calls made beside them. Out parameters are
 * preset to marker values to show what a call leaves alone. The changes to TZ and to the
 * environment apply to the whole process and are not undone, so later tests in the same run see
 * them.
 */
#include "utility/SystemHandlers.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace Utility::Handlers;

// Hours and minutes are set only when the difference reaches them: 3725 is 1 h, 2 min and 5 s,
// while 59 sets seconds alone. An exact 3600 also sets minutes, to 0, and a negative difference
// goes to seconds unchanged.
TEST(TimeHandler, DifferenceSplitsIntoHoursMinutesSeconds)
{
    struct Case {
        long difference;
        long hours;
        long minutes;
        double seconds;
    };
    // -7 marks a field the call leaves as the caller set it.
    const Case cases[] = {
        {59, -7, -7, 59}, {3725, 1, 2, 5}, {3600, 1, 0, 0}, {125, -7, 2, 5}, {-30, -7, -7, -30}, {60, -7, 1, 0},
    };
    for (const Case& c : cases) {
        time_t start = 1000000;
        time_t end = start + c.difference;
        // Reset for each case, so a value from the case before cannot pass for one set by this
        // call.
        long hours = -7;
        long minutes = -7;
        double seconds = -7;
        TimeHandler::getTimeDifference(start, end, hours, minutes, seconds);
        EXPECT_EQ(hours, c.hours) << c.difference;
        EXPECT_EQ(minutes, c.minutes) << c.difference;
        EXPECT_EQ(seconds, c.seconds) << c.difference;
    }
}

TEST(TimeHandler, FixedTextFormAndFormatting)
{
    // The expected texts hold for UTC only; tzset() makes the C library take up the new TZ value.
    setenv("TZ", "UTC", 1);
    tzset();
    std::string text = "unchanged";
    TimeHandler::getTimeString(static_cast<const struct tm*>(nullptr), text);
    EXPECT_EQ(text, "unchanged");
    // The type is spelled out because a plain 0 could also be taken as a null pointer for the
    // other overload.
    TimeHandler::getTimeString(time_t(0), text);
    EXPECT_EQ(text, "Thu Jan  1 00:00:00 1970\n");
    EXPECT_EQ(TimeHandler::getLocalTimeString().size(), 25u);
    EXPECT_EQ(TimeHandler::getCurrentTimeString().back(), '\n');

    // 1970 had 365 days, so this is midnight on 1971-01-01. The text has 10 characters and needs
    // 11 bytes.
    const time_t t = 86400 * 365;
    char buffer[16];
    EXPECT_EQ(TimeHandler::getLocalTimeFormattedString(buffer, sizeof(buffer), "%Y-%m-%d", &t), 10);
    EXPECT_STREQ(buffer, "1971-01-01");
    EXPECT_EQ(TimeHandler::getLocalTimeFormattedString(buffer, 10, "%Y-%m-%d", &t), 0); // no room for the NUL
    std::string formatted;
    EXPECT_EQ(TimeHandler::getLocalTimeFormattedString(formatted, "%Y"), 4);
    EXPECT_EQ(formatted.size(), 4u);

    // The result is an error code, not a success flag: 1 for a null target, 0 when the time was
    // filled in.
    EXPECT_EQ(TimeHandler::getCurrentTime(nullptr), 1);
    struct timeval now;
    EXPECT_EQ(TimeHandler::getCurrentTime(&now), 0);
}

TEST(TimeHandler, FormattedDateGivesLastSecondOfThatDay)
{
    setenv("TZ", "UTC", 1);
    tzset();
    time_t out = 42;
    EXPECT_TRUE(TimeHandler::getTimeFromFormattedString("1970-01-02", "%Y-%m-%d", &out));
    // The second day starts at 86400, and its last second, 23:59:59, comes 86399 later.
    EXPECT_EQ(out, 86400 + 86399);
    out = 42;
    EXPECT_FALSE(TimeHandler::getTimeFromFormattedString("not a date", "%Y-%m-%d", &out));
    EXPECT_EQ(out, 42);
    EXPECT_FALSE(TimeHandler::getTimeFromFormattedString("1970-01-02", "%Y-%m-%d", nullptr));

    struct tm parsed;
    // parseTimeString sets only the fields its format names, so the rest must have values
    // beforehand. tm_year counts from 1900, hence 120 for 2020, and the returned pointer stands
    // after the 10 characters read.
    std::memset(&parsed, 0, sizeof(parsed));
    parsed.tm_hour = 5;
    const char* text = "2020-04-04 rest";
    EXPECT_EQ(TimeHandler::parseTimeString(text, "%Y-%m-%d", &parsed), text + 10);
    EXPECT_EQ(parsed.tm_year, 120);
    EXPECT_EQ(parsed.tm_hour, 5); // not in the format: untouched
}

TEST(UserAndComputer, NamesAreCachedAndBuffersAlwaysTerminated)
{
    EXPECT_FALSE(UserHandler::getUserName().empty());
    // This compares addresses, not text: both calls must expose the same stored string.
    EXPECT_EQ(UserHandler::getUserNameC(), UserHandler::getUserName().c_str());
    EXPECT_TRUE(boost::filesystem::is_directory(UserHandler::getUserHomeDirectory()));

    const std::string name = ComputerHandler::getComputerName();
    ASSERT_FALSE(name.empty());
    char buffer[8];
    // The filling rules out a NUL left in the buffer by chance. Size 4 leaves room for three
    // characters and the terminator.
    std::memset(buffer, '#', sizeof(buffer));
    ComputerHandler::getComputerName(buffer, 4);
    EXPECT_EQ(std::string(buffer), name.substr(0, 3));
    char large[300];
    ComputerHandler::getComputerName(large, sizeof(large));
    EXPECT_EQ(std::string(large), name);

    char host[100];
    ASSERT_EQ(gethostname(host, sizeof(host)), 0);
    EXPECT_EQ(ComputerHandler::getHostName(), std::string(host));
    std::memset(buffer, '#', sizeof(buffer));
    ComputerHandler::getHostName(buffer, 2);
    EXPECT_EQ(std::string(buffer), std::string(host).substr(0, 1));
    ComputerHandler::getHostName(buffer, 0); // nothing written
}

TEST(EnvironmentVariableHandler, SetAndEmptyValuesAreFound)
{
    // The return value tells an unset variable from one set to an empty text; when unset, value
    // keeps its old content.
    std::string value = "old";
    EXPECT_FALSE(EnvironmentVariableHandler::getValue("BASEKIT_TEST_UNSET_VARIABLE", value));
    EXPECT_EQ(value, "old");
    EXPECT_TRUE(EnvironmentVariableHandler::setValue("BASEKIT_TEST_VARIABLE", ""));
    EXPECT_TRUE(EnvironmentVariableHandler::getValue("BASEKIT_TEST_VARIABLE", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(EnvironmentVariableHandler::setValue("BASEKIT_TEST_VARIABLE", "a=b"));
    EXPECT_TRUE(EnvironmentVariableHandler::getValue("BASEKIT_TEST_VARIABLE", value));
    EXPECT_EQ(value, "a=b");
    // A name must not contain '=', though a value may, as "a=b" shows.
    EXPECT_FALSE(EnvironmentVariableHandler::setValue("BAD=NAME", "x"));
}

TEST(ProcessHandler, IdsAndSpawnFlags)
{
    EXPECT_EQ(ProcessHandler::getProcessId(), static_cast<int>(getpid()));
    EXPECT_EQ(ProcessHandler::getParentProcessId(), static_cast<int>(getppid()));
    EXPECT_EQ(ProcessHandler::getProcessGroupId(), static_cast<int>(getpgrp()));
    ProcessHandler::terminate(0); // must not signal our own process group

    struct Case {
        bool doNotReap, keepOut, keepErr;
        int flags;
    };
    // Each request adds its own bit: 2 for doNotReap, 8 when output is not kept, 16 when errors
    // are not kept. Together they make 26.
    const Case cases[] = {
        {false, true, true, 0}, {true, false, false, 26}, {true, true, true, 2}, {false, false, true, 8},
        {false, true, false, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(ProcessHandler::getSpawnFlags(c.doNotReap, c.keepOut, c.keepErr)), c.flags);
}

TEST(SystemCommandHandler, RunsWithoutShellAndAnswersFromExitStatus)
{
    EXPECT_TRUE(SystemCommandHandler::execute("true"));
    EXPECT_FALSE(SystemCommandHandler::execute("false"));
    // The vector form passes each entry as one argument, so "exit 3" reaches sh whole without
    // quoting. Any status other than 0 counts as failure.
    EXPECT_FALSE(SystemCommandHandler::execute(std::vector<std::string>{"sh", "-c", "exit 3"}));
    EXPECT_TRUE(SystemCommandHandler::execute(std::vector<std::string>{"sh", "-c", "exit 0"}));
    EXPECT_FALSE(SystemCommandHandler::execute(std::string()));
    EXPECT_FALSE(SystemCommandHandler::execute(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(SystemCommandHandler::execute("basekit-no-such-program"));
    EXPECT_FALSE(SystemCommandHandler::execute("unterminated 'quote"));
    // Quoting groups arguments; no shell runs, so '&&' is a plain argument.
    EXPECT_TRUE(SystemCommandHandler::execute("test 'a b' = \"a b\""));
    // Only the program true runs, and it ignores its arguments; a shell would have run false as
    // well and failed.
    EXPECT_TRUE(SystemCommandHandler::execute("true && false"));
    // Nor is a variable expanded: both sides are the literal text.
    EXPECT_TRUE(SystemCommandHandler::execute("test $HOME = '$HOME'"));
}
