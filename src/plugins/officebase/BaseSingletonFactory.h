#pragma once

namespace Plugins {
namespace Base {
namespace Utility {

// One process-wide object of T for the office plug-ins, made by its first
// user and freed by the program's shutdown through T's destructor.
template <typename T>
class BaseSingletonFactory {
public:
    static T* create()
    {
        if (!mpObject)
            mpObject = new T();
        return mpObject;
    }
    static T* get() { return mpObject; }
    static void destroy()
    {
        delete mpObject;
        mpObject = nullptr;
    }

protected:
    static T* mpObject; // owned; freed by destroy()
};

template <typename T>
T* BaseSingletonFactory<T>::mpObject = nullptr;

} // namespace Utility
} // namespace Base
} // namespace Plugins
