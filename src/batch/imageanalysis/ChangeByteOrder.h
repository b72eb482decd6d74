#pragma once

// Reverses the length bytes at p in place; nothing for a null pointer. The
// structure-table and superatom files call it on every integer they write or
// read, so on a little-endian host those files hold big-endian integers.
void ChangeByteOrder(void* p, unsigned long length);
