#pragma once

// The Linux stand-in for the Windows headers the office plug-ins include.

#include <winbase.h>
#include <windef.h>
#include <wingdi.h>
#include <winuser.h>
#include <winerror.h>
#include <winnls.h>
#include <wtypes.h>
#include <fileapi.h>
#include <winreg.h>
#include <wincompat/EventLog.h>
#include <wincompat/WideTime.h>

#ifndef WIN32_LEAN_AND_MEAN
#include <ole2.h>
#endif
