#pragma once

// Reference counting and QueryInterface for objects made on the stand-in:
// an object answers IUnknown and the interfaces it names, and deletes
// itself with its last reference.

#include <atomic>
#include <initializer_list>
#include <unknwn.h>
#include <vector>

namespace WinCompat {

template <typename Interface> class ComObject : public Interface {
public:
    ULONG references() const { return mReferences; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        for (const IID& answered : mInterfaces) {
            if (riid == answered) {
                AddRef();
                *object = static_cast<Interface*>(this);
                return S_OK;
            }
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mReferences; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Starts with one reference, the maker's.
    explicit ComObject(std::initializer_list<IID> interfaces) : mInterfaces(interfaces)
    {
        mInterfaces.push_back(IID_IUnknown);
    }
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> mReferences{1};
    std::vector<IID> mInterfaces;
};

} // namespace WinCompat
