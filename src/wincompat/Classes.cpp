/*
 * Maps COM class ids and ProgIDs to factory functions in a table shared by the whole process and
 * guarded by one mutex. registerClass fills the table, CLSIDFromProgID turns a name into an id,
 * and CoCreateInstance runs the matching factory. Creation also needs COM to be initialised on the
 * calling thread.
 */
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>
#include <wincompat/Apartment.h>
#include <wincompat/ClassTable.h>

namespace {

struct ClassEntry {
    std::u16string progId;
    CLSID clsid;
    DWORD contexts;
    WinCompat::ClassFactory factory;
};

struct ClassTable {
    std::mutex lock;
    std::vector<ClassEntry> entries;
};

ClassTable& table()
{
    static ClassTable classes;
    return classes;
}

} // namespace

namespace WinCompat {

void registerClass(const OLECHAR* progId, const CLSID& clsid, DWORD contexts, ClassFactory factory)
{
    ClassTable& classes = table();
    std::lock_guard<std::mutex> guard(classes.lock);
    ClassEntry entry{progId ? progId : u"", clsid, contexts, std::move(factory)};
    // The CLSID is the key, so registering it again replaces name, contexts and factory in place.
    // ProgIDs are not checked for duplicates; a lookup by name finds the earliest entry.
    for (ClassEntry& existing : classes.entries) {
        if (existing.clsid == clsid) {
            existing = std::move(entry);
            return;
        }
    }
    classes.entries.push_back(std::move(entry));
}

void unregisterClass(const CLSID& clsid)
{
    ClassTable& classes = table();
    std::lock_guard<std::mutex> guard(classes.lock);
    for (auto at = classes.entries.begin(); at != classes.entries.end(); ++at) {
        if (at->clsid == clsid) {
            classes.entries.erase(at);
            return;
        }
    }
}

void clearClasses()
{
    ClassTable& classes = table();
    std::lock_guard<std::mutex> guard(classes.lock);
    classes.entries.clear();
}

} // namespace WinCompat

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    ClassTable& classes = table();
    std::lock_guard<std::mutex> guard(classes.lock);
    for (const ClassEntry& entry : classes.entries) {
        // Classes registered without a ProgID hold an empty one and are skipped. The comparison is
        // case-sensitive.
        if (!entry.progId.empty() && entry.progId == progId) {
            *clsid = entry.clsid;
            return S_OK;
        }
    }
    *clsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (WinCompat::comInitCount() == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Works on a copy, so the entry can be replaced or removed while the factory runs.
    WinCompat::ClassFactory factory;
    {
        ClassTable& classes = table();
        std::lock_guard<std::mutex> guard(classes.lock);
        for (const ClassEntry& entry : classes.entries) {
            // One shared context bit is enough: a class registered for 1|4 matches a request for 4
            // but not one for 2.
            if (entry.clsid == clsid && (entry.contexts & context))
                factory = entry.factory;
        }
    }
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    // The factory runs unlocked: it may register or create classes itself.
    const HRESULT result = factory(riid, object);
    // Callers must not see a pointer that the factory left behind before it failed.
    if (FAILED(result))
        *object = nullptr;
    return result;
}

LPVOID CoTaskMemAlloc(size_t size)
{
    // malloc(0) may return null, which callers would take for lack of memory, so at least one byte
    // is requested.
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(LPVOID memory)
{
    std::free(memory);
}
