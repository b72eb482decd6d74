#pragma once

#include <iterator>
#include <set>

namespace Utility {

// Hands out ids from First upwards. A released id is reused before a new
// one; releasing the highest id lowers the top past any released ids below.
template <typename T, T First>
class IdAllocator {
public:
    T assignId()
    {
        if (!mReleased.empty()) {
            auto last = std::prev(mReleased.end());
            T id = *last;
            mReleased.erase(last);
            return id;
        }
        mHighest = (mHighest < First) ? First : mHighest + 1;
        return mHighest;
    }

    bool revokeId(T id)
    {
        if (id < First || id > mHighest)
            return false;
        if (id == mHighest) {
            mHighest = (mHighest == First) ? First - 1 : mHighest - 1;
            dropTop();
            return true;
        }
        return mReleased.insert(id).second;
    }

    void clearIds()
    {
        mHighest = First - 1;
        mReleased.clear();
    }

    T highestId() const { return mHighest; }
    const std::set<T>& releasedIds() const { return mReleased; }

private:
    void dropTop()
    {
        while (!mReleased.empty() && *std::prev(mReleased.end()) == mHighest) {
            mReleased.erase(std::prev(mReleased.end()));
            mHighest = mHighest - 1;
        }
    }

    T mHighest = First - 1;
    std::set<T> mReleased;
};

} // namespace Utility
