/*
 * Implements the COM and ATL services that a module's objects rely on: error objects, a
 * free-threaded marshaler, class factories, an object map and registry scripts held as resources.
 * An error travels from SetErrorInfo through a per-thread slot to GetErrorInfo, and
 * fillExceptionInfo empties that slot into an EXCEPINFO. Registration looks up a script by id,
 * adds the replacements and passes it on with the per-user flag. The COM objects here share the
 * reference counting in Counted.
 */
#include "Utf16.h"

#include <atlcom.h>
#include <map>
#include <string>
#include <vector>

const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMarshal = {0x00000003, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xC1, 0x19}};
const IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xC1, 0x19}};

namespace {

// Counts its own references; derived objects delete themselves at zero.
template <class... Interfaces> class Counted : public Interfaces... {
public:
    // Virtual because dropReference() deletes the derived object through this type.
    virtual ~Counted() = default;

protected:
    ULONG addReference() { return ++mReferences; }
    ULONG dropReference()
    {
        // The count is kept in a local, since no member may be read once the object has deleted
        // itself.
        const ULONG left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // The first reference belongs to whoever called new, so a freshly made pointer can be handed
    // out without AddRef.
    std::atomic<ULONG> mReferences{1};
};

class ErrorObject : public Counted<IErrorInfo, ICreateErrorInfo> {
public:
    ~ErrorObject() override
    {
        SysFreeString(mSource);
        SysFreeString(mDescription);
        SysFreeString(mHelpFile);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // The object has two IUnknown bases. Answering through IErrorInfo each time gives callers
        // one stable identity pointer, as COM requires.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IErrorInfo))
            *object = static_cast<IErrorInfo*>(this);
        else if (IsEqualIID(riid, IID_ICreateErrorInfo))
            *object = static_cast<ICreateErrorInfo*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        addReference();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return dropReference(); }

    HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override { return give(guid, mGuid); }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) override { return copy(source, mSource); }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) override { return copy(description, mDescription); }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* helpFile) override { return copy(helpFile, mHelpFile); }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* helpContext) override { return give(helpContext, mHelpContext); }

    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) override
    {
        mGuid = guid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR source) override { return store(mSource, source); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR description) override { return store(mDescription, description); }
    HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR helpFile) override { return store(mHelpFile, helpFile); }
    HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD helpContext) override
    {
        mHelpContext = helpContext;
        return S_OK;
    }

private:
    template <class T> static HRESULT give(T* out, const T& value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT copy(BSTR* out, BSTR value)
    {
        // The caller owns the string it receives and frees it with SysFreeString.
        if (!out)
            return E_POINTER;
        *out = value ? SysAllocStringLen(value, SysStringLen(value)) : nullptr;
        // A field that was never set yields a null string and S_OK; only a failed copy of an
        // existing string is an error.
        return value && !*out ? E_OUTOFMEMORY : S_OK;
    }
    static HRESULT store(BSTR& slot, LPOLESTR value)
    {
        // Copying before freeing keeps the old value if memory runs out, and also allows the
        // slot's own string to be passed in. A null value clears the field.
        BSTR copied = value ? SysAllocString(value) : nullptr;
        if (value && !copied)
            return E_OUTOFMEMORY;
        SysFreeString(slot);
        slot = copied;
        return S_OK;
    }

    GUID mGuid = GUID_NULL;
    BSTR mSource = nullptr;
    BSTR mDescription = nullptr;
    BSTR mHelpFile = nullptr;
    DWORD mHelpContext = 0;
};

// The thread's error object, released when the thread ends.
struct ThreadError {
    // Holds one reference, or null when no error is pending.
    IErrorInfo* info = nullptr;
    ~ThreadError()
    {
        if (info)
            info->Release();
    }
};
ThreadError& threadError()
{
    thread_local ThreadError error;
    return error;
}

class FreeThreadedMarshaler : public Counted<IUnknown> {
public:
    // Without an outer object the marshaler is its own controlling object, and the face then
    // counts on the marshaler itself.
    explicit FreeThreadedMarshaler(IUnknown* outer) : mFace(outer ? outer : this) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // This IUnknown is the marshaler's own and does not delegate, so an aggregating object can
        // hold it and control the marshaler's lifetime.
        if (IsEqualIID(riid, IID_IUnknown)) {
            addReference();
            *object = static_cast<IUnknown*>(this);
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IMarshal)) {
            // Counted through the face, because the later Release on the handed-out pointer goes
            // to the controlling object as well.
            mFace.AddRef();
            *object = &mFace;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return dropReference(); }

private:
    // IMarshal as handed out: its IUnknown is the controlling object's.
    struct Face : IUnknown {
        explicit Face(IUnknown* controlling) : controlling(controlling) { }
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
        {
            return controlling->QueryInterface(riid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return controlling->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return controlling->Release(); }
        // Not counted. An outer object that owns the marshaler would otherwise be kept alive by
        // its own part.
        IUnknown* controlling;
    };
    Face mFace;
};

// S_OK means that marshalers are created normally; a failure code makes
// CoCreateFreeThreadedMarshaler return that code instead.
std::atomic<HRESULT>& marshalerFailure()
{
    static std::atomic<HRESULT> failure{S_OK};
    return failure;
}

class ClassFactory : public Counted<IClassFactory> {
public:
    explicit ClassFactory(HRESULT(WINAPI* create)(void*, REFIID, void**)) : mCreate(create) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            addReference();
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return dropReference(); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // When aggregated, the outer object must receive the inner object's own IUnknown, so a
        // request for another interface is refused.
        if (outer && !IsEqualIID(riid, IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        return mCreate(outer, riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        // Needs a CAtlModule to exist, because _pAtlModule is null otherwise.
        if (lock)
            ATL::_pAtlModule->Lock();
        else
            ATL::_pAtlModule->Unlock();
        return S_OK;
    }

private:
    HRESULT(WINAPI* mCreate)(void*, REFIID, void**);
};

std::vector<ATL::_ATL_OBJMAP_ENTRY>& objectEntries()
{
    static std::vector<ATL::_ATL_OBJMAP_ENTRY> entries;
    return entries;
}

std::atomic<bool>& perUserRegistration()
{
    static std::atomic<bool> perUser{false};
    return perUser;
}

struct Resources {
    // Guards both the texts and the path.
    std::mutex lock;
    std::map<std::pair<std::string, UINT>, std::string> texts;
    std::u16string path;
};
Resources& resources()
{
    static Resources instance;
    return instance;
}

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo)
{
    if (!errorInfo)
        return E_INVALIDARG;
    *errorInfo = new (std::nothrow) ErrorObject;
    return *errorInfo ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* errorInfo)
{
    ThreadError& error = threadError();
    // The new object gains its reference before the old one loses its own, so setting the current
    // object again cannot destroy it. A null argument just clears the slot.
    if (errorInfo)
        errorInfo->AddRef();
    if (error.info)
        error.info->Release();
    error.info = errorInfo;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** errorInfo)
{
    if (!errorInfo)
        return E_INVALIDARG;
    // The slot's reference moves to the caller, so there is no AddRef here. Reading also clears
    // the slot: a second call returns S_FALSE and null.
    ThreadError& error = threadError();
    *errorInfo = error.info;
    error.info = nullptr;
    return *errorInfo ? S_OK : S_FALSE;
}

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler)
{
    if (!marshaler)
        return E_INVALIDARG;
    *marshaler = nullptr;
    const HRESULT failure = marshalerFailure();
    if (FAILED(failure))
        return failure;
    *marshaler = new (std::nothrow) FreeThreadedMarshaler(outer);
    return *marshaler ? S_OK : E_OUTOFMEMORY;
}

namespace WinCompat {

void failFreeThreadedMarshaler(HRESULT result)
{
    // A success code switches the forced failure off again.
    marshalerFailure() = FAILED(result) ? result : S_OK;
}

// Overwrites the structure without freeing strings it already held. The new strings belong to the
// caller, and the thread's pending error is used up. With no error pending, only scode is filled
// in.
void fillExceptionInfo(HRESULT result, EXCEPINFO* exception)
{
    *exception = EXCEPINFO{};
    exception->scode = result;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetSource(&exception->bstrSource);
        info->GetDescription(&exception->bstrDescription);
        info->GetHelpFile(&exception->bstrHelpFile);
        info->GetHelpContext(&exception->dwHelpContext);
        info->Release();
    }
}

bool sameNameIgnoringCase(const OLECHAR* a, const OLECHAR* b)
{
    if (!a || !b)
        return false;
    // Folds just the letters A to Z; accented letters must match exactly.
    auto lower = [](OLECHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<OLECHAR>(c - u'A' + u'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    // The loop stops when either string ends, so they are equal only if both ended: "ab" against
    // "abc" compares the terminator with 'c' and fails.
    return *a == *b;
}

void addModuleResource(const std::string& type, UINT id, const std::string& text)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    r.texts[{type, id}] = text;
}

const std::string* findModuleResource(const std::string& type, UINT id)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.texts.find({type, id});
    // The pointer outlives the lock because map nodes stay in place and entries are not erased.
    // Adding the same type and id again changes the text it points to.
    return found == r.texts.end() ? nullptr : &found->second;
}

void setModulePath(const std::u16string& path)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    r.path = path;
}

std::u16string modulePath()
{
    Resources& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.path;
}

} // namespace WinCompat

namespace ATL {

CAtlModule* _pAtlModule = nullptr;

CAtlModule::CAtlModule() noexcept
{
    // The module constructed last becomes the current one.
    _pAtlModule = this;
}

CAtlModule::~CAtlModule()
{
    // An older module that is destroyed later must not clear the pointer to a newer one.
    if (_pAtlModule == this)
        _pAtlModule = nullptr;
}

HRESULT WINAPI CAtlModule::UpdateRegistryFromResource(UINT id, BOOL doRegister, _ATL_REGMAP_ENTRY* replacements)
{
    const std::string* script = WinCompat::findModuleResource("REGISTRY", id);
    if (!script)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    WinCompat::Replacements table{{u"MODULE", WinCompat::modulePath()}};
    // The caller's table ends at an entry with a null key and may itself be null. Its entries
    // follow the built-in MODULE entry, and null data becomes an empty string.
    for (const _ATL_REGMAP_ENTRY* entry = replacements; entry && entry->szKey; ++entry)
        table.emplace_back(entry->szKey, entry->szData ? entry->szData : u"");
    return WinCompat::runRegistryScript(*script, doRegister, table, perUserRegistration());
}

HRESULT AtlSetPerUserRegistration(bool perUser)
{
    perUserRegistration() = perUser;
    return S_OK;
}

HRESULT AtlGetPerUserRegistration(bool* perUser)
{
    if (!perUser)
        return E_POINTER;
    *perUser = perUserRegistration();
    return S_OK;
}

void AtlAddObjectEntry(const _ATL_OBJMAP_ENTRY& entry)
{
    // Growing the vector can move the entries, so pointers and references from the lookup
    // functions below hold only until the next addition.
    objectEntries().push_back(entry);
}

const _ATL_OBJMAP_ENTRY* AtlFindObjectEntry(REFCLSID clsid)
{
    // If a CLSID was added twice, the earlier entry wins. Each entry needs a non-null pclsid.
    for (const _ATL_OBJMAP_ENTRY& entry : objectEntries())
        if (IsEqualCLSID(*entry.pclsid, clsid))
            return &entry;
    return nullptr;
}

std::size_t AtlObjectEntryCount()
{
    return objectEntries().size();
}

const _ATL_OBJMAP_ENTRY& AtlObjectEntry(std::size_t index)
{
    // An index outside the list throws std::out_of_range.
    return objectEntries().at(index);
}

HRESULT AtlCreateClassFactory(HRESULT(WINAPI* create)(void*, REFIID, void**), REFIID riid, void** factory)
{
    auto* made = new (std::nothrow) ClassFactory(create);
    if (!made)
        return E_OUTOFMEMORY;
    // On success the factory now has two references, and the Release below leaves the caller's. On
    // failure that same Release deletes it.
    const HRESULT hr = made->QueryInterface(riid, factory);
    made->Release();
    return hr;
}

} // namespace ATL
