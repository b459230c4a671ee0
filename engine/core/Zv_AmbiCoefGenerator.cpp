/*
 * Evaluates the spherical harmonics of one direction into an array with one gain per harmonic.
 * Construction first lists the modes and their norms, which also settles the normalisation mode,
 * and then computes the gains for angles of zero. Later direction changes take one of two paths:
 * the ACN path derives modes and norms afresh from n and m, while the table path reads the stored
 * arrays and so depends on that first step. Formats on neither path keep the zeros the arrays
 * start with.
 */
#include "engine/core/Zv_AmbiCoefGenerator.h"

#include <cmath>
#include <cstdint>

namespace ZEV {
namespace AMBI {

namespace {
int64_t doubleFactorialOdd(int a) // (2a - 1)!!, 1 for a = 0
{
    int64_t p = 1;
    // For a = 3 the factors are 1, 3 and 5, giving 15.
    for (int k = 1; k <= 2 * a - 1; k += 2)
        p *= k;
    return p;
}

int64_t productRange(int from, int to) // from+1 · ... · to, 1 when empty
{
    int64_t p = 1;
    for (int k = from + 1; k <= to; ++k)
        p *= k;
    return p;
}

// SN3D: sqrt((2 - δ(m,0)) · (n-|m|)! / (n+|m|)!)
double sn3d(int n, int m)
{
    int const am = m < 0 ? -m : m;
    // The range product equals (n+|m|)!/(n-|m|)!, so neither factorial is needed. For (2,1) it is
    // 2 · 3 = 6 and the result is sqrt(2/6), about 0.577. At (7,7) it reaches 14!, which needs the
    // 64-bit type.
    double const ratio = 1.0 / double(productRange(n - am, n + am));
    return std::sqrt((am == 0 ? 1.0 : 2.0) * ratio);
}

constexpr int kFullSecondOrder = 9;
} // namespace

AmbiCoefGenerator::AmbiCoefGenerator(AmbisonicsFormat f)
    : order(AMBI::getAmbisonicOrder(f))
    , numHarmonics(AMBI::getNumChannels(f))
    , normalisationMode(0)
    , theta(0.0f)
    , phi(-1.0f)
    , format(f)
    , modeNumbers(new ModeNumber[numHarmonics]())
    , normalisation(new double[numHarmonics]())
    , gains(new float[numHarmonics]())
{
    generateCoefficients();
    // phi starts at -1, so this call with 0 differs from the stored value and gets past the early
    // return; otherwise the gains would stay zero.
    setThetaPhi(theta, phi + 1.0f);
}

AmbiCoefGenerator::~AmbiCoefGenerator() = default;

void AmbiCoefGenerator::generateCoefficients()
{
    int const f = static_cast<int>(format);
    if (f >= 4 && f <= 11) {
        normalisationMode = 0;
        int written = 0;
        // Format 6 lists the nine second-order modes and drops (2,0).
        for (int n = 0; written < numHarmonics; ++n)
            for (int m = -n; m <= n && written < numHarmonics; ++m) {
                if (format == AmbisonicsFormat::AmbiX8Channel && n == 2 && m == 0)
                    continue;
                modeNumbers[written] = { n, m };
                normalisation[written] = sn3d(n, m);
                ++written;
            }
    } else if (f == 0 || f == 1) {
        normalisationMode = 1;
        int written = 0;
        double const* table = f == 0 ? kZevFirstOrderNorms : kZevFormatNorms;
        if (written < numHarmonics)
            modeNumbers[written++] = { 0, 0 };
        // Each order runs from the highest |m| down, +k before -k, with m = 0 last. The count is
        // tested before every write because a format may end inside an order: eight harmonics stop
        // at (2,-1), leaving out (2,0).
        for (int n = 1; written < numHarmonics; ++n) {
            for (int k = n; k >= 1 && written < numHarmonics; --k) {
                modeNumbers[written++] = { n, k };
                if (written < numHarmonics)
                    modeNumbers[written++] = { n, -k };
            }
            if (written < numHarmonics)
                modeNumbers[written++] = { n, 0 };
        }
        for (int i = 0; i < numHarmonics; ++i)
            normalisation[i] = table[i];
    }
    // Other formats carry no coefficients; their gains stay zero.
}

// Recurses down in degree until it reaches a = b or a = b + 1, which have closed forms. There is
// no alternating sign for positive m, so (1,1) gives +sqrt(1 - x²). For (2,0) at x = 0.5 the last
// branch gives (3 · 0.5 · 0.5 - 1) / 2 = -0.125.
double AmbiCoefGenerator::calcAssociatedLegendre(int n, int m, double x) const
{
    int const a = n < 0 ? -n : n;
    int const b = m < 0 ? -m : m;
    double result;
    if (b > a)
        result = 0.0;
    else if (a == b)
        result = double(doubleFactorialOdd(a)) * std::pow(1.0 - x * x, a / 2.0);
    else if (a == b + 1)
        result = (2 * b + 1) * x * calcAssociatedLegendre(b, b, x);
    else
        result = ((2 * a - 1) * x * calcAssociatedLegendre(a - 1, b, x)
                     - (a + b - 1) * calcAssociatedLegendre(a - 2, b, x))
            / (a - b);
    // Both gain computations pass |m|, so this rescaling applies only to direct calls with a
    // negative m.
    if (m < 0)
        result *= ((b % 2) ? -1.0 : 1.0) * double(productRange(0, a - b)) / double(productRange(0, a + b));
    return result;
}

void AmbiCoefGenerator::setThetaPhi(float newTheta, float newPhi)
{
    if (newTheta == theta && newPhi == phi)
        return;
    theta = newTheta;
    phi = newPhi;
    double const x = std::cos(double(phi));
    if (normalisationMode == 1 && (format == AmbisonicsFormat::ZevFirstOrder || format == AmbisonicsFormat::Hybrid))
        computeTableGains(x);
    else if (normalisationMode == 0 && static_cast<int>(format) >= 4 && static_cast<int>(format) <= 11)
        computeAcnGains(x);
}

void AmbiCoefGenerator::computeAcnGains(double x)
{
    bool const dropZonal = format == AmbisonicsFormat::AmbiX8Channel;
    float full[kFullSecondOrder];
    float* out = dropZonal ? full : gains.get();
    for (int n = 0; n <= order; ++n)
        for (int m = 0; m <= n; ++m) {
            // The index of m = 0 within order n; the sine part lies m places below it and the
            // cosine part m above. For n = 2, m = 1 these are 5 and 7 around 6.
            int const acn = n * (n + 1);
            double const g = sn3d(n, m) * calcAssociatedLegendre(n, m, x);
            if (m == 0) {
                out[acn] = float(g);
            } else {
                double const angle = m * double(theta);
                double const s = std::sin(angle), c = std::cos(angle);
                out[acn - m] = float(g * s);
                out[acn + m] = float(g * c);
            }
        }
    // The gains array has no slot for (2,0), so all nine values were computed aside and are now
    // packed without index 6; full[7] lands in gains[6].
    if (dropZonal) {
        int k = 0;
        for (int i = 0; i < kFullSecondOrder; ++i)
            if (i != 6)
                gains[k++] = full[i];
    }
}

void AmbiCoefGenerator::computeTableGains(double x)
{
    for (int i = 0; i < numHarmonics; ++i) {
        int const n = modeNumbers[i].n, m = modeNumbers[i].m;
        int const am = m < 0 ? -m : m;
        double const g = normalisation[i] * calcAssociatedLegendre(n, am, x);
        if (m > 0)
            gains[i] = float(g * std::cos(am * double(theta)));
        else if (m < 0)
            gains[i] = float(g * std::sin(am * double(theta)));
        else
            gains[i] = float(g);
    }
}

} // namespace AMBI
} // namespace ZEV
