/*
 * Keeps a separate last-error code for each thread, initially ERROR_SUCCESS.
 */
#include <winbase.h>

namespace {

DWORD& lastError()
{
    thread_local DWORD error = ERROR_SUCCESS;
    return error;
}

} // namespace

DWORD GetLastError()
{
    return lastError();
}

void SetLastError(DWORD error)
{
    lastError() = error;
}
