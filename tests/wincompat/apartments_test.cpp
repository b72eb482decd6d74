/*
 * Checks how COM and OLE initialisation is counted per thread and which threading model a thread
 * ends up with. The cases run on short-lived threads, because a model chosen on the main thread
 * would leak into whatever runs there next.
 */
#include <gtest/gtest.h>
#include <thread>
#include <wincompat/Apartment.h>
#include <windows.h>

namespace {

using WinCompat::Apartment;

// Each case runs on a thread of its own: the model belongs to the thread.
template <typename Body> void onNewThread(Body body)
{
    // Joining at once keeps the cases sequential and lets the body capture locals by reference.
    std::thread thread(body);
    thread.join();
}

TEST(Apartments, OleInitializeCountsASingleThreadedApartment)
{
    onNewThread([] {
        EXPECT_EQ(WinCompat::currentApartment(), Apartment::None);
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        // S_FALSE is still a success: it says the thread was already initialised, and it needs its
        // own OleUninitialize.
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        EXPECT_EQ(WinCompat::currentApartment(), Apartment::SingleThreaded);
        EXPECT_EQ(WinCompat::oleInitCount(), 2);
        OleUninitialize();
        OleUninitialize();
        EXPECT_EQ(WinCompat::oleUninitializeCalls(), 2);
        EXPECT_EQ(WinCompat::currentApartment(), Apartment::None);
        // An unbalanced call changes nothing.
        OleUninitialize();
        EXPECT_EQ(WinCompat::oleUninitializeCalls(), 2);
        EXPECT_EQ(WinCompat::comInitCount(), 0);
    });
}

TEST(Apartments, AThreadKeepsItsFirstModel)
{
    // When ole is set the second call is OleInitialize, and the second model is not used.
    struct Case {
        const char* what;
        DWORD first;
        bool ole;
        DWORD second;
        HRESULT result;
    };
    const Case cases[] = {
        {"multi then OLE", COINIT_MULTITHREADED, true, 0, RPC_E_CHANGED_MODE},
        {"multi then single", COINIT_MULTITHREADED, false, COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE},
        {"single then multi", COINIT_APARTMENTTHREADED, false, COINIT_MULTITHREADED, RPC_E_CHANGED_MODE},
        {"single then OLE", COINIT_APARTMENTTHREADED, true, 0, S_FALSE},
        {"multi then multi", COINIT_MULTITHREADED, false, COINIT_MULTITHREADED, S_FALSE},
    };
    for (const Case& c : cases) {
        onNewThread([&c] {
            ASSERT_EQ(CoInitializeEx(nullptr, c.first), S_OK) << c.what;
            const HRESULT result = c.ole ? OleInitialize(nullptr) : CoInitializeEx(nullptr, c.second);
            EXPECT_EQ(result, c.result) << c.what;
            // A refused call adds nothing, so the count stays at 1; an accepted repeat makes it 2.
            const int expected = result == RPC_E_CHANGED_MODE ? 1 : 2;
            EXPECT_EQ(WinCompat::comInitCount(), expected) << c.what;
            // OLE needs a single-threaded apartment, so it counts after "single then OLE" but not
            // after "multi then OLE".
            EXPECT_EQ(WinCompat::oleInitCount(), c.ole && SUCCEEDED(result) ? 1 : 0) << c.what;
        });
    }
}

TEST(Apartments, ThreadsDoNotShareTheirModel)
{
    onNewThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // The inner thread takes a single-threaded apartment while the outer one is still
        // multithreaded, and neither affects the other.
        onNewThread([] { EXPECT_EQ(OleInitialize(nullptr), S_OK); });
        EXPECT_EQ(WinCompat::currentApartment(), Apartment::MultiThreaded);
        CoUninitialize();
    });
}

} // namespace
