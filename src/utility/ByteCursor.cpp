#include "utility/ByteCursor.h"

#include <cstring>

namespace Utility {

template <typename T>
bool ByteCursor::readUnsigned(T& value, bool bigEndian)
{
    if (sizeof(T) > remaining())
        return false;
    const unsigned char* bytes = mpData + mPosition;
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        const size_t shift = 8 * (bigEndian ? sizeof(T) - 1 - i : i);
        result = static_cast<T>(result | static_cast<T>(static_cast<T>(bytes[i]) << shift));
    }
    value = result;
    mPosition += sizeof(T);
    return true;
}

bool ByteCursor::seek(uint64_t position)
{
    if (position > mSize)
        return false;
    mPosition = position;
    return true;
}

bool ByteCursor::readBytes(void* target, uint64_t count)
{
    if (count > remaining())
        return false;
    if (count > 0)
        std::memcpy(target, mpData + mPosition, static_cast<size_t>(count));
    mPosition += count;
    return true;
}

bool ByteCursor::readUInt8(uint8_t& value)
{
    return readBytes(&value, 1);
}

bool ByteCursor::readInt16(int16_t& value)
{
    uint16_t bits = 0;
    if (!readUnsigned(bits, false))
        return false;
    value = static_cast<int16_t>(bits);
    return true;
}

bool ByteCursor::readUInt16(uint16_t& value)
{
    return readUnsigned(value, false);
}

bool ByteCursor::readInt32(int32_t& value)
{
    uint32_t bits = 0;
    if (!readUnsigned(bits, false))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool ByteCursor::readUInt32(uint32_t& value)
{
    return readUnsigned(value, false);
}

bool ByteCursor::readInt64(int64_t& value)
{
    uint64_t bits = 0;
    if (!readUnsigned(bits, false))
        return false;
    value = static_cast<int64_t>(bits);
    return true;
}

bool ByteCursor::readFloat(float& value)
{
    uint32_t bits = 0;
    if (!readUnsigned(bits, false))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool ByteCursor::readBigEndianInt16(int16_t& value)
{
    uint16_t bits = 0;
    if (!readUnsigned(bits, true))
        return false;
    value = static_cast<int16_t>(bits);
    return true;
}

bool ByteCursor::readBigEndianInt32(int32_t& value)
{
    uint32_t bits = 0;
    if (!readUnsigned(bits, true))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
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
    if (count < 0 || (itemSize > 0 && static_cast<uint64_t>(count) > remaining() / itemSize)) {
        mPosition = start;
        return false;
    }
    return true;
}

} // namespace Utility
