/*
 * Checks the helper that calls automation members by name and turns VARIANTs into plain values,
 * and the closer that ends a document. A test gives the fixture's object the members it needs,
 * calls the helper, then compares the result and often the calls that the shared log recorded. A
 * member has to be defined before the call, since an unknown name fails without reaching the log.
 * Character and byte buffers come back as arrays that the test frees with delete[].
 */
#include "FakeWord.h"
#include "plugins/officecom/OleAutomationHelper.h"

#include <gtest/gtest.h>

namespace {

using FakeWord::Call;
using FakeWord::CallLog;
using FakeWord::Object;
using FakeWord::Value;
using Plugins::MsOffice::Utility::OleAutomationHelper;
using Plugins::MsOffice::Utility::StringUtility;

// One object with the members a case needs, released at the end.
class AutomationTest : public ::testing::Test {
protected:
    // Drops the fixture's own reference, so a test that takes more of them must have released
    // those by now.
    void TearDown() override { object->Release(); }

    // Declared before the object, whose initialiser uses it: members are built in this order and
    // destroyed in reverse.
    CallLog log;
    Object* object = new Object(log, "Object");
};

// Writes the number into the union member that belongs to the tag, so that a read through another
// member can be noticed. VT_I4 and VT_EMPTY take the default branch and set lVal.
VARIANT variantOf(VARTYPE type, double value)
{
    VARIANT out;
    VariantInit(&out);
    out.vt = type;
    switch (type) {
    case VT_R8:
        out.dblVal = value;
        break;
    case VT_R4:
        out.fltVal = static_cast<float>(value);
        break;
    case VT_I1:
        out.cVal = static_cast<CHAR>(value);
        break;
    case VT_UI1:
        out.bVal = static_cast<BYTE>(value);
        break;
    case VT_I2:
        out.iVal = static_cast<SHORT>(value);
        break;
    case VT_UI2:
        out.uiVal = static_cast<USHORT>(value);
        break;
    case VT_BOOL:
        out.boolVal = static_cast<VARIANT_BOOL>(value);
        break;
    case VT_UI4:
        out.ulVal = static_cast<ULONG>(value);
        break;
    default:
        out.lVal = static_cast<LONG>(value);
        break;
    }
    return out;
}

// Fractions are cut towards zero, so 12.9 reads 12 and -12.9 reads -12, and 1e12 is clamped to the
// largest int. Unsigned values are not sign-extended: 65535 stays 65535. A VT_BOOL reads 0 even
// when it holds -1, which is VARIANT_TRUE.
TEST_F(AutomationTest, IntegersAreReadByTheirTypeTag)
{
    struct Case {
        VARTYPE type;
        double value;
        int read;
    };
    const Case cases[] = {
        {VT_R8, 12.9, 12},       {VT_R8, -12.9, -12},    {VT_R4, 595.3, 595},       {VT_BOOL, -1, 0},
        {VT_I1, -5, -5},         {VT_UI1, 250, 250},     {VT_I2, -300, -300},       {VT_UI2, 65535, 65535},
        {VT_I4, -70000, -70000}, {VT_UI4, 70000, 70000}, {VT_R8, 1e12, 2147483647}, {VT_EMPTY, 0, 0},
    };
    for (const Case& c : cases) {
        object->property("Number", variantOf(c.type, c.value));
        EXPECT_EQ(OleAutomationHelper::getIntProperty(object, OLESTR("Number")), c.read)
            << "type " << c.type << " value " << c.value;
    }
}

// Invoke takes its arguments with the last parameter first, and the helper hands on its list
// unreversed. A caller therefore lists them backwards: 1, true, missing reaches the member as
// missing, true, 1.
TEST_F(AutomationTest, ArgumentsReachInvokeInTheOrderPassed)
{
    std::vector<Value> seen;
    // Capturing by reference works because automateOle returns only after this handler has run.
    object->on("Three", [&seen](const Call& call, VARIANT*) {
        seen = call.arguments;
        return S_OK;
    });
    const VARIANT a = OleAutomationHelper::getIntVariant(1);
    const VARIANT b = OleAutomationHelper::getBoolVariant(true);
    const VARIANT c = OleAutomationHelper::getOptionalVariant();
    EXPECT_EQ(OleAutomationHelper::automateOle(DISPATCH_METHOD, nullptr, object, OLESTR("Three"), {a, b, c}), S_OK);
    // The fake turns Invoke's array back into parameter order: c is the
    // member's first parameter.
    EXPECT_EQ(seen, (std::vector<Value>{Value::missing(), Value::boolean(1), Value::i4(1)}));
}

// COM wants the value of a property put to be named DISPID_PROPERTYPUT, which is -3. The get and
// the method call must go out without a named argument.
TEST_F(AutomationTest, OnlyAPropertyPutCarriesTheNamedArgument)
{
    object->integer("Visible", 1);
    object->method("Go");
    EXPECT_TRUE(OleAutomationHelper::setIntProperty(object, OLESTR("Visible"), 0));
    EXPECT_EQ(OleAutomationHelper::getIntProperty(object, OLESTR("Visible")), 0);
    EXPECT_TRUE(OleAutomationHelper::callMethod(object, OLESTR("Go"), 7));
    const std::vector<Call> calls = log.calls();
    // Ends the test if a call is absent, because the checks below index the list.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(calls[0].named, std::vector<DISPID>{-3});
    EXPECT_EQ(calls[0].arguments, std::vector<Value>{Value::i4(0)});
    EXPECT_EQ(calls[1].flags, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(calls[1].named.empty());
    EXPECT_EQ(calls[2].flags, DISPATCH_METHOD);
    EXPECT_TRUE(calls[2].named.empty());
    EXPECT_EQ(calls[2].arguments, std::vector<Value>{Value::i4(7)});
}

// A null object gives -1 and an unknown name gives the error of the name lookup. The typed
// wrappers turn both into 0, null, an empty string or false.
TEST_F(AutomationTest, NullObjectsAndUnknownNamesFailBeforeAnyCall)
{
    EXPECT_EQ(OleAutomationHelper::automateOle(DISPATCH_METHOD, nullptr, nullptr, OLESTR("Go")), -1);
    EXPECT_EQ(OleAutomationHelper::automateOle(DISPATCH_METHOD, nullptr, object, OLESTR("Missing")),
              DISP_E_UNKNOWNNAME);
    EXPECT_TRUE(log.calls().empty());

    struct Case {
        const char* what;
        bool failed;
    };
    // Both start at 7, so the zeros checked at the end prove that the failing getters wrote them.
    unsigned long length = 7;
    unsigned long size = 7;
    // The helper calls run while this table is built; the loop below only reports their outcome.
    const Case cases[] = {
        {"int", OleAutomationHelper::getIntProperty(nullptr, OLESTR("X")) == 0},
        {"int with argument", OleAutomationHelper::getIntProperty(object, OLESTR("X"), 3) == 0},
        {"dispatch", OleAutomationHelper::getDispatchProperty(object, OLESTR("X")) == nullptr},
        {"item", OleAutomationHelper::getDispatchItem(object, 1) == nullptr},
        {"characters", OleAutomationHelper::getCharacterStringProperty(object, OLESTR("X"), length) == nullptr},
        {"string", OleAutomationHelper::getStringProperty(object, OLESTR("X")).empty()},
        {"buffer", OleAutomationHelper::getBufferProperty(object, OLESTR("X"), size) == nullptr},
        {"method", !OleAutomationHelper::callMethod(nullptr, OLESTR("X"))},
        {"set int", !OleAutomationHelper::setIntProperty(nullptr, OLESTR("X"), 1)},
        {"set string", !OleAutomationHelper::setStringProperty(object, OLESTR("X"), "a")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.failed) << c.what;
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(size, 0u);
}

// The name resolves here and the call itself fails. The log holds one call, so nothing was
// retried, and the stored 4 does not come through.
TEST_F(AutomationTest, AFailingCallGivesTheNeutralResult)
{
    object->integer("Count", 4);
    log.fail("Count");
    EXPECT_EQ(OleAutomationHelper::getIntProperty(object, OLESTR("Count")), 0);
    EXPECT_EQ(log.callsTo("Count").size(), 1u);
}

// The reported length counts the closing zero, so "ab" gives 3, while the std::string getter
// leaves that byte out.
TEST_F(AutomationTest, StringsCrossInTheProcessCodePage)
{
    object->text("Name", "ab");
    unsigned long length = 0;
    char* text = OleAutomationHelper::getCharacterStringProperty(object, OLESTR("Name"), length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(text, 3), std::string("ab\0", 3));
    delete[] text;
    EXPECT_EQ(OleAutomationHelper::getStringProperty(object, OLESTR("Name")), "ab");

    // These five bytes are three characters in UTF-8, two of them two bytes long, and have to
    // survive the way to a wide string and back.
    EXPECT_TRUE(OleAutomationHelper::setStringProperty(object, OLESTR("Name"), "\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(log.calls().back().arguments, std::vector<Value>{Value::string("\xC3\xA9t\xC3\xA9")});
    EXPECT_EQ(OleAutomationHelper::getStringProperty(object, OLESTR("Name")), "\xC3\xA9t\xC3\xA9");

    // A result of another kind is no string.
    object->integer("Number", 5);
    // length still holds 3 from the first read, so the zero below shows that a failed read resets
    // it.
    EXPECT_EQ(OleAutomationHelper::getCharacterStringProperty(object, OLESTR("Number"), length), nullptr);
    EXPECT_EQ(length, 0u);
}

// Text that cannot be converted gives a VT_ERROR variant instead of a BSTR, so the type tells
// whether there is a string. A BSTR that was made belongs to the caller.
TEST(StringVariant, KindsOfArguments)
{
    VARIANT text = OleAutomationHelper::getStringVariant("C:/a.doc");
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(text.bstrVal), u"C:/a.doc");
    EXPECT_EQ(SysStringLen(text.bstrVal), 8u);
    SysFreeString(text.bstrVal);

    EXPECT_EQ(OleAutomationHelper::getStringVariant("bad \xFF byte").vt, VT_ERROR);
    EXPECT_EQ(Value::of(OleAutomationHelper::getBoolVariant(true)), Value::boolean(1));
    EXPECT_EQ(Value::of(OleAutomationHelper::getBoolVariant(false)), Value::boolean(0));
    EXPECT_EQ(Value::of(OleAutomationHelper::getOptionalVariant()), Value::missing());
    EXPECT_EQ(Value::of(OleAutomationHelper::getIntVariant(-4)), Value::i4(-4));

    OLECHAR* wide = nullptr;
    // Both conversions leave a new array to the caller. The narrow length includes the closing
    // zero: two characters give 3.
    StringUtility::asciiToWideChar("ab", wide);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"ab");
    unsigned long length = 0;
    char* narrow = StringUtility::wideCharToAscii(wide, length);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(narrow, "ab");
    delete[] wide;
    delete[] narrow;
    EXPECT_EQ(StringUtility::wideCharToAscii(nullptr, length), nullptr);
}

// The getter copies the array's bytes into a buffer of its own and reports their number. A result
// that is no byte array gives null and size 0.
TEST_F(AutomationTest, BufferCopiesTheByteArray)
{
    object->on("Data", [](const Call&, VARIANT* result) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 10);
        for (LONG i = 0; i < 10; ++i) {
            BYTE value = static_cast<BYTE>(100 + i);
            SafeArrayPutElement(array, &i, &value);
        }
        // The result takes the array over, so the handler must not destroy it.
        result->vt = VT_ARRAY | VT_UI1;
        result->parray = array;
        return S_OK;
    });
    unsigned long size = 0;
    unsigned char* bytes = OleAutomationHelper::getBufferProperty(object, OLESTR("Data"), size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, 10u);
    EXPECT_EQ(bytes[0], 100);
    EXPECT_EQ(bytes[9], 109);
    delete[] bytes;

    object->integer("NoArray", 3);
    EXPECT_EQ(OleAutomationHelper::getBufferProperty(object, OLESTR("NoArray"), size), nullptr);
    EXPECT_EQ(size, 0u);
}

// The item is fetched with a method call, not a property get, and the index travels as one VT_I4.
TEST_F(AutomationTest, ItemIsAMethodWithTheIndex)
{
    Object* second = new Object(log, "Second");
    object->on("Item", [second](const Call& call, VARIANT* result) {
        if (call.arguments != std::vector<Value>{Value::i4(2)})
            return DISP_E_BADINDEX;
        // A returned interface carries a reference for its receiver. With the one from the
        // creation that makes 2, so the helper neither adds nor drops any.
        second->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = second;
        return S_OK;
    });
    IDispatch* item = OleAutomationHelper::getDispatchItem(object, 2);
    EXPECT_EQ(item, second);
    EXPECT_EQ(log.calls().back().flags, DISPATCH_METHOD);
    EXPECT_EQ(second->references(), 2u);
    item->Release();
    EXPECT_EQ(OleAutomationHelper::getDispatchItem(object, 5), nullptr);
    second->Release();
}

// A successful close uses up the caller's reference, taking the count from 2 to 1. After a failed
// Close it stays at 2 and the caller still has to release. Null counts as closed.
TEST_F(AutomationTest, CloserReleasesOnlyAClosedDocument)
{
    EXPECT_TRUE(Plugins::MsOffice::Component::ComponentCloser::close(nullptr));
    object->method("Close");
    object->AddRef();
    EXPECT_TRUE(Plugins::MsOffice::Component::ComponentCloser::close(object));
    EXPECT_EQ(object->references(), 1u);
    EXPECT_EQ(log.calls().back().arguments, std::vector<Value>{Value::i4(0)});

    log.fail("Close");
    object->AddRef();
    EXPECT_FALSE(Plugins::MsOffice::Component::ComponentCloser::close(object));
    EXPECT_EQ(object->references(), 2u);
    object->Release();
}

} // namespace
