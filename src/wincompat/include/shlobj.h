#pragma once

// Known folders: CSIDL_APPDATA is the folder named by the environment
// variable APPDATA; without it the folder cannot be found.

#include <wincompat/Win32Types.h>

#define CSIDL_APPDATA 0x001a
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
