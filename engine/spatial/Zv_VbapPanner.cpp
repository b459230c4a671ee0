/*
 * Pans a mono source onto one triangle of speakers. setAziEle turns the angles into a vector,
 * averages it with the ones before, lets findNearestTriangles list nearby triangles and takes the
 * first for which solveTriangle gives no gain below the tolerance; the result goes to targetGains
 * and activeSpeakers. process and processVBAPSpeakers copy that state when a block starts, so new
 * angles are heard from the next block on. Nothing here locks, so setAziEle and the block
 * functions must not overlap.
 */
#include "engine/spatial/Zv_VbapPanner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_MakeUnique.h"

namespace ZEV {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kNoCutOff = 999.0f;
// A triangle holds the direction when none of its gains is below this.
constexpr float kGainTolerance = -1e-5f;
constexpr double kSingularDeterminant = 1e-13;
// Ten unit directions that cancel leave a sum of rounding residue; an average
// shorter than this has no usable direction.
constexpr float kZeroDirectionLength = 1e-5f;

void cross(ZvVector a, ZvVector b, float* out)
{
    out[0] = a.y * b.z - a.z * b.y;
    out[1] = a.z * b.x - a.x * b.z;
    out[2] = a.x * b.y - a.y * b.x;
}
} // namespace

VbapPanner::VbapPanner(SpeakerConfiguration configuration)
    : numSpeakers(getSpeakerCount(configuration))
    , targetGains(numSpeakers, 0.0f)
    , currentGains(numSpeakers, 0.0f)
    , previousGains(numSpeakers, 0.0f)
{
    configurator = ZEV::make_unique<SpeakerConfigurator>(configuration);
    numTriangles = configurator->getNumberOfTriangles();
    // Without triangles there is nothing to pan between.
    if (numTriangles <= 0)
        throw BadSpeakerConfigurationException(1, "VbapPanner");

    // The history starts full of straight-ahead vectors, so the y sum is 10 and the first average
    // is already a unit vector. setAziEle then computes the first gains, which needs the
    // configurator and numTriangles to be set.
    for (int i = 0; i < kHistoryLength; ++i) {
        directionHistory[0][i] = 0.0f;
        directionHistory[1][i] = 1.0f;
        directionHistory[2][i] = 0.0f;
    }
    directionSum[1] = float(kHistoryLength);
    setAziEle(0.0f, 0.0f);
}

VbapPanner::~VbapPanner() = default;

int VbapPanner::findNearestTriangles(float const* direction)
{
    float cutOff = kNoCutOff;
    int count = 0;
    for (int t = 0; t < numTriangles; ++t) {
        SpeakerTriangle const triangle = configurator->getSpeakerTriangle(t);
        if (!(cutOff > triangle.minDistance))
            continue;
        float const dx = direction[0] - triangle.centre[0];
        float const dy = direction[1] - triangle.centre[1];
        float const dz = direction[2] - triangle.centre[2];
        Candidate carried { t, dx * dx + dy * dy + dz * dz };
        // Insertion that keeps equal distances in triangle order.
        for (int k = 0; k < count; ++k)
            if (candidates[k].squaredDistance > carried.squaredDistance)
                std::swap(candidates[k], carried);
        // carried now holds the farthest entry: with 0.1 and 0.3 listed and 0.2 arriving, 0.2
        // takes the slot of 0.3 and 0.3 is appended. In a full list it is dropped instead.
        if (count < kNumCandidates)
            candidates[count++] = carried;
        cutOff = candidates[count - 1].squaredDistance;
    }
    return count;
}

void VbapPanner::solveTriangle(int t, float const* direction, float* gains) const
{
    SpeakerTriangle const triangle = configurator->getSpeakerTriangle(t);
    ZvVector const p0 = configurator->getSpeakerCoord(triangle.speakers[0]);
    ZvVector const p1 = configurator->getSpeakerCoord(triangle.speakers[1]);
    ZvVector const p2 = configurator->getSpeakerCoord(triangle.speakers[2]);

    // Rows of the inverse of the transposed speaker matrix: the gains g with
    // g0 p0 + g1 p1 + g2 p2 = direction.
    float matrix[9];
    // The pairs run cyclically (1-2, 2-0, 0-1), so the three rows share the sign of det. Swapping
    // the operands of one cross product would negate that speaker's gain.
    cross(p1, p2, matrix);
    cross(p2, p0, matrix + 3);
    cross(p0, p1, matrix + 6);
    // The triple product p0 . (p1 x p2). It is zero when the three speakers and the origin lie in
    // one plane, and then no inverse exists to divide out.
    float const det = p0.x * matrix[0] + p0.y * matrix[1] + p0.z * matrix[2];
    if (std::fabs(double(det)) < kSingularDeterminant) {
        DSP::mident(matrix, 3);
    } else {
        for (float& m : matrix)
            m /= det;
    }
    float in[3] = { direction[0], direction[1], direction[2] };
    DSP::mmulv(gains, matrix, in, 3, 3);
}

void VbapPanner::setAziEle(float azimuth, float elevation)
{
    // One NaN would stay in the running sum for good.
    if (!std::isfinite(azimuth) || !std::isfinite(elevation))
        return;

    // Turns a clockwise azimuth from the front into a counter-clockwise angle from the x axis: 0
    // gives 90 degrees (y = 1, front), 90 gives 0 (x = 1, right), 180 gives -90, wrapped to 270.
    float phi = (90.0f - azimuth) * kDegToRad;
    if (phi < 0.0f)
        phi += 2.0f * kPi;
    // The angle from the z axis, clamped to 0..pi: an elevation of 100 counts as 90, straight up,
    // and does not tip over to the other side.
    float const theta = std::min(std::max((90.0f - elevation) * kDegToRad, 0.0f), kPi);
    float const u[3] = { std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta) };

    // The slot after the newest entry holds the oldest one. Its value must leave the sum before
    // the new vector overwrites it.
    historyIndex = (historyIndex + 1) % kHistoryLength;
    for (int axis = 0; axis < 3; ++axis) {
        directionSum[axis] += u[axis] - directionHistory[axis][historyIndex];
        directionHistory[axis][historyIndex] = u[axis];
    }
    // The factor is 1 / kHistoryLength, so the two must change together.
    float const average[3] = { 0.1f * directionSum[0], 0.1f * directionSum[1], 0.1f * directionSum[2] };
    float const lengthSquared = average[0] * average[0] + average[1] * average[1] + average[2] * average[2];
    if (!(lengthSquared >= kZeroDirectionLength * kZeroDirectionLength))
        return;

    int const count = findNearestTriangles(average);
    int accepted = -1;
    float gains[3] = {};
    for (int k = 0; k < count && accepted < 0; ++k) {
        solveTriangle(candidates[k].triangle, average, gains);
        // Written so that a NaN gain fails.
        if (gains[0] >= kGainTolerance && gains[1] >= kGainTolerance && gains[2] >= kGainTolerance)
            accepted = candidates[k].triangle;
    }
    if (accepted < 0)
        return; // keep the previous speakers and gains

    SpeakerTriangle const triangle = configurator->getSpeakerTriangle(accepted);
    for (int i = 0; i < 3; ++i)
        activeSpeakers[i] = triangle.speakers[i];
    numActiveSpeakers = 3;
    // "Previous" means the last accepted call, not the last block. At most three speakers are
    // added to the three chosen, which fits kMaxActiveSpeakers.
    for (int s : previousTriangle) {
        bool const chosen = s == activeSpeakers[0] || s == activeSpeakers[1] || s == activeSpeakers[2];
        if (!chosen)
            activeSpeakers[numActiveSpeakers++] = s;
    }

    // Gains 0.6, 0.6 and 0.3 have norm 0.9 and become 0.667, 0.667 and 0.333, whose squares sum to
    // 1. This also cancels the length of the average, which drops below 1 when the ten directions
    // differ.
    float const norm = std::sqrt(gains[0] * gains[0] + gains[1] * gains[1] + gains[2] * gains[2]);
    std::fill_n(targetGains.get(), numSpeakers, 0.0f);
    for (int i = 0; i < 3; ++i)
        targetGains[activeSpeakers[i]] = gains[i] / norm;

    for (int i = 0; i < 3; ++i)
        previousTriangle[i] = activeSpeakers[i];
}

void VbapPanner::copyTargetToCurrent()
{
    std::copy_n(targetGains.get(), numSpeakers, currentGains.get());
    std::copy_n(activeSpeakers, numActiveSpeakers, processingSpeakers);
}

int VbapPanner::process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel)
{
    copyTargetToCurrent();
    if (numFrames > 0) {
        float const* source = in.channels[inputChannel];
        for (int k = 0; k < numActiveSpeakers; ++k) {
            int const s = processingSpeakers[k];
            float* channel = out.channels[s];
            out.dsp.multiplyInputAndAdd(source, currentGains[s], channel, channel, static_cast<unsigned long>(numFrames));
        }
    }
    std::copy_n(currentGains.get(), numSpeakers, previousGains.get());
    return 0;
}

void VbapPanner::processVBAPSpeakers(float const* in, int& numSpeakersOut, int* speakerIndices, float* out, int numFrames)
{
    copyTargetToCurrent();
    // The interleaving stride is the active count, which can differ between blocks: with n = 4,
    // frame 2 of the second speaker is at index 9. Callers must use the count returned with the
    // block.
    int const n = numActiveSpeakers;
    for (int k = 0; k < n; ++k) {
        int const s = processingSpeakers[k];
        speakerIndices[k] = s;
        float const gain = currentGains[s];
        for (int i = 0; i < numFrames; ++i)
            out[i * n + k] = in[i] * gain;
    }
    numSpeakersOut = n;
    std::copy_n(currentGains.get(), numSpeakers, previousGains.get());
}

} // namespace ZEV
