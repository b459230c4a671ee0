#pragma once
// Counts the global operator new calls of a test program. Linking this
// (the test support library) replaces operator new for the program; only
// programs that call one of these functions pull it in.
#include <cstddef>

namespace ZEVTest {

// Running counts since the program started.
long allocationsOnThisThread();
long allocationsInProcess();

// The next operator new of exactly this many bytes throws std::bad_alloc.
void failNextAllocationOfSize(std::size_t size);

// Allocations made by the constructing thread during the scope's life.
class AllocationScope {
public:
    AllocationScope() : start(allocationsOnThisThread()) {}
    long count() const { return allocationsOnThisThread() - start; }

private:
    long start;
};

} // namespace ZEVTest
