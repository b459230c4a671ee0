#pragma once
// Spectral measures evaluated by direct Fourier sums at chosen frequencies.
#include <cmath>
#include <complex>
#include <vector>

namespace ZEVTest {

using Complex = std::complex<double>;

template <typename T> Complex dft(std::vector<T> const& x, double rate, double freq)
{
    Complex const step = std::polar(1.0, -2.0 * 3.14159265358979323846 * freq / rate);
    Complex phasor(1.0, 0.0), sum(0.0, 0.0);
    for (T const v : x) {
        sum += double(v) * phasor;
        phasor *= step;
    }
    return sum;
}

inline std::vector<double> spacedFrequencies(double lo, double hi, int count, bool logarithmic)
{
    std::vector<double> f(count);
    for (int i = 0; i < count; ++i) {
        double const t = count > 1 ? double(i) / (count - 1) : 0.0;
        f[i] = logarithmic ? lo * std::pow(hi / lo, t) : lo + (hi - lo) * t;
    }
    return f;
}

template <typename T> std::vector<Complex> spectrum(std::vector<T> const& x, double rate, std::vector<double> const& freqs)
{
    std::vector<Complex> s;
    s.reserve(freqs.size());
    for (double f : freqs)
        s.push_back(dft(x, rate, f));
    return s;
}

inline double meanPower(std::vector<Complex> const& s)
{
    double p = 0.0;
    for (Complex const& v : s)
        p += std::norm(v);
    return p / double(s.size());
}

inline double db(double power) { return 10.0 * std::log10(power + 1e-30); }

// Level difference left over right in dB: the mean over consecutive groups of
// bandSize frequencies (bands) of each band's power ratio. Per band, so that a
// filter common to both ears (an equaliser) does not change it.
inline double ildDb(std::vector<Complex> const& left, std::vector<Complex> const& right, size_t bandSize)
{
    double sum = 0.0;
    size_t bands = 0;
    for (size_t k = 0; k + bandSize <= left.size(); k += bandSize, ++bands) {
        std::vector<Complex> const l(left.begin() + k, left.begin() + k + bandSize);
        std::vector<Complex> const r(right.begin() + k, right.begin() + k + bandSize);
        sum += db(meanPower(l)) - db(meanPower(r));
    }
    return sum / double(bands);
}

// Lag of the interaural cross-correlation (of the spectra given, i.e. band-
// limited to their frequencies) within +-1 ms, in ms; positive when the right
// ear lags, i.e. for a source on the left.
inline double itdMs(std::vector<Complex> const& left, std::vector<Complex> const& right, std::vector<double> const& freqs)
{
    double bestLag = 0.0, best = -1e300;
    for (double lag = -1.0e-3; lag <= 1.0e-3 + 1e-12; lag += 5e-6) {
        double sum = 0.0;
        for (size_t i = 0; i < freqs.size(); ++i)
            sum += std::real(std::conj(left[i]) * right[i] * std::polar(1.0, 2.0 * 3.14159265358979323846 * freqs[i] * lag));
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag * 1e3;
}

} // namespace ZEVTest
