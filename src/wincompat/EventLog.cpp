/*
 * Records reported events in memory instead of sending them to a system log. A caller registers a
 * source name, gets a number back as its handle, reports events under it and then deregisters it.
 * The WinCompat functions read back or clear what was recorded and count the sources still open.
 * One mutex guards the sources, the handle counter and the events.
 */
#include <map>
#include <mutex>
#include <winbase.h>
#include <wincompat/EventLog.h>

namespace {

struct EventLog {
    std::mutex lock;
    std::map<ULONG_PTR, std::u16string> sources;
    ULONG_PTR nextSource = 0x2000;
    std::vector<WinCompat::RecordedEvent> events;
};

EventLog& eventLog()
{
    static EventLog log;
    return log;
}

} // namespace

HANDLE RegisterEventSourceW(LPCWSTR, LPCWSTR source)
{
    if (!source || !*source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    EventLog& log = eventLog();
    std::lock_guard<std::mutex> guard(log.lock);
    // Handles run 0x2000, 0x2004 and so on, and the counter moves only forward, so a deregistered
    // handle fails later lookups. They are map keys, not addresses to follow.
    const ULONG_PTR handle = log.nextSource;
    log.nextSource += 4;
    log.sources[handle] = source;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL ReportEventW(HANDLE source, WORD type, WORD category, DWORD eventId, PSID, WORD stringCount, DWORD,
                  LPCWSTR* strings, LPVOID)
{
    EventLog& log = eventLog();
    std::lock_guard<std::mutex> guard(log.lock);
    const auto found = log.sources.find(reinterpret_cast<ULONG_PTR>(source));
    if (found == log.sources.end() || (stringCount && !strings)) {
        SetLastError(found == log.sources.end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WinCompat::RecordedEvent event;
    // The name is copied into the event, so the record outlives its source.
    event.source = found->second;
    event.type = type;
    event.category = category;
    event.eventId = eventId;
    // A null entry is stored as an empty string, keeping later strings at their positions.
    for (WORD i = 0; i < stringCount; ++i)
        event.strings.emplace_back(strings[i] ? strings[i] : u"");
    log.events.push_back(std::move(event));
    return TRUE;
}

BOOL DeregisterEventSource(HANDLE source)
{
    EventLog& log = eventLog();
    std::lock_guard<std::mutex> guard(log.lock);
    if (!log.sources.erase(reinterpret_cast<ULONG_PTR>(source))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace WinCompat {

std::vector<RecordedEvent> recordedEvents()
{
    EventLog& log = eventLog();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.events;
}

void clearEvents()
{
    EventLog& log = eventLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.events.clear();
}

std::size_t openEventSources()
{
    EventLog& log = eventLog();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.sources.size();
}

} // namespace WinCompat
