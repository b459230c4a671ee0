#pragma once

namespace ZEV {

// N objects of T held inside the owner, built with it and destroyed with it.
// No synchronisation: its user publishes elements through its own counters.
template <typename T, unsigned long N>
class Static {
public:
    static_assert(N > 0, "a Static holds at least one element");

    Static() = default;

    T& operator[](unsigned long i) { return items[i]; }
    const T& operator[](unsigned long i) const { return items[i]; }
    static constexpr unsigned long size() { return N; }

private:
    T items[N]{};
};

} // namespace ZEV
