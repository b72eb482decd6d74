// The check that a picture file holds its whole picture, on small pictures
// built here, and what the picture decoder makes of them.

#include "../document_test_support.h"
#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/document/loaders/PictureDamage.h"
#include "batch/imageanalysis/Bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using Talvo::Io::ImageLoader;
using Talvo::Io::pictureDamage;

namespace {

std::string bigEndian(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string littleEndian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

std::string deflated(const std::string& raw)
{
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                              raw.size(), 9));
    out.resize(size);
    return out;
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    return bigEndian(static_cast<uint32_t>(data.size())) + body + bigEndian(static_cast<uint32_t>(crc));
}

// A PNG whose pixel data is the given zlib streams, one IDAT each.
std::string png(uint32_t width, uint32_t height, int depth, int colour, bool interlaced,
                const std::vector<std::string>& pixelData)
{
    std::string header = bigEndian(width) + bigEndian(height);
    header += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlaced ? 1 : 0)};
    std::string out = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header);
    for (const std::string& data : pixelData)
        out += pngChunk("IDAT", data);
    return out + pngChunk("IEND", "");
}

// Grey rows of filter type 0.
std::string greyRows(int rows, int rowBytes)
{
    std::string raw;
    for (int y = 0; y < rows; ++y)
        raw += '\0' + std::string(static_cast<size_t>(rowBytes), static_cast<char>(40 * y));
    return raw;
}

// GIF codes (value, width in bits) packed least significant bit first into
// data sub-blocks.
std::string gifCodes(const std::vector<std::pair<int, int>>& codes)
{
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const auto& code : codes) {
        bits |= static_cast<uint32_t>(code.first) << count;
        count += code.second;
        for (; count >= 8; count -= 8, bits >>= 8)
            bytes += static_cast<char>(bits & 0xFF);
    }
    if (count > 0)
        bytes += static_cast<char>(bits & 0xFF);
    return static_cast<char>(bytes.size()) + bytes;
}

// A GIF of the given size with four colours (code size 2) and the given
// data blocks after the code size.
std::string gif(int width, int height, const std::string& blocks, bool terminated = true)
{
    const std::string palette("\0\0\0\xff\xff\xff\xff\0\0\0\xff\0", 12);
    return "GIF89a" + littleEndian(width, 2) + littleEndian(height, 2) + std::string("\x81\0\0", 3) + palette +
           "," + littleEndian(0, 4) + littleEndian(width, 2) + littleEndian(height, 2) + std::string(1, '\0') +
           "\x02" + blocks + (terminated ? std::string("\0;", 2) : std::string());
}

const int Clear = 4;
const int End = 5;

// An 8-bit BMP of 4 x 2 pixels whose palette holds `colours` entries.
std::string bmp(uint32_t infoSize, uint32_t coloursUsed)
{
    const std::string palette = std::string("\0\0\0\0\xff\xff\xff\0", 8);
    const std::string pixels = std::string("\0\1\0\1\1\0\1\0", 8);
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
    return "BM" + littleEndian(offset + 8, 4) + littleEndian(0, 4) + littleEndian(offset, 4) +
           littleEndian(infoSize, 4) + littleEndian(4, 4) + littleEndian(2, 4) + littleEndian(1, 2) +
           littleEndian(8, 2) + littleEndian(0, 4) + littleEndian(8, 4) + littleEndian(2835, 4) +
           littleEndian(2835, 4) + littleEndian(coloursUsed, 4) + littleEndian(0, 4) + palette + pixels;
}

// A JPEG of GDK-Pixbuf's encoder: a grey gradient with a black bar.
std::string jpeg()
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[y * stride + 3 * x + c] = static_cast<guchar>(y > 10 && y < 15 ? 0 : 6 * x);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, nullptr));
    std::string out(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    std::string damage; // the start of the reason; empty: whole
    bool decodes;       // whole, and GDK-Pixbuf reads it too
};

std::vector<Case> cases()
{
    // 5 x 3 interlaced grey: 22 bytes over the seven passes (2, 2, 0, 2, 4, 6, 6).
    std::string interlaced;
    for (int bytes : {1, 1, 1, 3, 2, 2, 5})
        interlaced += '\0' + std::string(static_cast<size_t>(bytes), '\x80');
    const std::string rows = greyRows(3, 5);
    const std::string stream = deflated(rows);
    std::string badSum = stream;
    badSum.back() = static_cast<char>(badSum.back() ^ 1);
    const std::string whole = jpeg();
    std::string extraneous = whole;
    // Bytes between the first segment and the second, which libjpeg skips.
    const size_t second = 4 + (static_cast<unsigned char>(whole[4]) << 8 | static_cast<unsigned char>(whole[5]));
    extraneous.insert(second, std::string("\0\x12\x34", 3));

    return {
        {"a PNG of three rows", png(5, 3, 8, 0, false, {stream}), "", true},
        {"an interlaced PNG", png(5, 3, 8, 0, true, {deflated(interlaced)}), "", true},
        {"an interlaced PNG a byte short", png(5, 3, 8, 0, true, {deflated(interlaced.substr(1))}),
         "The PNG picture's compressed pixels end after 21 bytes of its 22", false},
        {"a 16-bit RGB PNG", png(2, 2, 16, 2, false, {deflated(greyRows(2, 12))}), "", true},
        {"a PNG whose stream spans two chunks", png(5, 3, 8, 0, false, {stream.substr(0, 7), stream.substr(7)}), "",
         true},
        {"a PNG with bytes after its stream", png(5, 3, 8, 0, false, {stream + "after"}), "", true},
        {"a PNG with more rows in its stream than it has", png(5, 3, 8, 0, false, {deflated(greyRows(4, 5))}), "",
         true},
        {"a PNG whose stream is cut", png(5, 3, 8, 0, false, {stream.substr(0, stream.size() / 2)}),
         "The PNG picture's compressed pixels end after", false},
        {"a PNG whose stream has a wrong checksum", png(5, 3, 8, 0, false, {badSum}),
         "The PNG picture's compressed pixels are damaged: incorrect data check", false},
        {"a PNG whose stream is no stream", png(5, 3, 8, 0, false, {"not deflated"}),
         "The PNG picture's compressed pixels are damaged: ", false},
        {"a PNG without its end chunk", png(5, 3, 8, 0, false, {stream}).substr(0, 8 + 25 + 12 + stream.size()),
         "The PNG picture is cut short", false},

        {"a JPEG", whole, "", true},
        {"a JPEG with bytes after its end", whole + "trailing bytes", "", true},
        {"a JPEG with bytes between two segments", extraneous, "", true},
        {"a JPEG without its end marker", whole.substr(0, whole.size() - 2), "The JPEG picture is cut short", false},
        {"a JPEG cut at half", whole.substr(0, whole.size() / 2),
         "The JPEG picture is cut short: its " + std::to_string(whole.size() / 2) + " bytes end before its end marker",
         false},
        {"a JPEG cut in a segment's length", whole.substr(0, 5), "The JPEG picture is cut short", false},

        // 2 x 2 pixels 0 1 / 1 0; codes widen to 4 bits once entry 7 is made.
        {"a GIF", gif(2, 2, gifCodes({{Clear, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {End, 4}})), "", true},
        {"a GIF whose data ends without an end code",
         gif(2, 2, gifCodes({{Clear, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}})), "", true},
        {"a GIF with a code for a string it has not made yet (0 0 0)",
         gif(3, 1, gifCodes({{Clear, 3}, {0, 3}, {6, 3}, {End, 3}})), "", true},
        {"a GIF with a code the table does not hold", gif(2, 2, gifCodes({{Clear, 3}, {0, 3}, {7, 3}, {End, 3}})),
         "The GIF picture's compressed pixels are damaged: an unknown code", false},
        {"a GIF whose codes end early", gif(2, 2, gifCodes({{Clear, 3}, {0, 3}, {1, 3}, {End, 3}})),
         "The GIF picture's compressed pixels end after 2 of its 4 pixels", false},
        {"a GIF whose codes go on past its pixels",
         gif(2, 2, gifCodes({{Clear, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {1, 4}, {End, 4}})),
         "The GIF picture's compressed pixels are damaged: they go on past its 4 pixels", false},
        {"a GIF cut in its data", gif(2, 2, gifCodes({{Clear, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {End, 4}}), false)
                                      .substr(0, 6 + 7 + 12 + 10 + 1 + 2),
         "The GIF picture is cut short: its data ends after", false},
        {"a GIF cut before its picture", gif(2, 2, "").substr(0, 20), "The GIF picture is cut short", false},

        {"a BMP naming its two colours", bmp(40, 2), "", true},
        {"a BMP claiming 0xFFFFFFFF colours", bmp(40, 0xFFFFFFFF),
         "The BMP picture's header claims 4294967295 palette colours, more than its 70 bytes hold", false},
        {"a BMP claiming an information block of 0xFFFFFF00 bytes", bmp(0xFFFFFF00, 2),
         "The BMP picture's header claims an information block of 4294967040 bytes", false},
        {"a BMP cut in its pixels", bmp(40, 2).substr(0, 66), "The BMP picture is cut short", false},

        {"a binary PGM", "P5\n# comment\n2 2\n255\n" + std::string("\0\xff\xff\0", 4), "", true},
        {"a 16-bit binary PGM", "P5 2 2 65535\n" + std::string(8, '\x7f'), "", false},
        {"a binary PPM a byte short", "P6\n2 2\n255\n" + std::string(11, '\x7f'),
         "The PNM picture is cut short: its 22 bytes end before its 23 bytes of header and pixels", false},
        {"a binary PBM", "P4\n9 2\n" + std::string(4, '\x55'), "", true},
        {"a plain PBM without spaces", "P1\n3 2\n010\n101\n", "", true},
        {"a plain PGM with a comment among its samples", "P2\n2 2\n255\n0 255\n# row two\n255 0\n", "", true},
        {"a plain PPM cut short", "P3\n2 1\n255\n0 0 0 255 255",
         "The PNM picture is cut short: its 24 bytes hold 5 of its 6 samples", false},
        {"a PNM header claiming 2^40 rows", "P5\n1 1099511627776\n255\n" + std::string(1, '\0'), "The PNM picture", false},
    };
}

} // namespace

TEST(PictureDamageTest, WholePicturesPassAndDamagedOnesAreNamed)
{
    doctest::ScratchDir scratch;
    for (const Case& c : cases()) {
        const std::string damage =
            pictureDamage(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        if (c.damage.empty()) {
            EXPECT_EQ("", damage) << c.what;
        } else {
            EXPECT_EQ(0u, damage.find(c.damage)) << c.what << ": " << damage;
        }

        // The loader refuses the damaged picture with the same reason, and
        // GDK-Pixbuf reads the whole ones.
        const boost::filesystem::path path = scratch.path() / "picture";
        std::ofstream(path.string(), std::ios::binary) << c.bytes;
        EXPECT_EQ(damage, Talvo::Io::pictureFileDamage(path.c_str())) << c.what;
        Bitmap bitmap;
        std::string failure;
        const bool decoded = ImageLoader::decode(path.c_str(), bitmap, &failure);
        if (c.decodes) {
            EXPECT_TRUE(decoded) << c.what << ": " << failure;
        } else if (!c.damage.empty()) {
            EXPECT_FALSE(decoded) << c.what;
            EXPECT_EQ(damage, failure) << c.what;
        }
    }
}

TEST(PictureDamageTest, OtherFormatsAndEmptyDataAreLeftToTheDecoder)
{
    const std::string tiff("II*\0\x08\0\0\0", 8);
    for (const std::string& bytes : {tiff, std::string("BM"), std::string("P7\n"), std::string("GIF8")}) {
        const std::string damage = pictureDamage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (bytes == "BM") {
            EXPECT_NE("", damage); // a BMP header cut short
        } else {
            EXPECT_EQ("", damage) << bytes;
        }
    }
    EXPECT_EQ("", pictureDamage(nullptr, 0));
    EXPECT_EQ("", Talvo::Io::pictureFileDamage("/no/such/picture"));
}
