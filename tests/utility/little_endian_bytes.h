#pragma once

// Builds packed little-endian byte buffers for the readers of outside
// bytes: the tests run on little-endian machines, like the writers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bytestest {

class Bytes {
public:
    Bytes& i16(int16_t v) { return raw(&v, 2); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& box(float x1, float y1, float x2, float y2) { return f32(x1).f32(y1).f32(x2).f32(y2); }
    const std::vector<unsigned char>& data() const { return mData; }
    size_t size() const { return mData.size(); }

private:
    Bytes& raw(const void* v, size_t n)
    {
        const unsigned char* p = static_cast<const unsigned char*>(v);
        mData.insert(mData.end(), p, p + n);
        return *this;
    }
    std::vector<unsigned char> mData;
};

} // namespace bytestest
