/*
 * Gives the PDF tests their common ground: a fixture that sets up and clears the plugin's global
 * state, owning handles for what the plugin returns, a bounds-checked reader for its binary
 * buffers, and pixel and shell helpers. Handles local to a test body are released before TearDown
 * runs, so pages go first, then the document, then the global parameters.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/poppler/GlobalParamsFactory.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "plugins/poppler/glib/PopplerPageFunctions.h"

#if defined(__SANITIZE_ADDRESS__)
// Exported by the AddressSanitizer runtime; GCC ships no header for it.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace PdfTest {

inline std::string fixture(const std::string& name)
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/data/plugins/poppler/" + name;
}

constexpr const char* kEngineDataDir = "/usr/share/poppler";

// The handle takes over one reference and drops it at scope end; the object lives on if something
// else still holds one.
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using PageHandle = std::unique_ptr<PopplerPage, GObjectUnref>;
using PixbufHandle = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Fits only memory from new[]; a GLib allocation needs g_free instead.
struct ArrayDelete
{
    void operator()(unsigned char* buffer) const { delete[] buffer; }
};
using Buffer = std::unique_ptr<unsigned char, ArrayDelete>;

// Bytes the allocator handed out for a buffer, when the build can tell.
inline long allocatedSize(const unsigned char* buffer)
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_allocated_size(buffer));
#else
    (void)buffer;
    // -1 means the size is unknown, so a caller must skip its size check rather than compare.
    return -1;
#endif
}

// Each test starts with fresh global parameters and no document, as the
// batch program does at start-up, and leaves nothing behind.
class PdfFixture : public ::testing::Test
{
protected:
    // Forcing replaces any object that is already there, so settings changed by an earlier test
    // can't carry over.
    void SetUp() override { Plugins::Poppler::GlobalParamsFactory::create(kEngineDataDir, true); }

    void TearDown() override
    {
        // The document is closed while the global parameters still exist.
        Plugins::Poppler::PopplerDocumentFactory::destroy();
        Plugins::Poppler::GlobalParamsFactory::destroy();
    }

    // Page numbers start at 0. An empty handle means that the file didn't open or has no such
    // page. Opening replaces the held document, so a page from an earlier call is no longer
    // served.
    static PageHandle openPage(const std::string& file, int pageNumber)
    {
        if (!Plugins::Poppler::PopplerDocumentFactory::open(fixture(file).c_str()))
            return PageHandle();
        return PageHandle(Plugins::Poppler::PopplerDocumentFactory::getPage(pageNumber));
    }
};

// Reads little-endian values and refuses to pass the end.
class ByteReader
{
public:
    // The data isn't copied, so the buffer must outlive the reader.
    ByteReader(const unsigned char* data, size_t size) : mData(data), mSize(size) {}

    bool int16(int& value)
    {
        uint32_t raw;
        if (!take(2, raw))
            return false;
        // The cast through int16_t keeps the sign: bytes FF FF give 0xFFFF, then -1.
        value = static_cast<int16_t>(raw);
        return true;
    }

    bool int32(int& value)
    {
        uint32_t raw;
        if (!take(4, raw))
            return false;
        value = static_cast<int32_t>(raw);
        return true;
    }

    bool uint8(int& value)
    {
        uint32_t raw;
        if (!take(1, raw))
            return false;
        value = static_cast<int>(raw);
        return true;
    }

    bool float32(float& value)
    {
        uint32_t raw;
        if (!take(4, raw))
            return false;
        // Copies the bit pattern instead of converting the number: bytes 00 00 80 3F give 1.0.
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }

    bool bytes(size_t count, std::string& out)
    {
        // mPos never passes mSize, so this subtraction can't wrap, while mPos + count could for a
        // huge count. A refused read moves nothing and leaves the output as it was.
        if (count > mSize - mPos)
            return false;
        out.assign(reinterpret_cast<const char*>(mData) + mPos, count);
        mPos += count;
        return true;
    }

    size_t consumed() const { return mPos; }

private:
    bool take(size_t count, uint32_t& value)
    {
        if (count > mSize - mPos)
            return false;
        value = 0;
        // The lowest byte comes first: 34 12 gives 0x34 | 0x1200 = 0x1234. The result has room for
        // at most 4 bytes.
        for (size_t i = 0; i < count; ++i)
            value |= static_cast<uint32_t>(mData[mPos + i]) << (8 * i);
        mPos += count;
        return true;
    }

    const unsigned char* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Runs a command and returns its standard output.
inline std::string runCommand(const std::string& command)
{
    std::string output;
    // The command runs through the shell, so quotes and redirections in it work. A failed start
    // returns the same empty string as a command that prints nothing.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    pclose(pipe);
    return output;
}

inline bool haveProgram(const std::string& name)
{
    // The name goes into the shell line as it is, so it must be a plain program name.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb pixelAt(GdkPixbuf* pixbuf, int x, int y)
{
    // Uses the pixbuf's own stride and channel count, so padded rows and an alpha channel are
    // stepped over correctly.
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf)
                      + x * gdk_pixbuf_get_n_channels(pixbuf);
    return {p[0], p[1], p[2]};
}

// Pixel of an image pixbuf, whose RGB rows lie packed at 3 x width bytes.
inline Rgb packedPixelAt(GdkPixbuf* pixbuf, int x, int y)
{
    // Ignores the row stride: in an image 5 pixels wide, pixel (0, 1) starts at byte 15, although
    // the stride is 16.
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + (y * gdk_pixbuf_get_width(pixbuf) + x) * 3;
    return {p[0], p[1], p[2]};
}

} // namespace PdfTest
