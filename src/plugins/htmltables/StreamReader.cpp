/*
 * Loads a seekable stream into a heap buffer in one read, after measuring it by seeking to its
 * end. No terminating zero is added, so users must go by bufferSize().
 */
#include "plugins/htmltables/StreamReader.h"

#include <new>

namespace Utility {
namespace Streamers {

bool StreamReader::read(std::istream& in, std::int64_t maxSize)
{
    destroyBuffer();
    mpStream = &in;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    // A failed tellg() gives -1 and is caught here as well. The limit is exclusive: with maxSize
    // 100, 99 bytes pass.
    if (!in || end <= 0 || static_cast<std::int64_t>(end) >= maxSize)
        return false;
    mpBuffer = new (std::nothrow) char[static_cast<size_t>(end)];
    if (!mpBuffer)
        return false;
    mBufferSize = static_cast<std::int64_t>(end);
    in.read(mpBuffer, static_cast<std::streamsize>(mBufferSize));
    if (in.gcount() != static_cast<std::streamsize>(mBufferSize)) {
        destroyBuffer();
        return false;
    }
    return true;
}

void StreamReader::shrink(std::int64_t size)
{
    if (size >= 0 && size < mBufferSize)
        mBufferSize = size;
}

void StreamReader::destroyBuffer()
{
    delete[] mpBuffer;
    mpBuffer = nullptr;
    mBufferSize = 0;
}

} // namespace Streamers
} // namespace Utility
