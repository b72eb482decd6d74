#pragma once

#include <objbase.h>
#include <oleauto.h>

// A single-threaded apartment for the calling thread, counted like
// CoInitializeEx.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
