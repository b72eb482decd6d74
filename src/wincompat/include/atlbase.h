/*
 * Provides the module side of a COM server: class lookup, registration and the count that decides
 * whether the DLL may unload. OBJECT_ENTRY_AUTO adds one row per class during static
 * initialisation; CAtlDllModuleT later searches the rows by class id to hand out a factory, or
 * walks them to register. The registry macros give each class the static functions those rows and
 * the module call, and they work through the global _pAtlModule. The module's lock count is shared
 * by whatever calls its Lock and Unlock.
 */
#pragma once

// The ATL-like base of the stand-in, under the ATL header names: thread
// models, critical sections, CAtlException, CComPtr, the DLL module with its
// lock count, object map and registrar. Only what the COM servers here use.

#include <atomic>
#include <climits>
#include <mutex>
#include <new>
#include <objbase.h>
#include <oleauto.h>
#include <wincompat/ErrorInfo.h>
#include <wincompat/Marshaler.h>
#include <wincompat/Registrar.h>
#include <wincompat/Win32Types.h>
#include <windows.h>

#ifndef STDMETHOD
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#endif

#define ATL_NO_VTABLE
// The expression is dropped unevaluated, so it must not contain work the program needs.
#define ATLASSERT(expression) ((void)0)

extern const IID IID_IClassFactory;

#ifndef CLASS_E_CLASSNOTAVAILABLE
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#endif
#ifndef SELFREG_E_CLASS
#define SELFREG_E_CLASS ((HRESULT)0x80040201L)
#endif

struct IClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;

protected:
    // Protected and not virtual: a factory is ended through Release, and deleting one through this
    // interface does not compile.
    ~IClassFactory() = default;
};

namespace ATL {

// A recursive lock: the owning thread may lock again and needs one Unlock for each Lock. The mutex
// lives and dies with the object, so Init and Term have nothing to do.
class CComCriticalSection {
public:
    HRESULT Init() { return S_OK; }
    HRESULT Term() { return S_OK; }
    HRESULT Lock()
    {
        mMutex.lock();
        return S_OK;
    }
    HRESULT Unlock()
    {
        mMutex.unlock();
        return S_OK;
    }

private:
    std::recursive_mutex mMutex;
};
// The destructor of the mutex does the cleanup, so one type serves both names.
typedef CComCriticalSection CComAutoDeleteCriticalSection;

// Counts with atomic operations that return the new value. When several threads release together,
// just one of them sees 0, and callers rely on that to delete an object once.
class CComMultiThreadModel {
public:
    static ULONG WINAPI Increment(LONG* value)
    {
        return static_cast<ULONG>(__atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST));
    }
    static ULONG WINAPI Decrement(LONG* value)
    {
        return static_cast<ULONG>(__atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST));
    }
    typedef CComAutoDeleteCriticalSection AutoDeleteCriticalSection;
    typedef CComCriticalSection CriticalSection;
};

// Carries an HRESULT through a C++ throw; it converts both ways, and without a code it is E_FAIL.
class CAtlException {
public:
    CAtlException() noexcept : m_hr(E_FAIL) { }
    CAtlException(HRESULT hr) noexcept : m_hr(hr) { }
    virtual ~CAtlException() = default;
    operator HRESULT() const noexcept { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr)
{
    throw CAtlException(hr);
}

// Holds one reference and releases it on destruction. It does not call AddRef itself: it takes
// over the reference that a call writes through operator&. Copying is disabled, because two
// holders would release the same reference twice.
template <class T> class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(const CComPtr&) = delete;
    CComPtr& operator=(const CComPtr&) = delete;
    ~CComPtr() { Release(); }
    void Release()
    {
        // The member is cleared before the call, so code that Release runs and that comes back to
        // this pointer finds it null.
        T* held = p;
        p = nullptr;
        if (held)
            held->Release();
    }
    // Meant for output parameters. A pointer already held is not released first, so call Release
    // before reusing it.
    T** operator&() noexcept { return &p; }
    T* operator->() const noexcept { return p; }
    operator T*() const noexcept { return p; }

    T* p = nullptr;
};

// One replacement for a registry script: the name and the text for it. A list ends with a row of
// two nulls.
struct _ATL_REGMAP_ENTRY {
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

// Whether registration goes to the current user's classes.
HRESULT AtlSetPerUserRegistration(bool perUser);
HRESULT AtlGetPerUserRegistration(bool* perUser);

class CAtlModule {
public:
    CAtlModule() noexcept;
    virtual ~CAtlModule();

    LONG Lock() noexcept { return static_cast<LONG>(CComMultiThreadModel::Increment(&m_nLockCnt)); }
    LONG Unlock() noexcept { return static_cast<LONG>(CComMultiThreadModel::Decrement(&m_nLockCnt)); }
    // Read atomically, as other threads may be creating or releasing objects meanwhile.
    LONG GetLockCount() const noexcept { return __atomic_load_n(&m_nLockCnt, __ATOMIC_SEQ_CST); }

    // Runs the module's REGISTRY resource id with %MODULE% and the given
    // replacements.
    HRESULT WINAPI UpdateRegistryFromResource(UINT id, BOOL doRegister, _ATL_REGMAP_ENTRY* replacements = nullptr);

    LONG m_nLockCnt = 0;
};

// Used without a null check by the registry macros here and by object constructors and
// destructors, so the module must exist before them and outlive them.
extern CAtlModule* _pAtlModule;

// One creatable class of the module, listed by OBJECT_ENTRY_AUTO.
struct _ATL_OBJMAP_ENTRY {
    // A pointer, so the class id must live as long as the row; OBJECT_ENTRY_AUTO passes the
    // address of a named constant.
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL doRegister);
    HRESULT(WINAPI* pfnCreateInstance)(void* outer, REFIID riid, void** object);
};
// OBJECT_ENTRY_AUTO passes a temporary, so the row has to be copied, not referenced.
void AtlAddObjectEntry(const _ATL_OBJMAP_ENTRY& entry);
const _ATL_OBJMAP_ENTRY* AtlFindObjectEntry(REFCLSID clsid);
std::size_t AtlObjectEntryCount();
const _ATL_OBJMAP_ENTRY& AtlObjectEntry(std::size_t index);

// The class factory handed out by DllGetClassObject.
HRESULT AtlCreateClassFactory(HRESULT(WINAPI* create)(void*, REFIID, void**), REFIID riid, void** factory);

// T is the concrete module and must provide a static UpdateRegistryAppId, which
// DECLARE_REGISTRY_APPID_RESOURCEID writes.
template <class T> class CAtlDllModuleT : public CAtlModule {
public:
    // One live object or server lock is enough to answer S_FALSE and keep the DLL loaded.
    HRESULT DllCanUnloadNow() noexcept { return GetLockCount() == 0 ? S_OK : S_FALSE; }

    HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) noexcept
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const _ATL_OBJMAP_ENTRY* entry = AtlFindObjectEntry(clsid);
        if (!entry)
            return CLASS_E_CLASSNOTAVAILABLE;
        // The factory gets only the row's creation function; no object of the class is made yet.
        return AtlCreateClassFactory(entry->pfnCreateInstance, riid, object);
    }

    // Registers the application id first, then the classes in row order. The first failure ends
    // the loop and is returned, and entries already written stay. The argument is ignored.
    HRESULT DllRegisterServer(BOOL = TRUE) noexcept
    {
        HRESULT hr = T::UpdateRegistryAppId(TRUE);
        for (std::size_t i = 0; SUCCEEDED(hr) && i < AtlObjectEntryCount(); ++i)
            hr = AtlObjectEntry(i).pfnUpdateRegistry(TRUE);
        return hr;
    }

    // Runs the other way round: classes first, and the application id only if they all succeeded.
    HRESULT DllUnregisterServer(BOOL = TRUE) noexcept
    {
        HRESULT hr = S_OK;
        for (std::size_t i = 0; SUCCEEDED(hr) && i < AtlObjectEntryCount(); ++i)
            hr = AtlObjectEntry(i).pfnUpdateRegistry(FALSE);
        if (SUCCEEDED(hr))
            hr = T::UpdateRegistryAppId(FALSE);
        return hr;
    }
};

} // namespace ATL

#define DECLARE_LIBID(libid)          \
    static const GUID& GetLibraryId() \
    {                                 \
        return libid;                 \
    }

// The id is passed to the script as the APPID replacement. It must be a string literal, because
// OLESTR is applied to it directly. The replacement list lives only for the duration of the call.
#define DECLARE_REGISTRY_APPID_RESOURCEID(resid, appid)                                         \
    static LPCOLESTR WINAPI GetAppId() noexcept                                                 \
    {                                                                                           \
        return OLESTR(appid);                                                                   \
    }                                                                                           \
    static HRESULT WINAPI UpdateRegistryAppId(BOOL doRegister) noexcept                         \
    {                                                                                           \
        ATL::_ATL_REGMAP_ENTRY entries[] = {{OLESTR("APPID"), GetAppId()}, {nullptr, nullptr}}; \
        return ATL::_pAtlModule->UpdateRegistryFromResource(resid, doRegister, entries);        \
    }

#define DECLARE_REGISTRY_RESOURCEID(resid)                                      \
    static HRESULT WINAPI UpdateRegistry(BOOL doRegister) noexcept              \
    {                                                                           \
        return ATL::_pAtlModule->UpdateRegistryFromResource(resid, doRegister); \
    }

#define ATL_CONCAT_INNER(a, b) a##b
// The extra level lets macro arguments expand before ## joins them.
#define ATL_CONCAT(a, b) ATL_CONCAT_INNER(a, b)
// The comma expression makes the call part of initialising a constant, so it runs when the module
// is loaded. The type becomes part of that constant's name and must therefore be a plain
// identifier without a namespace. It also needs UpdateRegistry and _CreatorClass, which come from
// DECLARE_REGISTRY_RESOURCEID and CComCoClass.
#define OBJECT_ENTRY_AUTO(clsid, type)                                                                         \
    namespace {                                                                                                \
    const bool ATL_CONCAT(objectEntryOf, type) =                                                               \
        (ATL::AtlAddObjectEntry({&clsid, &type::UpdateRegistry, &type::_CreatorClass::CreateInstance}), true); \
    }

using namespace ATL;
