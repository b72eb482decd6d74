// The module of regbridge and its exports.

#include "RegistryHelper.h"

#include <cwctype>

class CregbridgeModule : public ATL::CAtlDllModuleT<CregbridgeModule> {
public:
    DECLARE_LIBID(LIBID_regbridgeLib)
    DECLARE_REGISTRY_APPID_RESOURCEID(IDR_REGBRIDGE, "{6F590FDA-8DE1-4FC3-891A-B21F5A26613E}")
};

// ATL's module constructor records this one global object for the library's own use, so it has to
// exist before any class object is requested.
CregbridgeModule _AtlModule;

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return _AtlModule.DllMain(reason, reserved);
}
#endif

STDAPI DllCanUnloadNow()
{
    return _AtlModule.DllCanUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _AtlModule.DllGetClassObject(rclsid, riid, ppv);
}

namespace {

// Registration runs in the system's default locale.
HRESULT registerServer(bool doRegister)
{
#ifdef _WIN32
    // The locale belongs to the calling thread, so it is saved here and put back whatever the
    // result of the registration.
    const LCID saved = GetThreadLocale();
    SetThreadLocale(GetSystemDefaultLCID());
#endif
    const HRESULT hr = doRegister ? _AtlModule.DllRegisterServer() : _AtlModule.DllUnregisterServer();
#ifdef _WIN32
    SetThreadLocale(saved);
#endif
    return hr;
}

// True only for the whole word in any letter case: 'U' (0x55) | 0x20 gives 'u' (0x75). A longer
// text such as "users" fails the final end check.
bool isUserCommand(LPCWSTR commandLine)
{
    const WCHAR user[] = {u'u', u's', u'e', u'r', 0};
    if (!commandLine)
        return false;
    std::size_t i = 0;
    for (; user[i]; ++i)
        if (!commandLine[i] || (commandLine[i] | 0x20) != user[i])
            return false;
    return commandLine[i] == 0;
}

} // namespace

STDAPI DllRegisterServer()
{
    return registerServer(true);
}

STDAPI DllUnregisterServer()
{
    return registerServer(false);
}

STDAPI DllInstall(BOOL bInstall, LPCWSTR pszCmdLine)
{
    // Has to come before either branch, since it redirects ATL's registry writes and removals to
    // the current user's classes.
    if (isUserCommand(pszCmdLine))
        ATL::AtlSetPerUserRegistration(true);
    if (!bInstall)
        return DllUnregisterServer();
    const HRESULT hr = DllRegisterServer();
    // A registration that failed halfway is taken back, but the caller still gets the first
    // failure, not the result of the cleanup.
    if (FAILED(hr))
        DllUnregisterServer();
    return hr;
}
