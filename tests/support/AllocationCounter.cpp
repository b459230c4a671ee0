/*
 * Replaces the global allocation operators with malloc and free, so a test can count allocations
 * and make one fail. Each form of new here goes through counted(), which raises a per-thread and a
 * process-wide count before it tries to allocate, so failed attempts count too. The armed failure
 * size is shared by all threads and spent by the first match.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local long threadAllocations = 0;
std::atomic<long> processAllocations { 0 };
std::atomic<std::size_t> failingSize { 0 };

void* counted(std::size_t size)
{
    ++threadAllocations;
    processAllocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t expected = size;
    // Zero means disarmed, so a zero-byte request must not match it. The exchange tests and resets
    // in one step, so only one thread throws.
    if (size != 0 && failingSize.compare_exchange_strong(expected, 0))
        throw std::bad_alloc();
    // malloc(0) may return null, but new must return a pointer.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace ZEVTest {
long allocationsOnThisThread() { return threadAllocations; }
long allocationsInProcess() { return processAllocations.load(); }
void failNextAllocationOfSize(std::size_t size) { failingSize.store(size); }
} // namespace ZEVTest

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::nothrow_t const& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
