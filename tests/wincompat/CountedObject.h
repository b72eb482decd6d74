/*
 * Gives the tests an IDispatch object whose Invoke answers 42 to any request, so a call that
 * reaches it from another thread can be recognised by its result.
 */
#pragma once

#include <wincompat/ComObject.h>
#include <windows.h>

// A dispatch object that only counts its references and answers every
// member with a fixed result.
class CountedObject : public WinCompat::ComObject<IDispatch> {
public:
    CountedObject() : ComObject({IID_IDispatch}) { }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override
    {
        *ids = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override
    {
        // Callers that do not want a value may pass null.
        if (result) {
            result->vt = VT_I4;
            result->lVal = 42;
        }
        return S_OK;
    }

private:
    // Private, so outside code cannot delete the object or put it on the stack and has to use
    // Release().
    ~CountedObject() override = default;
};
