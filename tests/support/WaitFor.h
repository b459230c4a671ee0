#pragma once
// Polls until a condition holds, pumping nothing itself.
#include <chrono>
#include <functional>
#include <thread>

namespace ZEVTest {

// True as soon as the condition holds; false when it still fails after the time.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

} // namespace ZEVTest
