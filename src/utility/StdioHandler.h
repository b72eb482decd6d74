#pragma once

#include <cstdio>

namespace Utility {
namespace Handlers {

// The C library's buffered file routines, each run under the stop mutex.
// Once the process is stopping every operation fails at once with the
// routine's own failure value, without touching the file.
class StdioHandler {
public:
    static void clearerr(FILE* file);
    static int fclose(FILE* file);
    static int feof(FILE* file);
    static int ferror(FILE* file);
    static int fflush(FILE* file);
    static int fgetc(FILE* file);
    static int fgetpos(FILE* file, fpos_t* position);
    static char* fgets(char* buffer, int size, FILE* file);
    static FILE* fopen(const char* path, const char* mode);
    static int fputc(int character, FILE* file);
    static int fputs(const char* text, FILE* file);
    static unsigned long fread(void* buffer, unsigned long size, unsigned long count, FILE* file);
    static FILE* freopen(const char* path, const char* mode, FILE* file);
    static int fseek(FILE* file, long offset, int origin);
    static long ftell(FILE* file);
    static unsigned long fwrite(const void* data, unsigned long size, unsigned long count, FILE* file);
    static void rewind(FILE* file);
    static int fprintf(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static int sprintf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static bool stopped();
};

} // namespace Handlers
} // namespace Utility
