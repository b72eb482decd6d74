#include "batch/document/loaders/PictureDamage.h"

#include "batch/imageanalysis/Bitmap.h"
#include "utility/ByteCursor.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace Talvo {
namespace Io {

namespace {

using Utility::ByteCursor;

std::string byteCount(unsigned long long count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

uint32_t readBigEndian32(ByteCursor& cursor, bool& ok)
{
    int32_t value = 0;
    ok = ok && cursor.readBigEndianInt32(value);
    return static_cast<uint32_t>(value);
}

// ---- BMP ----------------------------------------------------------------------------

// The BMP header's fields against the file's size: the information block,
// the palette and the pixels must fit in it. header holds at least the
// first 54 bytes when the file has them.
std::string bmpDamage(const unsigned char* header, size_t count, unsigned long long fileSize)
{
    ByteCursor cursor(header, count);
    uint32_t offset = 0;
    uint32_t infoSize = 0;
    if (!cursor.seek(10) || !cursor.readUInt32(offset) || !cursor.readUInt32(infoSize))
        return "The BMP picture is cut short: its " + byteCount(fileSize) + " end inside its header";
    if (infoSize > fileSize - 14)
        return "The BMP picture's header claims an information block of " + byteCount(infoSize) +
               ", more than its " + byteCount(fileSize) + " hold";
    long long width = 0;
    long long height = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t packedSize = 0;
    uint32_t coloursUsed = 0;
    bool ok = true;
    if (infoSize == 12) {
        uint16_t shortWidth = 0;
        uint16_t shortHeight = 0;
        ok = cursor.readUInt16(shortWidth) && cursor.readUInt16(shortHeight) && cursor.skip(2) &&
             cursor.readUInt16(bits);
        width = shortWidth;
        height = shortHeight;
    } else {
        int32_t longWidth = 0;
        int32_t longHeight = 0;
        ok = cursor.readInt32(longWidth) && cursor.readInt32(longHeight) && cursor.skip(2) &&
             cursor.readUInt16(bits) && cursor.readUInt32(compression);
        width = longWidth;
        height = longHeight;
        if (ok && infoSize >= 40)
            ok = cursor.readUInt32(packedSize) && cursor.skip(8) && cursor.readUInt32(coloursUsed);
    }
    if (!ok)
        return "The BMP picture is cut short: its " + byteCount(fileSize) + " end inside its header";
    // Four bytes a colour after the information block.
    if (coloursUsed > (fileSize - 14 - infoSize) / 4)
        return "The BMP picture's header claims " + std::to_string(coloursUsed) + " palette colours, more than its " +
               byteCount(fileSize) + " hold";

    long long end = 0;
    if (compression == 1 || compression == 2) {
        end = packedSize > 0 ? static_cast<long long>(offset) + packedSize : 0;
    } else if (compression == 0 || compression == 3) {
        const long long rowBytes = (std::llabs(width) * bits + 31) / 32 * 4;
        const long long rows = std::llabs(height);
        if (rows > 0 && rowBytes > (LLONG_MAX - offset) / rows)
            return "The BMP picture's header claims more pixels than a file can hold";
        end = offset + rowBytes * rows;
    }
    if (end > 0 && static_cast<unsigned long long>(end) > fileSize)
        return "The BMP picture is cut short: its " + byteCount(fileSize) + " end before its " + std::to_string(end) +
               " bytes of header and pixels";
    return std::string();
}

// ---- PNG ----------------------------------------------------------------------------

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
};

// The bytes of filtered rows the header's picture inflates to: each row a
// filter byte and its pixels, pass by pass when interlaced. 0 for a header
// the decoder refuses itself.
unsigned long long pngInflatedSize(const PngHeader& header)
{
    int channels = 0;
    switch (header.colourType) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return 0;
    }
    const int depth = header.bitDepth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return 0;
    const unsigned long long bitsPerPixel = static_cast<unsigned long long>(channels) * depth;
    auto passBytes = [&](unsigned long long width, unsigned long long height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * bitsPerPixel + 7) / 8);
    };
    if (header.interlace == 0)
        return passBytes(header.width, header.height);
    // Adam7: first column, first row and steps of the seven passes.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    unsigned long long total = 0;
    for (const auto& pass : passes) {
        const unsigned long long width =
            header.width > static_cast<uint32_t>(pass[0]) ? (header.width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const unsigned long long height =
            header.height > static_cast<uint32_t>(pass[1]) ? (header.height - pass[1] + pass[3] - 1) / pass[3] : 0;
        total += passBytes(width, height);
    }
    return total;
}

struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

// Inflates the pixel data into a scratch buffer and compares what came out
// with what the header needs. More than it needs is no damage (libpng
// warns and reads on); a wrong checksum is.
std::string pngPixelDamage(const unsigned char* data, const std::vector<std::pair<size_t, size_t>>& parts,
                           unsigned long long needed)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    const int started = inflateInit(&stream);
    if (started == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (started != Z_OK)
        return std::string();
    std::unique_ptr<z_stream, InflateEnd> guard(&stream);
    std::vector<unsigned char> scratch(64 * 1024);
    // Past this the data is a decompression bomb rather than a picture.
    const unsigned long long enough = needed + scratch.size();
    unsigned long long inflated = 0;
    bool ended = false;
    for (const auto& part : parts) {
        stream.next_in = const_cast<Bytef*>(data + part.first);
        stream.avail_in = static_cast<uInt>(part.second);
        while (stream.avail_in > 0 && !ended) {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            inflated += scratch.size() - stream.avail_out;
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result == Z_BUF_ERROR) {
                break; // no progress possible with this part
            } else if (result == Z_MEM_ERROR) {
                throw std::bad_alloc();
            } else if (result != Z_OK) {
                return std::string("The PNG picture's compressed pixels are damaged: ") +
                       (stream.msg ? stream.msg : "zlib error " + std::to_string(result));
            }
            if (inflated > enough)
                return std::string();
        }
        if (ended)
            break;
    }
    if (inflated < needed)
        return "The PNG picture's compressed pixels end after " + byteCount(inflated) + " of its " +
               std::to_string(needed);
    return std::string();
}

// A PNG ends with its end chunk: the chunks are walked by their lengths and
// must reach it inside the file. Then its pixel data must inflate to the
// whole picture.
std::string pngDamage(const unsigned char* data, size_t size)
{
    ByteCursor cursor(data, size);
    cursor.seek(8);
    PngHeader header;
    std::vector<std::pair<size_t, size_t>> pixelData;
    bool sawHeader = false;
    for (;;) {
        bool ok = true;
        const uint32_t length = readBigEndian32(cursor, ok);
        char type[4] = {};
        if (!ok || !cursor.readBytes(type, 4) || length > cursor.remaining() || cursor.remaining() - length < 4)
            return "The PNG picture is cut short: its " + byteCount(size) + " end before its last chunk";
        const uint64_t body = cursor.position();
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && !sawHeader) {
            uint8_t fields[5] = {};
            header.width = readBigEndian32(cursor, ok);
            header.height = readBigEndian32(cursor, ok);
            ok = ok && cursor.readBytes(fields, sizeof(fields));
            header.bitDepth = fields[0];
            header.colourType = fields[1];
            header.interlace = fields[4];
            sawHeader = ok;
        } else if (std::memcmp(type, "IDAT", 4) == 0 && length > 0) {
            pixelData.emplace_back(static_cast<size_t>(body), static_cast<size_t>(length));
        }
        cursor.seek(body + length + 4);
    }
    // A picture above the budget is refused by its size without inflating.
    if (!sawHeader || pixelData.empty() || !Bitmap::fitsPictureBudget(header.width, header.height))
        return std::string();
    const unsigned long long needed = pngInflatedSize(header);
    return needed > 0 ? pngPixelDamage(data, pixelData, needed) : std::string();
}

// ---- JPEG ---------------------------------------------------------------------------

// The markers are walked by their lengths and the compressed data of each
// scan up to the next marker; a whole JPEG reaches its end marker. Bytes
// between segments are skipped, as libjpeg does with a warning, and
// whatever follows the end marker is no concern.
std::string jpegDamage(const unsigned char* data, size_t size)
{
    const std::string cut = "The JPEG picture is cut short: its " + byteCount(size) + " end before its end marker";
    size_t at = 2;
    for (;;) {
        const void* mark = at < size ? std::memchr(data + at, 0xFF, size - at) : nullptr;
        if (!mark)
            return cut;
        at = static_cast<size_t>(static_cast<const unsigned char*>(mark) - data);
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return cut;
        const unsigned char marker = data[at++];
        if (marker == 0xD9)
            return std::string();
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (size - at < 2)
            return cut;
        const size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
        if (length < 2 || size - at < length)
            return cut;
        at += length;
        if (marker != 0xDA)
            continue;
        // A scan's data: 0xFF is followed by 0 (a data byte) or a restart
        // marker until the marker that ends it.
        for (;;) {
            const void* next = at < size ? std::memchr(data + at, 0xFF, size - at) : nullptr;
            if (!next)
                return cut;
            size_t after = static_cast<size_t>(static_cast<const unsigned char*>(next) - data);
            at = after;
            while (after < size && data[after] == 0xFF)
                ++after;
            if (after >= size)
                return cut;
            if (data[after] != 0x00 && !(data[after] >= 0xD0 && data[after] <= 0xD7))
                break;
            at = after + 1;
        }
    }
}

// ---- GIF ----------------------------------------------------------------------------

// Reads the code stream of a GIF picture from its data sub-blocks.
class GifCodeReader {
public:
    explicit GifCodeReader(ByteCursor& cursor) : mCursor(cursor) {}

    // False when the data ends first; cut tells whether the file ended
    // before the data's terminating block.
    bool read(int codeSize, int& code)
    {
        while (mBitCount < codeSize) {
            uint8_t byte = 0;
            if (!nextByte(byte))
                return false;
            mBits |= static_cast<uint32_t>(byte) << mBitCount;
            mBitCount += 8;
        }
        code = static_cast<int>(mBits & ((1u << codeSize) - 1));
        mBits >>= codeSize;
        mBitCount -= codeSize;
        return true;
    }

    bool cut() const { return mCut; }
    uint64_t position() const { return mCursor.position(); }

private:
    bool nextByte(uint8_t& byte)
    {
        while (mBlockLeft == 0) {
            uint8_t length = 0;
            if (mEnded)
                return false;
            if (!mCursor.readUInt8(length)) {
                mEnded = mCut = true;
                return false;
            }
            if (length == 0) {
                mEnded = true;
                return false;
            }
            mBlockLeft = length;
        }
        if (!mCursor.readUInt8(byte)) {
            mEnded = mCut = true;
            return false;
        }
        --mBlockLeft;
        return true;
    }

    ByteCursor& mCursor;
    uint32_t mBits = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
    bool mEnded = false;
    bool mCut = false;
};

// Follows the LZW codes of a picture of the given pixel count, keeping only
// the length of each table entry: a code the table does not hold yet is
// damage, and the codes must make every pixel and no whole code more (a
// changed code makes a string of another length).
std::string gifCodeDamage(ByteCursor& cursor, int minimumCodeSize, unsigned long long pixels)
{
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return "The GIF picture's compressed pixels are damaged: a code size of " + std::to_string(minimumCodeSize);
    const int maximumCodes = 4096;
    const int clear = 1 << minimumCodeSize;
    const int endOfData = clear + 1;
    std::vector<uint16_t> lengths(maximumCodes, 1);
    GifCodeReader reader(cursor);
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    unsigned long long made = 0;
    for (;;) {
        const uint64_t at = reader.position();
        int code = 0;
        if (!reader.read(codeSize, code)) {
            if (made >= pixels)
                return std::string();
            const std::string counts = std::to_string(made) + " of its " + std::to_string(pixels) + " pixels";
            if (reader.cut())
                return "The GIF picture is cut short: its data ends after " + counts;
            return "The GIF picture's compressed pixels end after " + counts;
        }
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == endOfData) {
            if (made >= pixels)
                return std::string();
            return "The GIF picture's compressed pixels end after " + std::to_string(made) + " of its " +
                   std::to_string(pixels) + " pixels";
        }
        if (made >= pixels)
            return "The GIF picture's compressed pixels are damaged: they go on past its " + std::to_string(pixels) +
                   " pixels";
        int length = 0;
        if (code < next)
            length = lengths[code];
        else if (code == next && previous >= 0)
            length = lengths[previous] + 1;
        else
            return "The GIF picture's compressed pixels are damaged: an unknown code near byte " + std::to_string(at);
        made += length;
        if (previous >= 0 && next < maximumCodes) {
            lengths[next] = static_cast<uint16_t>(lengths[previous] + 1);
            ++next;
            if (next == 1 << codeSize && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
}

bool skipGifSubBlocks(ByteCursor& cursor)
{
    for (;;) {
        uint8_t length = 0;
        if (!cursor.readUInt8(length))
            return false;
        if (length == 0)
            return true;
        if (!cursor.skip(length))
            return false;
    }
}

// The first picture of a GIF, the one the decoder gives.
std::string gifDamage(const unsigned char* data, size_t size)
{
    const std::string cut = "The GIF picture is cut short: its " + byteCount(size) + " end before its first picture";
    ByteCursor cursor(data, size);
    uint8_t flags = 0;
    if (!cursor.seek(10) || !cursor.readUInt8(flags) || !cursor.skip(2))
        return cut;
    if ((flags & 0x80) && !cursor.skip(3ull << ((flags & 7) + 1)))
        return cut;
    for (;;) {
        uint8_t block = 0;
        if (!cursor.readUInt8(block))
            return cut;
        if (block == 0x21) {
            if (!cursor.skip(1) || !skipGifSubBlocks(cursor))
                return cut;
        } else if (block == 0x2C) {
            uint16_t width = 0;
            uint16_t height = 0;
            uint8_t imageFlags = 0;
            uint8_t codeSize = 0;
            if (!cursor.skip(4) || !cursor.readUInt16(width) || !cursor.readUInt16(height) ||
                !cursor.readUInt8(imageFlags) || ((imageFlags & 0x80) && !cursor.skip(3ull << ((imageFlags & 7) + 1))) ||
                !cursor.readUInt8(codeSize))
                return cut;
            return gifCodeDamage(cursor, codeSize, static_cast<unsigned long long>(width) * height);
        } else {
            // The trailer or a block the decoder judges itself.
            return std::string();
        }
    }
}

// ---- PNM ----------------------------------------------------------------------------

// Reads the header's numbers of a PNM: whitespace and comments between
// them; values are capped so that they cannot overflow.
class PnmHeaderReader {
public:
    PnmHeaderReader(const unsigned char* data, size_t size, size_t at) : mpData(data), mSize(size), mAt(at) {}

    bool readNumber(unsigned long long& value)
    {
        skipSpace();
        if (mAt >= mSize || mpData[mAt] < '0' || mpData[mAt] > '9')
            return false;
        value = 0;
        for (; mAt < mSize && mpData[mAt] >= '0' && mpData[mAt] <= '9'; ++mAt)
            value = std::min(value * 10 + (mpData[mAt] - '0'), Cap);
        return true;
    }

    // A sample of a plain PNM: a number, or a single digit for a bitmap,
    // whose digits need no space between them.
    bool readSample(bool singleDigit)
    {
        skipSpace();
        if (mAt >= mSize || mpData[mAt] < '0' || mpData[mAt] > '9')
            return false;
        ++mAt;
        while (!singleDigit && mAt < mSize && mpData[mAt] >= '0' && mpData[mAt] <= '9')
            ++mAt;
        return true;
    }

    size_t position() const { return mAt; }

    static constexpr unsigned long long Cap = 1ull << 40;

private:
    static bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    void skipSpace()
    {
        while (mAt < mSize) {
            if (mpData[mAt] == '#') {
                while (mAt < mSize && mpData[mAt] != '\n' && mpData[mAt] != '\r')
                    ++mAt;
            } else if (isSpace(mpData[mAt])) {
                ++mAt;
            } else {
                break;
            }
        }
    }

    const unsigned char* mpData;
    size_t mSize;
    size_t mAt;
};

std::string pnmDamage(const unsigned char* data, size_t size)
{
    const int kind = data[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    const bool binary = kind >= 4;
    const unsigned long long channels = kind == 3 || kind == 6 ? 3 : 1;
    PnmHeaderReader reader(data, size, 2);
    unsigned long long width = 0;
    unsigned long long height = 0;
    unsigned long long maximum = 1;
    if (!reader.readNumber(width) || !reader.readNumber(height) || (!bitmap && !reader.readNumber(maximum)))
        return "The PNM picture is cut short: its " + byteCount(size) + " end inside its header";
    // The decoder refuses these itself.
    if (width == 0 || height == 0 || maximum == 0)
        return std::string();
    if (binary) {
        // One whitespace byte after the header, then the rows.
        const unsigned long long start = reader.position() + 1;
        const unsigned long long sampleBytes = maximum > 255 ? 2 : 1;
        const unsigned long long rowBytes = bitmap ? (width + 7) / 8 : width * channels * sampleBytes;
        if (start > size || height > (size - start) / rowBytes) {
            if (height > PnmHeaderReader::Cap / rowBytes)
                return "The PNM picture's header claims more pixels than a file can hold";
            return "The PNM picture is cut short: its " + byteCount(size) + " end before its " +
                   std::to_string(start + rowBytes * height) + " bytes of header and pixels";
        }
        return std::string();
    }
    // Each plain sample takes at least a byte.
    const unsigned long long samples = height > ULLONG_MAX / width / channels ? ULLONG_MAX : width * height * channels;
    unsigned long long read = 0;
    while (read < samples && reader.readSample(bitmap))
        ++read;
    if (read < samples)
        return "The PNM picture is cut short: its " + byteCount(size) + " hold " + std::to_string(read) +
               " of its " + (samples == ULLONG_MAX ? std::string("claimed") : std::to_string(samples)) + " samples";
    return std::string();
}

bool isPnm(const unsigned char* data, size_t size)
{
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return false;
    const unsigned char c = data[2];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

bool isBmp(const unsigned char* data, size_t size)
{
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string pictureDamage(const unsigned char* data, size_t size)
{
    if (!data)
        return std::string();
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngDamage(data, size);
    if (isBmp(data, size))
        return bmpDamage(data, size, size);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return jpegDamage(data, size);
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return gifDamage(data, size);
    if (isPnm(data, size))
        return pnmDamage(data, size);
    return std::string();
}

std::string pictureFileDamage(const char* path)
{
    std::unique_ptr<std::FILE, FileClose> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0)
        return std::string();
    const long long size = ftello(file.get());
    if (size <= 0)
        return std::string();
    std::rewind(file.get());
    // A BMP is judged by its header and size: no need to read its pixels.
    unsigned char header[64] = {};
    const size_t count = std::fread(header, 1, sizeof(header), file.get());
    if (isBmp(header, count))
        return bmpDamage(header, count, static_cast<unsigned long long>(size));
    std::vector<unsigned char> data(static_cast<size_t>(size));
    std::memcpy(data.data(), header, count);
    if (static_cast<long long>(count) < size &&
        std::fread(data.data() + count, 1, data.size() - count, file.get()) != data.size() - count)
        return std::string();
    return pictureDamage(data.data(), data.size());
}

} // namespace Io
} // namespace Talvo
