/*
 * Makes embedded OLE objects from clipboard data, saves them, and frees the storage media used in
 * data transfer. Creation lets the data object write into the caller's storage, reads the class ID
 * back from it and wraps both in an object that keeps a reference to that storage. Saving goes the
 * other way: the class ID is written to the target first, then the object copies its storage
 * there.
 */
#include <new>
#include <ole2.h>
#include <wincompat/Clipboard.h>
#include <wincompat/ComObject.h>
#include <windows.h>

namespace {

// An object made from clipboard data: it lives in its storage and saves
// itself by copying that storage.
class StoredObject final : public WinCompat::ComObject<IOleObject>, public IPersistStorage {
public:
    StoredObject(IStorage* storage, REFCLSID clsid) : ComObject({IID_IOleObject}), mStorage(storage), mClsid(clsid)
    {
        mStorage->AddRef();
    }

    // The IPersist interfaces come from the second base class, so they are answered here with that
    // base's pointer. The rest, IUnknown included, is left to ComObject, which gives one identity
    // whichever interface the caller asks through.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object && (riid == IID_IPersist || riid == IID_IPersistStorage)) {
            AddRef();
            *object = static_cast<IPersistStorage*>(this);
            return S_OK;
        }
        return ComObject::QueryInterface(riid, object);
    }
    // Both base classes declare AddRef and Release. These overrides lead calls through either one
    // to the single count in ComObject.
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }

    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override
    {
        if (!site)
            return E_POINTER;
        *site = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = mClsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return CO_E_ALREADYINITIALIZED; }
    HRESULT STDMETHODCALLTYPE Load(IStorage*) override { return CO_E_ALREADYINITIALIZED; }
    HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL) override
    {
        if (!storage)
            return E_INVALIDARG;
        // The object changes nothing outside its storage, so saving into that same storage has
        // nothing to copy. For another storage, CopyTo runs with no exclusions and takes every
        // element.
        if (storage == mStorage)
            return S_OK;
        return mStorage->CopyTo(0, nullptr, nullptr, storage);
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

private:
    ~StoredObject() override { mStorage->Release(); }

    IStorage* mStorage;
    CLSID mClsid;
};

} // namespace

HRESULT OleSave(LPPERSISTSTORAGE object, LPSTORAGE storage, BOOL sameAsLoad)
{
    if (!object || !storage)
        return E_INVALIDARG;
    CLSID clsid = GUID_NULL;
    // Each step runs only if the one before succeeded. When Save fails, the class ID has already
    // been written to the storage.
    HRESULT result = object->GetClassID(&clsid);
    if (SUCCEEDED(result))
        result = WriteClassStg(storage, clsid);
    if (SUCCEEDED(result))
        result = object->Save(storage, sameAsLoad);
    return result;
}

HRESULT OleCreateFromData(LPDATAOBJECT data, REFIID riid, DWORD renderOption, LPFORMATETC format, LPOLECLIENTSITE site,
                          LPSTORAGE storage, LPVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (!data || !storage)
        return E_INVALIDARG;
    if (renderOption != OLERENDER_NONE || format || site)
        return E_NOTIMPL;
    FORMATETC embedSource = {CLIPFORMAT(WinCompat::embedSourceFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
    // Data without an object to embed would make a static picture; not offered.
    if (data->QueryGetData(&embedSource) != S_OK)
        return OLE_E_STATIC;
    STGMEDIUM medium = STGMEDIUM();
    // The medium only lends the caller's storage to GetDataHere. It is not passed to
    // ReleaseStgMedium, which would drop a reference that belongs to the caller.
    medium.tymed = TYMED_ISTORAGE;
    medium.pstg = storage;
    HRESULT result = data->GetDataHere(&embedSource, &medium);
    if (FAILED(result))
        return result;
    CLSID clsid = GUID_NULL;
    ReadClassStg(storage, &clsid);
    auto* made = new (std::nothrow) StoredObject(storage, clsid);
    if (!made)
        return E_OUTOFMEMORY;
    result = made->QueryInterface(riid, object);
    // Gives up the creating reference. If riid was refused, this was the last one, so the object
    // goes away and releases the storage.
    made->Release();
    return result;
}

// When pUnkForRelease is set, that object answers for the medium's contents, so it alone is
// released and the handle is left untouched. Otherwise tymed selects how the handle is freed. The
// medium is cleared at the end, so a second call on it finds nothing to free.
void ReleaseStgMedium(LPSTGMEDIUM medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_GDI:
            DeleteObject(medium->hBitmap);
            break;
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_ENHMF:
            DeleteEnhMetaFile(medium->hEnhMetaFile);
            break;
        case TYMED_FILE:
            CoTaskMemFree(medium->lpszFileName);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm)
                medium->pstm->Release();
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg)
                medium->pstg->Release();
            break;
        default:
            break;
        }
    }
    *medium = STGMEDIUM();
}
