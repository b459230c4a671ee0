/*
 * Builds repeatable mono signals from a length in seconds and a sample rate, and joins them into
 * longer programmes.
 */
#pragma once
// Test signals for the meters.
#include <cmath>
#include <random>
#include <vector>

namespace ZEVTest {

constexpr double kPi = 3.14159265358979323846;
// The meters' tests run at 48 kHz in blocks of 10 ms.
constexpr int kRate = 48000;
constexpr int kBlock = 480;

// The amplitude is the peak. The length is cut to whole samples.
inline std::vector<float> sine(double frequency, double amplitude, double seconds, int rate, double phase = 0.0)
{
    std::vector<float> v(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(amplitude * std::sin(2 * kPi * frequency * double(i) / rate + phase));
    return v;
}

// The amplitude is the standard deviation, so single samples exceed it; the same seed repeats the
// same samples.
inline std::vector<float> noise(double amplitude, double seconds, int rate, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> dist(0.0f, float(amplitude));
    std::vector<float> v(std::size_t(seconds * rate));
    for (auto& x : v)
        x = dist(rng);
    return v;
}

inline void append(std::vector<float>& a, std::vector<float> const& b) { a.insert(a.end(), b.begin(), b.end()); }

// Amplitude scale, not power: -20 dB gives 0.1.
inline double dbToLinear(double db) { return std::pow(10.0, db / 20.0); }

} // namespace ZEVTest
