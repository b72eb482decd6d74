#pragma once

// The screen's device context and one clipboard for the process. The
// clipboard owns what SetClipboardData gives it and frees it when emptied.

#include <windef.h>

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC hdc);

// One thread at a time holds the clipboard open; the others fail to open it.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
HANDLE GetClipboardData(UINT format);
HANDLE SetClipboardData(UINT format, HANDLE data);
UINT RegisterClipboardFormatW(LPCWSTR name);
