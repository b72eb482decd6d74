#pragma once

// CRegistryHelper: the RegistryHelper class. It opens one registry key at a
// time for its client and reads, writes and lists that key's values. It
// reaches any key the caller's token allows, so it is for trusted callers
// only and is never marked safe for scripting.

#include "ComLogger.h"
#include "RegistryHelperLib.h"
#include "resource.h"

#include <atlbase.h>
#include <atlcom.h>
#include <vector>

// The class's exception: a result with a text. With the text taken from
// the result, the text is the result's standard text.
class CAtlCustomException : public CAtlException {
public:
    CAtlCustomException(HRESULT hr, const WString& text, bool textFromResult = false)
        : CAtlException(hr), mTextFromResult(textFromResult), mText(text)
    {
    }
    virtual WString FormatDescription(const WString& description) const;
    virtual WString GetText() const;

private:
    bool mTextFromResult;
    WString mText;
};

// The standard text of a result; empty for results without one.
WString DescribeResult(HRESULT hr);
// Hands source and description to the thread's error object, logs the
// report as an ERROR and returns hr.
HRESULT ReportComError(HRESULT hr, const WString& source, const WString& description);
HRESULT ReportAtlException(const CAtlException& caught, const WString& source, const WString& description);

class ATL_NO_VTABLE CRegistryHelper
    : public CComObjectRootEx<CComMultiThreadModel>,
      public CComCoClass<CRegistryHelper, &CLSID_RegistryHelper>,
      public IDispatchImpl<IRegistryHelper, &IID_IRegistryHelper, &LIBID_regbridgeLib, 1, 0> {
public:
    CRegistryHelper() = default;
    ~CRegistryHelper();

    DECLARE_REGISTRY_RESOURCEID(IDR_REGISTRYHELPER)

    BEGIN_COM_MAP(CRegistryHelper)
    COM_INTERFACE_ENTRY_IID(IID_IRegistryHelper, IRegistryHelper)
    COM_INTERFACE_ENTRY_IID(IID_IDispatch, IDispatch)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler.p)
    END_COM_MAP()

    DECLARE_PROTECT_FINAL_CONSTRUCT()

    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(Open)(RegistryParents hKeyParent, BSTR key, VARIANT_BOOL isForWrite) override;
    STDMETHOD(Close)() override;
    STDMETHOD(EnumValues)(int index, BSTR* valueName, BSTR* value) override;
    STDMETHOD(GetStringValue)(BSTR valueName, BSTR defaultValue, BSTR* retVal) override;
    STDMETHOD(GetLongValue)(BSTR valueName, LONG defaultValue, LONG* retVal) override;
    STDMETHOD(PutStringValue)(BSTR valueName, BSTR value) override;
    STDMETHOD(PutLongValue)(BSTR valueName, LONG value) override;

    DECLARE_GET_CONTROLLING_UNKNOWN()

private:
    void requireKey() const;
    // Reads a value of the held key; false when it is missing. Other
    // failures are raised.
    bool readHeldValue(BSTR valueName, DWORD& type, std::vector<BYTE>& data) const;
    void closeKey();

    CComPtr<IUnknown> m_pUnkMarshaler;
    HKEY m_hKey = nullptr;
};
