/*
 * Passes a COM interface between callers through a stream that keeps a reference to the interface
 * instead of bytes. Marshalling queries the object once and wraps the answer; unmarshalling
 * recognises the wrapper by its type, queries it again and uses up the stream. No proxy is made,
 * so the receiver gets whatever the object's own QueryInterface returns. Both directions fail
 * while comInitCount is zero.
 */
#include <new>
#include <objbase.h>
#include <wincompat/Apartment.h>
#include <wincompat/ComObject.h>

namespace {

// A stream that holds one reference to a marshalled interface. Unmarshalling
// asks the held object for the interface again; a clone holds its own
// reference. Reading and writing bytes is not offered.
class MarshalStream final : public WinCompat::ComObject<IStream> {
public:
    explicit MarshalStream(IUnknown* held) : ComObject({IID_ISequentialStream, IID_IStream}), mHeld(held)
    {
        mHeld->AddRef();
    }

    IUnknown* held() const { return mHeld; }

    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override
    {
        if (read)
            *read = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override
    {
        if (written)
            *written = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        if (!copy)
            return STG_E_INVALIDPOINTER;
        *copy = new (std::nothrow) MarshalStream(mHeld);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~MarshalStream() override { mHeld->Release(); }

    IUnknown* mHeld;
};

} // namespace

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN object, LPSTREAM* stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!object)
        return E_INVALIDARG;
    if (WinCompat::comInitCount() == 0)
        return CO_E_NOTINITIALIZED;
    void* asked = nullptr;
    const HRESULT result = object->QueryInterface(riid, &asked);
    if (FAILED(result))
        return result;
    auto* held = static_cast<IUnknown*>(asked);
    *stream = new (std::nothrow) MarshalStream(held);
    // The stream took its own reference in its constructor, so the one from QueryInterface is
    // given back here. When the allocation failed, this drops the only reference taken on the
    // object.
    held->Release();
    return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID riid, LPVOID* object)
{
    if (!object) {
        // The stream is used up even when there is nowhere to put the result, so a caller must not
        // release it again after a failure.
        if (stream)
            stream->Release();
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (!stream)
        return E_INVALIDARG;
    HRESULT result = E_INVALIDARG;
    if (WinCompat::comInitCount() == 0)
        result = CO_E_NOTINITIALIZED;
    else if (auto* marshalled = dynamic_cast<MarshalStream*>(stream))
        result = marshalled->held()->QueryInterface(riid, object);
    // Released only after the query, since this may destroy the stream and with it the reference
    // that keeps the object alive. A stream of another type is released too, with E_INVALIDARG as
    // the result.
    stream->Release();
    return result;
}
