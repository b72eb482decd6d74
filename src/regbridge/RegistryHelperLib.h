/*
 * Declares by hand what the COM class and its clients must agree on: the GUIDs, the root key
 * values and the method order of the interface.
 */
#pragma once

// The declarations of regbridge's type library (regbridge.idl): the root
// enumeration, the dual interface IRegistryHelper and the identifiers.

#include <oaidl.h>
#include <windows.h>

extern "C" const IID LIBID_regbridgeLib;
extern "C" const IID IID_IRegistryHelper;
extern "C" const CLSID CLSID_RegistryHelper;

// The values equal the predefined HKEY handles of the Windows headers. As LONG they are negative,
// so widening one to a 64-bit handle sign-extends it as the predefined handles do.
enum RegistryParents : LONG {
    ClassesRoot = static_cast<LONG>(0x80000000),
    CurrentUser = static_cast<LONG>(0x80000001),
    LocalMachine = static_cast<LONG>(0x80000002),
    Users = static_cast<LONG>(0x80000003),
    CurrentConfig = static_cast<LONG>(0x80000005)
};

struct IRegistryHelper : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Open(RegistryParents hKeyParent, BSTR key, VARIANT_BOOL isForWrite) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumValues(int index, BSTR* valueName, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStringValue(BSTR valueName, BSTR defaultValue, BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLongValue(BSTR valueName, LONG defaultValue, LONG* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutStringValue(BSTR valueName, BSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutLongValue(BSTR valueName, LONG value) = 0;

protected:
    // Not virtual, so it adds no vtable slot; protected, so a client cannot delete through the
    // interface and has to call Release.
    ~IRegistryHelper() = default;
};
