/*
 * Reverses a value's bytes, so 01 02 03 04 becomes 04 03 02 01.
 */
#include "batch/imageanalysis/ChangeByteOrder.h"

#include <algorithm>

void ChangeByteOrder(void* p, unsigned long length)
{
    if (!p || length < 2)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(p);
    std::reverse(bytes, bytes + length);
}
