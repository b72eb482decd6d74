/*
 * Manages what a VARIANT owns and provides one-dimensional safe arrays of single bytes.
 * VariantClear and VariantCopy choose by vt: strings go through the BSTR functions, arrays through
 * SafeArrayDestroy and SafeArrayCopy, and interfaces through their reference counts. A variant
 * marked VT_BYREF owns nothing. The arrays share a lock count, raised by SafeArrayAccessData and
 * lowered by SafeArrayUnaccessData, and an array cannot be destroyed while it is above zero;
 * clearing a variant that holds such an array fails too.
 */
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <oleauto.h>

void VariantInit(VARIANTARG* value)
{
    if (!value)
        return;
    // The old content is overwritten, not released, so a variant that owns something has to go
    // through VariantClear.
    std::memset(value, 0, sizeof(VARIANTARG));
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value)
{
    if (!value)
        return E_INVALIDARG;
    // A by-reference variant points at storage owned elsewhere, so only the variant itself is
    // reset.
    if (!(value->vt & VT_BYREF)) {
        if (value->vt & VT_ARRAY) {
            const HRESULT result = SafeArrayDestroy(value->parray);
            // A locked array leaves the variant as it was, and the caller can clear it again after
            // unlocking.
            if (FAILED(result))
                return result;
        } else if (value->vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        } else if ((value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) && value->punkVal) {
            value->punkVal->Release();
        }
    }
    // Resetting to VT_EMPTY makes a second VariantClear harmless.
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source)
{
    if (!target || !source)
        return E_INVALIDARG;
    // Copying onto itself must stop here, as clearing the target would release the source.
    if (target == source)
        return S_OK;
    // Starts as a bitwise copy; the branches below then replace or count whatever the source owns.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (source->parray) {
                const HRESULT result = SafeArrayCopy(source->parray, &copy.parray);
                if (FAILED(result))
                    return result;
            }
        } else if (source->vt == VT_BSTR && source->bstrVal) {
            // Taking the stored length keeps zeros inside the string, which SysAllocString would
            // stop at.
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN) && source->punkVal) {
            source->punkVal->AddRef();
        }
    }
    // The target is cleared only once the copy is complete, so running out of memory leaves it
    // unchanged. An interface held by both sides also gains its new reference before the old one
    // goes.
    const HRESULT cleared = VariantClear(target);
    if (FAILED(cleared)) {
        // Gives back the string, array or reference just taken, since the target did not accept
        // it.
        VariantClear(&copy);
        return cleared;
    }
    *target = copy;
    return S_OK;
}

// A safe array is one block: the header, then the bytes.

namespace {

bool isByteType(VARTYPE type)
{
    return type == VT_UI1 || type == VT_I1;
}

// The element offset of index, or false when it lies outside the bounds.
bool offsetOf(const SAFEARRAY* array, const LONG* indices, size_t& offset)
{
    if (!indices)
        return false;
    // Computed in 64 bits because the difference can exceed a LONG: index 2147483647 with lower
    // bound -1 gives 2147483648. With lower bound 5, index 7 is element 2.
    const int64_t relative = int64_t(indices[0]) - array->rgsabound[0].lLbound;
    if (relative < 0 || relative >= int64_t(array->rgsabound[0].cElements))
        return false;
    offset = static_cast<size_t>(relative) * array->cbElements;
    return true;
}

} // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count)
{
    // The type is checked here but not stored in the array, so later calls rely on elements being
    // one byte wide.
    if (!isByteType(type))
        return nullptr;
    // The upper bound must stay a LONG.
    if (int64_t(lowerBound) + int64_t(count) - 1 > std::numeric_limits<LONG>::max())
        return nullptr;
    // The zeroed block means new elements read as 0.
    auto* block = static_cast<unsigned char*>(std::calloc(1, sizeof(SAFEARRAY) + size_t(count)));
    if (!block)
        return nullptr;
    auto* array = new (block) SAFEARRAY();
    array->cDims = 1;
    array->cbElements = 1;
    // The data lies in the same block as the header, so freeing the header frees both.
    array->pvData = block + sizeof(SAFEARRAY);
    array->rgsabound[0].cElements = count;
    array->rgsabound[0].lLbound = lowerBound;
    return array;
}

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds)
{
    if (dimensions != 1 || !bounds)
        return nullptr;
    return SafeArrayCreateVector(type, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    // A pointer from SafeArrayAccessData may still be in use.
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    std::free(array);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array)
{
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array)
{
    return array ? array->cbElements : 0;
}

namespace {

HRESULT getBound(SAFEARRAY* array, UINT dimension, LONG* bound, bool upper)
{
    if (!array || !bound)
        return E_INVALIDARG;
    // Dimensions count from 1, unlike the index into rgsabound.
    if (dimension != 1)
        return DISP_E_BADINDEX;
    // An empty array has an upper bound one below its lower bound: lower 0 and count 0 give -1.
    const SAFEARRAYBOUND& bounds = array->rgsabound[0];
    *bound = upper ? static_cast<LONG>(int64_t(bounds.lLbound) + bounds.cElements - 1) : bounds.lLbound;
    return S_OK;
}

// The address of the element at indices, or null outside the bounds.
unsigned char* elementAt(SAFEARRAY* array, LONG* indices)
{
    size_t offset = 0;
    if (!offsetOf(array, indices, offset))
        return nullptr;
    return static_cast<unsigned char*>(array->pvData) + offset;
}

} // namespace

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound)
{
    return getBound(array, dimension, bound, false);
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound)
{
    return getBound(array, dimension, bound, true);
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value)
{
    if (!array || !value)
        return E_INVALIDARG;
    const unsigned char* element = elementAt(array, indices);
    if (!element)
        return DISP_E_BADINDEX;
    // The caller's buffer must hold cbElements bytes, which is 1 for the arrays created here.
    std::memcpy(value, element, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value)
{
    if (!array || !value)
        return E_INVALIDARG;
    unsigned char* element = elementAt(array, indices);
    if (!element)
        return DISP_E_BADINDEX;
    std::memcpy(element, value, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // Every successful call needs a matching SafeArrayUnaccessData before the array can be
    // destroyed.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // An unlock without a lock is refused, so the count cannot pass below zero.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

// The copy has its own data and starts with no locks, even if the source is locked. VT_UI1 serves
// for either accepted type, because both have one-byte elements and the type is not recorded.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy)
{
    if (!source || !copy)
        return E_INVALIDARG;
    *copy = SafeArrayCreateVector(VT_UI1, source->rgsabound[0].lLbound, source->rgsabound[0].cElements);
    if (!*copy)
        return E_OUTOFMEMORY;
    std::memcpy((*copy)->pvData, source->pvData, source->rgsabound[0].cElements);
    return S_OK;
}
