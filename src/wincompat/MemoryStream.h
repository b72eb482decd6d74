#pragma once

// Streams over bytes in memory, shared by the global-memory streams and the
// streams of storages.

#include <memory>
#include <objidl.h>
#include <string>
#include <vector>

namespace WinCompat {

using Bytes = std::vector<BYTE>;

// A new stream at position 0 over the bytes. name is what Stat reports
// (none when empty); mode is its STGM access (STGM_READ refuses writes);
// keeper is held as long as the stream or a clone lives.
IStream* makeMemoryStream(std::shared_ptr<Bytes> bytes, std::u16string name, DWORD mode, HGLOBAL global,
                          std::shared_ptr<void> keeper);

// An element's name as Stat hands it out, in memory from CoTaskMemAlloc;
// false when that fails.
bool giveStatName(const std::u16string& name, STATSTG& status);

} // namespace WinCompat
