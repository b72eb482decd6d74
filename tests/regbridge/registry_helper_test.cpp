/*
 * Tests the regbridge COM server through its exported functions, its class factory and late-bound
 * calls by method name. SetUp empties the scratch folder, the registry and the event list and
 * resets the process-wide logger; create then makes the object, and call invokes its methods and
 * keeps the exception text. Logger settings must be written before create, because a new object
 * makes the logger read them. TearDown releases the object and then requires that the server can
 * unload and that no registry key is left open.
 */
#include "ComLogger.h"
#include "RegistryHelper.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wincompat/EventLog.h>
#include <wincompat/Registry.h>

// The server's exported entry points, called here directly instead of through a registered class
// lookup.
STDAPI DllCanUnloadNow();
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();
STDAPI DllInstall(BOOL bInstall, LPCWSTR pszCmdLine);

namespace {

// SetUp deletes and recreates this folder, so nothing kept here lasts from one test to the next.
const std::string scratch = std::string(TALVO_BINARY_DIR) + "/tests/scratch-regbridge";
const std::u16string testKey = u"Software\\Dravik\\Test";
// The key, under the current user, where the logger looks for its level, file name and formats and
// where it stores defaults.
const std::u16string settingsKey = u"Software\\Dravik\\regbridge\\Verbose";

// A missing file reads as an empty string, so comparing the text of a log that was not written
// fails without a separate check.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0;
}

// Uses local time, because the result has to equal the date in the name of the log file.
std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y_%m_%d", &local);
    return text;
}

// A log line starts with the time of day as HH:MM:SS.
bool startsWithTime(const std::string& line)
{
    // Checks the shape alone: colons at positions 2 and 5, digits at the other six. The range of
    // the numbers is not looked at, and a line shorter than eight characters is refused.
    if (line.size() < 8)
        return false;
    for (std::size_t i = 0; i < 8; ++i) {
        const bool colon = i == 2 || i == 5;
        if (colon ? line[i] != ':' : !std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
    }
    return true;
}

// The log goes below the APPDATA folder that SetUp points into the scratch directory, with one
// file a day.
std::string logPath()
{
    return scratch + "/appdata/Dravik/regbridge/regbridge_" + today() + ".rl";
}

// Owns a VARIANT argument list, in declaration order.
struct Arguments {
    std::vector<VARIANT> values;
    // Allocates a BSTR that the list owns until its destructor runs. Like the other adders it
    // returns the list, so that arguments can be chained in the order the method declares them.
    Arguments& text(const std::u16string& value)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(value.c_str(), static_cast<UINT>(value.size()));
        values.push_back(v);
        return *this;
    }
    Arguments& number(LONG value)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        values.push_back(v);
        return *this;
    }
    Arguments& flag(bool value)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        // A VARIANT_BOOL true is -1, not 1, so the C++ value is mapped explicitly.
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        values.push_back(v);
        return *this;
    }
    // Passes the address of the caller's BSTR. Clearing a by-reference VARIANT does not free what
    // it points to, so the caller frees the string the method stores there.
    Arguments& outText(BSTR* slot)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR | VT_BYREF;
        v.byref = slot;
        values.push_back(v);
        return *this;
    }
    ~Arguments()
    {
        for (VARIANT& v : values)
            VariantClear(&v);
    }
};

// Stores the bytes under the given type without checking that they fit it, which lets tests write
// malformed settings. The key is created when it does not exist yet. The size is in bytes.
void writeSetting(const WCHAR* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, settingsKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void writeText(const WCHAR* name, const std::u16string& text)
{
    // The stored size includes the terminating NUL at two bytes a character, so "5" takes 4 bytes.
    writeSetting(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

void writeLevel(DWORD level)
{
    writeSetting(u"Level", REG_DWORD, &level, 4);
}

class RegistryHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system(("rm -rf '" + scratch + "' && mkdir -p '" + scratch + "/appdata'").c_str()), 0);
        ::setenv("APPDATA", (scratch + "/appdata").c_str(), 1);
        // Undoes the failure that the marshaler test injects, should that test have stopped before
        // resetting it.
        WinCompat::failFreeThreadedMarshaler(S_OK);
        // The logger is process-wide: give it fresh settings under another
        // name, so that the next object reads those of "regbridge".
        WinCompat::clearRegistry();
        // The registry is cleared before the renaming so that the logger finds no old settings,
        // and again after it so that nothing written under the temporary name remains.
        ComLogger::instance().setName(u"TestReset");
        WinCompat::clearRegistry();
        WinCompat::clearEvents();
        // An error object belongs to the thread and outlives the test that raised it. GetErrorInfo
        // takes it off the thread and hands over a reference, which must be released.
        IErrorInfo* stale = nullptr;
        if (GetErrorInfo(0, &stale) == S_OK)
            stale->Release();
    }
    void TearDown() override
    {
        // The object has to go first: it keeps the server loaded and may hold an open key, and
        // both are checked next.
        release();
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
        EXPECT_EQ(WinCompat::openRegistryKeys(), 0u);
    }

    // Overwrites mObject without releasing it, so a test that needs a second object calls release
    // first. The factory is needed just for the creation; the object lives on without it.
    void create()
    {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_RegistryHelper, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&mObject)), S_OK);
        factory->Release();
    }
    // Sets the pointer to null, so a second call, such as the one from TearDown, does nothing.
    void release()
    {
        if (mObject)
            mObject->Release();
        mObject = nullptr;
    }

    // A late-bound call as a script makes it; the exception's source and
    // description are kept.
    HRESULT call(const OLECHAR* name, Arguments& arguments, VARIANT* result = nullptr)
    {
        // An unknown name returns here, before the exception members are touched; they then still
        // describe an earlier call.
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        const HRESULT found = mObject->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(found))
            return found;
        // Automation expects the last argument first: Open(root, path, write) is passed as write,
        // path, root. The VARIANTs are copied bit by bit, so their strings still belong to the
        // argument list and are not cleared here.
        std::vector<VARIANT> reversed(arguments.values.rbegin(), arguments.values.rend());
        DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()),
                              0};
        EXCEPINFO exception{};
        UINT argumentError = 0;
        const HRESULT hr = mObject->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, result,
                                           &exception, &argumentError);
        // The [out] arguments were replaced through their references.
        for (std::size_t i = 0; i < reversed.size(); ++i)
            arguments.values[arguments.values.size() - 1 - i] = reversed[i];
        // The caller owns the three exception strings, so they are copied and then freed. After a
        // call that raises nothing they are null, which SysFreeString accepts, and the members
        // become empty.
        mSource = exception.bstrSource ? std::u16string(exception.bstrSource) : std::u16string();
        mDescription = exception.bstrDescription ? std::u16string(exception.bstrDescription) : std::u16string();
        mScode = exception.scode;
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        return hr;
    }
    HRESULT open(LONG root, const std::u16string& path, bool write)
    {
        Arguments arguments;
        arguments.number(root).text(path).flag(write);
        return call(u"Open", arguments);
    }
    // Without a fallback the optional argument is left out of the call altogether, which is not
    // the same as passing an empty string. A null BSTR in the result counts as empty text.
    std::u16string getString(const std::u16string& name, const std::u16string* fallback = nullptr)
    {
        Arguments arguments;
        arguments.text(name);
        if (fallback)
            arguments.text(*fallback);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(call(u"GetStringValue", arguments, &result), S_OK);
        EXPECT_EQ(result.vt, VT_BSTR);
        const std::u16string text = result.bstrVal ? std::u16string(result.bstrVal) : std::u16string();
        VariantClear(&result);
        return text;
    }
    // The result is a plain integer, so there is nothing in the VARIANT to clear.
    LONG getLong(const std::u16string& name, LONG fallback)
    {
        Arguments arguments;
        arguments.text(name).number(fallback);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(call(u"GetLongValue", arguments, &result), S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        return result.lVal;
    }
    HRESULT putString(const std::u16string& name, const std::u16string& value)
    {
        Arguments arguments;
        arguments.text(name).text(value);
        return call(u"PutStringValue", arguments);
    }
    HRESULT putLong(const std::u16string& name, LONG value)
    {
        Arguments arguments;
        arguments.text(name).number(value);
        return call(u"PutLongValue", arguments);
    }

    // Holds one reference, given up by release.
    IDispatch* mObject = nullptr;
    // Source, description and code of the latest call that reached Invoke.
    std::u16string mSource;
    std::u16string mDescription;
    SCODE mScode = 0;
};

// The complete message as it appears both in the event and in the log line. The number is E_FAIL,
// 0x80004005, printed as a signed decimal.
const char* const openFailure =
    "Error number: {-2147467259(An unspecified failure has occurred.)} \r\n \t Error source: "
    "{CRegistryHelper::Open} \r\n \t Error Description: {Open the specified registry key failed! (Unable to open "
    "the specified registry key!)}";

TEST_F(RegistryHelperTest, OpenOfAMissingKeyFailsWithTheErrorObjectAndOneEvent)
{
    create();
    // Events recorded while the object was made are dropped, so the single event counted below
    // comes from the failed Open.
    WinCompat::clearEvents();
    EXPECT_EQ(open(CurrentUser, testKey, false), DISP_E_EXCEPTION);
    EXPECT_EQ(mScode, E_FAIL);
    EXPECT_EQ(mSource, u"CRegistryHelper::Open");
    EXPECT_EQ(mDescription, u"Open the specified registry key failed! (Unable to open the specified registry key!)");

    const auto events = WinCompat::recordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, u"regbridge");
    EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
    ASSERT_EQ(events[0].strings.size(), 1u);
    const std::string expected = openFailure;
    // The message is plain ASCII, so widening it character by character gives the same text in
    // UTF-16.
    EXPECT_EQ(events[0].strings[0], std::u16string(expected.begin(), expected.end()));

    // The same failure through the interface itself, with the thread's
    // error object.
    IRegistryHelper* helper = nullptr;
    ASSERT_EQ(mObject->QueryInterface(IID_IRegistryHelper, reinterpret_cast<void**>(&helper)), S_OK);
    BSTR key = SysAllocString(testKey.c_str());
    // A direct call returns the method's own E_FAIL, where Invoke reports DISP_E_EXCEPTION and
    // puts the code in the exception record.
    EXPECT_EQ(helper->Open(CurrentUser, key, VARIANT_FALSE), E_FAIL);
    SysFreeString(key);
    helper->Release();
    IErrorInfo* info = nullptr;
    // The direct call has no exception record; its source travels in the thread's error object
    // instead, which is fetched once and released.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR source = nullptr;
    info->GetSource(&source);
    EXPECT_EQ(std::u16string(source), u"CRegistryHelper::Open");
    SysFreeString(source);
    info->Release();
}

TEST_F(RegistryHelperTest, OpenForWriteCreatesTheKeyAndUnknownRootsMeanTheCurrentUser)
{
    create();
    EXPECT_EQ(open(CurrentUser, testKey, true), S_OK);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, testKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // The key exists under the current user alone, so opening it through a root that is not known
    // succeeds only if that root is taken for the current user.
    for (LONG root : {static_cast<LONG>(0x80000004), 7})
        EXPECT_EQ(open(root, testKey, false), S_OK) << root;
    // The same path under the machine root is missing, so a known root is not redirected.
    EXPECT_EQ(open(LocalMachine, testKey, false), DISP_E_EXCEPTION);
    // Four successful or failed opens later a single key is held: a successful Open replaces the
    // earlier key, and the failed one leaves the count unchanged.
    EXPECT_EQ(WinCompat::openRegistryKeys(), 1u);
}

TEST_F(RegistryHelperTest, StoredValuesComeBackExactly)
{
    create();
    ASSERT_EQ(open(CurrentUser, testKey, true), S_OK);
    // Three thousand characters take 6002 bytes with the NUL, enough to need more than a small
    // fixed buffer.
    const std::u16string longText(3000, u'x');
    EXPECT_EQ(putString(u"Short", u"abc"), S_OK);
    EXPECT_EQ(putString(u"Long", longText), S_OK);
    EXPECT_EQ(putLong(u"Number", -5), S_OK);
    // Opened again for reading on the same object, without Close; the key used for writing must
    // not stay open beside it.
    ASSERT_EQ(open(CurrentUser, testKey, false), S_OK);
    EXPECT_EQ(WinCompat::openRegistryKeys(), 1u);

    // A default longer than the stored "abc" would show through if the value were merely copied
    // over its start.
    const std::u16string longerDefault = u"a default longer than the value";
    EXPECT_EQ(getString(u"Short", &longerDefault), u"abc");
    EXPECT_EQ(getString(u"Long", &longerDefault), longText);
    EXPECT_EQ(getLong(u"Number", 7), -5);
}

TEST_F(RegistryHelperTest, MissingValuesAndOtherTypesGiveTheDefault)
{
    create();
    ASSERT_EQ(open(CurrentUser, testKey, true), S_OK);
    // "A" with its NUL is the four bytes 41 00 00 00, exactly what the number 65 looks like. Only
    // the stored type tells the two apart, so a reader that ignored it would return 65 for Letter
    // instead of the default.
    EXPECT_EQ(putString(u"Letter", u"A"), S_OK);
    EXPECT_EQ(putLong(u"Number", 65), S_OK);
    ASSERT_EQ(open(CurrentUser, testKey, false), S_OK);

    const std::u16string fallback = u"fallback";
    EXPECT_EQ(getString(u"Missing", &fallback), u"fallback");
    EXPECT_EQ(getString(u"Missing"), u"");
    EXPECT_EQ(getString(u"Number", &fallback), u"fallback");
    EXPECT_EQ(getLong(u"Letter", 9), 9);
    EXPECT_EQ(getLong(u"Missing", 3), 3);

    // The default of GetLongValue may be left out as well and then counts as 0.
    Arguments omitted;
    omitted.text(u"Missing");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(call(u"GetLongValue", omitted, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
}

TEST_F(RegistryHelperTest, ADefaultLongerThanAnyBufferComesBackWhole)
{
    create();
    ASSERT_EQ(open(CurrentUser, testKey, true), S_OK);
    ASSERT_EQ(putLong(u"Number", 1), S_OK);
    ASSERT_EQ(open(CurrentUser, testKey, false), S_OK);
    // The default has to come back complete on both paths: for a value that does not exist, and
    // for one that exists with another type.
    const std::u16string fallback(5000, u'd');
    EXPECT_EQ(getString(u"Missing", &fallback), fallback);
    EXPECT_EQ(getString(u"Number", &fallback), fallback);
}

TEST_F(RegistryHelperTest, LateBoundCallsRefuseArgumentsThatDoNotFit)
{
    create();
    struct Case {
        const char* label;
        const OLECHAR* method;
        int arguments; // 0: none, 1: one text, 2: a text and an object, 3: three texts
        HRESULT expected;
    };
    // Each row fails at a different check: the name, the number of arguments, or the conversion of
    // one argument. The objects and methods stay the same, so no registry key is needed.
    const Case cases[] = {
        {"unknown method", u"Delete", 0, DISP_E_UNKNOWNNAME},
        {"too few", u"Open", 1, DISP_E_BADPARAMCOUNT},
        {"too many", u"Close", 1, DISP_E_BADPARAMCOUNT},
        {"object for a number", u"PutLongValue", 2, DISP_E_TYPEMISMATCH},
        {"text for a number", u"Open", 3, DISP_E_TYPEMISMATCH},
        {"text for an index", u"EnumValues", 3, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Arguments arguments;
        if (c.arguments >= 1)
            arguments.text(u"Name");
        if (c.arguments == 2) {
            // The pointer is null, so clearing the argument list has no object to release. The
            // type alone is what must be refused.
            VARIANT object;
            VariantInit(&object);
            object.vt = VT_DISPATCH;
            object.pdispVal = nullptr;
            arguments.values.push_back(object);
        }
        // Added to the "Name" pushed above, this makes three texts.
        if (c.arguments == 3)
            arguments.text(u"a").text(u"b");
        EXPECT_EQ(call(c.method, arguments), c.expected);
    }
    // Announces one argument but has no array to hold it; this must be refused before anything is
    // read.
    DISPPARAMS missing{nullptr, nullptr, 1, 0};
    EXPECT_EQ(mObject->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &missing, nullptr, nullptr, nullptr), E_INVALIDARG);
    BSTR noReference = nullptr;
    Arguments nullOut;
    nullOut.number(0).outText(&noReference);
    // At this point the last entry is the second argument, the one for the name. It keeps its
    // by-reference type but points nowhere, while the third argument added next is in order.
    nullOut.values.back().byref = nullptr;
    nullOut.outText(&noReference);
    EXPECT_EQ(call(u"EnumValues", nullOut), DISP_E_TYPEMISMATCH);
    const char16_t* lower = u"getstringvalue";
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(lower)};
    // Method names are matched without regard to case, as scripts expect.
    EXPECT_EQ(mObject->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 4);
}

TEST_F(RegistryHelperTest, EachObjectRenamesTheLoggerAndLogsItsStart)
{
    // The start messages are INFO lines, which need level 3 to reach the file.
    writeLevel(3);
    create();
    release();
    create();
    const std::string content = readFile(logPath());
    std::size_t firsts = 0;
    // Moves one character past each hit, so the search goes on to the next and ends when none is
    // left.
    for (std::size_t at = content.find("FIRST LOG MESSAGE"); at != std::string::npos;
         at = content.find("FIRST LOG MESSAGE", at + 1))
        ++firsts;
    EXPECT_EQ(firsts, 2u);
    // SetUp emptied the registry and this test wrote just the level, so the file name and
    // extension found here were stored by the logger as its defaults.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR text[64] = {};
    DWORD size = sizeof(text);
    EXPECT_EQ(RegQueryValueExW(key, u"FileName", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"regbridge");
    // The query replaced size with the length of the text it returned, so the full capacity in
    // bytes is set again.
    size = sizeof(text);
    EXPECT_EQ(RegQueryValueExW(key, u"FileExtension", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"rl");
    RegCloseKey(key);
}

TEST_F(RegistryHelperTest, EnumValuesListsEveryValueThenSaysFalse)
{
    create();
    ASSERT_EQ(open(CurrentUser, testKey, true), S_OK);
    EXPECT_EQ(putString(u"First", u"one"), S_OK);
    EXPECT_EQ(putString(u"Second", std::u16string(2500, u'y')), S_OK);
    ASSERT_EQ(open(CurrentUser, testKey, false), S_OK);

    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"First", u"one"},
                                                                             {u"Second", std::u16string(2500, u'y')}};
    // Indices 0 and 1 are the two values in the order they were written; 2 is the first one past
    // the end.
    for (int index = 0; index <= 2; ++index) {
        BSTR name = nullptr;
        BSTR value = nullptr;
        Arguments arguments;
        arguments.number(index).outText(&name).outText(&value);
        const HRESULT hr = call(u"EnumValues", arguments);
        if (index < 2) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(std::u16string(name), expected[static_cast<std::size_t>(index)].first);
            EXPECT_EQ(std::u16string(value), expected[static_cast<std::size_t>(index)].second);
        } else {
            // S_FALSE is a success code, so a script's loop can end without an exception.
            // SysStringLen gives 0 for a null string too, so either form of empty passes.
            EXPECT_EQ(hr, S_FALSE);
            EXPECT_EQ(SysStringLen(name), 0u);
            EXPECT_EQ(SysStringLen(value), 0u);
        }
        // Whatever the method stored in the slots belongs to this test and is freed on each round,
        // null included.
        SysFreeString(name);
        SysFreeString(value);
    }
}

TEST_F(RegistryHelperTest, ValueMethodsWithoutAKeyFail)
{
    create();
    Arguments none;
    // Close is accepted with no key open, so callers need not track whether Open succeeded.
    EXPECT_EQ(call(u"Close", none), S_OK);
    ASSERT_EQ(open(CurrentUser, testKey, true), S_OK);
    EXPECT_EQ(call(u"Close", none), S_OK);
    EXPECT_EQ(WinCompat::openRegistryKeys(), 0u);

    Arguments get;
    get.text(u"Name");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(call(u"GetStringValue", get, &result), DISP_E_EXCEPTION);
    EXPECT_EQ(mScode, E_FAIL);
    // The brackets stay empty because no further detail is given, unlike the message of a failed
    // Open.
    EXPECT_EQ(mDescription, u"Unable to retrieve string value for the specified registry key! ()");
    EXPECT_EQ(putLong(u"Name", 1), DISP_E_EXCEPTION);
    EXPECT_EQ(mDescription, u"Unable to store integer value for the specified registry key! ()");
}

TEST_F(RegistryHelperTest, ErrorsReachTheDailyLogFile)
{
    create();
    EXPECT_EQ(open(CurrentUser, testKey, false), DISP_E_EXCEPTION);
    const std::string content = readFile(logPath());
    EXPECT_TRUE(startsWithTime(content)) << content;
    // Compares everything after the eight characters of the time, up to the end of the file, so a
    // second line would make this fail. The 1 in brackets is the level of an error.
    EXPECT_EQ(content.substr(8), std::string(" [1]ERROR regbridge - ") + openFailure + "\r\n");
    EXPECT_EQ(content.find("INFO"), std::string::npos);
}

TEST_F(RegistryHelperTest, LevelDecidesWhereMessagesGo)
{
    writeLevel(3);
    create();
    const std::string withInfo = readFile(logPath());
    EXPECT_NE(withInfo.find("[3]INFO regbridge - FIRST LOG MESSAGE FROM CRegistryHelper\r\n"), std::string::npos);
    EXPECT_NE(withInfo.find("[3]INFO regbridge - Creating free thread marshaler.\r\n"), std::string::npos);
    release();

    // Removes the log written at level 3, so that the file's absence below can only come from
    // level 0. The assertion also proves that there was a file.
    ASSERT_EQ(std::remove(logPath().c_str()), 0);
    // Takes effect because the old object is gone and the next one makes the logger read its
    // settings again.
    writeLevel(0);
    create();
    WinCompat::clearEvents();
    EXPECT_EQ(open(CurrentUser, testKey, false), DISP_E_EXCEPTION);
    EXPECT_FALSE(exists(logPath()));
    // Level 0 silences the file alone; the error still arrives in the event log.
    EXPECT_EQ(WinCompat::recordedEvents().size(), 1u);
}

TEST_F(RegistryHelperTest, ALevelOfAnotherTypeCountsAsOneAndIsRewritten)
{
    writeText(u"Level", u"5");
    create();
    // At level 1 the INFO lines of the creation are dropped, so no file exists until the first
    // error. Had the text "5" been taken as the level, one would be here already.
    EXPECT_FALSE(exists(logPath()));
    EXPECT_EQ(open(CurrentUser, testKey, false), DISP_E_EXCEPTION);
    EXPECT_TRUE(exists(logPath()));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD level = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Level", nullptr, &type, reinterpret_cast<BYTE*>(&level), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // The text was replaced by a number, so the next reader of the key finds a valid level.
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(level, 1u);
}

TEST_F(RegistryHelperTest, MalformedSettingsFallBackToTheDefaults)
{
    struct Case {
        const char* label;
        const WCHAR* name;
        std::vector<BYTE> data;
        bool timed; // false: an empty time of day
    };
    // Cuts or zero-pads the text to the wanted number of bytes, copying no more than the string
    // holds with its NUL. "%Y" needs 6 bytes: 5 leaves half a character at the end, and 4 drops
    // the NUL.
    auto bytes = [](const std::u16string& text, std::size_t size) {
        std::vector<BYTE> data(size);
        std::memcpy(data.data(), text.c_str(), std::min(size, (text.size() + 1) * 2));
        return data;
    };
    // The first five settings are rejected and the default stands in, so the line still begins
    // with a time. The last two leave the time empty, and the line starts with the space before
    // the level.
    const std::vector<Case> cases = {
        {"conversion %n", u"MessageFormat", bytes(u"%s%n", 10), true},
        {"five numbers", u"MessageFormat", bytes(u"%d %d %d %d %d", 30), true},
        {"path in the file name", u"FileName", bytes(u"..\\x", 10), true},
        {"odd size", u"DateFormat", bytes(u"%Y", 5), true},
        {"no NUL", u"DateFormat", bytes(u"%Y", 4), true},
        {"zero bytes", u"DateFormat", {}, false},
        {"time longer than 128 characters", u"DateFormat", bytes(std::u16string(130, u'x'), 262), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Called again for each case, so that the log file, the registry and the logger start
        // fresh inside one test.
        SetUp();
        writeSetting(c.name, REG_SZ, c.data.data(), static_cast<DWORD>(c.data.size()));
        create();
        EXPECT_EQ(open(CurrentUser, testKey, false), DISP_E_EXCEPTION);
        const std::string content = readFile(logPath());
        EXPECT_EQ(startsWithTime(content), c.timed) << content;
        const std::string line = std::string(" [1]ERROR regbridge - ") + openFailure + "\r\n";
        EXPECT_EQ(content.substr(c.timed ? 8 : 0), line);
        // With the name "..\x" taken as a path, the log would land one folder higher, as a file
        // whose name starts with x.
        EXPECT_FALSE(exists(scratch + "/appdata/Dravik/x_" + today() + ".rl"));
        // Must happen within the loop: SetUp does not release the object and the next create
        // overwrites the pointer.
        release();
    }
}

// An outer object that counts its references and records what it was
// asked for.
class Outer : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // Recorded before the answer is chosen, so refused requests are listed as well.
        asked.push_back(riid);
        // The outer object answers IUnknown itself, because an aggregate has one identity and this
        // object is it.
        if (IsEqualIID(riid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        // Other interfaces are passed to the inner object. IStream is refused here, which gives
        // the test a request that ends at the outer object.
        if (inner && !IsEqualIID(riid, IID_IStream))
            return inner->QueryInterface(riid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Only counts and does not delete, since the object lives on the test's stack.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    // The first reference stands for the test itself.
    ULONG references = 1;
    // Borrowed: set by the test after creation and not released here.
    IUnknown* inner = nullptr;
    std::vector<IID> asked;
};

TEST_F(RegistryHelperTest, TheServerCountsObjectsAndFactoryLocks)
{
    void* nothing = nullptr;
    // An interface identifier serves as a class the server does not have. The output pointer must
    // come back null along with the error.
    EXPECT_EQ(DllGetClassObject(IID_IDispatch, IID_IClassFactory, &nothing), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(nothing, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_RegistryHelper, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // Holding a factory does not keep the server loaded; a lock or a living object does.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&mObject)), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // IMarshal comes from the free-threaded marshaler made together with the object.
    IUnknown* marshal = nullptr;
    EXPECT_EQ(mObject->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    marshal->Release();
    IUnknown* stream = nullptr;
    EXPECT_EQ(mObject->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)), E_NOINTERFACE);
    release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    // Aggregated: the inner object answers IRegistryHelper, whose IUnknown
    // is the outer one.
    Outer outer;
    // An aggregated object may be asked only for IUnknown when it is created, so IDispatch is
    // refused.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &nothing), CLASS_E_NOAGGREGATION);
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    outer.inner = inner;
    // Creation must leave the outer count alone. A counted reference from inner to outer would
    // form a cycle in a real aggregate, and neither would be released.
    EXPECT_EQ(outer.references, 1u);
    IRegistryHelper* helper = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IRegistryHelper, reinterpret_cast<void**>(&helper)), S_OK);
    // The interface was requested from the inner object, but its reference is counted on the outer
    // one.
    EXPECT_EQ(outer.references, 2u);
    // QueryInterface on the helper goes to the outer object, which the recorded request proves.
    EXPECT_EQ(helper->QueryInterface(IID_IStream, &nothing), E_NOINTERFACE);
    EXPECT_TRUE(IsEqualIID(outer.asked.back(), IID_IStream));
    IRegistryHelper* again = nullptr;
    // Travels from the helper to the outer object and back to the inner one, and must end at the
    // same pointer.
    EXPECT_EQ(helper->QueryInterface(IID_IRegistryHelper, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, helper);
    again->Release();
    helper->Release();
    EXPECT_EQ(outer.references, 1u);
    // The inner object still counts as alive after its interfaces are released; its own IUnknown
    // reference holds it until the release that follows.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    inner->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    factory->Release();
}

TEST_F(RegistryHelperTest, AFailingMarshalerFailsCreation)
{
    // Makes the creation of the marshaler fail, so that the object fails while it is being set up.
    WinCompat::failFreeThreadedMarshaler(E_OUTOFMEMORY);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_RegistryHelper, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
    factory->Release();
    // The setting is process-wide, so it is restored as soon as the failing creation is over.
    WinCompat::failFreeThreadedMarshaler(S_OK);
    IErrorInfo* info = nullptr;
    // Even though no object came out of the creation, the reason is left in the thread's error
    // object.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_EQ(std::u16string(description), u"Unable to construct/initialize QuillonOLEFactory COM module. (Unable to "
                                           u"create thread marshaler for Quillon OLE Bridge class!)");
    SysFreeString(description);
    info->Release();
}

// Reads a text value, the key's default one when no name is given. A key that does not exist and a
// key without that value give different marker texts, so a test can tell them apart.
std::u16string defaultValueOf(HKEY root, const std::u16string& path, const WCHAR* name = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<missing>";
    WCHAR text[512] = {};
    // Keeps the last two bytes of the zeroed buffer out of reach, so the text is terminated even
    // if the stored value has no NUL.
    DWORD size = sizeof(text) - 2;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

void expectClassKeys(HKEY root, const std::u16string& base)
{
    const std::u16string clsid = u"{1377E7B8-0E40-4298-9126-F0DB0D5F51CF}";
    const std::u16string appid = u"{6F590FDA-8DE1-4FC3-891A-B21F5A26613E}";
    const std::u16string classKey = base + u"CLSID\\" + clsid;
    EXPECT_EQ(defaultValueOf(root, base + u"AppID\\" + appid), u"regbridge");
    EXPECT_EQ(defaultValueOf(root, base + u"AppID\\regbridge.DLL", u"AppID"), appid);
    EXPECT_EQ(defaultValueOf(root, base + u"regbridge.RegistryHelper.1"), u"RegistryHelper Class");
    EXPECT_EQ(defaultValueOf(root, base + u"regbridge.RegistryHelper.1\\CLSID"), clsid);
    EXPECT_EQ(defaultValueOf(root, base + u"regbridge.RegistryHelper"), u"RegistryHelper Class");
    EXPECT_EQ(defaultValueOf(root, base + u"regbridge.RegistryHelper\\CLSID"), clsid);
    EXPECT_EQ(defaultValueOf(root, base + u"regbridge.RegistryHelper\\CurVer"), u"regbridge.RegistryHelper.1");
    EXPECT_EQ(defaultValueOf(root, classKey), u"RegistryHelper Class");
    EXPECT_EQ(defaultValueOf(root, classKey + u"\\ProgID"), u"regbridge.RegistryHelper.1");
    EXPECT_EQ(defaultValueOf(root, classKey + u"\\VersionIndependentProgID"), u"regbridge.RegistryHelper");
    // This key counts by its presence alone, so the expected answer is that it exists without a
    // default value.
    EXPECT_EQ(defaultValueOf(root, classKey + u"\\Programmable"), u"<no value>");
    EXPECT_EQ(defaultValueOf(root, classKey + u"\\TypeLib"), u"{0750AF13-F8AD-4041-BD65-E1BF5796FE91}");
    const std::u16string module = defaultValueOf(root, classKey + u"\\InprocServer32");
    // The folder depends on where the library was built, so only the file name is looked for.
    EXPECT_NE(module.find(u"libregbridge.so"), std::u16string::npos);
    EXPECT_EQ(defaultValueOf(root, classKey + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
}

TEST_F(RegistryHelperTest, RegistrationWritesAndRemovesTheClassKeys)
{
    ASSERT_EQ(DllRegisterServer(), S_OK);
    expectClassKeys(HKEY_CLASSES_ROOT, u"");
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    for (const char16_t* gone :
         {u"AppID\\{6F590FDA-8DE1-4FC3-891A-B21F5A26613E}", u"AppID\\regbridge.DLL", u"regbridge.RegistryHelper.1",
          u"regbridge.RegistryHelper", u"CLSID\\{1377E7B8-0E40-4298-9126-F0DB0D5F51CF}"})
        EXPECT_EQ(defaultValueOf(HKEY_CLASSES_ROOT, gone), u"<missing>") << std::string(gone, gone + 10);
    // The parent keys are shared with other classes, so removing the registration must leave them
    // in place.
    EXPECT_EQ(defaultValueOf(HKEY_CLASSES_ROOT, u"AppID"), u"<no value>");
    EXPECT_EQ(defaultValueOf(HKEY_CLASSES_ROOT, u"CLSID"), u"<no value>");

    // Another command line registers for the machine; "user" in any case
    // for the current user, from then on.
    ASSERT_EQ(DllInstall(TRUE, u"users"), S_OK);
    expectClassKeys(HKEY_CLASSES_ROOT, u"");
    ASSERT_EQ(DllInstall(FALSE, nullptr), S_OK);
    EXPECT_EQ(defaultValueOf(HKEY_CLASSES_ROOT, u"regbridge.RegistryHelper"), u"<missing>");
    ASSERT_EQ(DllInstall(TRUE, u"USER"), S_OK);
    expectClassKeys(HKEY_CURRENT_USER, u"Software\\Classes\\");
    // Registering for the user must not write the machine keys as well.
    EXPECT_EQ(defaultValueOf(HKEY_CLASSES_ROOT, u"regbridge.RegistryHelper"), u"<missing>");
    // No command line is given, yet the user's keys are the ones removed: the choice made by the
    // previous call is still in force.
    EXPECT_EQ(DllInstall(FALSE, nullptr), S_OK);
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Classes\\regbridge.RegistryHelper"), u"<missing>");
    // Puts that process-wide choice back, so that tests running later register for the machine
    // again.
    AtlSetPerUserRegistration(false);
}

} // namespace
