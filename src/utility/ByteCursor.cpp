/*
 * Decodes values from a borrowed byte range while moving one shared position forward. The typed
 * readers go through readValue, which checks the bytes left, assembles the value and only then
 * advances. Comparisons are made against remaining(), which cannot wrap because the position never
 * passes the size.
 */
#include "utility/ByteCursor.h"

#include <cstring>
#include <type_traits>

namespace Utility {

template <typename T>
bool ByteCursor::readValue(T& value, bool bigEndian)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "values of 1, 2, 4 or 8 bytes");
    using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
                                    std::conditional_t<sizeof(T) == 2, uint16_t,
                                                       std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    if (sizeof(T) > remaining())
        return false;
    const unsigned char* bytes = mpData + mPosition;
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        // Shifting makes the result independent of the machine's byte order. For the bytes 34 12
        // hex the shifts are 0 and 8, giving 0x1234; big-endian they are 8 and 0, giving 0x3412.
        const size_t shift = 8 * (bigEndian ? sizeof(T) - 1 - i : i);
        bits = static_cast<Bits>(bits | static_cast<Bits>(static_cast<Bits>(bytes[i]) << shift));
    }
    // Copying the bits gives signed and floating-point values their exact pattern without a
    // numeric conversion.
    std::memcpy(&value, &bits, sizeof(value));
    mPosition += sizeof(T);
    return true;
}

bool ByteCursor::seek(uint64_t position)
{
    // The size itself is accepted: it is the end position, from which nothing more can be read.
    if (position > mSize)
        return false;
    mPosition = position;
    return true;
}

bool ByteCursor::readBytes(void* target, uint64_t count)
{
    if (count > remaining())
        return false;
    // An empty range may have null data, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (count > 0)
        std::memcpy(target, mpData + mPosition, static_cast<size_t>(count));
    mPosition += count;
    return true;
}

bool ByteCursor::readUInt8(uint8_t& value)
{
    return readValue(value, false);
}

bool ByteCursor::readInt16(int16_t& value)
{
    return readValue(value, false);
}

bool ByteCursor::readUInt16(uint16_t& value)
{
    return readValue(value, false);
}

bool ByteCursor::readInt32(int32_t& value)
{
    return readValue(value, false);
}

bool ByteCursor::readUInt32(uint32_t& value)
{
    return readValue(value, false);
}

bool ByteCursor::readInt64(int64_t& value)
{
    return readValue(value, false);
}

bool ByteCursor::readFloat(float& value)
{
    return readValue(value, false);
}

bool ByteCursor::readBigEndianInt16(int16_t& value)
{
    return readValue(value, true);
}

bool ByteCursor::readBigEndianInt32(int32_t& value)
{
    return readValue(value, true);
}

bool ByteCursor::skip(uint64_t count)
{
    if (count > remaining())
        return false;
    mPosition += count;
    return true;
}

bool ByteCursor::readCount(int32_t& count, uint64_t itemSize)
{
    const uint64_t start = mPosition;
    if (!readInt32(count))
        return false;
    // Dividing avoids the overflow that count * itemSize could cause. With 10 bytes left and items
    // of 4, 10 / 4 is 2, so a count of 3 is refused. An itemSize of 0 leaves only the sign check.
    if (count < 0 || (itemSize > 0 && static_cast<uint64_t>(count) > remaining() / itemSize)) {
        // Gives back the 4 bytes already read; count keeps the refused value.
        mPosition = start;
        return false;
    }
    return true;
}

} // namespace Utility
