#pragma once
#include "shell/Singleton.h"

// Include only in the one source file that instantiates Singleton<T> for a
// given T (template class ZEV::Singleton<T>;).

namespace ZEV {

template <typename T>
T* Singleton<T>::get()
{
    // Initialised once, thread-safe; a throwing new leaves it uninitialised
    // and the next caller retries. Never deleted on purpose.
    static T* const instance = new T;
    return instance;
}

} // namespace ZEV
