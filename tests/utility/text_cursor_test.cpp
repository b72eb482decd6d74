// The text cursor against a stream in the classic locale.

#include "utility/TextCursor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>

TEST(TextCursor, ReadsTokensAndFloatsAsTheStreamDoes)
{
    // Each text is read as a record token and then floats up to the first
    // failure, from memory and from a stream in the classic locale.
    const char* texts[] = {
        "A 0.12669 -0.5 1\n", "+1.5 007.25 -0 0.0", "1e 2", "1e+ 2", "2E3 -4e-2", "3.4028236e38 1",
        "-3.4028236e38 1", "1e-50 1", "1.40129846e-45 2", ". 1", "- 1", "1.5.5", "0x10", "1e5x",
        "12345678901234567890123 1", "16777217 16777216 167772161", "0.12345678901 0.1234567890",
        "  \n\t 5\n", "5", ".5e", "--1", "+-1", "00000", "0.000000000000000000000000000000000000000000001 1",
        "1\v2\f3\r4", "B\x80 0.5", "", " \n ", "0.5x 1", "7.", "-.5 -7. 1e+05 1E-0x",
        "0.00000000000000000000000000000000001234567890123456789 2",
    };
    for (const char* text : texts) {
        std::istringstream stream(text);
        stream.imbue(std::locale::classic());
        Utility::TextCursor memory{std::string(text)};
        std::string streamToken, memoryToken;
        const Utility::Token streamRead = Utility::readToken(stream, streamToken, 15);
        // Digits make a number here, so only a letter is taken as a token.
        if (streamRead == Utility::Token::Read && !std::isalpha(static_cast<unsigned char>(streamToken[0]))) {
            stream.clear();
            stream.seekg(0);
        } else {
            EXPECT_EQ(streamRead, memory.readToken(memoryToken, 15)) << text;
            EXPECT_EQ(streamToken, memoryToken) << text;
        }
        for (int i = 0; i < 8; ++i) {
            float fromStream = 7.0f, fromMemory = 7.0f;
            const bool streamOk = Utility::readClassicFloat(stream, fromStream);
            EXPECT_EQ(streamOk, memory.readFloat(fromMemory)) << text << " value " << i;
            EXPECT_EQ(0, std::memcmp(&fromStream, &fromMemory, sizeof(float))) << text << " value " << i;
            if (!streamOk)
                break;
        }
        float after = 0.0f;
        EXPECT_FALSE(memory.readFloat(after)) << text; // nothing left, or failed before
        EXPECT_EQ(Utility::Token::End, memory.readToken(memoryToken, 15)) << text;
    }
}

TEST(TextCursor, PlainDecimalsRoundAsTheFullConversion)
{
    // Every five-decimal fraction of the OCR tables, signed and with an
    // integer part, and decimals near the 2^24 and ten-decimal limits of the
    // quick reading, each against a correctly rounded conversion.
    std::vector<std::string> texts;
    char text[64];
    for (int i = 0; i < 100000; i += 7) {
        std::snprintf(text, sizeof(text), "0.%05d", i);
        texts.emplace_back(text);
        std::snprintf(text, sizeof(text), "-%d.%05d", i % 97, i);
        texts.emplace_back(text);
    }
    for (const char* limit : {"16777216", "16777217", "1677721.6", "1.6777217", "0.0000000001", "0.00000000001",
                              "9999999.9", "0.1234567890", "12345678.90", "-0.", "-.0", "05.50"})
        texts.emplace_back(limit);
    for (const std::string& t : texts) {
        float expected = 0.0f;
        const char* digits = t.c_str() + (t[0] == '-' ? 1 : 0);
        const std::from_chars_result result = std::from_chars(digits, t.c_str() + t.size(), expected);
        ASSERT_EQ(result.ec, std::errc()) << t;
        if (t[0] == '-')
            expected = -expected;
        Utility::TextCursor memory{t + " "};
        float read = 7.0f;
        ASSERT_TRUE(memory.readFloat(read)) << t;
        EXPECT_EQ(0, std::memcmp(&expected, &read, sizeof(float))) << t << " read " << read;
    }
}

TEST(TextCursor, SplitsTokensAsTheStreamDoes)
{
    const char* texts[] = {"", "   \n\t", "a", "abc", "abcd efg", "a\vb\fc\rd\ne\tf g", "abcdefgh\n\nxy  ",
                           "\x80\xff \x01", "# comment #\nA= 1 2"};
    for (const char* text : texts) {
        std::istringstream stream(text);
        Utility::TextCursor memory{std::string(text)};
        for (int i = 0; i < 12; ++i) {
            std::string fromStream = "?", fromMemory = "?";
            const Utility::Token read = Utility::readToken(stream, fromStream, 3);
            EXPECT_EQ(read, memory.readToken(fromMemory, 3)) << text << " token " << i;
            EXPECT_EQ(fromStream, fromMemory) << text << " token " << i;
            if (read == Utility::Token::End)
                break;
        }
    }
}

TEST(TextCursor, KeepsOneByteMoreOfALongToken)
{
    // Tokens with limit 3, read to the end from a stream and from memory.
    using Utility::Token;
    const struct {
        const char* text;
        std::vector<std::pair<Token, std::string>> tokens;
    } cases[] = {
        {"", {}},
        {" \t\n\v\f\r", {}},
        {"abc", {{Token::Read, "abc"}}},
        {"abcd", {{Token::TooLong, "abcd"}}},
        {"abcdefgh xy", {{Token::TooLong, "abcd"}, {Token::Read, "xy"}}},
        {"\n\na\rbb\fccc\vdddd ",
         {{Token::Read, "a"}, {Token::Read, "bb"}, {Token::Read, "ccc"}, {Token::TooLong, "dddd"}}},
        {"\x80\xff\x01\x7f\x02", {{Token::TooLong, "\x80\xff\x01\x7f"}}},
    };
    for (const auto& c : cases) {
        std::istringstream stream(c.text);
        Utility::TextCursor memory{std::string(c.text)};
        for (const auto& expected : c.tokens) {
            std::string fromStream = "?", fromMemory = "?";
            EXPECT_EQ(expected.first, Utility::readToken(stream, fromStream, 3)) << c.text;
            EXPECT_EQ(expected.second, fromStream) << c.text;
            EXPECT_EQ(expected.first, memory.readToken(fromMemory, 3)) << c.text;
            EXPECT_EQ(expected.second, fromMemory) << c.text;
        }
        std::string token = "?";
        EXPECT_EQ(Token::End, Utility::readToken(stream, token, 3)) << c.text;
        EXPECT_EQ("", token) << c.text;
        EXPECT_TRUE(stream.eof()) << c.text;
        EXPECT_FALSE(stream.fail()) << c.text;
        token = "?";
        EXPECT_EQ(Token::End, memory.readToken(token, 3)) << c.text;
        EXPECT_EQ("", token) << c.text;
    }
}

TEST(TextCursor, TokenReadsStopAtEndOfStreamOrAFailedRead)
{
    // A token ending the stream sets its end flag; one before a blank does not.
    std::istringstream stream("ab cd");
    std::string token;
    ASSERT_EQ(Utility::Token::Read, Utility::readToken(stream, token, 5));
    EXPECT_FALSE(stream.eof());
    ASSERT_EQ(Utility::Token::Read, Utility::readToken(stream, token, 5));
    EXPECT_EQ("cd", token);
    EXPECT_TRUE(stream.eof());

    // A stream that failed, or has no buffer, gives nothing.
    std::istringstream failed("ab");
    failed.setstate(std::ios::failbit);
    token = "?";
    EXPECT_EQ(Utility::Token::End, Utility::readToken(failed, token, 5));
    EXPECT_EQ("", token);
    std::istream unbuffered(nullptr);
    EXPECT_EQ(Utility::Token::End, Utility::readToken(unbuffered, token, 5));

    // After a failed number read the cursor gives no more tokens.
    Utility::TextCursor memory{std::string("x 1 y")};
    int value = 0;
    EXPECT_FALSE(memory.readInt(value));
    token = "?";
    EXPECT_EQ(Utility::Token::End, memory.readToken(token, 5));
    EXPECT_EQ("", token);
}

TEST(TextCursor, ReadsIntsAsTheStreamDoes)
{
    // Values up to the first failure, each with what the stream leaves in
    // the target: untouched at the end, 0 for no digits, the limit on overflow.
    const char* texts[] = {
        "0 -0 +0 007", "-2147483648 2147483647", "2147483648 1", "-2147483649 1", "99999999999", "+-1", "-",
        "+ 1", "1x 2", "12\n\t+7", "0000000000000000000012", "1.5 2", "", "  \n", "5", "-5-6", "\v3\f4\r5",
    };
    for (const char* text : texts) {
        std::istringstream stream(text);
        stream.imbue(std::locale::classic());
        Utility::TextCursor memory{std::string(text)};
        for (int i = 0; i < 6; ++i) {
            int fromStream = -7, fromMemory = -7;
            const bool streamOk = static_cast<bool>(stream >> fromStream);
            EXPECT_EQ(streamOk, memory.readInt(fromMemory)) << text << " value " << i;
            EXPECT_EQ(fromStream, fromMemory) << text << " value " << i;
            if (!streamOk)
                break;
        }
        int after = -7;
        EXPECT_FALSE(memory.readInt(after)) << text;
        EXPECT_EQ(-7, after) << text;
        EXPECT_TRUE(memory.failed()) << text;
    }
}

TEST(TextCursor, SkipsLinesUpToEitherLineEnd)
{
    Utility::TextCursor text{std::string("1 junk\r2 x\n\n3\n4")};
    int value = 0;
    ASSERT_TRUE(text.readInt(value));
    text.skipLine();
    ASSERT_TRUE(text.readInt(value));
    EXPECT_EQ(2, value);
    text.skipLine();
    text.skipLine(); // the empty line
    ASSERT_TRUE(text.readInt(value));
    EXPECT_EQ(3, value);
    text.skipLine();
    text.skipLine(); // runs into the end: no failure
    EXPECT_FALSE(text.failed());
    EXPECT_FALSE(text.readInt(value));
    EXPECT_EQ(3, value);
}

TEST(TextCursor, OpenTakesTheWholeFileAndTellsAReadError)
{
    namespace fs = boost::filesystem;
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("text-cursor-%%%%-%%%%");
    fs::create_directories(dir);
    const std::string path = (dir / "values.txt").string();
    std::string bytes;
    for (int i = 0; i < 30000; ++i) // longer than one read chunk
        bytes += std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    Utility::TextCursor text;
    ASSERT_TRUE(text.open(path.c_str()));
    EXPECT_TRUE(text.complete());
    EXPECT_EQ(bytes.size(), text.size());
    int value = -1;
    for (int i = 0; i < 30000; ++i)
        ASSERT_TRUE(text.readInt(value) && value == i) << i;
    EXPECT_FALSE(text.readInt(value));

    // Opening again starts afresh.
    ASSERT_TRUE(text.open(path.c_str()));
    EXPECT_FALSE(text.failed());
    ASSERT_TRUE(text.readInt(value));
    EXPECT_EQ(0, value);

    EXPECT_FALSE(text.open((dir / "missing.txt").string().c_str()));
    EXPECT_FALSE(text.open(nullptr));
    // A folder opens, but reading it fails.
    ASSERT_TRUE(text.open(dir.string().c_str()));
    EXPECT_FALSE(text.complete());
    EXPECT_EQ(0u, text.size());
    fs::remove_all(dir);
}
