#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <string>

namespace IO {
namespace Isis {

// Object kinds of a sketch stream; -1 keys the default builder of every kind
// the reader does not interpret.
enum IsisSketchObjsEnum : int {
    IsisSketchDefaultObj = -1,
    IsisSketchNullObj = 0,
    IsisSketchMolObj = 12,
    IsisSketchBondObj = 32,
    IsisSketchAtomObj = 33,
    IsisSketchSGroupObj = 34
};

// Little-endian fields straight from the stream. A field the stream cannot
// deliver in full leaves its target unchanged and the stream failed, so a
// cut record never reads past the end.
namespace SketchBytes {

inline bool readBytes(std::istream& stream, unsigned char* bytes, std::streamsize count)
{
    if (!stream)
        return false;
    stream.read(reinterpret_cast<char*>(bytes), count);
    return stream.gcount() == count;
}

inline bool readU8(std::istream& stream, unsigned char& value)
{
    unsigned char byte;
    if (!readBytes(stream, &byte, 1))
        return false;
    value = byte;
    return true;
}

inline bool readU16(std::istream& stream, unsigned short& value)
{
    unsigned char bytes[2];
    if (!readBytes(stream, bytes, 2))
        return false;
    value = static_cast<unsigned short>(bytes[0] | (bytes[1] << 8));
    return true;
}

inline bool readS16(std::istream& stream, short& value)
{
    unsigned short raw = 0;
    if (!readU16(stream, raw))
        return false;
    value = static_cast<short>(static_cast<std::int16_t>(raw));
    return true;
}

inline bool readF32(std::istream& stream, float& value)
{
    unsigned char bytes[4];
    if (!readBytes(stream, bytes, 4))
        return false;
    std::uint32_t raw = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    static_assert(sizeof(float) == sizeof(raw), "f32 fields need a 32-bit float");
    float decoded;
    std::memcpy(&decoded, &raw, sizeof(decoded));
    value = decoded;
    return true;
}

// A u8 byte count and that many bytes (at most 255, so never a large buffer).
inline bool readText(std::istream& stream, std::string& value)
{
    unsigned char length = 0;
    if (!readU8(stream, length))
        return false;
    unsigned char bytes[255];
    if (!readBytes(stream, bytes, length))
        return false;
    value.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// Moves forward only; a short stream ends failed.
inline bool skip(std::istream& stream, std::streamsize count)
{
    if (!stream)
        return false;
    if (count <= 0)
        return true;
    stream.ignore(count);
    if (stream.gcount() != count) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

} // namespace SketchBytes
} // namespace Isis
} // namespace IO
