#pragma once

#include <windef.h>
#include <winerror.h>

// The calling thread's last error code.
DWORD GetLastError();
void SetLastError(DWORD error);

// Global memory blocks: a handle names a block, GlobalLock gives its bytes.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// Null on success, the handle when it names no block.
HGLOBAL GlobalFree(HGLOBAL memory);
