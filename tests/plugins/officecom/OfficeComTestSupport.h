#pragma once

// What the export tests share: a scratch temp folder for the plug-in's
// compound files, bytes of files, and the readers of what was exported.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OfficeComTest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string sourceFile(const std::string& relative)
{
    return std::string(TALVO_SOURCE_DIR) + "/" + relative;
}

inline std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The temp folder the stand-in's GetTempPathW answers while the fixture
// lives: a new, empty folder, removed with what is left in it.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/officecom-XXXXXX";
        const char* made = mkdtemp(pattern);
        mPath = made ? made : "";
        for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
            const char* old = std::getenv(name);
            mOld.push_back(old ? std::string("=") + old : std::string());
            setenv(name, mPath.c_str(), 1);
        }
    }
    ~TempFolder()
    {
        const char* names[] = {"TMP", "TEMP", "TMPDIR"};
        for (size_t i = 0; i < 3; ++i) {
            if (mOld[i].empty())
                unsetenv(names[i]);
            else
                setenv(names[i], mOld[i].c_str() + 1, 1);
        }
        for (const std::string& name : entries())
            unlink((mPath + "/" + name).c_str());
        rmdir(mPath.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return mPath; }
    std::vector<std::string> entries() const { return folderEntries(mPath); }

private:
    std::string mPath;
    std::vector<std::string> mOld;
};

inline bool officeRequired()
{
    const char* required = std::getenv("TALVO_OFFICE_REQUIRED");
    return required && std::string(required) == "1";
}

// The stream names of a compound file as python3-olefile lists them, one
// path a line with "/" between storages; false when olefile is missing.
inline bool oleStreamNames(const std::string& path, std::vector<std::string>& names)
{
    if (std::system("/usr/bin/python3 -c 'import olefile' > /dev/null 2>&1") != 0)
        return false;
    const std::string listing = path + ".names";
    const std::string command = "/usr/bin/python3 -c 'import sys, olefile\n"
                                "ole = olefile.OleFileIO(sys.argv[1])\n"
                                "print(\"\\n\".join(\"/\".join(p) for p in ole.listdir()))' '"
                                + path + "' > '" + listing + "' 2>&1";
    const int status = std::system(command.c_str());
    std::istringstream lines(readFile(listing));
    unlink(listing.c_str());
    names.clear();
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    if (status != 0)
        names.insert(names.begin(), "olefile failed");
    return true;
}

// Enhanced metafiles built from the published record layouts, little-endian.
class Emf {
public:
    // A comment record of the data, padded to whole 4-byte units.
    Emf& comment(const std::string& data)
    {
        std::string record = u32(static_cast<uint32_t>(data.size())) + data;
        record.append((4 - record.size() % 4) % 4, '\0');
        return add(70, record);
    }
    // A stretched 24-bit bitmap of width x height pixels, rows from the top
    // as COLORREF; the header and the bits lie at their offsets from the
    // record's start unless others are given.
    Emf& stretchedBitmap(int width, int height, const std::vector<COLORREF>& pixels, long long headerOffset = -1,
                         long long bitsOffset = -1)
    {
        std::string header = u32(40) + u32(static_cast<uint32_t>(width)) + u32(static_cast<uint32_t>(height)) + u16(1)
                             + u16(24) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0);
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        std::string bits;
        for (int y = height - 1; y >= 0; --y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                const COLORREF c = pixels[static_cast<size_t>(y * width + x)];
                row += static_cast<char>(GetBValue(c));
                row += static_cast<char>(GetGValue(c));
                row += static_cast<char>(GetRValue(c));
            }
            row.resize(stride, '\0');
            bits += row;
        }
        const uint32_t fixed = 80;
        const uint32_t offBmi = headerOffset < 0 ? fixed : static_cast<uint32_t>(headerOffset);
        const uint32_t offBits = bitsOffset < 0 ? fixed + 40 : static_cast<uint32_t>(bitsOffset);
        std::string body = std::string(16, '\0') // bounds
                           + u32(0) + u32(0) + u32(0) + u32(0) + u32(static_cast<uint32_t>(width))
                           + u32(static_cast<uint32_t>(height)) + u32(offBmi) + u32(40) + u32(offBits)
                           + u32(static_cast<uint32_t>(bits.size())) + u32(0) + u32(0x00CC0020)
                           + u32(static_cast<uint32_t>(width)) + u32(static_cast<uint32_t>(height));
        return add(81, body + header + bits);
    }
    // The header, the records and the end record.
    std::string bytes() const
    {
        const std::string end = u32(14) + u32(20) + u32(0) + u32(16) + u32(20);
        const uint32_t total = static_cast<uint32_t>(88 + mRecords.size() + end.size());
        std::string header = u32(1) + u32(88) + std::string(32, '\0') + u32(0x464D4520) + u32(0x10000) + u32(total)
                             + u32(static_cast<uint32_t>(mCount + 2)) + u16(1) + u16(0) + u32(0) + u32(0) + u32(0)
                             + u32(640) + u32(480) + u32(169) + u32(127);
        return header + mRecords + end;
    }

    static std::string u16(uint32_t value) { return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)}; }
    static std::string u32(uint32_t value) { return u16(value & 0xFFFF) + u16(value >> 16); }

private:
    Emf& add(uint32_t type, const std::string& body)
    {
        mRecords += u32(type) + u32(static_cast<uint32_t>(8 + body.size())) + body;
        ++mCount;
        return *this;
    }

    std::string mRecords;
    size_t mCount = 0;
};

// A chunk of CDX data behind its signature and one header byte.
inline std::string cdxChunk(const std::string& data)
{
    return "CDIF" + std::string(1, '\x01') + data;
}

// The bytes as count CDX chunks of one comment record, 12 bytes apart.
inline std::string chunkedRecord(const std::string& bytes, size_t count)
{
    std::string data;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t length = i + 1 < count ? bytes.size() / count : bytes.size() - at;
        if (i > 0)
            data += std::string(12, '\x7f');
        data += cdxChunk(bytes.substr(at, length));
        at += length;
    }
    return data;
}

// The last chunk of a record runs to the record's end: a record's chunks
// are made to fill whole 4-byte units, so no padding joins the data. k
// chunks do when their bytes and k add up to a multiple of 4.
inline size_t chunksWithoutPadding(size_t size)
{
    const size_t count = (4 - size % 4) % 4;
    return count == 0 ? 4 : count;
}

// The payload in one comment record.
inline std::string inOneRecord(const std::string& payload)
{
    return Emf().comment(chunkedRecord(payload, chunksWithoutPadding(payload.size()))).bytes();
}

// The payload over two comment records, between a 12-byte comment record
// and one without a signature.
inline std::string splitOverTwoRecords(const std::string& payload)
{
    const size_t size = payload.size();
    size_t chunks = (4 - size % 4) % 4;
    if (chunks < 2)
        chunks += 4;
    const size_t first = chunks / 2;
    size_t firstLength = size / 2;
    while ((firstLength + first) % 4 != 0)
        ++firstLength;
    return Emf()
        .comment("")
        .comment(chunkedRecord(payload.substr(0, firstLength), first))
        .comment("no data of ours")
        .comment(chunkedRecord(payload.substr(firstLength), chunks - first))
        .bytes();
}

// A picture as GDK-Pixbuf decodes it, pixels as COLORREF from the top row.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
};

inline DecodedPicture decodeBmp(const std::string& bytes)
{
    DecodedPicture picture;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
    if (!loader)
        return picture;
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) {
        picture.width = gdk_pixbuf_get_width(pixbuf);
        picture.height = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const guchar* pixel = rows + y * stride + x * channels;
                picture.pixels.push_back(RGB(pixel[0], pixel[1], pixel[2]));
            }
    }
    g_object_unref(loader);
    return picture;
}

} // namespace OfficeComTest
