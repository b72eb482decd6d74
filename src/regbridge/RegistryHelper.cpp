/*
 * Gives COM callers access to one registry key at a time, held in m_hKey between calls. Open sets
 * it, the value methods work on it, and Close, FinalRelease or the destructor lets it go. The
 * interface methods run their bodies through guarded, so a failure inside is thrown and then
 * turned by ReportAtlException and ReportComError into a log entry, an error object for the
 * calling thread and an HRESULT. A missing value is no failure for the two getters, which then
 * return the caller's default.
 */
#include "RegistryHelper.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

// Enters the class in ATL's object map, from which the module creates it by its CLSID.
OBJECT_ENTRY_AUTO(CLSID_RegistryHelper, CRegistryHelper)

namespace {

// Runs a method's body; what it throws is reported with the method's
// source and failure text, and the report's result returned.
template <class Body> HRESULT guarded(const WCHAR* source, const WCHAR* failure, Body body)
{
    // C++ exceptions must not cross the COM boundary, so the last handler turns whatever is left
    // into E_FAIL. Catching CAtlException by reference keeps a CAtlCustomException whole, which
    // ReportAtlException needs to find its text.
    try {
        return body();
    } catch (const CAtlException& caught) {
        return ReportAtlException(caught, source, failure);
    } catch (const std::bad_alloc&) {
        return ReportAtlException(CAtlException(E_OUTOFMEMORY), source, failure);
    } catch (...) {
        return ReportComError(E_FAIL, source, failure);
    }
}

// The cast matters because parent may hold the root as a negative number while the labels are
// unsigned. A value not listed gives HKEY_CURRENT_USER without an error.
HKEY rootOf(RegistryParents parent)
{
    switch (static_cast<DWORD>(parent)) {
    case 0x80000000:
        return HKEY_CLASSES_ROOT;
    case 0x80000002:
        return HKEY_LOCAL_MACHINE;
    case 0x80000003:
        return HKEY_USERS;
    case 0x80000005:
        return HKEY_CURRENT_CONFIG;
    default:
        return HKEY_CURRENT_USER;
    }
}

// Prints the signed form: E_FAIL, 0x80004005, becomes -2147467259.
WString decimalOf(HRESULT hr)
{
    const std::string digits = std::to_string(static_cast<long>(hr));
    return WString(digits.begin(), digits.end());
}

// The caller owns the returned string. Empty text gives a BSTR of length 0, not null; a failed
// allocation throws.
BSTR allocate(const WString& text)
{
    BSTR out = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    if (!out)
        AtlThrow(E_OUTOFMEMORY);
    return out;
}

// Registry data read as text: up to its first NUL, an odd last byte left out.
WString textOf(const std::vector<BYTE>& data)
{
    // EnumValues passes values of every type through here: a DWORD of 65, bytes 41 00 00 00, comes
    // out as "A", and a list of strings as its first string.
    WString text(data.size() / sizeof(WCHAR), 0);
    if (!text.empty())
        std::memcpy(&text[0], data.data(), text.size() * sizeof(WCHAR));
    const std::size_t end = text.find(WCHAR(0));
    if (end != WString::npos)
        text.resize(end);
    return text;
}

// A value's type and bytes, read at the size the registry reports.
// Returns the registry's result.
LSTATUS readValue(HKEY key, const WCHAR* name, DWORD& type, std::vector<BYTE>& data)
{
    for (;;) {
        // The first query, without a buffer, gives the size to allocate and also ends the loop
        // early for a missing value.
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS)
            return status;
        data.assign(size, 0);
        status = RegQueryValueExW(key, name, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue; // the value grew in between
        // The value may have shrunk between the queries, so the vector is cut to what was really
        // read.
        if (status == ERROR_SUCCESS)
            data.resize(size);
        return status;
    }
}

} // namespace

// With mTextFromResult set, the text follows from the result code and is empty for codes that
// DescribeResult does not list.
WString CAtlCustomException::GetText() const
{
    return mTextFromResult ? DescribeResult(m_hr) : mText;
}

// Adds the detail in brackets, as in "Unable to store integer value for the specified registry
// key! (Storing integer value in the registry failed!)". An empty description stays empty and the
// detail is dropped.
WString CAtlCustomException::FormatDescription(const WString& description) const
{
    if (description.empty())
        return WString();
    return description + OLESTR(" (") + GetText() + OLESTR(")");
}

// Codes not listed give an empty string, which the callers embed without testing. The cast is
// needed because an HRESULT is signed and the labels are not.
WString DescribeResult(HRESULT hr)
{
    switch (static_cast<DWORD>(hr)) {
    case 0x8000000A:
        return OLESTR("The data necessary to complete the operation is not yet available.");
    case 0x80004001:
        return OLESTR("The method is not implemented.");
    case 0x80004002:
        return OLESTR("The QueryInterface method did not recognize the requested interface. The interface is not "
                      "supported.");
    case 0x80004003:
        return OLESTR("An invalid pointer was used.");
    case 0x80004004:
        return OLESTR("The operation was aborted because of an unspecified error.");
    case 0x80004005:
        return OLESTR("An unspecified failure has occurred.");
    case 0x8000FFFF:
        return OLESTR("A catastrophic failure has occurred.");
    case 0x80070005:
        return OLESTR("A general access-denied error.");
    case 0x80070006:
        return OLESTR("An invalid handle was used.");
    case 0x8007000E:
        return OLESTR("The method failed to allocate necessary memory.");
    case 0x80070057:
        return OLESTR("One or more arguments are invalid.");
    default:
        return WString();
    }
}

// Returns hr on every path, even when the reporting itself fails, so the original error is not
// replaced and callers can return this call directly.
HRESULT ReportComError(HRESULT hr, const WString& source, const WString& description)
{
    try {
        ICreateErrorInfo* created = nullptr;
        if (FAILED(CreateErrorInfo(&created)) || !created)
            return hr;
        created->SetSource(const_cast<LPOLESTR>(source.c_str()));
        created->SetDescription(const_cast<LPOLESTR>(description.c_str()));
        // error logs at level 1, so the report goes to the event log as well.
        ComLogger::instance().error(OLESTR("Error number: {") + decimalOf(hr) + OLESTR("(") + DescribeResult(hr)
                                    + OLESTR(")} \r\n \t Error source: {") + source
                                    + OLESTR("} \r\n \t Error Description: {") + description + OLESTR("}"));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
            // SetErrorInfo keeps its own reference, so this one is released right after. The
            // caller gets the object with GetErrorInfo on the same thread.
            SetErrorInfo(0, info);
            info->Release();
        }
        created->Release();
    } catch (...) {
    }
    return hr;
}

HRESULT ReportAtlException(const CAtlException& caught, const WString& source, const WString& description)
{
    // A CAtlCustomException brings its own text. A plain CAtlException, such as AtlThrow raises,
    // is wrapped so that DescribeResult supplies it: E_POINTER adds "(An invalid pointer was
    // used.)".
    const auto* custom = dynamic_cast<const CAtlCustomException*>(&caught);
    const CAtlCustomException formatter = custom ? *custom : CAtlCustomException(caught.m_hr, WString(), true);
    return ReportComError(caught.m_hr, source, formatter.FormatDescription(description));
}

// Does nothing when FinalRelease has already closed the key, since closeKey leaves m_hKey null.
CRegistryHelper::~CRegistryHelper()
{
    closeKey();
}

HRESULT CRegistryHelper::FinalConstruct()
{
    return guarded(OLESTR("CRegistryHelper::FinalConstruct"),
                   OLESTR("Unable to construct/initialize QuillonOLEFactory COM module."), [this]() -> HRESULT {
                       ComLogger& logger = ComLogger::instance();
                       // setName loads the settings of the new name, the extension among them, so
                       // it has to precede setFileExtension. The logger is shared by the process,
                       // so each new object repeats these steps on the same instance.
                       logger.setName(OLESTR("regbridge"));
                       logger.setFileExtension(OLESTR("rl"));
                       logger.setFolder(OLESTR("\\regbridge"));
                       logger.info(OLESTR("FIRST LOG MESSAGE FROM CRegistryHelper"));
                       logger.info(OLESTR("Creating free thread marshaler."));
                       // The marshaler is aggregated, with this object as its outer unknown. Its
                       // purpose in COM is to let callers in other apartments of the process use a
                       // direct pointer.
                       const HRESULT hr = CoCreateFreeThreadedMarshaler(GetControllingUnknown(), &m_pUnkMarshaler.p);
                       // guarded catches this and returns hr, which makes the creation of the
                       // object fail.
                       if (FAILED(hr))
                           throw CAtlCustomException(
                               hr, OLESTR("Unable to create thread marshaler for Quillon OLE Bridge class!"));
                       return S_OK;
                   });
}

// ATL calls this once the last reference is gone. There is no caller to hand a result to, so what
// guarded returns is dropped after the report.
void CRegistryHelper::FinalRelease()
{
    guarded(OLESTR("CRegistryHelper::FinalRelease"), OLESTR("Releasing our registry helper COM ..."),
            [this]() -> HRESULT {
                closeKey();
                return S_OK;
            });
}

// Throws unless an earlier Open succeeded and the key is still held; guarded then returns E_FAIL
// to the caller.
void CRegistryHelper::requireKey() const
{
    if (!m_hKey)
        throw CAtlCustomException(E_FAIL, WString());
}

// Has three outcomes: true with type and data, false when the value does not exist, and an
// exception for any other failure. A default therefore stands in for a missing value but does not
// hide a refused read.
bool CRegistryHelper::readHeldValue(BSTR valueName, DWORD& type, std::vector<BYTE>& data) const
{
    requireKey();
    const LSTATUS status = readValue(m_hKey, valueName, type, data);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw CAtlCustomException(E_FAIL, WString());
    return status == ERROR_SUCCESS;
}

// Clearing the handle makes a second call do nothing; closing a stale one could hit a key that has
// since been given the same handle.
void CRegistryHelper::closeKey()
{
    if (m_hKey) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

STDMETHODIMP CRegistryHelper::Open(RegistryParents hKeyParent, BSTR key, VARIANT_BOOL isForWrite)
{
    return guarded(OLESTR("CRegistryHelper::Open"), OLESTR("Open the specified registry key failed!"),
                   [&]() -> HRESULT {
                       // A null key is taken as an empty path, which opens the root itself.
                       const WCHAR* path = key ? key : OLESTR("");
                       HKEY opened = nullptr;
                       // Opening for writing creates a missing key, while opening for reading
                       // fails on one. KEY_WRITE carries no right to query values and KEY_READ
                       // none to set them, so the choice decides which methods work afterwards.
                       const LSTATUS status =
                           isForWrite ? RegCreateKeyExW(rootOf(hKeyParent), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                        KEY_WRITE, nullptr, &opened, nullptr)
                                      : RegOpenKeyExW(rootOf(hKeyParent), path, 0, KEY_READ, &opened);
                       // Throwing before m_hKey is touched means that after a failed Open the
                       // earlier key is still held and usable.
                       if (status != ERROR_SUCCESS)
                           throw CAtlCustomException(E_FAIL, OLESTR("Unable to open the specified registry key!"));
                       // One key at a time: the key held before is closed.
                       closeKey();
                       m_hKey = opened;
                       return S_OK;
                   });
}

// Succeeds with no key open too, so callers need not track whether one is.
STDMETHODIMP CRegistryHelper::Close()
{
    return guarded(OLESTR("CRegistryHelper::Close"), OLESTR("Closing the registry key failed!"), [this]() -> HRESULT {
        closeKey();
        return S_OK;
    });
}

STDMETHODIMP CRegistryHelper::EnumValues(int index, BSTR* valueName, BSTR* value)
{
    return guarded(OLESTR("CRegistryHelper::EnumValues"),
                   OLESTR("Unable to enum sub keys and values for the specified registry key!"), [&]() -> HRESULT {
                       // The pointers are tested before the outputs are set to null, and that
                       // happens before anything else can fail, so a failing call does not leave
                       // stale strings in them.
                       if (!valueName || !value)
                           AtlThrow(E_POINTER);
                       *valueName = nullptr;
                       *value = nullptr;
                       requireKey();
                       WString name;
                       std::vector<BYTE> data;
                       // This starting value sends a negative index down the same path as one past
                       // the last value.
                       LSTATUS status = ERROR_NO_MORE_ITEMS;
                       if (index >= 0) {
                           // Registry value names have at most 16383 characters.
                           name.assign(16384, 0);
                           for (;;) {
                               DWORD nameChars = static_cast<DWORD>(name.size());
                               DWORD type = REG_NONE;
                               DWORD size = 0;
                               // Called without a data buffer, this yields the name and the size
                               // of the data to allocate.
                               status = RegEnumValueW(m_hKey, static_cast<DWORD>(index), &name[0], &nameChars, nullptr,
                                                      &type, nullptr, &size);
                               if (status != ERROR_SUCCESS)
                                   break;
                               data.assign(size, 0);
                               // The first call replaced nameChars with the length of the name
                               // without its NUL. For "Path" that is 4, too small for the 5 units
                               // the second call writes, so the full buffer size is restored.
                               nameChars = static_cast<DWORD>(name.size());
                               status = RegEnumValueW(m_hKey, static_cast<DWORD>(index), &name[0], &nameChars, nullptr,
                                                      &type, data.empty() ? nullptr : data.data(), &size);
                               // The data grew between the two calls. name still has its full size
                               // here, so the loop can start over.
                               if (status == ERROR_MORE_DATA)
                                   continue;
                               // nameChars leaves out the final NUL, so the cut drops it together
                               // with the unused rest of the buffer.
                               name.resize(nameChars);
                               data.resize(size);
                               break;
                           }
                       }
                       // The end is reported as a success code: a caller counting index up from 0
                       // has to stop at S_FALSE, because FAILED does not catch it. Both strings
                       // are then empty, not null.
                       if (status == ERROR_NO_MORE_ITEMS) {
                           *valueName = allocate(WString());
                           *value = allocate(WString());
                           return S_FALSE;
                       }
                       if (status != ERROR_SUCCESS)
                           throw CAtlCustomException(E_FAIL, WString());
                       *valueName = allocate(name);
                       *value = allocate(textOf(data));
                       return S_OK;
                   });
}

STDMETHODIMP CRegistryHelper::GetStringValue(BSTR valueName, BSTR defaultValue, BSTR* retVal)
{
    return guarded(OLESTR("CRegistryHelper::GetStringValue"),
                   OLESTR("Unable to retrieve string value for the specified registry key!"), [&]() -> HRESULT {
                       if (!retVal)
                           AtlThrow(E_POINTER);
                       *retVal = nullptr;
                       DWORD type = REG_NONE;
                       std::vector<BYTE> data;
                       // A missing value or one that is not text gives the default, and a null
                       // default gives an empty string. REG_EXPAND_SZ text is returned with its
                       // variables unexpanded.
                       const bool isText =
                           readHeldValue(valueName, type, data) && (type == REG_SZ || type == REG_EXPAND_SZ);
                       *retVal = allocate(isText ? textOf(data) : WString(defaultValue ? defaultValue : OLESTR("")));
                       return S_OK;
                   });
}

STDMETHODIMP CRegistryHelper::GetLongValue(BSTR valueName, LONG defaultValue, LONG* retVal)
{
    return guarded(OLESTR("CRegistryHelper::GetLongValue"),
                   OLESTR("Unable to retrieve integer value for the specified registry key!"), [&]() -> HRESULT {
                       if (!retVal)
                           AtlThrow(E_POINTER);
                       DWORD type = REG_NONE;
                       std::vector<BYTE> data;
                       // Reading comes before the output is written, so when no key is open or the
                       // read fails, *retVal keeps what the caller had in it.
                       const bool found = readHeldValue(valueName, type, data);
                       *retVal = defaultValue;
                       // A DWORD value whose data is not 4 bytes long is treated like one of
                       // another type, and the default stays. The bits are copied unchanged, so
                       // 0xFFFFFFFF reads as -1.
                       if (found && type == REG_DWORD && data.size() == sizeof(DWORD))
                           std::memcpy(retVal, data.data(), sizeof(DWORD));
                       return S_OK;
                   });
}

STDMETHODIMP CRegistryHelper::PutStringValue(BSTR valueName, BSTR value)
{
    return guarded(OLESTR("CRegistryHelper::PutStringValue"),
                   OLESTR("Unable to store string value for the specified registry key!"), [&]() -> HRESULT {
                       requireKey();
                       // Taking the length from SysStringLen keeps NULs inside the string, where a
                       // copy from the bare pointer would stop. "ab" is written as 6 bytes with
                       // its final NUL; GetStringValue reads back only up to the first NUL.
                       const WString text = value ? WString(value, SysStringLen(value)) : WString();
                       if (RegSetValueExW(m_hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)))
                           != ERROR_SUCCESS)
                           throw CAtlCustomException(E_FAIL, OLESTR("Storing string value in the registry failed!"));
                       return S_OK;
                   });
}

STDMETHODIMP CRegistryHelper::PutLongValue(BSTR valueName, LONG value)
{
    return guarded(
        OLESTR("CRegistryHelper::PutLongValue"),
        OLESTR("Unable to store integer value for the specified registry key!"), [&]() -> HRESULT {
            requireKey();
            // The bits of the LONG are stored as they are: -1 becomes the DWORD 0xFFFFFFFF, and
            // GetLongValue returns -1 again.
            if (RegSetValueExW(m_hKey, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value))
                != ERROR_SUCCESS)
                throw CAtlCustomException(E_FAIL, OLESTR("Storing integer value in the registry failed!"));
            return S_OK;
        });
}
