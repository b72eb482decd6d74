#include "utility/ByteCursor.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(6u, cursor.position());
    EXPECT_FALSE(cursor.skip(2));
    EXPECT_TRUE(cursor.skip(1));
    EXPECT_TRUE(cursor.atEnd());

    ASSERT_TRUE(cursor.seek(0));
    ASSERT_TRUE(cursor.readBigEndianInt16(small));
    EXPECT_EQ(0x0102, small);
    ASSERT_TRUE(cursor.readBigEndianInt32(value));
    EXPECT_EQ(static_cast<int32_t>(0xFEFFFFFF), value);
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
    EXPECT_EQ(1.0f, f);
    ASSERT_TRUE(cursor.readInt64(wide));
    EXPECT_EQ(INT64_MAX, wide);
    EXPECT_TRUE(cursor.atEnd());
}

TEST(ByteCursor, NullDataIsAnEmptyRange)
{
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
    for (const Case& c : {Case{4, true}, Case{5, false}, Case{8, false}}) {
        ByteCursor cursor(data, sizeof(data));
        int32_t count = -1;
        EXPECT_EQ(c.ok, cursor.readCount(count, c.itemSize)) << c.itemSize;
        EXPECT_EQ(c.ok ? 4u : 0u, cursor.position()) << c.itemSize;
    }
    const unsigned char negative[] = {0xFF, 0xFF, 0xFF, 0xFF};
    ByteCursor cursor(negative, sizeof(negative));
    int32_t count = 0;
    EXPECT_FALSE(cursor.readCount(count, 0));
}
