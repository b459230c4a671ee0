#pragma once
// Counts calls of the global operator new made by the calling thread
// (the test program replaces operator new, see AllocationCounter.cpp).
namespace OscTest {
long allocationsOnThisThread();
}
