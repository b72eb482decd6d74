#include "LiveHandles.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>
#include <wingdi.h>

namespace {

struct Metafile {
    // Whole 32-bit words, so that records handed out are aligned.
    std::vector<DWORD> words;
    std::size_t size = 0;
    WORD handles = 0;
};

struct Metafiles {
    std::mutex lock;
    WinCompat::LiveHandles<Metafile> live;
};

Metafiles& metafiles()
{
    static Metafiles state;
    return state;
}
std::mutex& metafilesLock()
{
    return metafiles().lock;
}

// The smallest header a metafile may start with: the fields up to
// szlMillimeters.
constexpr std::size_t minHeaderSize = offsetof(ENHMETAHEADER, cbPixelFormat);

// A record's size must be at least its type and size, whole words, and
// inside what is left.
bool soundRecordSize(DWORD recordSize, std::size_t left)
{
    return recordSize >= sizeof(EMR) && recordSize % 4 == 0 && recordSize <= left;
}

} // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bytes)
{
    if (!bytes || size < minHeaderSize)
        return nullptr;
    ENHMETAHEADER header{};
    std::memcpy(&header, bytes, std::min<std::size_t>(size, sizeof(header)));
    if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE || header.nSize < minHeaderSize
        || !soundRecordSize(header.nSize, size) || header.nBytes < header.nSize || header.nBytes > size
        || header.nBytes % 4 != 0)
        return nullptr;
    if (header.nDescription
        && (header.offDescription < header.nSize || header.offDescription > header.nBytes
            || header.nDescription > (header.nBytes - header.offDescription) / 2))
        return nullptr;
    auto* metafile = new (std::nothrow) Metafile;
    if (!metafile)
        return nullptr;
    try {
        metafile->words.resize(header.nBytes / 4);
    } catch (const std::bad_alloc&) {
        delete metafile;
        return nullptr;
    }
    std::memcpy(metafile->words.data(), bytes, header.nBytes);
    metafile->size = header.nBytes;
    metafile->handles = header.nHandles;
    std::lock_guard<std::mutex> guard(metafilesLock());
    metafiles().live.add(metafile);
    return reinterpret_cast<HENHMETAFILE>(metafile);
}

UINT GetEnhMetaFileBits(HENHMETAFILE handle, UINT size, LPBYTE bytes)
{
    std::lock_guard<std::mutex> guard(metafilesLock());
    const Metafile* metafile = metafiles().live.find(handle);
    if (!metafile)
        return 0;
    if (!bytes)
        return static_cast<UINT>(metafile->size);
    if (size < metafile->size)
        return 0;
    std::memcpy(bytes, metafile->words.data(), metafile->size);
    return static_cast<UINT>(metafile->size);
}

BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE handle, ENHMFENUMPROC callback, LPVOID data, const RECT*)
{
    if (!callback)
        return FALSE;
    Metafile copy;
    {
        std::lock_guard<std::mutex> guard(metafilesLock());
        const Metafile* metafile = metafiles().live.find(handle);
        if (!metafile)
            return FALSE;
        copy = *metafile;
    }
    // The table the records' object indices refer to; the stand-in draws
    // nothing, so it stays empty.
    std::vector<HGDIOBJ> table(std::max<std::size_t>(copy.handles, 1), nullptr);
    const auto* bytes = reinterpret_cast<const BYTE*>(copy.words.data());
    std::size_t offset = 0;
    while (offset < copy.size) {
        const auto* record = reinterpret_cast<const ENHMETARECORD*>(bytes + offset);
        if (copy.size - offset < sizeof(EMR) || !soundRecordSize(record->nSize, copy.size - offset))
            return FALSE;
        // Each record goes out in a buffer of its own size, so that a reader
        // running past its end is caught by the memory checker.
        std::vector<DWORD> own(record->nSize / 4);
        std::memcpy(own.data(), record, record->nSize);
        if (!callback(hdc, reinterpret_cast<HANDLETABLE*>(table.data()), reinterpret_cast<ENHMETARECORD*>(own.data()),
                      copy.handles, reinterpret_cast<LPARAM>(data)))
            return FALSE;
        if (record->iType == EMR_EOF)
            break;
        offset += record->nSize;
    }
    return TRUE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE handle)
{
    std::lock_guard<std::mutex> guard(metafilesLock());
    Metafile* metafile = metafiles().live.find(handle);
    if (!metafile)
        return FALSE;
    metafiles().live.remove(metafile);
    delete metafile;
    return TRUE;
}
