/*
 * Provides a clipboard inside the process, shared by its threads. One record behind a mutex holds
 * a bitmap, memory blocks by format number and an optional embedded object. Reading, setting or
 * emptying it through the Win32-style calls requires the calling thread to have opened it, while
 * copyToClipboard only requires that no other thread has. OleGetClipboard takes a snapshot as a
 * ClipboardData, which returns the bitmap through GetData and writes the object into the caller's
 * storage through GetDataHere.
 */
#include "GdiObjects.h"
#include "Utf16.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <ole2.h>
#include <thread>
#include <wincompat/Clipboard.h>
#include <wincompat/ComObject.h>
#include <windows.h>

namespace {

using WinCompat::ClipboardObject;

struct Clipboard {
    // Held for the length of one call. Possession between OpenClipboard and CloseClipboard is
    // recorded in open and holder instead.
    std::mutex lock;
    bool open = false;
    // Meaningful only while open is true.
    std::thread::id holder;
    HBITMAP bitmap = nullptr;                      // CF_BITMAP, owned
    std::map<UINT, HGLOBAL> blocks;                // other formats, owned
    // Shared and const, so snapshots can keep using the object after the clipboard is emptied.
    std::shared_ptr<const ClipboardObject> object; // "Embed Source"
    std::map<std::u16string, UINT> registered;
};

Clipboard& clipboard()
{
    static Clipboard board;
    return board;
}

// Like the other helpers that take the board, this expects the caller to hold the lock.
bool heldByOther(const Clipboard& board)
{
    return board.open && board.holder != std::this_thread::get_id();
}

bool heldByThisThread(const Clipboard& board)
{
    return board.open && board.holder == std::this_thread::get_id();
}

// Frees the contents but keeps the registered names, so format numbers that callers remember stay
// valid.
void emptyHeld(Clipboard& board)
{
    if (board.bitmap)
        DeleteObject(board.bitmap);
    board.bitmap = nullptr;
    for (auto& entry : board.blocks)
        GlobalFree(entry.second);
    board.blocks.clear();
    board.object.reset();
}

UINT registerFormat(Clipboard& board, const std::u16string& name)
{
    auto found = board.registered.find(name);
    if (found != board.registered.end())
        return found->second;
    // Names are not removed, so the map's size yields an unused number: the first name gets
    // 0xC000, the third 0xC002.
    const UINT format = 0xC000 + UINT(board.registered.size());
    board.registered.emplace(name, format);
    return format;
}

void appendDword(std::string& out, DWORD value)
{
    // Lowest byte first, whatever the host's order: 0x00000A03 becomes 03 0A 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += char((value >> shift) & 0xFF);
}

// A length-prefixed string with its NUL, or a length of 0 when empty.
void appendAnsi(std::string& out, const std::string& text)
{
    // The length counts the terminator: "abc" is written as 4, followed by four bytes.
    appendDword(out, text.empty() ? 0 : DWORD(text.size() + 1));
    if (!text.empty())
        out.append(text.c_str(), text.size() + 1);
}

void appendUnicode(std::string& out, const std::u16string& text)
{
    // The length counts UTF-16 units rather than bytes: "ab" is written as 3, followed by six
    // bytes.
    appendDword(out, text.empty() ? 0 : DWORD(text.size() + 1));
    if (text.empty())
        return;
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    out.append(2, '\0');
}

// The "\1CompObj" stream of an embedded object: header with the class, the
// user type, no clipboard format, the ProgID, then the Unicode part.
std::string compObjStream(const ClipboardObject& object)
{
    std::string out;
    appendDword(out, 0xFFFE0001);
    appendDword(out, 0x00000A03);
    appendDword(out, 0xFFFFFFFF);
    out.append(reinterpret_cast<const char*>(&object.clsid), sizeof(CLSID));
    appendAnsi(out, object.userType);
    appendDword(out, 0);
    appendAnsi(out, object.progId);
    appendDword(out, 0x71B239F4);
    appendUnicode(out, WinCompat::fromUtf8(object.userType));
    appendDword(out, 0);
    appendDword(out, 0);
    return out;
}

HRESULT writeStream(IStorage* storage, const std::u16string& name, const std::string& bytes)
{
    IStream* stream = nullptr;
    HRESULT result =
        storage->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(result))
        return result;
    ULONG written = 0;
    result = stream->Write(bytes.data(), ULONG(bytes.size()), &written);
    stream->Release();
    // A short write is a failure even if the stream itself reported success.
    return SUCCEEDED(result) && written != bytes.size() ? STG_E_WRITEFAULT : result;
}

// What OleGetClipboard hands out: the clipboard as it was when asked.
class ClipboardData final : public WinCompat::ComObject<IDataObject> {
public:
    // Either pointer may be null, in which case that format is not offered. The format number is
    // passed in so that later queries need not lock the clipboard.
    ClipboardData(std::shared_ptr<const ClipboardObject> object, std::unique_ptr<WinCompat::BitmapPixels> picture,
                  UINT embedSource)
        : ComObject({IID_IDataObject}), mObject(std::move(object)), mPicture(std::move(picture)),
          mEmbedSource(embedSource)
    {
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        *medium = STGMEDIUM();
        // Success for CF_BITMAP also guarantees that mPicture is not null, which the code below
        // relies on.
        const HRESULT offered = QueryGetData(format);
        if (FAILED(offered))
            return offered;
        if (format->cfFormat != CF_BITMAP)
            return DV_E_FORMATETC; // an object only goes into the caller's storage
        // Each call makes a new bitmap that belongs to the caller. As pUnkForRelease is null,
        // ReleaseStgMedium will delete it.
        medium->tymed = TYMED_GDI;
        medium->hBitmap = WinCompat::makeBitmap(*mPicture);
        return medium->hBitmap ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        if (format->cfFormat != mEmbedSource || !mObject)
            return DV_E_FORMATETC;
        // Here tymed describes the medium the caller supplied, so it must match exactly; in a
        // FORMATETC it is a mask of acceptable media.
        if (medium->tymed != TYMED_ISTORAGE || !medium->pstg)
            return DV_E_TYMED;
        IStorage* storage = medium->pstg;
        HRESULT result = WriteClassStg(storage, mObject->clsid);
        if (SUCCEEDED(result))
            result = writeStream(storage, u"\1CompObj", compObjStream(*mObject));
        // Stops at the first failure; whatever was written before it stays in the storage.
        for (const auto& stream : mObject->streams) {
            if (FAILED(result))
                break;
            result = writeStream(storage, stream.first, stream.second);
        }
        return result;
    }

    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        if (format->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        // A format that is present but requested in the wrong medium gives DV_E_TYMED, so callers
        // can tell it from a missing format.
        if (format->cfFormat == mEmbedSource && mObject)
            return (format->tymed & TYMED_ISTORAGE) ? S_OK : DV_E_TYMED;
        if (format->cfFormat == CF_BITMAP && mPicture)
            return (format->tymed & TYMED_GDI) ? S_OK : DV_E_TYMED;
        return DV_E_FORMATETC;
    }

    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* canonical) override
    {
        if (canonical)
            canonical->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override
    {
        if (formats)
            *formats = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) override
    {
        if (advises)
            *advises = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    // Private, so the object cannot live on the stack or be deleted directly by code outside the
    // class.
    ~ClipboardData() override = default;

    std::shared_ptr<const ClipboardObject> mObject;
    std::unique_ptr<WinCompat::BitmapPixels> mPicture;
    UINT mEmbedSource;
};

} // namespace

BOOL OpenClipboard(HWND)
{
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    // The holding thread may open again, but this is not counted: a single CloseClipboard ends its
    // hold.
    if (heldByOther(board)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    board.open = true;
    board.holder = std::this_thread::get_id();
    return TRUE;
}

BOOL CloseClipboard()
{
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    if (!heldByThisThread(board)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    // Closing gives up the hold and leaves the contents in place.
    board.open = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    if (!heldByThisThread(board)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    emptyHeld(board);
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    if (format == CF_BITMAP)
        return board.bitmap != nullptr;
    // The embedded object is not kept among the blocks, so its format is checked separately. The
    // clipboard need not be open for this query.
    if (board.object && format == registerFormat(board, u"Embed Source"))
        return TRUE;
    return board.blocks.count(format) ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format)
{
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    if (!heldByThisThread(board)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // The clipboard keeps ownership of the returned handle. The caller must not free it, and it
    // becomes invalid once the contents are emptied or replaced.
    if (format == CF_BITMAP)
        return board.bitmap;
    auto found = board.blocks.find(format);
    return found == board.blocks.end() ? nullptr : found->second;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    if (!heldByThisThread(board)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Null data, which asks for delayed rendering on Windows, is rejected here.
    if (!data || format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (format == CF_BITMAP) {
        // Ownership passes to the clipboard only when the call succeeds. Setting the handle
        // already stored must not free it, or the clipboard would keep a dead handle.
        if (board.bitmap && board.bitmap != data)
            DeleteObject(board.bitmap);
        board.bitmap = static_cast<HBITMAP>(data);
    } else {
        auto found = board.blocks.find(format);
        if (found != board.blocks.end() && found->second != data)
            GlobalFree(found->second);
        board.blocks[format] = data;
    }
    return data;
}

UINT RegisterClipboardFormatW(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    return registerFormat(board, name);
}

HRESULT OleGetClipboard(LPDATAOBJECT* data)
{
    if (!data)
        return E_INVALIDARG;
    *data = nullptr;
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    std::unique_ptr<WinCompat::BitmapPixels> picture;
    // The pixels are copied under the lock, so later changes do not reach the snapshot. If they
    // cannot be read the whole call fails, even when an embedded object is present.
    if (board.bitmap) {
        picture.reset(new (std::nothrow) WinCompat::BitmapPixels);
        if (!picture || !WinCompat::readBitmap(board.bitmap, *picture))
            return CLIPBRD_E_BAD_DATA;
    }
    *data = new (std::nothrow) ClipboardData(board.object, std::move(picture), registerFormat(board, u"Embed Source"));
    return *data ? S_OK : E_OUTOFMEMORY;
}

namespace WinCompat {

bool copyToClipboard(const ClipboardObject* object, const ClipboardPicture* picture)
{
    // The bitmap is made before the lock is taken and before anything is emptied, so a failure
    // here leaves the old contents intact.
    HBITMAP bitmap = nullptr;
    if (picture) {
        BitmapPixels pixels{picture->width, picture->height, picture->pixels};
        bitmap = makeBitmap(pixels);
        if (!bitmap)
            return false;
    }
    Clipboard& board = clipboard();
    std::lock_guard<std::mutex> guard(board.lock);
    if (heldByOther(board)) {
        // The clipboard has not taken over the bitmap yet, so it must be deleted here.
        if (bitmap)
            DeleteObject(bitmap);
        return false;
    }
    // With both arguments null the call simply empties the clipboard.
    emptyHeld(board);
    board.bitmap = bitmap;
    // Stores a copy, so the caller may change or destroy its own object afterwards.
    if (object)
        board.object = std::make_shared<const ClipboardObject>(*object);
    return true;
}

UINT embedSourceFormat()
{
    // Takes the clipboard lock, which is not recursive. Code that already holds it must call
    // registerFormat directly, as OleGetClipboard does.
    return RegisterClipboardFormatW(u"Embed Source");
}

} // namespace WinCompat
