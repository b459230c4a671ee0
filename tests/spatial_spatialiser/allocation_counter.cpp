/*
 * Replaces global new and delete with malloc and free and counts the new calls per thread, so a
 * test can compare the count before and after some work.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long allocationCount = 0;
}

namespace SpatTest {
long allocationsOnThisThread() { return allocationCount; }
}

void* operator new(std::size_t size)
{
    ++allocationCount;
    // malloc(0) may return null, which would throw here, so zero becomes one byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
