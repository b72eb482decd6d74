/*
 * Inflates a zlib stream whose inflated size is known beforehand, and gives the bytes or null.
 */
#include "batch/document/loaders/EngineBuffers.h"

#include <zlib.h>

#include <climits>

namespace Talvo {
namespace Io {

std::unique_ptr<unsigned char[]> inflateBuffer(const unsigned char* stored, uint64_t storedSize, uint64_t size)
{
    std::unique_ptr<unsigned char[]> result;
    // With 10 stored bytes a size of 10320 passes the ratio test, and 11352 (11 * 1032) fails.
    if (!stored || size == 0 || size / MaximumInflationRatio > storedSize || size > ULONG_MAX || storedSize > ULONG_MAX)
        return result;
    result.reset(new unsigned char[size]);
    uLongf inflated = static_cast<uLongf>(size);
    if (uncompress(result.get(), &inflated, stored, static_cast<uLong>(storedSize)) != Z_OK || inflated != size)
        result.reset();
    return result;
}

} // namespace Io
} // namespace Talvo
