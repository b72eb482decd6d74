/*
 * Checks two groups of Windows string calls against fixed values: the BSTR functions, whose
 * strings carry a byte length in front of their characters, and the conversions between UTF-16 and
 * the process code page, which is expected to be UTF-8. Round trips go through toWide and
 * toNarrow, which ask for the size, convert into a buffer of that size and return a marker text
 * when the size is 0. The tests that look at error codes call the API directly and reset the last
 * error before each call.
 */
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

TEST(BasicString, KeepsByteLengthBeforeCharacters)
{
    BSTR text = SysAllocString(OLESTR("Open"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(SysStringByteLen(text), 8u);
    // The 32-bit count sits directly before the address the BSTR points to and leaves out the
    // terminator: four characters of two bytes give 8. memcpy reads it without an aliasing or
    // alignment assumption.
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - sizeof(prefix), sizeof(prefix));
    EXPECT_EQ(prefix, 8u);
    EXPECT_EQ(std::u16string(text), u"Open");
    SysFreeString(text);
}

TEST(BasicString, HoldsEmbeddedZerosAndNullInput)
{
    // The length argument decides, not the first zero: three units are copied and a terminator is
    // added behind them, which is why text[3] may be read.
    const OLECHAR withZero[] = {u'a', 0, u'b'};
    BSTR text = SysAllocStringLen(withZero, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[2], u'b');
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);

    BSTR blank = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 2u);
    EXPECT_EQ(blank[0], 0);
    SysFreeString(blank);

    // Null is a valid BSTR that stands for the empty string, so its length is 0 and freeing it
    // does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(BasicString, RefusesALengthPastTheByteCount)
{
    // At two bytes per unit this is 0xFFFFFFFE bytes, which still fits in 32 bits; the 4-byte
    // prefix and the 2-byte terminator push the total past them.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr);
}

// Passing -1 makes the API stop at the terminating zero and count it, so "ab" gives size 3 and
// pop_back brings the result back to two units. Text behind an embedded zero would be dropped.
std::u16string toWide(const std::string& text, DWORD flags = 0, UINT codePage = CP_ACP)
{
    const int size = MultiByteToWideChar(codePage, flags, text.c_str(), -1, nullptr, 0);
    if (size == 0)
        return u"<fail>";
    std::u16string out(static_cast<size_t>(size), u'\0');
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, text.c_str(), -1, &out[0], size), size);
    out.pop_back();
    return out;
}

// Mirror of toWide for CP_ACP. The size counts bytes including the zero, so a single U+20AC gives
// 4 and a result of three bytes.
std::string toNarrow(const std::u16string& text, DWORD flags = 0)
{
    const int size = WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return "<fail>";
    std::string out(static_cast<size_t>(size), '\0');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, &out[0], size, nullptr, nullptr), size);
    out.pop_back();
    return out;
}

TEST(CodePage, ProcessAndThreadCodePagesAreUtf8)
{
    struct Case {
        const char* narrow;
        std::u16string wide;
    };
    const Case cases[] = {
        {"ab", u"ab"},
        {"C:/temp/doc.docx", u"C:/temp/doc.docx"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toWide(c.narrow), c.wide) << c.narrow;
        EXPECT_EQ(toWide(c.narrow, 0, CP_THREAD_ACP), c.wide) << c.narrow;
        EXPECT_EQ(toNarrow(c.wide), c.narrow) << c.narrow;
    }
}

TEST(CodePage, CountsTheTerminatingZeroForMinusOne)
{
    // With -1 the terminator is part of the count; with an explicit length it is neither counted
    // nor written. U+00E9 takes two bytes in UTF-8, hence 3 with the zero.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", 2, nullptr, 0), 2);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(CodePage, MalformedTextFailsOnlyWhenAskedTo)
{
    struct Case {
        const char* narrow;
    };
    // None of these is well-formed UTF-8: a byte that never occurs, a lead byte without its
    // continuation, an overlong form, an encoded surrogate and a value above U+10FFFF.
    const Case cases[] = {{"\xFF"}, {"a\xC3"}, {"\xC0\xAF"}, {"\xED\xA0\x80"}, {"\xF4\x90\x80\x80"}};
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c.narrow, -1, nullptr, 0), 0) << c.narrow;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
        // Without the flag the same input converts, with U+FFFD standing in for the bad bytes. How
        // many replacements appear is left open.
        EXPECT_NE(toWide(c.narrow).find(u'\uFFFD'), std::u16string::npos) << c.narrow;
    }
    // A high surrogate with no partner has no UTF-8 form, so it fails under the flag and otherwise
    // becomes the three bytes of U+FFFD.
    const std::u16string lone(1, char16_t(0xD800));
    EXPECT_EQ(toNarrow(lone, WC_ERR_INVALID_CHARS), "<fail>");
    EXPECT_EQ(toNarrow(lone), "\xEF\xBF\xBD");
}

TEST(CodePage, RejectsBadArgumentsAndShortBuffers)
{
    WCHAR wide[4];
    char narrow[4];
    struct Case {
        const char* what;
        std::function<int()> call;
        DWORD error;
    };
    // The short buffers miss by exactly one: "abcd" needs five units where four are offered, and
    // U+20AC needs three bytes plus the zero where three are offered.
    const Case cases[] = {
        {"null text", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"zero size", [&] { return MultiByteToWideChar(CP_ACP, 0, "ab", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"negative size", [&] { return MultiByteToWideChar(CP_ACP, 0, "ab", -2, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"other code page", [&] { return MultiByteToWideChar(1252, 0, "ab", -1, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"unknown flag", [&] { return MultiByteToWideChar(CP_ACP, 0x1, "ab", -1, wide, 4); }, ERROR_INVALID_FLAGS},
        {"short wide", [&] { return MultiByteToWideChar(CP_ACP, 0, "abcd", -1, wide, 4); }, ERROR_INSUFFICIENT_BUFFER},
        {"short narrow", [&] { return WideCharToMultiByte(CP_ACP, 0, u"\u20AC", -1, narrow, 3, nullptr, nullptr); },
         ERROR_INSUFFICIENT_BUFFER},
        {"null wide", [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, -1, narrow, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Clearing the error first keeps a code left by the previous case from passing for this
        // one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

} // namespace
