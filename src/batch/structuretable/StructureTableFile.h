#pragma once

// Big-endian 4-byte integers in a C file, as the structure-table records
// store them. The reader knows how many bytes are left when the file can
// seek, so that counts read from a file are checked before anything is
// sized by them.

#include <cstdio>

namespace Utility {
class ByteCursor;
}

class StructureTableFileReader {
public:
    // Measures what is left from the current position; a file that cannot
    // seek reads without that check.
    explicit StructureTableFileReader(FILE* file);
    // Reads the bytes in memory from the cursor's position on, moving the
    // cursor along.
    explicit StructureTableFileReader(Utility::ByteCursor& cursor);

    bool readInt(int& value);
    // Whether count records of recordBytes each can still be in the file:
    // false for a negative count or more than is left.
    bool fits(long long count, long long recordBytes) const;
    long long bytesLeft() const { return mBytesLeft; }

private:
    FILE* mpFile; // borrowed
    Utility::ByteCursor* mpCursor = nullptr; // borrowed
    long long mBytesLeft; // -1 when not known
};

void putBigEndianInt(FILE* file, int value);
