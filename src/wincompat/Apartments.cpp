/*
 * Keeps COM and OLE initialisation counts for each thread. The record is thread_local, so no lock
 * is needed and threads do not affect each other. OleInitialize builds on CoInitializeEx and
 * raises both counts; OleUninitialize lowers both.
 */
#include <ole2.h>
#include <wincompat/Apartment.h>

namespace {

struct ThreadState {
    WinCompat::Apartment apartment = WinCompat::Apartment::None;
    int comCount = 0;
    int oleCount = 0;
    int oleUninitializeCalls = 0;
};

ThreadState& state()
{
    thread_local ThreadState current;
    return current;
}

} // namespace

HRESULT CoInitializeEx(LPVOID, DWORD model)
{
    ThreadState& thread = state();
    const WinCompat::Apartment wanted =
        (model & COINIT_APARTMENTTHREADED) ? WinCompat::Apartment::SingleThreaded : WinCompat::Apartment::MultiThreaded;
    // The first call fixes the apartment until the count is back at 0. Later calls with the same
    // model return S_FALSE and still need their own CoUninitialize; a different model fails and
    // leaves the count alone.
    if (thread.comCount == 0) {
        thread.apartment = wanted;
        thread.comCount = 1;
        return S_OK;
    }
    if (thread.apartment != wanted)
        return RPC_E_CHANGED_MODE;
    ++thread.comCount;
    return S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    ThreadState& thread = state();
    if (thread.comCount == 0)
        return;
    if (--thread.comCount == 0)
        thread.apartment = WinCompat::Apartment::None;
}

HRESULT OleInitialize(LPVOID)
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(result))
        ++state().oleCount;
    return result;
}

void OleUninitialize()
{
    ThreadState& thread = state();
    // Surplus calls are ignored and do not show up in oleUninitializeCalls.
    if (thread.oleCount == 0)
        return;
    --thread.oleCount;
    ++thread.oleUninitializeCalls;
    CoUninitialize();
}

namespace WinCompat {

Apartment currentApartment()
{
    return state().apartment;
}

int comInitCount()
{
    return state().comCount;
}

int oleInitCount()
{
    return state().oleCount;
}

int oleUninitializeCalls()
{
    return state().oleUninitializeCalls;
}

} // namespace WinCompat
