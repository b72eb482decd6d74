/*
 * Calls members of COM objects by name through IDispatch and converts between VARIANTs and plain
 * C++ values. Getters, method calls and setters all end in automateOle, which looks the name up
 * and invokes it. The getters then read the result by its type tag and clear it, unless an
 * interface is handed on to the caller. Below automateOle the HRESULT is lost: callers see 0,
 * null, an empty string or false, so a failed read can look like a real zero or empty value.
 * Strings cross the boundary through the two StringUtility conversions, and ComponentCloser uses
 * the same path to end a document.
 */
#include "plugins/officecom/OleAutomationHelper.h"

#include <cstring>
#include <new>
#include <vector>

namespace Plugins {
namespace MsOffice {
namespace Utility {

namespace {

// Integers outside an int's range saturate rather than overflow.
int truncated(double value)
{
    // NaN is the one value unequal to itself; it must be caught here because it would pass both
    // range tests below and reach the cast.
    if (!(value == value))
        return 0;
    // Converting a double outside int's range is undefined, so both ends are cut off first. 3e9
    // gives 2147483647, while 2.9 gives 2 and -2.9 gives -2.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

} // namespace

HRESULT OleAutomationHelper::automateOle(unsigned short flags, VARIANT* result, IDispatch* object, const OLECHAR* name,
                                         std::initializer_list<VARIANT> arguments)
{
    // Any negative HRESULT counts as FAILED, so a null object takes the same path as a failed call
    // and callers may chain getters without testing each pointer.
    if (!object)
        return -1;
    DISPID member = DISPID_UNKNOWN;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    const HRESULT lookup = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    if (FAILED(lookup))
        return lookup;

    // The extra element keeps the array non-empty when there are no arguments; cArgs below still
    // counts only the real ones. The VARIANTs are copied shallowly, so a BSTR among them remains
    // the caller's to free.
    std::vector<VARIANT> values(arguments.size() + 1);
    std::copy(arguments.begin(), arguments.end(), values.begin());
    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{values.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    // IDispatch requires the new value of a property put to be passed as a named argument with
    // DISPID_PROPERTYPUT. namedPut is a local, which suffices because it outlives the Invoke call.
    if (flags & DISPATCH_PROPERTYPUT) {
        parameters.cNamedArgs = 1;
        parameters.rgdispidNamedArgs = &namedPut;
    }
    return object->Invoke(member, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &parameters, result, nullptr, nullptr);
}

VARIANT OleAutomationHelper::getIntVariant(int value)
{
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4;
    result.lVal = value;
    return result;
}

VARIANT OleAutomationHelper::getBoolVariant(bool value)
{
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_BOOL;
    result.boolVal = value ? 1 : 0;
    return result;
}

VARIANT OleAutomationHelper::getOptionalVariant()
{
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_ERROR;
    result.scode = DISP_E_PARAMNOTFOUND;
    return result;
}

VARIANT OleAutomationHelper::getStringVariant(const std::string& text)
{
    VARIANT result;
    VariantInit(&result);
    // The tag turns into VT_BSTR only once a string is really held, so testing vt tells the caller
    // whether there is anything to free.
    result.vt = VT_ERROR;
    OLECHAR* wide = nullptr;
    StringUtility::asciiToWideChar(text.c_str(), wide);
    if (wide) {
        result.bstrVal = SysAllocString(wide);
        if (result.bstrVal)
            result.vt = VT_BSTR;
        delete[] wide;
    }
    return result;
}

int OleAutomationHelper::getIntValue(VARIANT& value)
{
    // The tag decides which union member is valid to read. Types without a case give 0.
    switch (value.vt) {
    case VT_I2:
        return value.iVal;
    case VT_I4:
        return value.lVal;
    case VT_UI4:
        return static_cast<int>(value.ulVal);
    case VT_R4:
        return truncated(value.fltVal);
    case VT_R8:
        return truncated(value.dblVal);
    case VT_I1:
        return value.cVal;
    case VT_UI1:
        return value.bVal;
    case VT_UI2:
        return value.uiVal;
    default:
        return 0;
    }
}

namespace {

// A property get into a cleared result; false when the call failed.
bool getProperty(IDispatch* object, const OLECHAR* name, VARIANT& result, std::initializer_list<VARIANT> arguments = {})
{
    // Callers pass an uninitialised VARIANT, and VariantClear on random bytes could free a wild
    // pointer, so it is initialised before anything can fail.
    VariantInit(&result);
    if (FAILED(OleAutomationHelper::automateOle(DISPATCH_PROPERTYGET, &result, object, name, arguments))) {
        VariantClear(&result);
        return false;
    }
    return true;
}

// Takes the interface out of a result; any other value is freed.
IDispatch* takeDispatch(VARIANT& result)
{
    if (result.vt == VT_DISPATCH) {
        IDispatch* object = result.pdispVal;
        // Resetting the tag moves the reference to the caller; clearing the VARIANT instead would
        // release the object being returned.
        result.vt = VT_EMPTY;
        return object;
    }
    VariantClear(&result);
    return nullptr;
}

} // namespace

int OleAutomationHelper::getIntProperty(IDispatch* object, const OLECHAR* name)
{
    VARIANT result;
    if (!getProperty(object, name, result))
        return 0;
    const int value = getIntValue(result);
    VariantClear(&result);
    return value;
}

int OleAutomationHelper::getIntProperty(IDispatch* object, const OLECHAR* name, int argument)
{
    VARIANT result;
    if (!getProperty(object, name, result, {getIntVariant(argument)}))
        return 0;
    const int value = getIntValue(result);
    VariantClear(&result);
    return value;
}

IDispatch* OleAutomationHelper::getDispatchProperty(IDispatch* object, const OLECHAR* name)
{
    VARIANT result;
    if (!getProperty(object, name, result))
        return nullptr;
    return takeDispatch(result);
}

IDispatch* OleAutomationHelper::getDispatchItem(IDispatch* object, int index)
{
    VARIANT result;
    VariantInit(&result);
    if (FAILED(automateOle(DISPATCH_METHOD, &result, object, OLESTR("Item"), {getIntVariant(index)}))) {
        VariantClear(&result);
        return nullptr;
    }
    return takeDispatch(result);
}

char* OleAutomationHelper::getCharacterStringProperty(IDispatch* object, const OLECHAR* name, unsigned long& length)
{
    length = 0;
    VARIANT result;
    if (!getProperty(object, name, result))
        return nullptr;
    char* text = nullptr;
    if (result.vt == VT_BSTR && result.bstrVal)
        text = StringUtility::wideCharToAscii(result.bstrVal, length);
    VariantClear(&result);
    return text;
}

std::string OleAutomationHelper::getStringProperty(IDispatch* object, const OLECHAR* name)
{
    unsigned long length = 0;
    char* text = getCharacterStringProperty(object, name, length);
    if (!text)
        return std::string();
    // The copy stops at the first zero byte, so the terminator counted in length does not end up
    // in the string.
    std::string value(text);
    delete[] text;
    return value;
}

unsigned char* OleAutomationHelper::getBufferProperty(IDispatch* object, const OLECHAR* name, unsigned long& size)
{
    size = 0;
    VARIANT result;
    if (!getProperty(object, name, result))
        return nullptr;
    unsigned char* buffer = nullptr;
    SAFEARRAY* array = (result.vt & VT_ARRAY) ? result.parray : nullptr;
    LONG lower = 0;
    LONG upper = -1;
    // Only a one-dimensional array of single-byte elements is accepted. An empty one has its upper
    // bound below its lower and gives null with size 0.
    if (array && SafeArrayGetDim(array) == 1 && SafeArrayGetElemsize(array) == 1
        && SUCCEEDED(SafeArrayGetLBound(array, 1, &lower)) && SUCCEEDED(SafeArrayGetUBound(array, 1, &upper))
        && upper >= lower) {
        // Both bounds are inclusive and the lower need not be 0: bounds 1 and 5 give 5 bytes,
        // stored at offsets 0 to 4. The 64-bit sum avoids overflow with a negative lower bound.
        const unsigned long count = static_cast<unsigned long>(int64_t(upper) - lower + 1);
        buffer = new (std::nothrow) unsigned char[count];
        for (LONG i = lower; buffer && i <= upper; ++i) {
            if (FAILED(SafeArrayGetElement(array, &i, &buffer[int64_t(i) - lower]))) {
                delete[] buffer;
                buffer = nullptr;
            }
            // Leaving before the increment keeps i from overflowing when upper is the largest
            // LONG.
            if (i == upper)
                break;
        }
        if (buffer)
            size = count;
    }
    VariantClear(&result);
    return buffer;
}

bool OleAutomationHelper::callMethod(IDispatch* object, const OLECHAR* name)
{
    return SUCCEEDED(automateOle(DISPATCH_METHOD, nullptr, object, name));
}

bool OleAutomationHelper::callMethod(IDispatch* object, const OLECHAR* name, const long& argument)
{
    return SUCCEEDED(automateOle(DISPATCH_METHOD, nullptr, object, name, {getIntVariant(static_cast<int>(argument))}));
}

bool OleAutomationHelper::setIntProperty(IDispatch* object, const OLECHAR* name, int value)
{
    return SUCCEEDED(automateOle(DISPATCH_PROPERTYPUT, nullptr, object, name, {getIntVariant(value)}));
}

bool OleAutomationHelper::setStringProperty(IDispatch* object, const OLECHAR* name, const std::string& value)
{
    // Tested before the conversion so that no BSTR is allocated for a call that cannot happen.
    if (!object)
        return false;
    VARIANT text = getStringVariant(value);
    if (text.vt != VT_BSTR)
        return false;
    const HRESULT result = automateOle(DISPATCH_PROPERTYPUT, nullptr, object, name, {text});
    SysFreeString(text.bstrVal);
    return SUCCEEDED(result);
}

void StringUtility::asciiToWideChar(const char* text, OLECHAR*& out)
{
    out = nullptr;
    if (!text)
        return;
    // A length of -1 makes the size include the terminator, so "abc" needs 4. The flag makes
    // invalid bytes fail the call instead of being replaced.
    const int size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (size <= 0)
        return;
    out = new (std::nothrow) OLECHAR[static_cast<size_t>(size)];
    if (out && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, out, size) != size) {
        delete[] out;
        out = nullptr;
    }
}

char* StringUtility::wideCharToAscii(const OLECHAR* text, unsigned long& length)
{
    length = 0;
    if (!text)
        return nullptr;
    // Unlike the other direction, characters missing from the code page do not fail here; they
    // become a substitute character.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return nullptr;
    char* out = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!out)
        return nullptr;
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, nullptr, nullptr) != size) {
        delete[] out;
        return nullptr;
    }
    length = static_cast<unsigned long>(size);
    return out;
}

} // namespace Utility

namespace Component {

bool ComponentCloser::close(IDispatch* document)
{
    // Nothing to close counts as success. After any true result the caller's pointer must not be
    // used again; after false the caller still owns the reference.
    if (!document)
        return true;
    if (!Utility::OleAutomationHelper::callMethod(document, OLESTR("Close"), 0))
        return false;
    document->Release();
    return true;
}

} // namespace Component
} // namespace MsOffice
} // namespace Plugins
