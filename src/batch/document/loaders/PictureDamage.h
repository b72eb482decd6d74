#pragma once

// Whether a picture file holds its whole picture. The decoders draw what
// they got of a cut or damaged picture and call it whole (GDK-Pixbuf hides
// libjpeg's premature end, its own GIF code errors and libpng's short
// pixel data), so the file's structure and compressed pixels are read here
// first, bounded by the file's size.

#include <cstddef>
#include <string>

namespace Talvo {
namespace Io {

// Why the picture in the bytes cannot be whole: a BMP header asking for
// more than the file holds, a PNG whose chunks or compressed pixels end
// early or are damaged, a JPEG without its end marker, a GIF whose first
// picture's codes are damaged or too few, a PNM with too few pixels. Empty
// when it is whole, and for other formats. The PNG's pixels are inflated
// only when its size fits the picture budget.
std::string pictureDamage(const unsigned char* data, size_t size);

// The same for a file; empty when it cannot be read (the decoder then says
// why). Throws std::bad_alloc when the file does not fit in memory.
std::string pictureFileDamage(const char* path);

} // namespace Io
} // namespace Talvo
