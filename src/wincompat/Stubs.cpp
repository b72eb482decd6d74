#include <fileapi.h>
#include <ole2.h>
#include <olectl.h>
#include <wincompat/Clipboard.h>
#include <windows.h>

HRESULT CreateStreamOnHGlobal(HGLOBAL, BOOL, LPSTREAM* stream)
{
    if (stream)
        *stream = nullptr;
    return E_NOTIMPL;
}
HRESULT GetHGlobalFromStream(LPSTREAM, HGLOBAL* global)
{
    if (global)
        *global = nullptr;
    return E_NOTIMPL;
}
HGLOBAL GlobalAlloc(UINT, SIZE_T)
{
    return nullptr;
}
LPVOID GlobalLock(HGLOBAL)
{
    return nullptr;
}
BOOL GlobalUnlock(HGLOBAL)
{
    return FALSE;
}
SIZE_T GlobalSize(HGLOBAL)
{
    return 0;
}
HGLOBAL GlobalFree(HGLOBAL memory)
{
    return memory;
}
HRESULT StgCreateDocfile(const WCHAR*, DWORD, DWORD, IStorage** storage)
{
    if (storage)
        *storage = nullptr;
    return E_NOTIMPL;
}
HRESULT WriteClassStg(LPSTORAGE, REFCLSID)
{
    return E_NOTIMPL;
}
HRESULT ReadClassStg(LPSTORAGE, CLSID*)
{
    return E_NOTIMPL;
}
HRESULT OleSave(LPPERSISTSTORAGE, LPSTORAGE, BOOL)
{
    return E_NOTIMPL;
}
HRESULT OleCreateFromData(LPDATAOBJECT, REFIID, DWORD, LPFORMATETC, LPOLECLIENTSITE, LPSTORAGE, LPVOID* object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}
HRESULT OleGetClipboard(LPDATAOBJECT* data)
{
    if (data)
        *data = nullptr;
    return E_NOTIMPL;
}
void ReleaseStgMedium(LPSTGMEDIUM) { }
HRESULT OleCreatePictureIndirect(LPPICTDESC, REFIID, BOOL, LPVOID* picture)
{
    if (picture)
        *picture = nullptr;
    return E_NOTIMPL;
}
HDC GetDC(HWND)
{
    return nullptr;
}
int ReleaseDC(HWND, HDC)
{
    return 0;
}
BOOL OpenClipboard(HWND)
{
    return FALSE;
}
BOOL CloseClipboard()
{
    return FALSE;
}
BOOL EmptyClipboard()
{
    return FALSE;
}
BOOL IsClipboardFormatAvailable(UINT)
{
    return FALSE;
}
HANDLE GetClipboardData(UINT)
{
    return nullptr;
}
HANDLE SetClipboardData(UINT, HANDLE)
{
    return nullptr;
}
UINT RegisterClipboardFormatW(LPCWSTR)
{
    return 0;
}
HDC CreateCompatibleDC(HDC)
{
    return nullptr;
}
BOOL DeleteDC(HDC)
{
    return FALSE;
}
HGDIOBJ SelectObject(HDC, HGDIOBJ)
{
    return nullptr;
}
BOOL DeleteObject(HGDIOBJ)
{
    return FALSE;
}
int GetObjectW(HANDLE, int, LPVOID)
{
    return 0;
}
HBITMAP CreateCompatibleBitmap(HDC, int, int)
{
    return nullptr;
}
COLORREF GetPixel(HDC, int, int)
{
    return CLR_INVALID;
}
COLORREF SetPixel(HDC, int, int, COLORREF)
{
    return CLR_INVALID;
}
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, DWORD, const void*, const BITMAPINFO*, UINT)
{
    return nullptr;
}
HENHMETAFILE SetEnhMetaFileBits(UINT, const BYTE*)
{
    return nullptr;
}
UINT GetEnhMetaFileBits(HENHMETAFILE, UINT, LPBYTE)
{
    return 0;
}
BOOL EnumEnhMetaFile(HDC, HENHMETAFILE, ENHMFENUMPROC, LPVOID, const RECT*)
{
    return FALSE;
}
BOOL DeleteEnhMetaFile(HENHMETAFILE)
{
    return FALSE;
}
UINT GetTempFileNameW(LPCWSTR, LPCWSTR, UINT, LPWSTR)
{
    return 0;
}

namespace WinCompat {

bool copyToClipboard(const ClipboardObject*, const ClipboardPicture*)
{
    return false;
}
UINT embedSourceFormat()
{
    return 0;
}

} // namespace WinCompat
