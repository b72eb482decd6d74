#pragma once

// The Linux stand-in for the Windows headers the office plug-ins include.

#include <winbase.h>
#include <windef.h>
#include <winerror.h>
#include <winnls.h>
#include <wtypes.h>

#ifndef WIN32_LEAN_AND_MEAN
#include <ole2.h>
#endif
