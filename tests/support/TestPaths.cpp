/*
 * Hands out the source and build paths fixed at compile time.
 */
#include "TestPaths.h"

namespace talvo_test {

const char* sourceDir()
{
    return TALVO_SOURCE_PATH;
}

const char* binaryDir()
{
    return TALVO_BINARY_PATH;
}

} // namespace talvo_test
