/*
 * Builds COM objects out of a server class by wrapping it in templates that add reference
 * counting, interface lookup and creation. CComCoClass names the creator; the creator allocates
 * either a CComObject or, given an outer object, a CComAggObject holding a CComContainedObject,
 * runs the construction hooks in order and then asks for the first interface. Lookups go through
 * the table written between BEGIN_COM_MAP and END_COM_MAP. IDispatchImpl adds late-bound calls,
 * found by name or id in a table the server supplies.
 */
#pragma once

// Objects of the ATL-like base: the object root with its interface map,
// CComObject, aggregation, creators, the class factory, CComCoClass and
// IDispatchImpl. IDispatchImpl dispatches through a table of members that
// the server writes to mirror its IDL (WinCompat::dispatchMembers).

#include <atlbase.h>
#include <oaidl.h>
#include <vector>

#ifndef HRESULT_FACILITY
// Takes bits 16 to 28: 0x80020009 shifts to 0x8002, and the mask leaves 2, the dispatch facility.
#define HRESULT_FACILITY(hr) ((static_cast<unsigned long>(hr) >> 16) & 0x1fff)
#define FACILITY_DISPATCH 2
#endif

namespace ATL {

// An interface map row: simple rows cast the object to the interface,
// delegating rows ask another object.
struct _ATL_INTMAP_ENTRY {
    // Null marks the end of the table.
    const IID* piid;
    // Returns a pointer without counting it; the lookup adds the reference. A row sets either this
    // or delegate.
    IUnknown* (*cast)(void* object);
    // The object asked here adds the reference itself.
    HRESULT (*delegate)(void* object, REFIID riid, void** result);
};

// Holds the count and the default construction hooks. The hooks are not virtual: a class replaces
// one by declaring the same name, and the creator templates find it because they call through the
// concrete type.
class CComObjectRootBase {
public:
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() { }
    HRESULT _AtlInitialConstruct() { return S_OK; }
    HRESULT _AtlFinalConstruct() { return S_OK; }
    void _AtlFinalRelease() { }
    void SetVoid(void*) { }
    void InternalFinalConstructAddRef() { }
    void InternalFinalConstructRelease() { }

    // The Outer functions need m_pOuterUnknown, which is set only for the contained part of an
    // aggregate.
    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID riid, void** object) { return m_pOuterUnknown->QueryInterface(riid, object); }

    static HRESULT WINAPI InternalQueryInterface(void* self, const _ATL_INTMAP_ENTRY* entries, REFIID riid,
                                                 void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // IUnknown comes from the first row each time, so comparing two IUnknown pointers tells
        // whether they belong to the same object. The first row must therefore have a cast and not
        // a delegate.
        if (IsEqualIID(riid, IID_IUnknown)) {
            IUnknown* unknown = entries[0].cast(self);
            unknown->AddRef();
            *object = unknown;
            return S_OK;
        }
        for (const _ATL_INTMAP_ENTRY* entry = entries; entry->piid; ++entry) {
            if (!IsEqualIID(*entry->piid, riid))
                continue;
            // The delegate's answer is final: if it fails, later rows are not tried.
            if (entry->delegate)
                return entry->delegate(self, riid, object);
            // The first matching row wins. AddRef is called through the interface, so for a
            // contained object the reference lands on the outer one.
            IUnknown* unknown = entry->cast(self);
            unknown->AddRef();
            *object = unknown;
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    // Starts at 0; the first successful QueryInterface makes it 1.
    LONG m_dwRef = 0;
    // Not counted: the outer object owns the inner one, and a reference back would keep both alive
    // for good.
    IUnknown* m_pOuterUnknown = nullptr;
};

template <class ThreadModel> class CComObjectRootEx : public CComObjectRootBase {
public:
    // These two only change the count. Deleting at zero is left to the Release of the outermost
    // class, which lets the construction hooks return to 0 without destroying the object.
    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
    HRESULT _AtlInitialConstruct() { return m_critsec.Init(); }
    // Locks this object's critical section, unlike the module's Lock, which counts.
    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

private:
    typename ThreadModel::AutoDeleteCriticalSection m_critsec;
};

// The complete, standalone object. It keeps the module loaded from construction to destruction and
// deletes itself when the last reference goes. It has no references at first, so it is normally
// made through CComCreator. The constructor argument is there to match the aggregate form and is
// ignored.
template <class Base> class CComObject : public Base {
public:
    explicit CComObject(void* = nullptr) { _pAtlModule->Lock(); }
    virtual ~CComObject()
    {
        // Moves the count far from zero, to -1073741823. If FinalRelease takes and drops a
        // reference to this object, the count does not reach 0 again and start a second delete.
        this->m_dwRef = -(INT32_MAX / 2);
        this->FinalRelease();
        _pAtlModule->Unlock();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = this->InternalRelease();
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return this->_InternalQueryInterface(riid, object);
    }
};

// The inner object of an aggregate: its IUnknown is the outer object's.
template <class Base> class CComContainedObject : public Base {
public:
    // Stores the outer pointer without taking a reference.
    explicit CComContainedObject(void* outer) { this->m_pOuterUnknown = static_cast<IUnknown*>(outer); }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->OuterAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return this->OuterRelease(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return this->OuterQueryInterface(riid, object);
    }
    // Gives the outer object's IUnknown, where DECLARE_GET_CONTROLLING_UNKNOWN gives a standalone
    // object its own.
    IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// The part of an aggregate the outer object holds: its own IUnknown counts
// and answers for the contained object.
template <class Contained> class CComAggObject : public IUnknown, public CComObjectRootEx<CComMultiThreadModel> {
public:
    // Two counts are in play: this object's own, which decides its lifetime, and the outer
    // object's, which the contained part's interfaces use.
    explicit CComAggObject(void* outer) : m_contained(outer) { _pAtlModule->Lock(); }
    virtual ~CComAggObject()
    {
        m_dwRef = -(INT32_MAX / 2);
        // Called on the contained part, since that is the server's class; this wrapper's own
        // FinalRelease is empty.
        m_contained.FinalRelease();
        _pAtlModule->Unlock();
    }
    HRESULT _AtlInitialConstruct() { return m_contained._AtlInitialConstruct(); }
    HRESULT FinalConstruct()
    {
        // The creator calls the hooks on this wrapper, so the pair is repeated here for the
        // contained class, which may define its own.
        m_contained.InternalFinalConstructAddRef();
        const HRESULT hr = m_contained.FinalConstruct();
        m_contained.InternalFinalConstructRelease();
        return hr;
    }
    void FinalRelease() { }
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = InternalRelease();
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // The outer object must receive this IUnknown, not its own, because releasing it is what
        // destroys the aggregate.
        if (IsEqualIID(riid, IID_IUnknown)) {
            AddRef();
            *object = static_cast<IUnknown*>(this);
            return S_OK;
        }
        // Other interfaces belong to the contained object, so their references count on the outer
        // one.
        return m_contained._InternalQueryInterface(riid, object);
    }

    CComContainedObject<Contained> m_contained;
};

template <class T> class CComCreator {
public:
    static HRESULT WINAPI CreateInstance(void* outer, REFIID riid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Covers a failed allocation; the new object has a count of 0.
        T* made = new (std::nothrow) T(outer);
        if (!made)
            return E_OUTOFMEMORY;
        made->SetVoid(outer);
        // Holds the object during construction if the class defines the hooks with
        // DECLARE_PROTECT_FINAL_CONSTRUCT; otherwise the pair does nothing.
        made->InternalFinalConstructAddRef();
        HRESULT hr = made->_AtlInitialConstruct();
        if (SUCCEEDED(hr))
            hr = made->FinalConstruct();
        if (SUCCEEDED(hr))
            hr = made->_AtlFinalConstruct();
        made->InternalFinalConstructRelease();
        // On success this adds the reference the caller owns, and the count becomes 1.
        if (SUCCEEDED(hr))
            hr = made->QueryInterface(riid, object);
        // After a failure nobody holds a reference, so no Release would free the object. The
        // destructor still calls FinalRelease, which must cope with a FinalConstruct that stopped
        // half way.
        if (FAILED(hr))
            delete made;
        return hr;
    }
};

// Plain objects without an outer unknown, aggregate parts with one.
template <class Plain, class Aggregated> class CComCreator2 {
public:
    static HRESULT WINAPI CreateInstance(void* outer, REFIID riid, void** object)
    {
        // While aggregating, only IUnknown may be requested: it is the one interface that counts
        // on the inner object, and the outer needs it to control the lifetime.
        if (outer && !IsEqualIID(riid, IID_IUnknown)) {
            if (object)
                *object = nullptr;
            return CLASS_E_NOAGGREGATION;
        }
        return outer ? Aggregated::CreateInstance(outer, riid, object) : Plain::CreateInstance(outer, riid, object);
    }
};

// Gives a class the _CreatorClass that OBJECT_ENTRY_AUTO refers to. Both the plain and the
// aggregate form are named here, so the choice is made at run time from the outer pointer.
template <class T, const CLSID* pclsid> class CComCoClass {
public:
    typedef CComCreator2<CComCreator<CComObject<T>>, CComCreator<CComAggObject<T>>> _CreatorClass;
    static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }
};

} // namespace ATL

namespace WinCompat {

// One member of a dispatch interface: its name, its dispid and the call
// that unpacks the arguments (in declaration order: rgvarg reversed).
template <class Interface> struct DispatchMember {
    const OLECHAR* name;
    DISPID id;
    // For a method f(a, b), rgvarg[0] holds b and rgvarg[1] holds a.
    HRESULT (*invoke)(Interface* object, DISPPARAMS* parameters, VARIANT* result, UINT* argumentError);
};

// Written by the server beside its IDL, one row per method.
template <class Interface> const std::vector<DispatchMember<Interface>>& dispatchMembers();

// Fills an EXCEPINFO from the thread's error object, as the type library's
// dispatch does for a failing method.
void fillExceptionInfo(HRESULT result, EXCEPINFO* exception);
bool sameNameIgnoringCase(const OLECHAR* a, const OLECHAR* b);

} // namespace WinCompat

namespace ATL {

// Implements IDispatch on top of the interface T. The rows come from dispatchMembers<T>(), which
// the server has to define for each T used here.
template <class T, const IID* piid, const GUID* plibid = nullptr, WORD major = 1, WORD minor = 0>
class IDispatchImpl : public T {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // Reports that there is no type information, in line with GetTypeInfo below.
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids || count == 0)
            return E_INVALIDARG;
        HRESULT hr = S_OK;
        // Preset so that names left unresolved are marked in the result.
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        for (const auto& member : WinCompat::dispatchMembers<T>()) {
            if (WinCompat::sameNameIgnoringCase(member.name, names[0])) {
                ids[0] = member.id;
                break;
            }
        }
        // Only the member name is looked up; names after the first are argument names and stay
        // unknown. With two names and a known member, ids[0] is valid but the call still returns
        // DISP_E_UNKNOWNNAME.
        if (ids[0] == DISPID_UNKNOWN || count > 1)
            hr = DISP_E_UNKNOWNNAME;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override
    {
        if (!parameters || (parameters->cArgs && !parameters->rgvarg))
            return E_INVALIDARG;
        // Methods and property reads share the same rows; a request that is only a property write
        // finds no member.
        if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        // Arguments are taken by position only.
        if (parameters->cNamedArgs)
            return DISP_E_NONAMEDARGS;
        for (const auto& row : WinCompat::dispatchMembers<T>()) {
            if (row.id != member)
                continue;
            // Argument checking and conversion happen inside the row's function, which may set
            // argumentError.
            const HRESULT hr = row.invoke(static_cast<T*>(this), parameters, result, argumentError);
            // Argument faults are the dispatcher's own; a method's failure
            // travels in the EXCEPINFO.
            if (FAILED(hr) && HRESULT_FACILITY(hr) != FACILITY_DISPATCH && exception) {
                WinCompat::fillExceptionInfo(hr, exception);
                return DISP_E_EXCEPTION;
            }
            // Reached on success, for dispatch errors, and for a method's failure when the caller
            // passed no EXCEPINFO.
            return hr;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

} // namespace ATL

// Opens a function and a static table that END_COM_MAP closes, with only entry rows between them.
// x must be the class containing the map: the object travels as a void pointer made from this, and
// the rows cast it back to _ComMapClass. Members after the map are public unless the class says
// otherwise.
#define BEGIN_COM_MAP(x)                                                        \
public:                                                                         \
    typedef x _ComMapClass;                                                     \
    IUnknown* _GetRawUnknown()                                                  \
    {                                                                           \
        return _GetEntries()[0].cast(this);                                     \
    }                                                                           \
    IUnknown* GetUnknown()                                                      \
    {                                                                           \
        return _GetRawUnknown();                                                \
    }                                                                           \
    HRESULT _InternalQueryInterface(REFIID riid, void** object)                 \
    {                                                                           \
        return this->InternalQueryInterface(this, _GetEntries(), riid, object); \
    }                                                                           \
    static const ATL::_ATL_INTMAP_ENTRY* _GetEntries()                          \
    {                                                                           \
        static const ATL::_ATL_INTMAP_ENTRY entries[] = {

// Casts in two steps: first back to the class, then to x, which adjusts the address to that base.
// Naming x also settles which IUnknown is meant when the class inherits several interfaces.
#define COM_INTERFACE_ENTRY_IID(iid, x) \
    {&iid, [](void* self) -> IUnknown* { return static_cast<x*>(static_cast<_ComMapClass*>(self)); }, nullptr},

// Passes the request to the object in member punk, read at the time of the query. While it is
// null, the interface is reported as not supported.
#define COM_INTERFACE_ENTRY_AGGREGATE(iid, punk)                             \
    {&iid, nullptr, [](void* self, REFIID riid, void** object) -> HRESULT {  \
         IUnknown* inner = static_cast<_ComMapClass*>(self)->punk;           \
         return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE; \
     }},

// The row of nulls is what stops the search in InternalQueryInterface.
#define END_COM_MAP()             \
    {                             \
        nullptr, nullptr, nullptr \
    }                             \
    }                             \
    ;                             \
    return entries;               \
    }

// Needed when FinalConstruct hands out or queries its own object. The hook raises the count to 1,
// so an AddRef and Release inside go to 2 and back to 1, and the hook then returns it to 0.
// Without it, the inner pair would go from 1 to 0 and delete the object during construction.
#define DECLARE_PROTECT_FINAL_CONSTRUCT() \
    void InternalFinalConstructAddRef()   \
    {                                     \
        InternalAddRef();                 \
    }                                     \
    void InternalFinalConstructRelease()  \
    {                                     \
        InternalRelease();                \
    }

// Virtual, so the version in CComContainedObject replaces it and returns the outer object's
// IUnknown when the class is aggregated.
#define DECLARE_GET_CONTROLLING_UNKNOWN()     \
public:                                       \
    virtual IUnknown* GetControllingUnknown() \
    {                                         \
        return GetUnknown();                  \
    }

// Both macros expand to nothing; CComCoClass picks the form from the outer pointer alone.
#define DECLARE_NOT_AGGREGATABLE(x)
#define DECLARE_AGGREGATABLE(x)
