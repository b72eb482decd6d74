/*
 * Runs C library stream calls under a shared guard so that they can be refused. Each wrapper
 * builds the guard first, asks whether it was acquired, and only then forwards its arguments; the
 * guard is a local, so it lives until the library call has returned. A failure value can therefore
 * mean a refusal as well as an error of the library.
 */
#include "utility/StdioHandler.h"

#include "utility/TimeoutHandler.h"

#include <cstdarg>

namespace Utility {
namespace Handlers {

void StdioHandler::clearerr(FILE* file)
{
    TimeoutMutexGuard guard;
    if (guard.acquired())
        ::clearerr(file);
}

int StdioHandler::fclose(FILE* file)
{
    TimeoutMutexGuard guard;
    // After a refusal the stream has not been closed.
    return guard.acquired() ? ::fclose(file) : EOF;
}

int StdioHandler::feof(FILE* file)
{
    TimeoutMutexGuard guard;
    // -1 counts as true, so a loop that reads until feof also ends on a refusal.
    return guard.acquired() ? ::feof(file) : -1;
}

int StdioHandler::ferror(FILE* file)
{
    TimeoutMutexGuard guard;
    // As with feof, a plain truth test takes the refusal for a stream error.
    return guard.acquired() ? ::ferror(file) : -1;
}

int StdioHandler::fflush(FILE* file)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fflush(file) : -1;
}

int StdioHandler::fgetc(FILE* file)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fgetc(file) : -1;
}

int StdioHandler::fgetpos(FILE* file, fpos_t* position)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fgetpos(file, position) : -1;
}

char* StdioHandler::fgets(char* buffer, int size, FILE* file)
{
    TimeoutMutexGuard guard;
    // Null is also the result at end of file; on a refusal the buffer is left as it was.
    return guard.acquired() ? ::fgets(buffer, size, file) : nullptr;
}

FILE* StdioHandler::fopen(const char* path, const char* mode)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fopen(path, mode) : nullptr;
}

int StdioHandler::fputc(int character, FILE* file)
{
    TimeoutMutexGuard guard;
    // putc may be a macro, and a :: in front of it could then fail to compile.
    return guard.acquired() ? putc(character, file) : EOF;
}

int StdioHandler::fputs(const char* text, FILE* file)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fputs(text, file) : EOF;
}

unsigned long StdioHandler::fread(void* buffer, unsigned long size, unsigned long count, FILE* file)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fread(buffer, size, count, file) : 0;
}

FILE* StdioHandler::freopen(const char* path, const char* mode, FILE* file)
{
    TimeoutMutexGuard guard;
    // A refusal leaves file open, whereas the library's freopen closes the old stream even when
    // the new open fails.
    return guard.acquired() ? ::freopen(path, mode, file) : nullptr;
}

int StdioHandler::fseek(FILE* file, long offset, int origin)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fseek(file, offset, origin) : -1;
}

long StdioHandler::ftell(FILE* file)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::ftell(file) : -1;
}

unsigned long StdioHandler::fwrite(const void* data, unsigned long size, unsigned long count, FILE* file)
{
    TimeoutMutexGuard guard;
    return guard.acquired() ? ::fwrite(data, size, count, file) : 0;
}

void StdioHandler::rewind(FILE* file)
{
    TimeoutMutexGuard guard;
    if (guard.acquired())
        ::rewind(file);
}

int StdioHandler::fprintf(FILE* file, const char* format, ...)
{
    TimeoutMutexGuard guard;
    // Leaves before va_start, so no va_end is due on this path.
    if (!guard.acquired())
        return -1;
    va_list arguments;
    va_start(arguments, format);
    const int result = ::vfprintf(file, format, arguments);
    va_end(arguments);
    return result;
}

// The buffer must have room for the whole text and its closing zero, as no size is passed. A
// refusal writes nothing to it, not even that zero.
int StdioHandler::sprintf(char* buffer, const char* format, ...)
{
    TimeoutMutexGuard guard;
    if (!guard.acquired())
        return -1;
    va_list arguments;
    va_start(arguments, format);
    const int result = ::vsprintf(buffer, format, arguments);
    va_end(arguments);
    return result;
}

bool StdioHandler::stopped()
{
    // Asks the mutex class directly, without building a guard.
    return TimeoutMutex::stopped();
}

} // namespace Handlers
} // namespace Utility
