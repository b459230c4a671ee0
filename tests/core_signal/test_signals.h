#pragma once
// Signals and measurements shared by the signal-block tests.
#include <cmath>
#include <random>
#include <vector>

namespace ZEV {
namespace testing {

constexpr double kPi = 3.14159265358979323846;

inline std::vector<float> whiteNoise(int n, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

inline std::vector<float> sine(int n, double frequency, double sampleRate, double amplitude = 1.0)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = float(amplitude * std::sin(2.0 * kPi * frequency * i / sampleRate));
    return v;
}

// Amplitude of the frequency component in x[from .. from + count), by
// projection on sine and cosine (count should hold whole periods or many).
inline double toneAmplitude(std::vector<float> const& x, int from, int count, double frequency, double sampleRate)
{
    double sc = 0.0, cc = 0.0, ss = 0.0, xs = 0.0, xc = 0.0;
    for (int i = from; i < from + count; ++i) {
        double const ph = 2.0 * kPi * frequency * i / sampleRate;
        double const s = std::sin(ph), c = std::cos(ph);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    // Least squares for x ≈ A·sin + B·cos.
    double const det = ss * cc - sc * sc;
    double const a = (xs * cc - xc * sc) / det;
    double const b = (xc * ss - xs * sc) / det;
    return std::sqrt(a * a + b * b);
}

inline double toDb(double gain) { return 20.0 * std::log10(gain); }

} // namespace testing
} // namespace ZEV
