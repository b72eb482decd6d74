/*
 * Moves OLE objects and pictures into string streams by three routes: the clipboard, an object's
 * own storage and the records of an enhanced metafile. The Utility class does the copying, and its
 * process-wide settings filter whatever passes through exportIStream(), bitmaps included. The
 * Engine class obtains the source, sets those settings where a format needs them and relies on
 * exportObjectData() to clear them. Compound files are built in temporary files made for one
 * export; for metafiles a callback passes matching records to a processor from
 * EscapeRecordProcessorFactory, which writes to the stream.
 */
#include "plugins/officecom/ExportUtility.h"

#include "plugins/officecom/EscapeRecordProcessors.h"
#include "plugins/officecom/OleAutomationHelper.h"
#include "utility/FileHandlers.h"
#include "utility/StringHandlers.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <ole2.h>
#include <olectl.h>
#include <vector>

namespace Plugins {
namespace MsOffice {

namespace Utility {

int ExportUtility::mBytesToSkip = 0;
bool ExportUtility::mRemoveNonprintableCharacters = false;
std::string ExportUtility::mFrontPattern;
std::string ExportUtility::mEndPattern;

void ExportUtility::clear()
{
    mBytesToSkip = 0;
    mRemoveNonprintableCharacters = false;
    mFrontPattern.clear();
    mEndPattern.clear();
}

// Reads the stream whole into memory, then strips (if asked), cuts and skips in that order. An
// empty stream, one of 4 GB or more or a failed read leaves out unchanged.
void ExportUtility::exportIStream(IStream* stream, std::stringstream& out)
{
    STATSTG status{};
    if (!stream || FAILED(stream->Stat(&status, STATFLAG_NONAME)) || status.cbSize.QuadPart == 0
        || status.cbSize.QuadPart > UINT32_MAX)
        return;
    const ULONG size = static_cast<ULONG>(status.cbSize.QuadPart);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer)
        return;
    LARGE_INTEGER start{};
    ULONG read = 0;
    // The position may be at the end, as it is after exportBitmap() has just written the stream.
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) || FAILED(stream->Read(buffer.get(), size, &read)))
        return;
    // A stream shorter than it said gives what it holds.
    std::string text(buffer.get(), read < size ? read : size);
    buffer.reset();

    using ::Utility::Handlers::StringHandler;
    if (mRemoveNonprintableCharacters)
        StringHandler::removeNonprintableCharacters(text);
    StringHandler::findAndCut(text, mFrontPattern, mEndPattern, false);
    // The skip counts from the start of the cut text: 10 bytes with a skip of 4 give 6, and a text
    // no longer than the skip gives nothing.
    if (mBytesToSkip >= 0 && text.size() > static_cast<size_t>(mBytesToSkip))
        out.write(text.data() + mBytesToSkip, static_cast<std::streamsize>(text.size()) - mBytesToSkip);
    out.seekg(0, std::ios::beg);
}

void ExportUtility::exportObjectData(IStorage* storage, std::stringstream& out, const char* streamName)
{
    if (!streamName)
        return;
    OLECHAR* name = nullptr;
    StringUtility::asciiToWideChar(streamName, name);
    IStream* stream = nullptr;
    // Compound files let a stream be opened only with exclusive sharing.
    if (storage && name && SUCCEEDED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))
        && stream) {
        exportIStream(stream, out);
        stream->Release();
    }
    delete[] name;
    // Runs even when the stream did not open, so that one format's settings do not reach the next
    // export.
    clear();
}

bool ExportUtility::exportBitmap(HBITMAP bitmap, std::stringstream& out)
{
    PICTDESC description{};
    description.cbSizeofstruct = sizeof(PICTDESC);
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap;
    description.bmp.hpal = nullptr;
    IPicture* picture = nullptr;
    // FALSE leaves the bitmap with the caller, who still has to delete it.
    if (FAILED(OleCreatePictureIndirect(&description, IID_IPicture, FALSE, reinterpret_cast<void**>(&picture)))
        || !picture)
        return false;
    IStream* stream = nullptr;
    LONG written = 0;
    // TRUE ties the memory block to the stream: the last Release frees it.
    bool saved = SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) && stream
                 && SUCCEEDED(picture->SaveAsFile(stream, TRUE, &written));
    if (saved)
        exportIStream(stream, out);
    if (stream)
        stream->Release();
    picture->Release();
    return saved;
}

void ExportUtility::loadFileIntoStream(const std::string& path, std::stringstream& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    char block[BlockSize];
    while (file) {
        file.read(block, BlockSize);
        // The last read comes up short and fails the stream, but its bytes still count: 10000
        // bytes arrive as 4069, 4069 and 1862.
        const std::streamsize read = file.gcount();
        if (read <= 0)
            break;
        out.write(block, read);
        out.flush();
    }
    file.close();
}

} // namespace Utility

namespace Engine {
namespace Implementation {

using Plugins::Base::Engine::StreamDataFormatType;
using Utility::StringUtility;

namespace {

// The mode in which a compound file is made for one export: deleted with
// its last reference, transacted, readable but not writable by others.
const DWORD temporaryStorageMode = STGM_DELETEONRELEASE | STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE;

// A fresh file in the user's temp folder for one compound file, its name
// reserved by GetTempFileNameW; removed when the export ends, on every path.
class TemporaryFile {
public:
    // An empty mName means that no file is at hand. The wide name serves the storage calls, the
    // narrow one the reading and removal.
    TemporaryFile()
    {
        OLECHAR folder[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH)
            return;
        // Unique number 0 makes Windows pick a free name and create the file, which is what
        // reserves it.
        if (GetTempFileNameW(folder, OLESTR("ole"), 0, mWideName) == 0)
            return;
        unsigned long size = 0;
        std::unique_ptr<char[]> name(StringUtility::wideCharToAscii(mWideName, size));
        if (name)
            mName = name.get();
        else
            mWideName[0] = 0;
    }
    ~TemporaryFile()
    {
        if (!mName.empty())
            ::Utility::Handlers::FileHandler::remove(mName);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool made() const { return !mName.empty(); }
    const OLECHAR* wideName() const { return mWideName; }
    const std::string& name() const { return mName; }

    // A compound file over the reserved name, or null.
    IStorage* createStorage() const
    {
        IStorage* storage = nullptr;
        // STGM_CREATE is needed because the reserved file already exists. The caller releases the
        // storage.
        if (!made() || FAILED(StgCreateDocfile(mWideName, temporaryStorageMode | STGM_CREATE, 0, &storage)))
            return nullptr;
        return storage;
    }

private:
    OLECHAR mWideName[MAX_PATH] = {};
    std::string mName;
};

// Asks the buffer directly, so an end-of-file or fail flag on the stream does not matter. Bytes
// that were in out beforehand count as well.
bool hasData(std::stringstream& out)
{
    const std::streampos end = out.rdbuf()->pubseekoff(0, std::ios::end, std::ios::out);
    return end != std::streampos(-1) && end > 0;
}

} // namespace

void ExportUtility::exportEmbeddedObject(IDispatch* object, std::stringstream& out)
{
    IPersistStorage* persist = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) || !persist)
        return;
    TemporaryFile file;
    IStorage* storage = file.createStorage();
    // The storage is transacted: the saved object reaches the file with the
    // commit.
    if (storage && SUCCEEDED(OleSave(persist, storage, FALSE)) && SUCCEEDED(storage->Commit(STGC_DEFAULT)))
        Utility::ExportUtility::loadFileIntoStream(file.name(), out);
    // Only now, after the file was read: STGM_DELETEONRELEASE deletes it with the last reference.
    if (storage)
        storage->Release();
    persist->Release();
}

// Builds an object from the clipboard's data in a storage of its own and reads the bytes back from
// there. False means that out holds nothing, upon which the embedded-object exporter turns to the
// metafile.
bool ExportUtility::exportEmbeddedObjectFromClipboard(std::stringstream& out, const StreamDataFormatType& format,
                                                      const char* streamName)
{
    IDataObject* data = nullptr;
    if (FAILED(OleGetClipboard(&data)) || !data)
        return false;
    const bool whole = format == Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE;
    TemporaryFile file;
    IStorage* storage = nullptr;
    // Only the whole export reads the file by its name; otherwise a null name lets Windows choose
    // one, and the stream is taken from the open storage.
    if (whole)
        storage = file.createStorage();
    else if (FAILED(StgCreateDocfile(nullptr, temporaryStorageMode | STGM_CREATE, 0, &storage)))
        storage = nullptr;

    IOleObject* object = nullptr;
    if (storage
        && SUCCEEDED(OleCreateFromData(data, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, storage,
                                       reinterpret_cast<void**>(&object)))
        && SUCCEEDED(storage->Commit(STGC_DEFAULT))) {
        if (whole) {
            Utility::ExportUtility::loadFileIntoStream(file.name(), out);
        } else {
            // The settings are made right before exportObjectData(), which applies and clears
            // them. MDLSK loses its first four bytes; QLN is stripped and goes through
            // findAndCut() with the two patterns. The Utility prefix matters, as plain
            // ExportUtility is this class itself here.
            if (format == Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK) {
                Utility::ExportUtility::setBytesToSkip(4);
            } else if (format == Plugins::Base::Engine::STREAM_DATA_FORMAT_QLN) {
                Utility::ExportUtility::setRemoveNonprintableCharacters(true);
                Utility::ExportUtility::setFrontPattern("<?xml");
                Utility::ExportUtility::setEndPattern("</cml>");
            }
            Utility::ExportUtility::exportObjectData(storage, out, streamName);
        }
    }
    if (object)
        object->Release();
    // Emptying the user's clipboard is intended: Word's copy already replaced
    // what the user had there, and the object is not left behind.
    clearClipboard();
    if (storage)
        storage->Release();
    data->Release();
    return hasData(out);
}

bool ExportUtility::exportImageFromClipboard(std::stringstream& out)
{
    HBITMAP bitmap = nullptr;
    if (!getClipboardBitmap(&bitmap, nullptr) || !bitmap)
        return false;
    // On failure the clipboard keeps its content; the copied bitmap is ours and is deleted on both
    // paths.
    if (!Utility::ExportUtility::exportBitmap(bitmap, out)) {
        DeleteObject(bitmap);
        return false;
    }
    // The picture was copied for this export: the clipboard is emptied.
    clearClipboard();
    DeleteObject(bitmap);
    return true;
}

// Gives the caller a bitmap of its own to delete. The handle from GetClipboardData belongs to the
// clipboard and is valid only while that is open, so the pixels are copied before
// CloseClipboard(). On failure bitmap and size stay unwritten.
bool ExportUtility::getClipboardBitmap(HBITMAP* bitmap, SIZE* size)
{
    if (!OpenClipboard(nullptr))
        return false;
    HBITMAP source = nullptr;
    if (IsClipboardFormatAvailable(CF_BITMAP))
        source = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP description{};
    if (!source || GetObjectW(source, sizeof(BITMAP), &description) == 0) {
        CloseClipboard();
        return false;
    }
    const int width = description.bmWidth;
    const int height = description.bmHeight;
    HDC screen = GetDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen, width, height);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    if (copy && from && to) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, copy);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                SetPixel(to, x, y, GetPixel(from, x, y));
        // Both bitmaps have to leave their DCs before the DCs are deleted.
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    } else if (copy) {
        DeleteObject(copy);
        copy = nullptr;
    }
    if (from)
        DeleteDC(from);
    if (to)
        DeleteDC(to);
    if (screen)
        ReleaseDC(nullptr, screen);
    CloseClipboard();
    if (!copy)
        return false;
    *bitmap = copy;
    if (size) {
        size->cx = width;
        size->cy = height;
    }
    return true;
}

void ExportUtility::clearClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

void ExportUtility::destroy()
{
    EscapeRecordProcessorFactory::destroy();
}

namespace {

// Hands the metafile's records to the processor through the callback; true
// when out got data.
bool process(unsigned char* bits, unsigned long size, std::stringstream& out, int recordId, ENHMFENUMPROC callback,
             BaseEscapeRecordProcessor* processor)
{
    if (!bits || !processor)
        return false;
    // The processor is shared between exports, so stream, id and counter are set anew each time.
    processor->setStream(&out);
    processor->setRecordId(recordId);
    processor->restartRecordCounter();
    // SetEnhMetaFileBits copies the bits, so the caller still owns and frees them.
    if (HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(size), bits)) {
        EnumEnhMetaFile(nullptr, metafile, callback, processor, nullptr);
        DeleteEnhMetaFile(metafile);
    }
    // out belongs to the caller: without a stream, check() refuses records until the next export.
    processor->setStream(nullptr);
    return hasData(out);
}

// Behind a comment record's type, size and data length.
const DWORD commentHeaderSize = 12;

} // namespace

bool ExportUtility::exportEmbeddedObjectFromEnhMetaFileBits(unsigned char* bits, unsigned long& size,
                                                            std::stringstream& out, const StreamDataFormatType& format,
                                                            int recordId)
{
    // The other formats have no comment-record processor; BMP would get one made for another
    // record type.
    const bool comments = format == Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX
                          || format == Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK;
    return comments && process(bits, size, out, recordId, cbEnhMetaFile, EscapeRecordProcessorFactory::create(format));
}

bool ExportUtility::exportImageFromEnhMetaFileBits(unsigned char* bits, unsigned long& size, std::stringstream& out,
                                                   int recordId)
{
    return process(bits, size, out, recordId, cbEnhMetaFileImage,
                   EscapeRecordProcessorFactory::create(Plugins::Base::Engine::STREAM_DATA_FORMAT_BMP));
}

int CALLBACK ExportUtility::cbEnhMetaFile(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM processor)
{
    auto* target = reinterpret_cast<BaseEscapeRecordProcessor*>(processor);
    // The strict comparison leaves at least one byte of data: a record of 100 bytes passes on 88.
    if (record && target && record->iType == EMR_GDICOMMENT && record->nSize > commentHeaderSize) {
        // The record's bytes stay the metafile's; the processor only reads them.
        auto* bytes = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(record));
        target->processRecordBuffer(bytes + commentHeaderSize, record->nSize - commentHeaderSize);
    }
    // Nonzero keeps the enumeration going; 0 would stop it at this record.
    return 1;
}

int CALLBACK ExportUtility::cbEnhMetaFileImage(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM processor)
{
    // process() passed a base pointer, so the value goes back to that type first. The downcast
    // holds because this callback is paired only with the BMP processor.
    auto* target = static_cast<BitmapEscapeRecordProcessor*>(reinterpret_cast<BaseEscapeRecordProcessor*>(processor));
    if (record && target && record->iType == EMR_STRETCHDIBITS && record->nSize >= sizeof(EMRSTRETCHDIBITS))
        target->processRecord(reinterpret_cast<const EMRSTRETCHDIBITS*>(record));
    return 1;
}

} // namespace Implementation
} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
