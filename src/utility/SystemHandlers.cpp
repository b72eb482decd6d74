/*
 * Wraps system and GLib calls for time, user and host names, environment variables, processes and
 * commands. Time functions read the clock or take a time_t, convert it to local calendar fields
 * and pass those to a few formatting functions. User and host names are looked up on first use and
 * kept in static strings, without locking. Command lines are split into arguments and run by a
 * single execute, which blocks until the child ends.
 */
#include "utility/SystemHandlers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Utility {
namespace Handlers {

// ---------------------------------------------------------------- TimeHandler

namespace {
// 1 January 1970 at midnight: tm_year counts from 1900, and tm_mday starts at 1, so zeroed memory
// alone would not be a valid date.
struct tm fallbackTime()
{
    struct tm time;
    std::memset(&time, 0, sizeof(time));
    time.tm_year = 70;
    time.tm_mon = 0;
    time.tm_mday = 1;
    return time;
}
} // namespace

time_t TimeHandler::getTime()
{
    return std::time(nullptr);
}

// The null tests come first because localtime_r reads and writes through both pointers.
bool TimeHandler::getLocalTime(const time_t* t, struct tm* out)
{
    return t && out && localtime_r(t, out) != nullptr;
}

struct tm TimeHandler::getLocalTime(const time_t* t)
{
    struct tm time = fallbackTime();
    // A separate target, so a failed conversion cannot leave the fallback partly overwritten.
    struct tm converted;
    if (getLocalTime(t, &converted))
        time = converted;
    return time;
}

bool TimeHandler::getLocalTime(struct tm* out)
{
    const time_t now = getTime();
    return getLocalTime(&now, out);
}

struct tm TimeHandler::getLocalTime()
{
    const time_t now = getTime();
    return getLocalTime(&now);
}

// Writes just the parts it needs, so callers must set hours and minutes to zero beforehand. 45 s
// sets seconds alone; 90 s gives 1 minute and 30 seconds with hours untouched; 3725 s first gives
// 62 minutes and 5 seconds, then 1 hour and 2 minutes. If end precedes start, seconds receives the
// negative difference.
void TimeHandler::getTimeDifference(time_t& start, time_t& end, long& hours, long& minutes, double& seconds)
{
    const double difference = std::difftime(end, start);
    seconds = difference;
    if (difference < 60)
        return;
    const long whole = static_cast<long>(difference);
    minutes = whole / 60;
    seconds = static_cast<double>(whole % 60);
    if (minutes < 60)
        return;
    hours = whole / 3600;
    minutes = minutes % 60;
}

// Returns 0 on success, 1 for a null argument and -1 when the system call fails.
int TimeHandler::getCurrentTime(struct timeval* out)
{
    if (!out)
        return 1;
    return gettimeofday(out, nullptr) == 0 ? 0 : -1;
}

// The text has asctime's fixed layout and ends with a newline. On failure out keeps its earlier
// content.
void TimeHandler::getTimeString(const struct tm* time, std::string& out)
{
    if (!time)
        return;
    char buffer[26]; // answers null for a year that does not fit
    if (asctime_r(time, buffer))
        out = buffer;
}

// A time that cannot be converted is shown as the fallback date, not reported as an error.
void TimeHandler::getTimeString(const time_t& t, std::string& out)
{
    const struct tm time = getLocalTime(&t);
    getTimeString(&time, out);
}

void TimeHandler::getLocalTimeString(std::string& out)
{
    const struct tm time = getLocalTime();
    getTimeString(&time, out);
}

std::string TimeHandler::getLocalTimeString()
{
    std::string out;
    getLocalTimeString(out);
    return out;
}

void TimeHandler::getCurrentTimeString(std::string& out)
{
    getTimeString(getTime(), out);
}

std::string TimeHandler::getCurrentTimeString()
{
    std::string out;
    getCurrentTimeString(out);
    return out;
}

// strftime returns 0 when text and NUL do not fit, and the buffer's content is then unspecified; a
// format that yields no text also gives 0.
int TimeHandler::getTimeFormattedString(char* buffer, unsigned long size, const char* format, const struct tm* time)
{
    if (!buffer || !format || !time || size == 0)
        return 0;
    return static_cast<int>(std::strftime(buffer, size, format, time));
}

int TimeHandler::getLocalTimeFormattedString(char* buffer, unsigned long size, const char* format, const time_t* t)
{
    struct tm time;
    if (!getLocalTime(t, &time))
        return 0;
    return getTimeFormattedString(buffer, size, format, &time);
}

int TimeHandler::getLocalTimeFormattedString(char* buffer, unsigned long size, const char* format)
{
    const time_t now = getTime();
    return getLocalTimeFormattedString(buffer, size, format, &now);
}

int TimeHandler::getLocalTimeFormattedString(std::string& out, const char* format)
{
    // Leaves room for 79 characters. The array is not initialised, so just the counted bytes may
    // be read from it.
    char buffer[80];
    const int count = getLocalTimeFormattedString(buffer, sizeof(buffer), format);
    // A text that does not fit gives an empty result.
    out.assign(buffer, count > 0 ? static_cast<size_t>(count) : 0);
    return count;
}

// Returns the position after the last character parsed, or null on a mismatch. Fields the format
// does not cover may keep old values, so out should be initialised first.
const char* TimeHandler::parseTimeString(const char* text, const char* format, struct tm* out)
{
    if (!text || !format || !out)
        return nullptr;
    return strptime(text, format, out);
}

// Gives the last second of the parsed day in local time: "2024-03-05 10:00" becomes 23:59:59 on
// that day. Text left over after the format is ignored.
bool TimeHandler::getTimeFromFormattedString(const char* text, const char* format, time_t* out)
{
    if (!out)
        return false;
    struct tm time;
    std::memset(&time, 0, sizeof(time));
    // Lets a format without a day, such as "%Y-%m", mean the first of the month; day 0 would fall
    // in the month before.
    time.tm_mday = 1;
    if (!parseTimeString(text, format, &time))
        return false;
    time.tm_hour = 23;
    time.tm_min = 59;
    time.tm_sec = 59;
    time.tm_isdst = -1; // let the system decide for that day
    *out = std::mktime(&time);
    // mktime answers -1 on failure, so times before 1970 are reported as false too. *out has been
    // written by then in either case.
    return *out >= 0;
}

// ---------------------------------------------------------------- UserHandler

std::string UserHandler::mUserName;
std::string UserHandler::mUserHomeDirectory;

// An empty result is not treated as cached, so the lookup is repeated next time. The caller gets
// the cached string itself, and changing it changes what later calls return.
std::string& UserHandler::getUserName()
{
    if (mUserName.empty()) {
        // GLib owns this text; it is copied and must not be freed.
        const gchar* name = g_get_user_name();
        mUserName = name ? name : "";
    }
    return mUserName;
}

// The pointer is valid as long as the cached string is not modified.
const char* UserHandler::getUserNameC()
{
    return getUserName().c_str();
}

std::string& UserHandler::getUserHomeDirectory()
{
    if (mUserHomeDirectory.empty()) {
        const gchar* home = g_get_home_dir();
        mUserHomeDirectory = home ? home : "";
    }
    return mUserHomeDirectory;
}

const char* UserHandler::getUserHomeDirectoryC()
{
    return getUserHomeDirectory().c_str();
}

// ---------------------------------------------------------------- ComputerHandler

std::string ComputerHandler::mComputerName;
// Cached separately from mComputerName because the sources differ: this one comes from
// gethostname, the other from GLib.
std::string ComputerHandler::mHostName;

namespace {
// At most size bytes with the terminator; a longer name is cut.
void copyTerminated(const std::string& name, char* buffer, unsigned long size)
{
    if (!buffer || size == 0)
        return;
    // Leaves one byte for the NUL: "alpha" with size 4 becomes "alp".
    const unsigned long count = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
}
} // namespace

std::string& ComputerHandler::getComputerName()
{
    if (mComputerName.empty()) {
        const gchar* name = g_get_host_name();
        mComputerName = name ? name : "";
    }
    return mComputerName;
}

const char* ComputerHandler::getComputerNameC()
{
    return getComputerName().c_str();
}

void ComputerHandler::getComputerName(char* buffer, int size)
{
    // Tested before the cast, which would turn a negative size into a huge one.
    if (size > 0)
        copyTerminated(getComputerName(), buffer, static_cast<unsigned long>(size));
}

std::string& ComputerHandler::getHostName()
{
    // Names are held to 99 characters here, whatever the size of the caller's buffer. If the call
    // fails the cache stays empty and the next call tries again.
    if (mHostName.empty()) {
        char buffer[100];
        if (getHostNameImp(buffer, sizeof(buffer)) == 0) {
            buffer[sizeof(buffer) - 1] = '\0'; // gethostname does not terminate a cut name
            mHostName = buffer;
        }
    }
    return mHostName;
}

const char* ComputerHandler::getHostNameC()
{
    return getHostName().c_str();
}

void ComputerHandler::getHostName(char* buffer, unsigned long size)
{
    copyTerminated(getHostName(), buffer, size);
}

int ComputerHandler::getHostNameImp(char* buffer, unsigned long size)
{
    return gethostname(buffer, size);
}

// ---------------------------------------------------------------- EnvironmentVariableHandler

bool EnvironmentVariableHandler::getValue(const std::string& name, std::string& value)
{
    return getValueUnix(name, value);
}

bool EnvironmentVariableHandler::setValue(const std::string& name, const std::string& value)
{
    return setValueUnix(name, value);
}

// False means the variable is not set, and value is left alone; a variable set to an empty text
// gives true.
bool EnvironmentVariableHandler::getValueUnix(const std::string& name, std::string& value)
{
    const char* text = std::getenv(name.c_str());
    if (!text)
        return false;
    // Copied at once, since a later change to the environment may invalidate getenv's pointer.
    value = text;
    return true;
}

bool EnvironmentVariableHandler::setValueUnix(const std::string& name, const std::string& value)
{
    // The 1 replaces an existing value. setenv refuses an empty name or one containing '='.
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

// ---------------------------------------------------------------- ProcessHandler

int ProcessHandler::getProcessId()
{
    return static_cast<int>(getpid());
}

int ProcessHandler::getProcessGroupId()
{
    return static_cast<int>(getpgrp());
}

int ProcessHandler::getParentProcessId()
{
    return static_cast<int>(getppid());
}

// Sends a request that the process may handle or ignore; it neither waits for the exit nor reports
// whether the signal was sent.
void ProcessHandler::terminate(int processId)
{
    // 0 and negative ids would signal whole process groups.
    if (processId > 0)
        kill(static_cast<pid_t>(processId), SIGTERM);
}

// The keep arguments are inverted because GLib's flags name the discarding: with three false
// arguments both streams go to /dev/null. With doNotReapChild the caller has to collect the
// child's exit status itself.
GSpawnFlags ProcessHandler::getSpawnFlags(bool doNotReapChild, bool keepStandardOutput, bool keepStandardError)
{
    int flags = 0;
    if (doNotReapChild)
        flags |= G_SPAWN_DO_NOT_REAP_CHILD;
    if (!keepStandardOutput)
        flags |= G_SPAWN_STDOUT_TO_DEV_NULL;
    if (!keepStandardError)
        flags |= G_SPAWN_STDERR_TO_DEV_NULL;
    return static_cast<GSpawnFlags>(flags);
}

// ---------------------------------------------------------------- SystemCommandHandler

bool SystemCommandHandler::execute(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0].empty())
        return false;
    std::vector<gchar*> argv;
    argv.reserve(arguments.size() + 1);
    // These pointers borrow from arguments, which outlives the blocking call. The cast is needed
    // because GLib's parameter is not const.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<gchar*>(argument.c_str()));
    // GLib finds the end of the list by this null entry.
    argv.push_back(nullptr);

    gint waitStatus = 0;
    GError* error = nullptr;
    // Starts the program directly, found through PATH, without a shell; pipes and wildcards are
    // therefore plain arguments. With null output pointers the child writes to this process's own
    // streams.
    const gboolean spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                          nullptr, nullptr, &waitStatus, &error);
    if (!spawned) {
        g_clear_error(&error);
        return false;
    }
    // A child ended by a signal or with a nonzero status counts as failure, just like one that
    // could not start.
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

// Quotes are honoured but nothing is expanded: cp "a b" c gives three arguments. Unbalanced quotes
// or a blank line make the parse fail and return false.
bool SystemCommandHandler::execute(const char* commandLine)
{
    if (!commandLine || !*commandLine)
        return false;
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(commandLine, &argc, &argv, nullptr))
        return false;
    // The strings are copied, so GLib's array can be freed before the command runs.
    std::vector<std::string> arguments(argv, argv + argc);
    g_strfreev(argv);
    return execute(arguments);
}

bool SystemCommandHandler::execute(const std::string& commandLine)
{
    return execute(commandLine.c_str());
}

} // namespace Handlers
} // namespace Utility
