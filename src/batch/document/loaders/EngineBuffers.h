#pragma once

// Inflating the stored buffers of engine streams. The text model and the
// vector-graphics reader read the buffers themselves.

#include "utility/ByteCursor.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Talvo {
namespace Io {

using Utility::ByteCursor;

// Deflate never inflates more than this per stored byte.
const uint64_t MaximumInflationRatio = 1032;
// What the compressed buffers of one document may inflate to in all; a
// buffer past it is not inflated.
const uint64_t DocumentInflateBudget = 512ULL * 1024 * 1024;

// The size bytes a zlib stream of storedSize bytes inflates to; null when
// zlib fails, the result has another size, or size breaks the ratio.
std::unique_ptr<unsigned char[]> inflateBuffer(const unsigned char* stored, uint64_t storedSize, uint64_t size);

} // namespace Io
} // namespace Talvo
