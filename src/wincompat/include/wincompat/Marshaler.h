#pragma once

// The free-threaded marshaler: one process, so it only answers IMarshal
// for the object it is aggregated into. Tests can make its creation fail.

#include <unknwn.h>

extern const IID IID_IMarshal;

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);

namespace WinCompat {

// Every later CoCreateFreeThreadedMarshaler returns result when it is a
// failure; S_OK restores creation.
void failFreeThreadedMarshaler(HRESULT result);

} // namespace WinCompat
