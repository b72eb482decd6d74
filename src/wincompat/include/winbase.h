#pragma once

#include <winerror.h>

// The calling thread's last error code.
DWORD GetLastError();
void SetLastError(DWORD error);
