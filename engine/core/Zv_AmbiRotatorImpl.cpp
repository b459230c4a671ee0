/*
 * Turns orientations into sound-field rotations and applies them block by block. A quaternion
 * becomes a 3 x 3 first-order block and a yaw angle. For ambiX formats that block seeds a
 * recursion deriving each higher degree from the one below, stored sparse for the audio path and
 * dense for callers that read it. The hybrid format uses only the yaw, turning pairs of channels.
 * Both audio paths fade from the state the previous block ended on, so a new rotation is heard
 * only from the next block.
 */
#include "engine/core/Zv_AmbiRotatorImpl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_ChannelMix.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_QuatMath.h"

namespace ZEV {

AmbiRotator::~AmbiRotator() = default;

namespace {

bool isRotatable(AmbisonicsFormat format)
{
    int const f = static_cast<int>(format);
    return f == 1 || f == 4 || f == 5 || f == 7;
}

// Entries of the block-diagonal rotation up to the order: sum of (2n+1)^2.
int rotationEntryCount(int order)
{
    // Order 2 gives 1 + 9 + 25 = 35 entries; order 3 adds 49 and gives 84.
    int count = 0;
    for (int n = 0; n <= order; ++n)
        count += (2 * n + 1) * (2 * n + 1);
    return count;
}

float delta(int a, int b) { return a == b ? 1.0f : 0.0f; }

} // namespace

AmbiRotatorImpl::AmbiRotatorImpl(int bufferSize, AmbisonicsFormat f)
    : order(AMBI::getAmbisonicOrder(f))
    , numChannels(AMBI::getNumChannels(f))
    , numRotationCoefs(f == AmbisonicsFormat::Hybrid ? 0 : rotationEntryCount(order))
    , format(f)
    , yaw(0.0f)
    , scratch(bufferSize, 0.0f)
    , firstOrderMatrix(9, 0.0f)
    , fullMatrix(numChannels * numChannels, 0.0f)
    , previousMatrix(numChannels, numChannels, false, numRotationCoefs)
    , previousSin1(0.0f)
    , previousCos1(1.0f)
    , previousSin2(0.0f)
    , previousCos2(1.0f)
{
    if (!isRotatable(f))
        throw BadAmbisonicsFormatException(35, "AmbiRotatorImpl");
    // The hybrid format leaves rotationMatrix null, which the matrix methods test before doing any
    // work.
    if (f == AmbisonicsFormat::Hybrid)
        return;
    rotationMatrix.reset(new SparseMatrix<float>(numChannels, numChannels, true, numRotationCoefs));
    // Must follow the allocation above, because the matrix build returns early without a matrix.
    // The identity fills the dense matrix before any caller sets a rotation.
    setRotation(ZvQuat { 0.0f, 0.0f, 0.0f, 1.0f });
}

AmbiRotatorImpl::~AmbiRotatorImpl() = default;

void AmbiRotatorImpl::setRotation(ZvQuat q)
{
    // Only a unit quaternion gives a rotation (a gain of 1); an orientation
    // without a usable norm leaves the current rotation in place.
    if (!ZEV::normalise(q))
        return;
    float* m = firstOrderMatrix.get();
    // The qualifier is needed: inside the class, rotationMatrix names the member.
    ZEV::rotationMatrix(q, m);

    // Yaw about the vertical axis; near the poles it comes from y and w alone.
    float const t = q.x * q.w - q.y * q.z;
    // For a unit q, 2t is the sine of the tilt, so 0.49 means about 78.5 degrees; at the poles
    // both atan2 arguments vanish. A 90 degree yaw (y = w = 0.7071) gives t = 0 and atan2(0.5, 0)
    // = pi / 2.
    if (std::fabs(t) <= 0.49f)
        yaw = std::atan2(q.x * q.z + q.w * q.y, 0.5f - (q.x * q.x + q.y * q.y));
    else
        yaw = std::copysign(std::fabs(2.0f * std::atan2(q.y, q.w)), t);

    if (format == AmbisonicsFormat::Hybrid)
        return;
    convertUnityRotationMatrixToRightHandedACN(m);
    setRotation(m);
}

void AmbiRotatorImpl::setRotation(float* f)
{
    if (!rotationMatrix)
        return;
    SparseMatrix<float>& m = *rotationMatrix;
    m.zero();
    // Channel 0 has no direction, so it passes with gain 1.
    m.addEntry(0, 0, 1.0f);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float const value = f[3 * (i - 1) + (j - 1)];
            if (value != 0.0f) // true for NaN as well
                m.addEntry(i, j, value);
        }
    // Close the first-order rows so that the recursion reads them back
    // correctly even when a row stored nothing.
    m.finaliseRowStarts();

    // Degrees must rise: every entry of degree l is built from degrees 1 and l - 1, read back out
    // of the same matrix through R.
    for (int l = 2; l <= order; ++l)
        for (int mm = -l; mm <= l; ++mm)
            for (int n = -l; n <= l; ++n) {
                // A zero weight has to skip its term, not just multiply it. At |m| = l, for
                // instance, U would ask for row l of degree l - 1, which lies outside that
                // degree's block.
                float const uu = u(l, mm, n), vv = v(l, mm, n), ww = w(l, mm, n);
                float r = 0.0f;
                if (uu != 0.0f)
                    r += uu * U(l, mm, n);
                if (vv != 0.0f)
                    r += vv * V(l, mm, n);
                if (ww != 0.0f)
                    r += ww * W(l, mm, n);
                // For l = 2 the centre is 6, so rows and columns 4 to 8 are filled.
                m.addEntry(l * (l + 1) + mm, l * (l + 1) + n, r);
            }
    m.finaliseRowStarts();
    m.copyToDense(fullMatrix.get());
}

void AmbiRotatorImpl::convertUnityRotationMatrixToRightHandedACN(float* matrix)
{
    // Equals multiplying by diag(-1, 1, 1) from both sides: row 0 and column 0 change sign, while
    // element 0 changes twice and stays.
    matrix[1] = -matrix[1];
    matrix[2] = -matrix[2];
    matrix[3] = -matrix[3];
    matrix[6] = -matrix[6];
}

// ---- recursion terms

namespace {
float denominator(int l, int n)
{
    // For l = 2 and |n| = 0, 1, 2 this gives 4, 3 and 12; it is never zero for l >= 1 and |n| <=
    // l.
    return float(std::abs(n) < l ? (l + n) * (l - n) : 2 * l * (2 * l - 1));
}
} // namespace

float AmbiRotatorImpl::u(int l, int m, int n)
{
    return std::sqrt(float((l + m) * (l - m)) / denominator(l, n));
}

float AmbiRotatorImpl::v(int l, int m, int n)
{
    int const am = std::abs(m);
    float const d0 = delta(m, 0);
    // The last factor flips the sign at m = 0: v(2, 0, 0) = 0.5 * sqrt(2 * 2 / 4) * -1 = -0.5.
    return 0.5f * std::sqrt((1.0f + d0) * float((l + am) * (l + am - 1)) / denominator(l, n)) * (1.0f - 2.0f * d0);
}

float AmbiRotatorImpl::w(int l, int m, int n)
{
    int const am = std::abs(m);
    // Zero at m = 0 and for |m| >= l - 1, so W first contributes at degree 3, with m = 1 or -1.
    return -0.5f * std::sqrt(float((l - am - 1) * (l - am)) / denominator(l, n)) * (1.0f - delta(m, 0));
}

float AmbiRotatorImpl::U(int l, int m, int n) { return P(0, l, m, n); }

float AmbiRotatorImpl::V(int l, int m, int n)
{
    if (m == 0)
        return P(1, l, 1, n) + P(-1, l, -1, n);
    if (m > 0)
        return P(1, l, m - 1, n) * std::sqrt(1.0f + delta(m, 1)) - P(-1, l, -m + 1, n) * (1.0f - delta(m, 1));
    return P(1, l, m + 1, n) * (1.0f - delta(m, -1)) + P(-1, l, -m - 1, n) * std::sqrt(1.0f + delta(m, -1));
}

float AmbiRotatorImpl::W(int l, int m, int n)
{
    if (m > 0)
        return P(1, l, m + 1, n) + P(-1, l, -m - 1, n);
    if (m < 0)
        return P(1, l, m - 1, n) - P(-1, l, -m + 1, n);
    return 0.0f;
}

// Combines row i of the first-order block with row a of degree l - 1. Columns b = l and b = -l do
// not exist in the lower degree, so there two products of its outermost columns take their place.
float AmbiRotatorImpl::P(int i, int l, int a, int b)
{
    if (std::abs(b) > l)
        return 0.0f;
    if (std::abs(b) < l)
        return R(1, i, 0) * R(l - 1, a, b);
    if (b == l)
        return R(1, i, 1) * R(l - 1, a, l - 1) - R(1, i, -1) * R(l - 1, a, -l + 1);
    return R(1, i, 1) * R(l - 1, a, -l + 1) + R(1, i, -1) * R(l - 1, a, l - 1);
}

float AmbiRotatorImpl::R(int l, int a, int b)
{
    // R(1, -1, 0) has centre 2 and reads element (1, 2).
    int const centre = l * (l + 1);
    return rotationMatrix->getValue(centre + a, centre + b);
}

// ---- processing

int AmbiRotatorImpl::processRotation(AudioBufferList& out, AudioBufferList const& in, int numFrames)
{
    switch (static_cast<int>(format)) {
    case 5:
    case 7:
        rotateFullAmbiXField(out, in, numFrames);
        return 0;
    case 1:
        // Copying comes before the channel check in the yaw call, so an output list with fewer
        // than 8 channels is filled unrotated and 13 is returned.
        for (int c = 0; c < out.numChannels; ++c) {
            float* dst = out.channels[c];
            if (c < in.numChannels)
                std::copy(in.channels[c], in.channels[c] + std::max(numFrames, 0), dst);
            else
                Internal::clearChannel(dst, numFrames);
        }
        return processYawRotationInPlace(out, numFrames);
    default:
        return -12;
    }
}

void AmbiRotatorImpl::rotateFullAmbiXField(AudioBufferList& out, AudioBufferList const& in, int numFrames)
{
    // An empty block keeps the previous matrix, so the next block still ramps.
    if (!rotationMatrix || numFrames <= 0)
        return;
    SparseMatrix<float>::multiplyBufferListInterp(out, *rotationMatrix, previousMatrix, in, numFrames);
    previousMatrix = *rotationMatrix;
}

int AmbiRotatorImpl::processYawRotationInPlace(AudioBufferList& list, int numFrames)
{
    if (format != AmbisonicsFormat::Hybrid)
        return -12;
    if (list.numChannels < 8)
        return 13;
    if (numFrames <= 0)
        return 0;
    float const sin1 = std::sin(yaw), cos1 = std::cos(yaw);
    float const sin2 = std::sin(2.0f * yaw), cos2 = std::cos(2.0f * yaw);
    float* const* ch = list.channels;
    // Channels 0 and 3 are unaffected by a turn about the vertical axis; pair 4/5 turns by twice
    // the angle.
    rotateHarmonicPair(ch[1], ch[2], previousCos1, previousSin1, cos1, sin1, numFrames);
    rotateHarmonicPair(ch[4], ch[5], previousCos2, previousSin2, cos2, sin2, numFrames);
    rotateHarmonicPair(ch[6], ch[7], previousCos1, previousSin1, cos1, sin1, numFrames);
    // Stored only after all three pairs, since the first and third start from the same previous
    // values.
    previousSin1 = sin1;
    previousCos1 = cos1;
    previousSin2 = sin2;
    previousCos2 = cos2;
    return 0;
}

void AmbiRotatorImpl::rotateHarmonicPair(float* c, float* s, float c0, float s0, float c1, float s1, int numFrames)
{
    if (numFrames <= 0)
        return;
    // c[i] is overwritten before s[i] is computed, so the second line of the loop needs this copy.
    float* const original = scratch.get();
    std::copy(c, c + numFrames, original);
    float const k = 1.0f / float(numFrames);
    // Sine and cosine are ramped, not the angle: halfway from 0 to 90 degrees both are 0.5, a gain
    // of about 0.71. The last frame stays one step short of the target, where the next block
    // begins.
    float const dc = (c1 - c0) * k, ds = (s1 - s0) * k;
    float cosine = c0, sine = s0;
    for (int i = 0; i < numFrames; ++i) {
        c[i] = cosine * c[i] - sine * s[i];
        s[i] = cosine * s[i] + sine * original[i];
        cosine += dc;
        sine += ds;
    }
}

SparseMatrix<float> AmbiRotatorImpl::getRotationMatrix() const
{
    if (rotationMatrix)
        return *rotationMatrix;
    return SparseMatrix<float>(numChannels, numChannels, false, 0);
}

void AmbiRotatorImpl::updateFullMatrixNow()
{
    if (rotationMatrix)
        rotationMatrix->copyToDense(fullMatrix.get());
}

} // namespace ZEV
