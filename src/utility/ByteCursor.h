#pragma once

// The one reader of outside bytes held in memory: it knows where its range
// ends and refuses to read past it. Counts and lengths read from the data
// are checked against what is left before anyone sizes anything by them.

#include <cstdint>

namespace Utility {

// Reads fixed-size values from a byte range, little-endian unless the name
// says big-endian. A failed read leaves the position where it was.
class ByteCursor {
public:
    ByteCursor(const unsigned char* data, uint64_t size) : mpData(data), mSize(data ? size : 0) {}

    uint64_t size() const { return mSize; }
    uint64_t remaining() const { return mSize - mPosition; }
    uint64_t position() const { return mPosition; }
    bool atEnd() const { return mPosition == mSize; }
    // Moves to an absolute position within the range.
    bool seek(uint64_t position);

    bool readUInt8(uint8_t& value);
    bool readInt16(int16_t& value);
    bool readUInt16(uint16_t& value);
    bool readInt32(int32_t& value);
    bool readUInt32(uint32_t& value);
    bool readInt64(int64_t& value);
    bool readFloat(float& value);
    bool readBigEndianInt16(int16_t& value);
    bool readBigEndianInt32(int32_t& value);
    bool readBytes(void* target, uint64_t count);
    bool skip(uint64_t count);

    // A count read as int32 that is not negative and announces at most as
    // many items of itemSize bytes as are left.
    bool readCount(int32_t& count, uint64_t itemSize);

private:
    // Reads the bytes of a T and takes them as its bits.
    template <typename T>
    bool readValue(T& value, bool bigEndian);

    const unsigned char* mpData; // not owned
    uint64_t mSize;
    uint64_t mPosition = 0;
};

} // namespace Utility
