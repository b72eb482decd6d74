#pragma once

// Handles the stand-in gives out point at its own objects. A table of the
// live ones lets a stale or foreign handle be refused rather than followed;
// the caller holds the lock that guards the table.

#include <set>

namespace WinCompat {

template <typename T> class LiveHandles {
public:
    T* find(const void* handle) const
    {
        auto* object = static_cast<T*>(const_cast<void*>(handle));
        return mLive.count(object) ? object : nullptr;
    }
    void add(T* object) { mLive.insert(object); }
    bool remove(T* object) { return mLive.erase(object) > 0; }

private:
    std::set<T*> mLive;
};

} // namespace WinCompat
