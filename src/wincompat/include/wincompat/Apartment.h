#pragma once

// What the stand-in knows of the calling thread's COM state, for tests.

namespace WinCompat {

enum class Apartment { None, SingleThreaded, MultiThreaded };

Apartment currentApartment();
// Successful CoInitializeEx/OleInitialize calls not yet balanced.
int comInitCount();
int oleInitCount();
// OleUninitialize calls that undid an OleInitialize on this thread.
int oleUninitializeCalls();

} // namespace WinCompat
