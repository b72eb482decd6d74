/*
 * Checks the registry script runner, the per-thread error object and the free-threaded marshaler.
 * The registrar tests run a script and read the result back through the ordinary registry calls,
 * using defaultValueOf to turn a key or value into comparable text. The fixture empties the shared
 * registry around each test, so no test sees keys from another.
 */
#include <atlbase.h>
#include <atlcom.h>
#include <gtest/gtest.h>
#include <string>
#include <wincompat/Registry.h>

namespace {

// Returns a value as text. A key that cannot be opened and a value that cannot be read give
// different markers, so a test can tell a removed key from one that is merely empty.
std::u16string defaultValueOf(HKEY root, const char16_t* path, const char16_t* name = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<missing>";
    WCHAR text[256] = {};
    // Holds back one 16-bit unit of the zeroed array, so text that fills the rest is still
    // terminated.
    DWORD size = sizeof(text) - 2;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return u"<no value>";
    // Numbers come back in decimal, which is why the script's 0x10 is expected as 16.
    if (type == REG_DWORD) {
        DWORD number = 0;
        std::memcpy(&number, text, 4);
        const std::string digits = std::to_string(number);
        return std::u16string(digits.begin(), digits.end());
    }
    return text;
}

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override { WinCompat::clearRegistry(); }
    void TearDown() override
    {
        // Checked before the registry is cleared: each key a test or the script runner opened must
        // have been closed again.
        EXPECT_EQ(WinCompat::openRegistryKeys(), 0u);
        WinCompat::clearRegistry();
    }
};

// Covers the quoting rules: %NAME% is replaced from the map, %% stands for one percent sign, and a
// doubled quote inside a string is a single quote. Count and Hex are numbers, Inner is a subkey.
const char* const script = R"(HKCU
{
	NoRemove Software
	{
		ForceRemove 'Dravik Tool' = s '%NAME% 100%%'
		{
			val Count = d '7'
			val Hex = d '0x10'
			Inner = s 'it''s'
		}
	}
}
)";

TEST_F(RegistrarTest, InstallsAndRemovesWhatTheScriptNames)
{
    // The first flag chooses installing or removing. With NAME set to Tool, '%NAME% 100%%' becomes
    // "Tool 100%".
    ASSERT_EQ(WinCompat::runRegistryScript(script, true, {{u"NAME", u"Tool"}}, false), S_OK);
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Dravik Tool"), u"Tool 100%");
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Dravik Tool", u"Count"), u"7");
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Dravik Tool", u"Hex"), u"16");
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Dravik Tool\\Inner"), u"it's");

    // ForceRemove drops what was there before.
    HKEY stale = nullptr;
    // Adds a subkey the script does not know, so that the second install has something to drop.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Dravik Tool\\Stale", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    ASSERT_EQ(WinCompat::runRegistryScript(script, true, {{u"NAME", u"Tool"}}, false), S_OK);
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Dravik Tool\\Stale"), u"<missing>");

    ASSERT_EQ(WinCompat::runRegistryScript(script, false, {{u"NAME", u"Tool"}}, false), S_OK);
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Dravik Tool"), u"<missing>");
    // NoRemove keeps the Software key through the removal. It reads as "<no value>" rather than
    // "<missing>" because it exists without a default value.
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software"), u"<no value>");
}

TEST_F(RegistrarTest, ClassesGoToTheUserWhenAskedTo)
{
    const char* classes = "HKCR { 'Dravik.Thing' = s 'Thing' }";
    // The last flag sends HKCR entries to Software\Classes under the current user. Removal needs
    // the same flag to find them again.
    ASSERT_EQ(WinCompat::runRegistryScript(classes, true, {}, true), S_OK);
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Classes\\Dravik.Thing"), u"Thing");
    EXPECT_EQ(defaultValueOf(HKEY_CLASSES_ROOT, u"Dravik.Thing"), u"<missing>");
    ASSERT_EQ(WinCompat::runRegistryScript(classes, false, {}, true), S_OK);
    EXPECT_EQ(defaultValueOf(HKEY_CURRENT_USER, u"Software\\Classes\\Dravik.Thing"), u"<missing>");
}

TEST_F(RegistrarTest, RefusesScriptsItCannotRead)
{
    // Each script breaks one rule: an open string, an undefined name, an unknown value kind, an
    // unknown root, a missing brace, a missing key name, and a named value with a block of its
    // own.
    const char* const broken[] = {
        "HKCR { Key = s 'unterminated }",
        "HKCR { Key = s '%UNKNOWN%' }",
        "HKCR { Key = x 'kind' }",
        "HKXX { Key }",
        "HKCR { Key { }",
        "HKCR { = s 'no name' }",
        "HKCR { val Name { } }",
    };
    for (const char* text : broken) {
        EXPECT_EQ(WinCompat::runRegistryScript(text, true, {}, false), DISP_E_EXCEPTION) << text;
    }
    // Some of these scripts name Key before the point where they go wrong, so this also shows that
    // nothing half-installed remains.
    EXPECT_EQ(defaultValueOf(HKEY_CLASSES_ROOT, u"Key"), u"<missing>");
}

TEST(ErrorInfo, TheThreadKeepsOneErrorObjectUntilItIsTaken)
{
    ICreateErrorInfo* created = nullptr;
    ASSERT_EQ(CreateErrorInfo(&created), S_OK);
    created->SetSource(const_cast<LPOLESTR>(u"Source"));
    created->SetDescription(const_cast<LPOLESTR>(u"Description"));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    EXPECT_EQ(SetErrorInfo(0, info), S_OK);
    // Both local references are dropped before the object is fetched, so it survives only through
    // the reference the thread holds.
    info->Release();
    created->Release();

    IErrorInfo* taken = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    BSTR text = nullptr;
    taken->GetDescription(&text);
    EXPECT_EQ(std::u16string(text), u"Description");
    SysFreeString(text);
    taken->Release();
    // Taking the object emptied the thread's slot, so a second request gives S_FALSE and a null
    // pointer.
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
    EXPECT_EQ(taken, nullptr);
}

TEST(FreeThreadedMarshaler, AnswersIMarshalForItsOuterObjectAndCanBeMadeToFail)
{
    IUnknown* marshaler = nullptr;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &marshaler), S_OK);
    // A plain IUnknown pointer is enough here, since Release is the one method called through it.
    IUnknown* marshal = nullptr;
    EXPECT_EQ(marshaler->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    marshal->Release();
    marshaler->Release();

    WinCompat::failFreeThreadedMarshaler(E_OUTOFMEMORY);
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &marshaler), E_OUTOFMEMORY);
    EXPECT_EQ(marshaler, nullptr);
    // The forced failure stays in effect until it is reset, so leaving it set would break later
    // users of the marshaler.
    WinCompat::failFreeThreadedMarshaler(S_OK);
}

} // namespace
