#pragma once

// The process-wide logger of regbridge: settings under the current user's
// key of the firm, daily log files below the application-data folder, and
// every error in the event log as well.

#include <ctime>
#include <mutex>
#include <string>
#include <windows.h>

using WString = std::basic_string<WCHAR>;

class ComLogger {
public:
    static ComLogger& instance();

    void setName(const WString& name);
    void setFileExtension(const WString& extension);
    void setFolder(const WString& folder);
    void log(const WString& message, int level);
    void info(const WString& message) { log(message, 3); }
    void error(const WString& message) { log(message, 1); }

    static WString levelName(int level);
    // Whether a message format fills exactly the five fields of a line in
    // their order (%s, %d, %s, %s, %s), with flags and widths only.
    static bool isLineFormat(const WString& format);
    // A file name without separators, drive colons or "..".
    static bool isPlainFileName(const WString& name);

    ComLogger(const ComLogger&) = delete;
    ComLogger& operator=(const ComLogger&) = delete;

private:
    ComLogger();
    ~ComLogger();

    void init();
    void shutdown();
    void loadSettings();
    void saveSettings();
    WString settingsKeyPath() const;
    WString readString(const WCHAR* valueName, const WString& fallback) const;
    // The settings key opened for writing, created when missing; null when
    // neither works.
    HKEY openForWriting() const;
    void writeString(const WCHAR* valueName, const WString& text) const;
    DWORD readDword(const WCHAR* valueName) const;
    void writeDword(const WCHAR* valueName, DWORD number) const;
    WString logFilePath();
    static WString formatTime(std::time_t time, const WString& format);
    WString formatLine(const WString& message, int level) const;
    void reportEvent(const WString& message) const;

    std::recursive_mutex mLock;
    WString mName;
    WString mFileName;
    WString mFileExtension;
    WString mFirstFolder;
    WString mSecondFolder;
    WString mMessageFormat;
    WString mDateFormat;
};
