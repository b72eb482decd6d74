/*
 * Checks who owns what in VARIANT and SAFEARRAY values. The variant tests follow strings, counted
 * objects and byte arrays through VariantInit, VariantCopy and VariantClear, with CountedObject's
 * reference count showing whether a reference was taken or given back. The array tests cover the
 * bounds arithmetic, the shapes that are refused and the lock that blocks destruction.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "CountedObject.h"

namespace {

TEST(Variant, InitLeavesAnEmptyValue)
{
    VARIANT value;
    // Filling the memory with a nonzero pattern proves that VariantInit writes both the type and
    // the value, rather than finding zeros already there.
    std::memset(&value, 0xAB, sizeof(value));
    VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(value.llVal, 0);
}

TEST(Variant, ClearFreesWhatTheValueOwns)
{
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(OLESTR("x"));
    EXPECT_EQ(VariantClear(&text), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);

    auto* object = new CountedObject();
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_DISPATCH;
    held.pdispVal = object;
    // Clearing a VT_DISPATCH value releases one reference, so the variant needs its own. The count
    // goes from 1 to 2 and back to 1, and the creator's reference is given up by the last Release.
    object->AddRef();
    EXPECT_EQ(VariantClear(&held), S_OK);
    EXPECT_EQ(object->references(), 1u);
    object->Release();

    VARIANT bytes;
    VariantInit(&bytes);
    bytes.vt = VT_ARRAY | VT_UI1;
    bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    // The clear also destroys the array, so bytes.parray must not be destroyed again afterwards.
    EXPECT_EQ(VariantClear(&bytes), S_OK);
}

TEST(Variant, CopyDuplicatesStringsAndReferences)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(OLESTR("name"));
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    // Different addresses mean the copy has a string of its own; with a shared one, the two clears
    // below would free it twice.
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"name");
    VariantClear(&source);
    VariantClear(&copy);

    auto* object = new CountedObject();
    // Here source only borrows the object, since no AddRef is made for it. That is why copy is
    // cleared but source is not: clearing both and then calling Release would drop one reference
    // too many.
    source.vt = VT_DISPATCH;
    source.pdispVal = object;
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(object->references(), 2u);
    VariantClear(&copy);
    object->Release();
}

TEST(SafeArray, OneDimensionOfBytesWithItsBounds)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 10);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    // The upper bound is inclusive: lower + count - 1, here 0 + 10 - 1 = 9. Dimensions are
    // numbered from 1. Starting both values at -1 shows that the calls wrote them.
    LONG lower = -1, upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 9);
    for (LONG i = 0; i < 10; ++i) {
        BYTE value = static_cast<BYTE>(i * 3);
        EXPECT_EQ(SafeArrayPutElement(array, &i, &value), S_OK);
    }
    LONG index = 7;
    BYTE read = 0;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &read), S_OK);
    EXPECT_EQ(read, 21);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);

    // The bound holds the element count first and the lower bound second, so {3, 5} covers the
    // indexes 5, 6 and 7.
    SAFEARRAYBOUND bound{3, 5};
    array = SafeArrayCreate(VT_UI1, 1, &bound);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(upper, 7);
    SafeArrayDestroy(array);
}

TEST(SafeArray, RefusesWhatItDoesNotHold)
{
    // Refused with null are a second dimension, an element type other than bytes, and a lower
    // bound whose upper bound, 0x7FFFFFFF + 2 - 1, no longer fits in a LONG.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 2), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0x7FFFFFFF, 2), nullptr);

    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 1, 2);
    ASSERT_NE(array, nullptr);
    BYTE value = 0;
    struct Case {
        LONG index;
        HRESULT result;
    };
    // Two elements starting at 1 make 1 and 2 the valid indexes; the neighbours 0 and 3 test both
    // edges.
    const Case cases[] = {{0, DISP_E_BADINDEX}, {1, S_OK}, {2, S_OK}, {3, DISP_E_BADINDEX}, {-5, DISP_E_BADINDEX}};
    for (const Case& c : cases) {
        LONG index = c.index;
        EXPECT_EQ(SafeArrayGetElement(array, &index, &value), c.result) << c.index;
        EXPECT_EQ(SafeArrayPutElement(array, &index, &value), c.result) << c.index;
    }
    LONG bound = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &bound), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(nullptr, 1, &bound), E_INVALIDARG);

    void* data = nullptr;
    // Access takes a lock and Unaccess gives it back. A refused destroy leaves the array intact,
    // so the order here matters: unlock once, see the surplus unlock rejected, then destroy.
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    EXPECT_EQ(data, array->pvData);
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, AnEmptyArrayHasUpperBoundBelowLower)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(array, nullptr);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    // The formula gives 0 + 0 - 1 = -1, so a loop from lower to upper runs zero times.
    EXPECT_EQ(upper, -1);
    SafeArrayDestroy(array);
}

} // namespace
