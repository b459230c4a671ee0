#pragma once
// The MIT KEMAR measurements (Gardner and Martin, MIT Media Lab, 1994) that
// the binaural filter sets were designed from, read through libmysofa.
#include <string>
#include <vector>

namespace ZEVTest {

struct KemarSet {
    double rate = 0.0;
    std::vector<double> azimuth;   // degrees, positive to the left
    std::vector<double> elevation; // degrees, positive up
    std::vector<double> weight;    // area of the sphere each direction stands for
    std::vector<std::vector<float>> left, right;
    std::string error; // empty when loaded

    // Index of the measured direction nearest to (azimuth, elevation).
    int nearest(double azimuthDeg, double elevationDeg) const;
};

KemarSet const& kemar();

} // namespace ZEVTest
