#pragma once

// The stand-in's class registry: CLSIDFromProgID and CoCreateInstance find
// only the classes a test registers here.

#include <functional>
#include <objbase.h>

namespace WinCompat {

// Makes a new object and hands out its interface riid, as
// IClassFactory::CreateInstance would.
using ClassFactory = std::function<HRESULT(REFIID riid, void** object)>;

// Replaces an entry of the same class identifier. contexts is the CLSCTX
// set the class answers to.
void registerClass(const OLECHAR* progId, const CLSID& clsid, DWORD contexts, ClassFactory factory);
void unregisterClass(const CLSID& clsid);
void clearClasses();

} // namespace WinCompat
