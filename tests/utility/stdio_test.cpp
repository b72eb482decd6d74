/*
 * Checks that the wrappers around the C stdio routines return what those routines return, on one
 * temporary file that is written, read back and reopened. The steps share the file position, so
 * inserting or resizing a write shifts the offsets and counts that follow.
 */
#include "utility/StdioHandler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

using Utility::Handlers::StdioHandler;

TEST(StdioHandler, BehavesAsTheWrappedRoutines)
{
    // Cleared first so that the code checked below can only come from this call.
    errno = 0;
    EXPECT_EQ(StdioHandler::fopen("/nonexistent/basekit/file", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(StdioHandler::stopped());

    // A writable array, because mkstemp replaces the X letters in place. The descriptor only
    // reserves the name and is closed before the wrapper opens the file.
    char path[] = "/tmp/basekit-stdio-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);

    FILE* file = StdioHandler::fopen(path, "w+");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(StdioHandler::fputs("ab", file), 0);
    EXPECT_EQ(StdioHandler::fputc('c', file), 'c');
    EXPECT_EQ(StdioHandler::fprintf(file, "%d-%s\n", 42, "x"), 5);
    EXPECT_EQ(StdioHandler::fwrite("line2\n", 1, 6, file), 6u);
    EXPECT_EQ(StdioHandler::fflush(file), 0);
    // 2 + 1 + 5 + 6 = 14 bytes written so far.
    EXPECT_EQ(StdioHandler::ftell(file), 14);

    StdioHandler::rewind(file);
    EXPECT_EQ(StdioHandler::fgetc(file), 'a');
    fpos_t position;
    EXPECT_EQ(StdioHandler::fgetpos(file, &position), 0);
    char line[16];
    EXPECT_EQ(StdioHandler::fgets(line, sizeof(line), file), line);
    EXPECT_STREQ(line, "bc42-x\n");
    // "line2" starts at offset 8, so 9 skips its first letter and leaves 5 of the 14 bytes. Asking
    // for 8 runs into the end of the file, which sets the end mark checked below, and the zeroed
    // rest of the array terminates the string.
    EXPECT_EQ(StdioHandler::fseek(file, 9, SEEK_SET), 0);
    char rest[8] = {};
    EXPECT_EQ(StdioHandler::fread(rest, 1, sizeof(rest), file), 5u);
    EXPECT_STREQ(rest, "ine2\n");
    EXPECT_NE(StdioHandler::feof(file), 0);
    EXPECT_EQ(StdioHandler::ferror(file), 0);
    StdioHandler::clearerr(file);
    EXPECT_EQ(StdioHandler::feof(file), 0);
    EXPECT_EQ(StdioHandler::fseek(file, 0, 99), -1); // bad origin: the routine's failure

    file = StdioHandler::freopen(path, "r", file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(StdioHandler::fgetc(file), 'a');
    EXPECT_EQ(StdioHandler::fclose(file), 0);

    char buffer[16];
    EXPECT_EQ(StdioHandler::sprintf(buffer, "%s=%d", "n", 7), 3);
    EXPECT_STREQ(buffer, "n=7");
    unlink(path);
}
