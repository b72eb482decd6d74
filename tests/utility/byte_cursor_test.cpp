/*
 * Checks a bounds-checked reader that walks a byte buffer and decodes integers and floats from it,
 * little-endian unless the method name says BigEndian. Each test builds its own cursor over a
 * local array, so no state passes between tests. Within a test the order of calls matters, because
 * a successful read moves the position that the next call starts from. Refused calls are checked
 * as closely as good ones: they return false and must leave the position where it was.
 */
#include "utility/ByteCursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using Utility::ByteCursor;

TEST(ByteCursor, ReadsBothByteOrdersAndStopsAtTheEnd)
{
    const unsigned char data[] = {0x01, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0x00};
    ByteCursor cursor(data, sizeof(data));
    int16_t small = 0;
    int32_t value = 0;
    ASSERT_TRUE(cursor.readInt16(small));
    EXPECT_EQ(0x0201, small);
    ASSERT_TRUE(cursor.readInt32(value));
    EXPECT_EQ(-2, value);
    // A read that does not fit fails and leaves the position alone.
    EXPECT_FALSE(cursor.readInt32(value));
    // Two bytes plus four were consumed, so one of the seven is left: skip(2) must fail and
    // skip(1) lands exactly on the end.
    EXPECT_EQ(6u, cursor.position());
    EXPECT_FALSE(cursor.skip(2));
    EXPECT_TRUE(cursor.skip(1));
    EXPECT_TRUE(cursor.atEnd());

    ASSERT_TRUE(cursor.seek(0));
    ASSERT_TRUE(cursor.readBigEndianInt16(small));
    EXPECT_EQ(0x0102, small);
    ASSERT_TRUE(cursor.readBigEndianInt32(value));
    EXPECT_EQ(static_cast<int32_t>(0xFEFFFFFF), value);
    // Offset 8 is past the 7-byte size, so the seek is refused and the position stays at 6.
    EXPECT_FALSE(cursor.seek(8));
    EXPECT_EQ(6u, cursor.position());
}

TEST(ByteCursor, WideValuesAndFloats)
{
    const unsigned char data[] = {0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    ByteCursor cursor(data, sizeof(data));
    float f = 0;
    int64_t wide = 0;
    ASSERT_TRUE(cursor.readFloat(f));
    // Little-endian 00 00 80 3F is 0x3F800000, the IEEE 754 single for 1.0, so exact comparison is
    // fine.
    EXPECT_EQ(1.0f, f);
    ASSERT_TRUE(cursor.readInt64(wide));
    EXPECT_EQ(INT64_MAX, wide);
    EXPECT_TRUE(cursor.atEnd());
}

TEST(ByteCursor, NullDataIsAnEmptyRange)
{
    // The claimed length of 100 must be dropped with a null pointer, or the read below would
    // dereference it.
    ByteCursor cursor(nullptr, 100);
    uint8_t byte = 0;
    EXPECT_EQ(0u, cursor.size());
    EXPECT_FALSE(cursor.readUInt8(byte));
    EXPECT_TRUE(cursor.atEnd());
}

TEST(ByteCursor, CountsBeyondTheBytesLeftAreRefused)
{
    // Count 2, then eight bytes.
    const unsigned char data[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        uint64_t itemSize;
        bool ok;
    };
    // With 8 bytes left after the count, 2 * 4 fits exactly, while 2 * 5 = 10 and 2 * 8 = 16 do
    // not. A refusal also gives back the four count bytes, hence position 0.
    for (const Case& c : {Case{4, true}, Case{5, false}, Case{8, false}}) {
        ByteCursor cursor(data, sizeof(data));
        int32_t count = -1;
        EXPECT_EQ(c.ok, cursor.readCount(count, c.itemSize)) << c.itemSize;
        EXPECT_EQ(c.ok ? 4u : 0u, cursor.position()) << c.itemSize;
    }
    const unsigned char negative[] = {0xFF, 0xFF, 0xFF, 0xFF};
    ByteCursor cursor(negative, sizeof(negative));
    int32_t count = 0;
    // Items of size 0 need no bytes, so a size check alone would let the count of -1 through.
    EXPECT_FALSE(cursor.readCount(count, 0));
}

TEST(ByteCursor, EachReadTakesItsWidthWithTheSignOfItsType)
{
    // Every byte has its top bit set, so sign extension shows, and all differ, so a wrong byte
    // order shows too.
    const unsigned char data[] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88};
    struct Case {
        const char* name;
        uint64_t width;
        // Captureless lambdas convert to this pointer. They widen to int64_t, which holds both the
        // signed and unsigned results, and assign only after a successful read.
        bool (*read)(ByteCursor&, int64_t&);
        int64_t value;
    };
    const Case cases[] = {
        {"UInt8", 1, [](ByteCursor& c, int64_t& v) { uint8_t x = 0; return c.readUInt8(x) && (v = x, true); }, 0x81},
        {"Int16", 2, [](ByteCursor& c, int64_t& v) { int16_t x = 0; return c.readInt16(x) && (v = x, true); }, -32127},
        {"UInt16", 2, [](ByteCursor& c, int64_t& v) { uint16_t x = 0; return c.readUInt16(x) && (v = x, true); },
         0x8281},
        {"Int32", 4, [](ByteCursor& c, int64_t& v) { int32_t x = 0; return c.readInt32(x) && (v = x, true); },
         -2071756159},
        {"UInt32", 4, [](ByteCursor& c, int64_t& v) { uint32_t x = 0; return c.readUInt32(x) && (v = x, true); },
         0x84838281},
        {"Int64", 8, [](ByteCursor& c, int64_t& v) { return c.readInt64(v); }, INT64_C(-8608764254683430271)},
        {"Float", 4, // the bits of the float
         [](ByteCursor& c, int64_t& v) {
             float x = 0;
             uint32_t bits = 0;
             if (!c.readFloat(x))
                 return false;
             // Copies the bits because converting this tiny negative float to an integer would
             // give 0.
             std::memcpy(&bits, &x, sizeof(bits));
             v = bits;
             return true;
         },
         0x84838281},
        {"BigEndianInt16", 2,
         [](ByteCursor& c, int64_t& v) { int16_t x = 0; return c.readBigEndianInt16(x) && (v = x, true); }, -32382},
        {"BigEndianInt32", 4,
         [](ByteCursor& c, int64_t& v) { int32_t x = 0; return c.readBigEndianInt32(x) && (v = x, true); },
         -2122153084},
    };
    for (const Case& c : cases) {
        ByteCursor cursor(data, sizeof(data));
        int64_t value = 0;
        ASSERT_TRUE(c.read(cursor, value)) << c.name;
        EXPECT_EQ(c.value, value) << c.name;
        EXPECT_EQ(c.width, cursor.position()) << c.name;

        // One byte short: nothing is read and the position stays.
        ByteCursor shortCursor(data, c.width - 1);
        // A marker that no row expects, so a failed read that still wrote its output would be
        // noticed.
        value = 7;
        EXPECT_FALSE(c.read(shortCursor, value)) << c.name;
        EXPECT_EQ(7, value) << c.name;
        EXPECT_EQ(0u, shortCursor.position()) << c.name;
    }
}
