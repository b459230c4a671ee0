// The model's interaural time difference on the horizontal plane against the
// MIT KEMAR measurements (Gardner and Martin, 1994), read through libmysofa.
#include "engine/spatial/Zv_Itd.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <cmath>
#include <vector>

namespace {

constexpr char const* kKemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
constexpr double kKemarPi = 3.14159265358979323846;

struct Ears {
    std::vector<double> left, right;
};

// A linear-phase lowpass (Hann-windowed sinc): the cross-correlation of the
// ears below 1.5 kHz is where a time difference is heard.
std::vector<double> lowpassed(float const* x, int n, double cutoff)
{
    int const half = 63;
    std::vector<double> h(2 * half + 1);
    for (int k = -half; k <= half; ++k) {
        double const sinc = k == 0 ? 2 * cutoff : std::sin(2 * kKemarPi * cutoff * k) / (kKemarPi * k);
        h[k + half] = sinc * (0.5 + 0.5 * std::cos(kKemarPi * k / (half + 1)));
    }
    std::vector<double> y(n + 2 * half, 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k <= 2 * half; ++k)
            y[i + k] += x[i] * h[k];
    return y;
}

// Time by which the left ear lags the right, from the peak of their
// cross-correlation (refined by a parabola through the peak), in samples.
double leftLag(Ears const& e)
{
    int const maxLag = 48;
    int const n = int(e.left.size());
    auto correlation = [&](int lag) {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            if (i - lag >= 0 && i - lag < n)
                s += e.left[i] * e.right[i - lag];
        return s;
    };
    int best = 0;
    double bestValue = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double const c = correlation(lag);
        if (c > bestValue) {
            bestValue = c;
            best = lag;
        }
    }
    double const below = correlation(best - 1), above = correlation(best + 1);
    double const curvature = below - 2 * bestValue + above;
    return best + (curvature < 0 ? 0.5 * (below - above) / curvature : 0.0);
}

TEST(ItdAgainstKemar, HorizontalPlaneWithinAFifthOfAMillisecond)
{
    int err = 0;
    MYSOFA_HRTF* hrtf = mysofa_load(kKemarPath, &err);
    ASSERT_TRUE(hrtf && err == MYSOFA_OK)
        << "KEMAR measurements not installed (libmysofa1): " << kKemarPath;
    ASSERT_EQ(mysofa_check(hrtf), MYSOFA_OK);
    ASSERT_EQ(hrtf->R, 2u);
    // SOFA's frame: receiver 0 at +y is the left ear; azimuth counts
    // counter-clockwise (toward the left), the engine's toward the right.
    bool const firstIsLeft = hrtf->ReceiverPosition.values[1] > 0;
    mysofa_tospherical(hrtf);
    double const rate = hrtf->DataSamplingRate.values[0];
    int const n = int(hrtf->N);

    int compared = 0;
    double worst = 0.0;
    for (unsigned m = 0; m < hrtf->M; ++m) {
        double const sofaAzimuth = hrtf->SourcePosition.values[3 * m];
        double const elevation = hrtf->SourcePosition.values[3 * m + 1];
        if (std::fabs(elevation) > 0.01)
            continue;
        double azimuth = std::remainder(-sofaAzimuth, 360.0); // engine azimuth in -180..180
        if (azimuth < -0.01)
            continue; // the right half, 0 to 180
        float const* a = hrtf->DataIR.values + size_t(m) * 2 * n;
        float const* b = a + n;
        Ears ears { lowpassed(firstIsLeft ? a : b, n, 1500.0 / rate), lowpassed(firstIsLeft ? b : a, n, 1500.0 / rate) };
        double const measured = leftLag(ears) / rate;

        float const az = float(azimuth);
        double const model = (double(ZEV::Itd::earDelay(az, 0.0f, float(rate))) - ZEV::Itd::earDelay(-az, 0.0f, float(rate))) / rate;
        EXPECT_NEAR(model, measured, 0.2e-3) << "azimuth " << azimuth;
        worst = std::max(worst, std::fabs(model - measured));
        ++compared;
    }
    mysofa_free(hrtf);
    EXPECT_GE(compared, 30);
    RecordProperty("worst_difference_us", int(worst * 1e6));
}

} // namespace
