#pragma once

#include <glib.h>
#include <sys/time.h>

#include <ctime>
#include <string>
#include <vector>

namespace Utility {
namespace Handlers {

class TimeHandler {
public:
    static time_t getTime();
    static bool getLocalTime(const time_t* t, struct tm* out);
    // Falls back to 1 January 1970 when t cannot be converted.
    static struct tm getLocalTime(const time_t* t);
    static bool getLocalTime(struct tm* out);
    static struct tm getLocalTime();
    static void getTimeDifference(time_t& start, time_t& end, long& hours, long& minutes, double& seconds);
    // 0 on success, -1 on a system failure, 1 for a null out.
    static int getCurrentTime(struct timeval* out);
    // 'Thu Jan  1 00:00:00 1970' and a line feed.
    static void getTimeString(const struct tm* time, std::string& out);
    static void getTimeString(const time_t& t, std::string& out);
    static void getLocalTimeString(std::string& out);
    static std::string getLocalTimeString();
    static void getCurrentTimeString(std::string& out);
    static std::string getCurrentTimeString();
    static int getTimeFormattedString(char* buffer, unsigned long size, const char* format, const struct tm* time);
    static int getLocalTimeFormattedString(char* buffer, unsigned long size, const char* format, const time_t* t);
    static int getLocalTimeFormattedString(char* buffer, unsigned long size, const char* format);
    static int getLocalTimeFormattedString(std::string& out, const char* format);
    static const char* parseTimeString(const char* text, const char* format, struct tm* out);
    // 23:59:59 local time of the parsed day.
    static bool getTimeFromFormattedString(const char* text, const char* format, time_t* out);
};

class UserHandler {
public:
    static std::string& getUserName();
    static const char* getUserNameC();
    static std::string& getUserHomeDirectory();
    static const char* getUserHomeDirectoryC();

private:
    static std::string mUserName;
    static std::string mUserHomeDirectory;
};

class ComputerHandler {
public:
    static std::string& getComputerName();
    static const char* getComputerNameC();
    // At most size bytes, always terminated (size 0 writes nothing).
    static void getComputerName(char* buffer, int size);
    static std::string& getHostName();
    static const char* getHostNameC();
    static void getHostName(char* buffer, unsigned long size);

private:
    static int getHostNameImp(char* buffer, unsigned long size);
    static int getHostNameImpWin(char*, unsigned long) { return 0; } // Windows only

    static std::string mComputerName;
    static std::string mHostName;
};

class EnvironmentVariableHandler {
public:
    static bool getValue(const std::string& name, std::string& value);
    static bool setValue(const std::string& name, const std::string& value);

private:
    static bool getValueUnix(const std::string& name, std::string& value);
    static bool setValueUnix(const std::string& name, const std::string& value);
    static bool getValueWin(const std::string&, std::string&) { return false; } // Windows only
    static bool setValueWin(const std::string&, const std::string&) { return false; } // Windows only
};

class ProcessHandler {
public:
    static int getProcessId();
    static int getProcessGroupId();
    static int getParentProcessId();
    // SIGTERM; 0 does nothing.
    static void terminate(int processId);
    static GSpawnFlags getSpawnFlags(bool doNotReapChild, bool keepStandardOutput, bool keepStandardError);
};

// Runs a program without a shell and answers whether it exited with 0.
class SystemCommandHandler {
public:
    // argv[0] is looked up in PATH; false for an empty vector.
    static bool execute(const std::vector<std::string>& arguments);
    // The command line is split into arguments with shell quoting rules
    // but never run by a shell; false when empty or unparsable.
    static bool execute(const char* commandLine);
    static bool execute(const std::string& commandLine);
};

} // namespace Handlers
} // namespace Utility
