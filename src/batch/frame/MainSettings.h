#pragma once

#include <glib.h>

namespace Utility {
namespace Main {

// Command-line arguments converted to UTF-8, when a program converts them.
template <typename T>
class MainSettingsT {
public:
    // Frees every set entry with g_free, then the array.
    static void shutdown()
    {
        if (mppUtf8Arguments) {
            for (int i = 0; i < mUtf8ArgumentCount; ++i)
                if (mppUtf8Arguments[i])
                    g_free(mppUtf8Arguments[i]);
            delete[] mppUtf8Arguments;
        }
        mppUtf8Arguments = nullptr;
        mUtf8ArgumentCount = 0;
    }

    static char** mppUtf8Arguments; // owned, entries from GLib
    static int mUtf8ArgumentCount;
};

template <typename T>
char** MainSettingsT<T>::mppUtf8Arguments = nullptr;
template <typename T>
int MainSettingsT<T>::mUtf8ArgumentCount = 0;

} // namespace Main
} // namespace Utility
