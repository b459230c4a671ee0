#pragma once
#include <memory>

#include "engine/core/Zv_AmbisonicsFormat.h"

namespace ZEV {
namespace AMBI {

// Real spherical-harmonic encoding gains of one direction for a format.
// Orders up to 7 (formats 4..11) in ACN/SN3D, and the engine formats 0 and 1
// from their tables. Formats 2, 3, 12, 13 and unknown values get zero gains.
class AmbiCoefGenerator {
public:
    explicit AmbiCoefGenerator(AmbisonicsFormat format);
    ~AmbiCoefGenerator();
    AmbiCoefGenerator(AmbiCoefGenerator const&) = delete;
    AmbiCoefGenerator& operator=(AmbiCoefGenerator const&) = delete;

    void generateCoefficients();
    // theta: azimuth, phi: polar angle from the zenith, radians. Recomputes
    // only when either differs from the stored value.
    void setThetaPhi(float theta, float phi);

    int getAmbisonicOrder() const { return order; }
    int getNumberOfHarmonics() const { return numHarmonics; }
    int getModeNumberN(int channel) const { return modeNumbers[channel].n; }
    int getModeNumberM(int channel) const { return modeNumbers[channel].m; }
    double calcAssociatedLegendre(int n, int m, double x) const;

    float const* getGains() const { return gains.get(); }

    struct ModeNumber {
        int n;
        int m;
    };

    int order;
    int numHarmonics;
    int normalisationMode; // 0: ACN order, computed; 1: engine order, from a table
    float theta;
    float phi;
    AmbisonicsFormat format;
    std::unique_ptr<ModeNumber[]> modeNumbers;
    std::unique_ptr<double[]> normalisation;
    std::unique_ptr<float[]> gains;

private:
    void computeAcnGains(double x);
    void computeTableGains(double x);
};

} // namespace AMBI
} // namespace ZEV
