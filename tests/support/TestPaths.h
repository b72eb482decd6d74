// Where a test program finds the source tree and the build tree. Every test
// file gets this header through -include; the two paths are compiled into one
// small library, so that a clone at another path still finds the other test
// files in the compiler cache.
#pragma once

namespace talvo_test {
const char* sourceDir();
const char* binaryDir();
} // namespace talvo_test

#define TALVO_SOURCE_DIR (::talvo_test::sourceDir())
#define TALVO_BINARY_DIR (::talvo_test::binaryDir())
