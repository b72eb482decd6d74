#pragma once

// The event log of the stand-in records the events reported to it, for
// tests to read.

#include <string>
#include <vector>
#include <wincompat/Win32Types.h>

#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004

HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR source);
BOOL ReportEventW(HANDLE source, WORD type, WORD category, DWORD eventId, PSID user, WORD stringCount, DWORD dataSize,
                  LPCWSTR* strings, LPVOID data);
BOOL DeregisterEventSource(HANDLE source);

namespace WinCompat {

struct RecordedEvent {
    std::u16string source;
    WORD type = 0;
    WORD category = 0;
    DWORD eventId = 0;
    std::vector<std::u16string> strings;
};

std::vector<RecordedEvent> recordedEvents();
void clearEvents();
// Event sources still registered.
std::size_t openEventSources();

} // namespace WinCompat
