// Late-bound calls into IRegistryHelper on the Windows stand-in: the
// members of regbridge.idl with their dispids and argument lists.

#include "RegistryHelperLib.h"

#include <atlcom.h>
#include <climits>
#include <cmath>

namespace {

// The argument at position (declaration order); null when it was left out.
VARIANT* argument(DISPPARAMS* parameters, UINT position)
{
    // Testing the position first keeps the subtraction below from wrapping. COM passes arguments
    // in reverse order: with three of them, position 0 is rgvarg[2].
    if (position >= parameters->cArgs)
        return nullptr;
    VARIANT* value = &parameters->rgvarg[parameters->cArgs - 1 - position];
    // Script engines may pass a variable as a reference to a VARIANT; one such level is followed,
    // so the converters see the inner type.
    if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal)
        value = value->pvarVal;
    // A skipped optional argument still takes up a slot, marked with this code.
    if (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND)
        return nullptr;
    return value;
}

// out borrows the caller's string and must not be freed. An empty VARIANT gives null; numbers are
// refused, not converted.
bool asText(const VARIANT* value, BSTR& out)
{
    switch (value->vt) {
    case VT_BSTR:
        out = value->bstrVal;
        return true;
    case VT_BSTR | VT_BYREF:
        out = value->byref ? *static_cast<BSTR*>(value->byref) : nullptr;
        return true;
    case VT_EMPTY:
        out = nullptr;
        return true;
    default:
        return false;
    }
}

// Brings the numeric types down to 32 bits, with an empty VARIANT as 0 and a Boolean true as -1.
bool asLong(const VARIANT* value, LONG& out)
{
    long long number = 0;
    switch (value->vt) {
    case VT_I4:
        number = value->lVal;
        break;
    case VT_I4 | VT_BYREF:
        if (!value->byref)
            return false;
        number = *static_cast<LONG*>(value->byref);
        break;
    case VT_I2:
        number = value->iVal;
        break;
    case VT_I1:
        number = value->cVal;
        break;
    case VT_UI1:
        number = value->bVal;
        break;
    case VT_UI2:
        number = value->uiVal;
        break;
    case VT_UI4:
        number = value->ulVal;
        break;
    case VT_INT:
        number = value->intVal;
        break;
    case VT_UINT:
        number = value->uintVal;
        break;
    case VT_I8:
        number = value->llVal;
        break;
    case VT_BOOL:
        number = value->boolVal;
        break;
    case VT_R8:
        // The double is bounded first because llround has no defined result for NaN, infinity or
        // numbers beyond long long. Halves round away from zero, so 2.5 becomes 3.
        if (!std::isfinite(value->dblVal) || std::fabs(value->dblVal) > 4.3e9)
            return false;
        number = std::llround(value->dblVal);
        break;
    case VT_EMPTY:
        break;
    default:
        return false;
    }
    // The registry roots are unsigned in scripts that write them in hex.
    if (number < INT32_MIN || number > static_cast<long long>(UINT32_MAX))
        return false;
    // Numbers from 2147483648 up keep their bits: 2147483650 (0x80000002) becomes -2147483646,
    // which rootOf casts back to 0x80000002.
    out = static_cast<LONG>(static_cast<uint32_t>(number));
    return true;
}

// An [out] BSTR argument: a reference to a string the call replaces.
BSTR* outText(VARIANT* value)
{
    if (!value)
        return nullptr;
    // A plain BSTR is refused, since a new string could not get back to the caller through it.
    if (value->vt == (VT_BSTR | VT_BYREF))
        return static_cast<BSTR*>(value->byref); // null when the caller gave no reference
    return nullptr;
}

// Both bounds are inclusive, and a skipped argument that still has its slot is counted.
HRESULT countIn(DISPPARAMS* parameters, UINT least, UINT most)
{
    return parameters->cArgs < least || parameters->cArgs > most ? DISP_E_BADPARAMCOUNT : S_OK;
}

HRESULT mismatch(UINT position, UINT* argumentError)
{
    if (argumentError)
        *argumentError = position;
    return DISP_E_TYPEMISMATCH;
}

// Takes over text: it ends up in result, whose earlier content is released first, or is freed when
// the caller wants no result. It must not be freed again afterwards.
void giveText(VARIANT* result, BSTR text)
{
    if (result) {
        VariantClear(result);
        result->vt = VT_BSTR;
        result->bstrVal = text;
    } else {
        SysFreeString(text);
    }
}

// Like the other invoke functions, checks the count, converts the arguments and only then calls
// the object, so a mismatch leaves the object untouched.
HRESULT invokeOpen(IRegistryHelper* object, DISPPARAMS* parameters, VARIANT*, UINT* argumentError)
{
    if (FAILED(countIn(parameters, 3, 3)))
        return DISP_E_BADPARAMCOUNT;
    LONG root = 0;
    BSTR key = nullptr;
    LONG write = 0;
    if (!argument(parameters, 0) || !asLong(argument(parameters, 0), root))
        return mismatch(0, argumentError);
    if (!argument(parameters, 1) || !asText(argument(parameters, 1), key))
        return mismatch(1, argumentError);
    if (!argument(parameters, 2) || !asLong(argument(parameters, 2), write))
        return mismatch(2, argumentError);
    // Any nonzero number is turned into VARIANT_TRUE. An empty VARIANT as key arrives as null,
    // which Open takes as the root itself.
    return object->Open(static_cast<RegistryParents>(root), key, write ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT invokeClose(IRegistryHelper* object, DISPPARAMS* parameters, VARIANT*, UINT*)
{
    if (FAILED(countIn(parameters, 0, 0)))
        return DISP_E_BADPARAMCOUNT;
    return object->Close();
}

HRESULT invokeEnumValues(IRegistryHelper* object, DISPPARAMS* parameters, VARIANT*, UINT* argumentError)
{
    if (FAILED(countIn(parameters, 3, 3)))
        return DISP_E_BADPARAMCOUNT;
    LONG index = 0;
    if (!argument(parameters, 0) || !asLong(argument(parameters, 0), index))
        return mismatch(0, argumentError);
    BSTR* name = outText(argument(parameters, 1));
    if (!name)
        return mismatch(1, argumentError);
    BSTR* value = outText(argument(parameters, 2));
    if (!value)
        return mismatch(2, argumentError);
    // EnumValues sets its outputs to null without freeing what they held, so it gets fresh locals
    // instead of the caller's strings.
    BSTR newName = nullptr;
    BSTR newValue = nullptr;
    const HRESULT hr = object->EnumValues(static_cast<int>(index), &newName, &newValue);
    // The old strings are replaced even when the call failed, so that the caller's variables do
    // not keep pointers to freed memory.
    SysFreeString(*name);
    SysFreeString(*value);
    *name = newName;
    *value = newValue;
    return hr;
}

HRESULT invokeGetStringValue(IRegistryHelper* object, DISPPARAMS* parameters, VARIANT* result, UINT* argumentError)
{
    if (FAILED(countIn(parameters, 1, 2)))
        return DISP_E_BADPARAMCOUNT;
    BSTR name = nullptr;
    BSTR fallback = nullptr;
    if (!argument(parameters, 0) || !asText(argument(parameters, 0), name))
        return mismatch(0, argumentError);
    // A default that is left out stays null, and GetStringValue turns that into an empty string.
    if (argument(parameters, 1) && !asText(argument(parameters, 1), fallback))
        return mismatch(1, argumentError);
    BSTR text = nullptr;
    const HRESULT hr = object->GetStringValue(name, fallback, &text);
    // On success giveText owns the string; on failure result is not touched.
    if (SUCCEEDED(hr))
        giveText(result, text);
    else
        SysFreeString(text);
    return hr;
}

HRESULT invokeGetLongValue(IRegistryHelper* object, DISPPARAMS* parameters, VARIANT* result, UINT* argumentError)
{
    if (FAILED(countIn(parameters, 1, 2)))
        return DISP_E_BADPARAMCOUNT;
    BSTR name = nullptr;
    LONG fallback = 0;
    if (!argument(parameters, 0) || !asText(argument(parameters, 0), name))
        return mismatch(0, argumentError);
    // The default is 0 when left out, but one of an unusable type is still a mismatch.
    if (argument(parameters, 1) && !asLong(argument(parameters, 1), fallback))
        return mismatch(1, argumentError);
    LONG number = 0;
    const HRESULT hr = object->GetLongValue(name, fallback, &number);
    // Clearing result before the type is overwritten releases a string or object it may hold.
    if (SUCCEEDED(hr) && result) {
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = number;
    }
    return hr;
}

HRESULT invokePutStringValue(IRegistryHelper* object, DISPPARAMS* parameters, VARIANT*, UINT* argumentError)
{
    if (FAILED(countIn(parameters, 2, 2)))
        return DISP_E_BADPARAMCOUNT;
    BSTR name = nullptr;
    BSTR text = nullptr;
    if (!argument(parameters, 0) || !asText(argument(parameters, 0), name))
        return mismatch(0, argumentError);
    if (!argument(parameters, 1) || !asText(argument(parameters, 1), text))
        return mismatch(1, argumentError);
    // An empty VARIANT arrives as null text and is stored as an empty string.
    return object->PutStringValue(name, text);
}

HRESULT invokePutLongValue(IRegistryHelper* object, DISPPARAMS* parameters, VARIANT*, UINT* argumentError)
{
    if (FAILED(countIn(parameters, 2, 2)))
        return DISP_E_BADPARAMCOUNT;
    BSTR name = nullptr;
    LONG number = 0;
    if (!argument(parameters, 0) || !asText(argument(parameters, 0), name))
        return mismatch(0, argumentError);
    if (!argument(parameters, 1) || !asLong(argument(parameters, 1), number))
        return mismatch(1, argumentError);
    // 4294967295 from a script arrives as -1 and is stored with the same 32 bits, 0xFFFFFFFF.
    return object->PutLongValue(name, number);
}

} // namespace

namespace WinCompat {

// The table is built at the first call and lives until process exit, so the returned reference
// stays valid. Each entry ties a name and a dispid to its function; the dispids have to agree with
// regbridge.idl, because callers may hold on to them.
template <> const std::vector<DispatchMember<IRegistryHelper>>& dispatchMembers<IRegistryHelper>()
{
    static const std::vector<DispatchMember<IRegistryHelper>> members = {
        {u"Open", 1, invokeOpen},
        {u"Close", 2, invokeClose},
        {u"EnumValues", 3, invokeEnumValues},
        {u"GetStringValue", 4, invokeGetStringValue},
        {u"GetLongValue", 5, invokeGetLongValue},
        {u"PutStringValue", 6, invokePutStringValue},
        {u"PutLongValue", 7, invokePutLongValue},
    };
    return members;
}

} // namespace WinCompat
