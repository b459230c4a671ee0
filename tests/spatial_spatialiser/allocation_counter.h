#pragma once
// Counts the global operator new calls made by the calling thread; this
// test program replaces operator new (allocation_counter.cpp).
namespace SpatTest {
long allocationsOnThisThread();
}
