/*
 * Fills one float array with the responses of the whole direction grid and finds them again by
 * index arithmetic. generate sizes the array for the rate and has the subclass compute each
 * direction; the generated flag guards every lookup.
 */
#include "engine/spatial/Zv_HrtfTable.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/Zv_MakeUnique.h"

namespace ZEV {

constexpr int HrtfTableBase::kRows;
constexpr int HrtfTableBase::kColumns;
constexpr int HrtfTableBase::kDirections;
constexpr int HrtfTableBase::kFrontIndex;

HrtfTableBase::HrtfTableBase(int taps)
    : numTaps(taps)
{
}

HrtfTableBase::~HrtfTableBase()
{
    generated = false;
    coefficients.reset();
}

void HrtfTableBase::generate(float rate)
{
    // Cleared first and set again last, so an exception on the way leaves a table that
    // getCoefficients answers with null.
    generated = false;
    sampleRate = rate;
    float const ratio = rate / 44100.0f;
    // Sizes in size_t: a table that does not fit a buffer is out of memory.
    double const taps = std::ceil(static_cast<double>(static_cast<float>(numTaps) * ratio));
    // 2147483647 / 16380 gives at most 131104 taps per direction, which keeps the total within an
    // int.
    std::size_t const maxTaps = static_cast<std::size_t>(std::numeric_limits<int>::max()) / kDirections;
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(taps >= 1.0 && taps <= static_cast<double>(maxTaps)))
        throw std::bad_alloc();
    numTaps = static_cast<int>(taps);
    // Frees an older table before the new one is allocated, so the two never occupy memory
    // together.
    coefficients.reset();
    coefficients = ZEV::make_unique<FloatBuffer>(static_cast<int>(std::size_t(kDirections) * std::size_t(numTaps)));
    float* const out = coefficients->get();
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(coefficients->size)); // all-zero bits are 0.0f
    for (int r = 0; r < kRows; ++r) {
        float const elevation = static_cast<float>(-90 + 2 * r);
        for (int c = 0; c < kColumns; ++c) {
            float const azimuth = static_cast<float>(-180 + 2 * c);
            generateCoefficients(azimuth, elevation, rate, numTaps, out + (kColumns * r + c) * numTaps);
        }
    }
    generated = true;
}

float const* HrtfTableBase::getCoefficients(int azimuth, int elevation) const
{
    if (!generated)
        return nullptr;
    // Azimuth 3 gives column 91 (2 degrees) and -3 gives column 89 (-2 degrees).
    int const column = azimuth / 2 + 90; // integer division truncates toward zero
    int const row = elevation / 2 + 45;
    return coefficients->get() + (kColumns * row + column) * numTaps;
}

void HrtfTableBase::destroy()
{
    generated = false;
}

} // namespace ZEV
