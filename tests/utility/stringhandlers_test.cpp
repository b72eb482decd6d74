/*
 * Checks text conversion, trimming, tokenising, searching, cutting and printing. Most cases are
 * rows of one table: a lambda makes the call and turns its result into a string, with small
 * helpers doing the shaping, and one loop compares that string with the expected one. Output
 * buffers are often filled with '#' first, so that bytes a call leaves alone show up in the
 * result. Separate tests cover behaviour that spans several calls, such as the tokeniser's
 * position and the shared print buffer, where the order of calls matters, and the wide string
 * conversions.
 */
#include "utility/StringHandlers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Utility::Converters::StringConverter;
using Utility::Converters::WStringConverter;
using Utility::Handlers::CharacterHandler;
using Utility::Handlers::StringHandler;

namespace {

// Converts as well to bool as to long, so an int passed to str() would be ambiguous; that is why
// the table wraps counts and offsets in long(...).
std::string str(bool value) { return value ? "true" : "false"; }
std::string str(long value) { return std::to_string(value); }

// The leading count tells an empty list, "0:", from a list holding one empty token, "1:[]".
std::string joined(const std::vector<std::string>& tokens)
{
    std::string text = std::to_string(tokens.size()) + ":";
    for (const std::string& token : tokens)
        text += "[" + token + "]";
    return text;
}

std::string cut(std::string text, const std::string& mark, bool fromFirst, bool dropMark)
{
    // The cut is a statement of its own so that text has been changed before the next line reads
    // it.
    const bool found = StringHandler::findAndCut(text, mark, fromFirst, dropMark);
    return str(found) + " " + text;
}

// The limit n counts source characters before trimming: of "  ab  cd  " with n = 6 the call sees "
// ab  " and gives "ab". Bytes such as \xE9 are trimmed at the ends but kept between other
// characters.
std::string trimmed(const char* source, unsigned long n)
{
    std::vector<char> copy(source, source + std::strlen(source) + 1);
    // Room for n characters and the terminator; the 'X' filling means a NUL found later was
    // written by the call.
    std::vector<char> destination(n + 1, 'X');
    StringHandler::copyAsTrimmed(destination.data(), copy.data(), n);
    EXPECT_STREQ(copy.data(), source) << "source changed";
    return destination.data();
}

// For calls that change a string in place and return nothing: edit works on the by-value copy,
// which is then handed back for comparison.
template <typename Edit>
std::string edited(std::string text, Edit edit)
{
    edit(text);
    return text;
}

} // namespace

// Each case turns one call into text so the whole set reads as one table.
TEST(StringHandlers, DocumentedExamples)
{
    // run delays each call until the loop reaches its row. expected is a std::string, not a C
    // string, because some results contain NUL bytes that must be compared too.
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    };
    const Case cases[] = {
        {"convertToBool YES", [] { return str(StringConverter::convertToBool("YES")); }, "true"},
        {"convertToBool 'yes '", [] { return str(StringConverter::convertToBool("yes ")); }, "false"},
        {"convertToBool y", [] { return str(StringConverter::convertToBool("y")); }, "false"},
        {"convertToBool 1", [] { return str(StringConverter::convertToBool(std::string("1"))); }, "false"},
        {"convertToBool null", [] { return str(StringConverter::convertToBool(static_cast<const char*>(nullptr))); },
         "false"},
        {"convertToInt '  42abc'", [] { return str(long(StringConverter::convertToInt("  42abc"))); }, "42"},
        {"convertToInt abc", [] { return str(long(StringConverter::convertToInt("abc"))); }, "0"},
        {"convertToInt low 32 bits", [] { return str(long(StringConverter::convertToInt("4294967297"))); }, "1"},
        {"convertToInt first 3", [] { return str(long(StringConverter::convertToInt("12345", 3))); }, "123"},
        {"convertToInt negative", [] { return str(long(StringConverter::convertToInt(std::string("-17x")))); },
         "-17"},
        {"convertToLong", [] { return str(StringConverter::convertToLong("4294967297")); }, "4294967297"},
        {"convertToLong held at limit",
         [] { return str(StringConverter::convertToLong("99999999999999999999")); }, "9223372036854775807"},
        {"convertToDouble", [] { return std::to_string(StringConverter::convertToDouble(" 2.5e1z")); },
         "25.000000"},
        {"convertToDouble none", [] { return std::to_string(StringConverter::convertToDouble("x1")); }, "0.000000"},
        {"convertToFloat first 3", [] { return std::to_string(StringConverter::convertToFloat("1.25", 3)); },
         "1.200000"},
        {"convertToChars size 3",
         [] {
             // "abc" needs 4 bytes with its terminator, so a size of 3 is refused before anything
             // is written and all four '#' remain.
             char buffer[4] = {'#', '#', '#', '#'};
             const bool done = StringConverter::convertToChars(std::string("abc"), buffer, 3);
             return str(done) + " " + std::string(buffer, 4);
         },
         "false ####"},
        {"convertToChars size 4",
         [] {
             // The same text fits exactly in 4 bytes. All four are returned, so the expected value
             // ends in an explicit NUL.
             char buffer[4] = {'#', '#', '#', '#'};
             const bool done = StringConverter::convertToChars(std::string("abc"), buffer, 4);
             return str(done) + " " + std::string(buffer, 4);
         },
         std::string("true abc") + '\0'},
        {"convertToString keeps NUL",
         [] {
             // The length 3 is passed in, so the NUL in the middle counts as a character and does
             // not end the text.
             std::string out = "old";
             StringConverter::convertToString("a\0b", 3, out);
             return str(long(out.size())) + (out[1] == '\0' ? " nul" : " no-nul");
         },
         "3 nul"},
        {"convertToString n 0",
         [] {
             // A length of 0 still replaces the old content, leaving an empty string.
             std::string out = "old";
             StringConverter::convertToString("abc", 0, out);
             return "[" + out + "]";
         },
         "[]"},
        {"copyAsTrimmed n 6", [] { return trimmed("  ab  cd  ", 6); }, "ab"},
        {"copyAsTrimmed white only", [] { return trimmed(" \t\r\n ", 5); }, ""},
        {"copyAsTrimmed high bytes", [] { return trimmed("\xE9" "a\xE9" "b\xE9", 10); }, "a\xE9" "b"},
        {"concatenateAsTrimmed",
         [] {
             // Of the source only "  c" is within the limit; trimmed to "c" and appended to "ab"
             // it gives "abc", which fills 4 of the 5 bytes allowed.
             char destination[8] = "ab";
             char source[] = "  cdefgh ";
             // The limit 5 - 2 applies to the source before it is trimmed.
             StringHandler::concatenateAsTrimmed(destination, source, 5);
             return std::string(destination);
         },
         "abc"},
        {"tokenCount a,,b,", [] { return str(long(StringHandler::tokenCount("a,,b,", ","))); }, "2"},
        {"tokenCount ,", [] { return str(long(StringHandler::tokenCount(",", ","))); }, "0"},
        {"tokenCount empty", [] { return str(long(StringHandler::tokenCount("", ","))); }, "1"},
        {"getTokens empty",
         [] {
             // An empty text yields one empty token, in line with its tokenCount of 1, and the
             // earlier entries are gone.
             std::vector<std::string> tokens = {"x", "y"};
             StringHandler::getTokens("", ",", tokens);
             return joined(tokens);
         },
         "1:[]"},
        {"getTokens replaces",
         [] {
             // Each character of " ;" separates on its own, and blanks at the ends add no empty
             // tokens. Four old entries against three new ones show that nothing is left over.
             std::vector<std::string> tokens = {"x", "y", "z", "w"};
             StringHandler::getTokens(" a;b c ", " ;", tokens);
             return joined(tokens);
         },
         "3:[a][b][c]"},
        {"findAndCut first drop", [] { return cut("key=value=x", "=", true, true); }, "true value=x"},
        {"findAndCut first keep", [] { return cut("key=value=x", "=", true, false); }, "true =value=x"},
        {"findAndCut last drop", [] { return cut("key=value=x", "=", false, true); }, "true key=value"},
        {"findAndCut last keep", [] { return cut("key=value=x", "=", false, false); }, "true key=value="},
        {"findAndCut long mark", [] { return cut("ab", "abc", true, true); }, "false ab"},
        {"findAndCut missing", [] { return cut("ab", "x", true, true); }, "false ab"},
        {"findAndCut both marks",
         [] {
             // Cuts at the first "<" and the last ">", dropping both marks: "x<" and ">y" go,
             // while the inner "a>b<c" keeps its own marks.
             std::string text = "x<a>b<c>y";
             const bool found = StringHandler::findAndCut(text, "<", ">", true);
             return str(found) + " " + text;
         },
         "true a>b<c"},
        {"lastBetweenDelimiters", [] { return StringHandler::lastBetweenDelimiters("> <NAME> (1)", "<", ">"); },
         "NAME"},
        {"lastBetweenDelimiters no open", [] { return StringHandler::lastBetweenDelimiters("> DT13", "<", ">"); },
         ""},
        {"lastBetweenDelimiters no close", [] { return StringHandler::lastBetweenDelimiters("a<bc", "<", ">"); },
         "bc"},
        {"lastBetweenDelimiters neither", [] { return StringHandler::lastBetweenDelimiters("abc", "<", ">"); },
         "abc"},
        {"lastBetweenDelimiters adjacent", [] { return StringHandler::lastBetweenDelimiters("a<>b", "<", ">"); },
         ""},
        {"removeRepeatingCharacter",
         [] { return edited("a//b///c", [](std::string& t) { StringHandler::removeRepeatingCharacter(t, '/'); }); },
         "a/b/c"},
        {"removeCharacter",
         [] { return edited("a b c ", [](std::string& t) { StringHandler::removeCharacter(t, ' '); }); }, "abc"},
        {"removeNonprintableCharacters",
         [] {
             // The literal is split because a hex escape takes every hex digit that follows, so
             // 'c' would otherwise become part of "\x01". The tab survives; \x01 and \xE9 are
             // removed.
             return edited(std::string("a\tb\x01" "c\xE9"),
                           [](std::string& t) { StringHandler::removeNonprintableCharacters(t); });
         },
         "a\tbc"},
        {"isNonPrintable 0x7F", [] { return str(CharacterHandler::isNonPrintable('\x7F')); }, "false"},
        {"isNonPrintable 0x0D", [] { return str(CharacterHandler::isNonPrintable('\r')); }, "false"},
        {"isNonPrintable 0x0E", [] { return str(CharacterHandler::isNonPrintable('\x0E')); }, "true"},
        {"isNonPrintable 0x80", [] { return str(CharacterHandler::isNonPrintable('\x80')); }, "true"},
        {"isCaseInvertible",
         [] {
             std::string found;
             // An int counter, since a char cannot hold 256 and the loop would never end. Going up
             // in code order puts the capitals first in the result.
             for (int c = 0; c < 256; ++c)
                 if (CharacterHandler::isCaseInvertible(static_cast<char>(c)))
                     found += static_cast<char>(c);
             return found;
         },
         "CJOPSUVWXYZcjopsuvwxyz"},
        {"find ca",
         [] {
             const char* text = "abcabc";
             return str(long(StringHandler::find(text, 6, "ca", 2) - text));
         },
         "2"},
        {"find long needle", [] { return str(StringHandler::find("ab", 2, "abc", 3) == nullptr); }, "true"},
        {"find null needle", [] { return str(StringHandler::find("ab", nullptr) == nullptr); }, "true"},
        {"find across NUL",
         [] {
             // This array has no terminator, so the search must rely on the lengths 4 and 2; it
             // finds the NUL and 'y' together at offset 1.
             const char text[] = {'x', '\0', 'y', 'z'};
             return str(long(StringHandler::find(text, 4, "\0y", 2) - text));
         },
         "1"},
        {"printInt", [] { return std::string(StringHandler::printInt(-5)); }, "-5"},
        {"printDouble", [] { return std::string(StringHandler::printDouble(0.5)); }, "0.500000"},
        {"printFloat",
         [] {
             std::string out;
             StringHandler::printFloat(out, 1.25f);
             return out;
         },
         "1.250000"},
        {"print cut to 399",
         [] { return str(long(std::strlen(StringHandler::print("%s", std::string(1000, 'x').c_str())))); },
         "399"},
        {"printn cut to size",
         [] {
             // With a size of 4, three digits and the terminator fit: 123456 becomes "123". The
             // '#' after them shows that no byte beyond the size was touched.
             char buffer[6] = "#####";
             StringHandler::printn(buffer, 4, "%d", 123456);
             return std::string(buffer, 5);
         },
         std::string("123\0#", 5)},
        {"replace C string with NUL",
         [] {
             // The NUL written over the first '-' ends the text for the call as well, so the
             // second '-' stays and "b-c" can still be read from offset 2.
             char text[] = "a-b-c";
             StringHandler::replace(text, '-', '\0');
             return std::string(text) + "|" + std::string(text + 2, 3);
         },
         "a|b-c"},
        {"replace string", [] { return edited("a-b-c", [](std::string& t) { StringHandler::replace(t, '-', '+'); }); },
         "a+b+c"},
        {"copy bounded pads",
         [] {
             // A source shorter than the limit is filled up with NULs: two after "ab", while the
             // fifth byte keeps its '#'.
             char buffer[5] = {'#', '#', '#', '#', '#'};
             StringHandler::copy(buffer, "ab", 4);
             return std::string(buffer, 5);
         },
         std::string("ab\0\0#", 5)},
        {"copy bounded no terminator",
         [] {
             // A source that reaches the limit leaves no room for a terminator, so the result is
             // read by length and not as a C string.
             char buffer[5] = {'#', '#', '#', '#', '#'};
             StringHandler::copy(buffer, "abcdef", 4);
             return std::string(buffer, 5);
         },
         "abcd#"},
        {"length null", [] { return str(long(StringHandler::length(nullptr))); }, "0"},
        {"caseCompare", [] { return str(StringHandler::caseCompare(std::string("AbC"), std::string("aBc")) == 0); },
         "true"},
        {"toUpper", [] { return edited("abc1", [](std::string& t) { StringHandler::toUpper(t); }); }, "ABC1"},
        {"getErrorString", [] { return std::string(StringHandler::getErrorString(ENOENT)); },
         "No such file or directory"},
    };
    // EXPECT_EQ does not stop the test, so one failing row still lets the others run; what names
    // the row.
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.what;
}

// The first call passes the text; nullptr then goes on from where the last call stopped. Empty
// tokens are skipped, so ",a,,b" gives "a", "b" and then nullptr.
TEST(StringHandlers, TokeniserKeepsOnePositionAcrossCalls)
{
    char text[] = ",a,,b";
    EXPECT_STREQ(StringHandler::getToken(text, ","), "a");
    EXPECT_STREQ(StringHandler::getToken(nullptr, ","), "b");
    EXPECT_EQ(StringHandler::getToken(nullptr, ","), nullptr);
}

// The second call overwrites what first points to, so a caller must copy the text before printing
// again. The table does this by wrapping the results in std::string.
TEST(StringHandlers, PrintPointsIntoOneSharedBuffer)
{
    char* first = StringHandler::print("%s", "one");
    char* second = StringHandler::printInt(2);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "2");
}

TEST(WStringConverter, RoundTripsBytesOneToOne)
{
    const std::string text = "abc xyz";
    const std::wstring wide = WStringConverter::convertToWString(text);
    EXPECT_EQ(wide, L"abc xyz");
    EXPECT_EQ(WStringConverter::convertToString(wide), text);

    // A character without a one-byte form becomes '_'.
    EXPECT_EQ(WStringConverter::convertToString(std::wstring(L"a\x4E2D" L"b")), "a_b");
}

TEST(WStringConverter, ConvertToCharsRefusesSmallBuffersAndAllocatesCopies)
{
    char buffer[4] = {'#', '#', '#', '#'};
    // "abcd" needs 5 bytes with its terminator, and even an empty text needs one, so sizes 4 and 0
    // are both refused without touching the buffer.
    EXPECT_FALSE(WStringConverter::convertToChars(L"abcd", buffer, 4));
    EXPECT_FALSE(WStringConverter::convertToChars(L"", buffer, 0));
    EXPECT_EQ(std::string(buffer, 4), "####");
    EXPECT_TRUE(WStringConverter::convertToChars(std::wstring(L"abc"), buffer, 4));
    EXPECT_STREQ(buffer, "abc");

    char* copy = nullptr;
    int size = -1;
    // This overload allocates the copy, and the caller must release it with delete[]. The reported
    // size leaves out the terminator: 5 for "hello".
    ASSERT_TRUE(WStringConverter::convertToChars(L"hello", &copy, &size));
    EXPECT_EQ(size, 5);
    EXPECT_STREQ(copy, "hello");
    delete[] copy;
    // A null source or a null target is refused. copy was released above and is not read again.
    EXPECT_FALSE(WStringConverter::convertToChars(nullptr, &copy, &size));
    EXPECT_FALSE(WStringConverter::convertToChars(L"x", nullptr, &size));
}
