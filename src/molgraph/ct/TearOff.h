#pragma once

#include <memory>

namespace CT {

// An owned store allocated on first use. Copies copy the store (or nothing);
// operator-> creates a default store when there is none, also when const.
template <typename T>
class TearOff {
public:
    TearOff() = default;
    explicit TearOff(const T& value) : mpStore(new T(value)) {}
    TearOff(const TearOff& other) : mpStore(other.mpStore ? new T(*other.mpStore) : nullptr) {}
    TearOff(TearOff&&) noexcept = default;
    TearOff& operator=(const TearOff& other)
    {
        if (this != &other)
            mpStore.reset(other.mpStore ? new T(*other.mpStore) : nullptr);
        return *this;
    }
    TearOff& operator=(TearOff&&) noexcept = default;
    ~TearOff() = default;

    explicit operator bool() const { return static_cast<bool>(mpStore); }

    T* operator->() const
    {
        if (!mpStore)
            mpStore.reset(new T());
        return mpStore.get();
    }
    T& operator*() const { return *operator->(); }

    // The store, or null; never creates one.
    T* get() const { return mpStore.get(); }
    void reset() { mpStore.reset(); }

private:
    mutable std::unique_ptr<T> mpStore;
};

} // namespace CT
