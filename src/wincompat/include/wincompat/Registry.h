#pragma once

#include <cstddef>

namespace WinCompat {

// Empties every predefined root; handles still open see deleted keys.
void clearRegistry();
// The handles RegOpenKeyExW and RegCreateKeyExW handed out and
// RegCloseKey has not closed yet.
std::size_t openRegistryKeys();

} // namespace WinCompat
