/*
 * Supplies OLE and clipboard entry points that do no work and report failure where they return a
 * result. Callers therefore take their path for an unavailable clipboard or OLE object.
 */
#include <fileapi.h>
#include <ole2.h>
#include <olectl.h>
#include <wincompat/Clipboard.h>
#include <windows.h>

HRESULT OleSave(LPPERSISTSTORAGE, LPSTORAGE, BOOL)
{
    return E_NOTIMPL;
}
HRESULT OleCreateFromData(LPDATAOBJECT, REFIID, DWORD, LPFORMATETC, LPOLECLIENTSITE, LPSTORAGE, LPVOID* object)
{
    // Clears the result as well, so a caller that looks at the pointer instead of the HRESULT
    // finds null.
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
BOOL OpenClipboard(HWND)
{
    // A caller that checks this result stops here, before it tries the other clipboard functions.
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
