/*
 * Checks looking up and creating registered classes, and passing an interface between threads in a
 * stream. The fixture initialises OLE on the test thread and registers one class whose factory
 * makes CountedObject instances. Most checks follow the reference count through each call, because
 * a wrong count is how a leaked or doubly released reference shows itself. Extra threads are
 * started where a call must see a thread without COM or with a different model.
 */
#include <gtest/gtest.h>
#include <thread>
#include <wincompat/ClassTable.h>
#include <windows.h>

#include "CountedObject.h"

namespace {

const CLSID wordClass = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// The factory captures the fixture, so the classes must be cleared in TearDown before the fixture
// goes away.
class ClassTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        WinCompat::registerClass(OLESTR("Word.Application"), wordClass, CLSCTX_LOCAL_SERVER,
                                 [this](REFIID riid, void** object) {
                                     ++created;
                                     // The new object starts with one reference. A successful
                                     // QueryInterface makes it two and the Release brings it back
                                     // to one, owned by the caller. If the interface is refused,
                                     // the same Release destroys the object.
                                     auto* made = new CountedObject();
                                     const HRESULT result = made->QueryInterface(riid, object);
                                     made->Release();
                                     return result;
                                 });
    }
    void TearDown() override
    {
        WinCompat::clearClasses();
        OleUninitialize();
    }

    int created = 0;
};

TEST_F(ClassTableTest, FindsTheClassOfAProgId)
{
    CLSID found = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(OLESTR("Word.Application"), &found), S_OK);
    EXPECT_TRUE(IsEqualCLSID(found, wordClass));
    // Only the registered name is known; an unknown name and a null name fail with different
    // codes.
    EXPECT_EQ(CLSIDFromProgID(OLESTR("Excel.Application"), &found), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &found), E_INVALIDARG);
}

TEST_F(ClassTableTest, CreatesInstancesOnlyInTheRegisteredContext)
{
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(wordClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(created, 1);
    // The void pointer holds an IDispatch, so it must be cast back to that type first and only
    // then to the derived class.
    EXPECT_EQ(static_cast<CountedObject*>(static_cast<IDispatch*>(object))->references(), 1u);
    static_cast<IDispatch*>(object)->Release();

    struct Case {
        const char* what;
        CLSID clsid;
        DWORD context;
        IID riid;
        HRESULT result;
    };
    // Each case fails for a different reason. The last one passes the context check and reaches
    // the factory, which makes an object and lets it go.
    const Case cases[] = {
        {"in-process only", wordClass, CLSCTX_INPROC_SERVER, IID_IDispatch, REGDB_E_CLASSNOTREG},
        {"unknown class", GUID_NULL, CLSCTX_ALL, IID_IDispatch, REGDB_E_CLASSNOTREG},
        {"unknown interface", wordClass, CLSCTX_ALL, IID_IStream, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // A junk value that is not null, so the check below proves that a failed call clears the
        // output pointer.
        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, c.riid, &object), c.result) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
    auto* outer = new CountedObject();
    // A non-null outer object asks for aggregation, which is refused.
    EXPECT_EQ(CoCreateInstance(wordClass, outer, CLSCTX_ALL, IID_IDispatch, &object), CLASS_E_NOAGGREGATION);
    outer->Release();
}

TEST_F(ClassTableTest, CreatingNeedsComOnTheThread)
{
    // Initialisation belongs to a thread: the fixture did it for the test thread, but this one has
    // none.
    std::thread other([] {
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(wordClass, nullptr, CLSCTX_ALL, IID_IDispatch, &object), CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
    });
    other.join();
}

// Follows the count from 1 to 2 for the stream and to 3 for its clone. Unmarshalling hands over a
// stream's reference instead of adding one, so the final Release calls bring it back to 1.
TEST_F(ClassTableTest, MarshalStreamHoldsAReferenceUntilUnmarshalled)
{
    auto* object = new CountedObject();
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object, &stream), S_OK);
    EXPECT_EQ(object->references(), 2u);

    IStream* copy = nullptr;
    ASSERT_EQ(stream->Clone(&copy), S_OK);
    EXPECT_EQ(object->references(), 3u);

    // Another thread unmarshals the clone and calls through it.
    std::thread other([copy] {
        // The thread joins a different apartment model from the test thread, so the call really
        // crosses apartments.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        IDispatch* used = nullptr;
        ASSERT_EQ(CoGetInterfaceAndReleaseStream(copy, IID_IDispatch, reinterpret_cast<void**>(&used)), S_OK);
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(
            used->Invoke(1, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            S_OK);
        EXPECT_EQ(result.lVal, 42);
        // Drops the reference that came out of the clone, which is why the count is 2 again after
        // the join.
        used->Release();
        CoUninitialize();
    });
    other.join();
    EXPECT_EQ(object->references(), 2u);

    IDispatch* back = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, reinterpret_cast<void**>(&back)), S_OK);
    // The same pointer comes back, not a proxy, and the count stays at 2 because the stream's
    // reference moved to it.
    EXPECT_EQ(back, object);
    EXPECT_EQ(object->references(), 2u);
    back->Release();
    EXPECT_EQ(object->references(), 1u);
    object->Release();
}

TEST_F(ClassTableTest, MarshalCallsRefuseBadArguments)
{
    // Starts as a junk pointer so that clearing it on failure can be seen.
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, nullptr, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
    auto* object = new CountedObject();
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IStream, object, &stream), E_NOINTERFACE);
    // The refused interface must not leave a reference behind.
    EXPECT_EQ(object->references(), 1u);

    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object, &stream), S_OK);
    // A failed unmarshal still releases the stream and its reference.
    void* asked = nullptr;
    // The stream is used up even though the interface is refused, so it must not be released again
    // here.
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IStream, &asked), E_NOINTERFACE);
    EXPECT_EQ(asked, nullptr);
    EXPECT_EQ(object->references(), 1u);
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(nullptr, IID_IDispatch, &asked), E_INVALIDARG);

    // The object is valid, so the missing initialisation on this thread is the only reason to
    // refuse.
    std::thread other([object] {
        IStream* none = nullptr;
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object, &none), CO_E_NOTINITIALIZED);
    });
    other.join();
    object->Release();
}

} // namespace
