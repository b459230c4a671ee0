#pragma once

namespace ZEV {

// The one process-wide instance of T, created on the first call of get() and
// never destroyed (no destructor runs at exit, so a thread it owns is never
// joined from a static destructor). get() is deliberately not inline: its
// definition (shell/SingletonGet.h) is instantiated in exactly one source file
// of the library, which keeps one instance per process however many modules
// include this header. A creation that throws reaches the caller that tried
// it; the next call tries again.
template <typename T>
class Singleton {
public:
    Singleton() = delete;
    static T* get();
};

} // namespace ZEV
