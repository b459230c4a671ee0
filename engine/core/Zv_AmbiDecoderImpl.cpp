/*
 * Builds a gain matrix with one row per speaker and one column per input channel, and mixes the
 * input through it. Rotation setters refill harmonicMatrix and focus setters refill speakerGains;
 * both end in setDecoderMatrix, which combines them into targetGains. processAndSum copies that to
 * blockGains, ramps towards it from previousGains, then makes it the new previousGains. The
 * setters leave the last two buffers alone, so several changes made between two blocks merge into
 * one ramp.
 */
#include "engine/core/Zv_AmbiDecoderImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_QuatMath.h"

namespace ZEV {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr int kStatusTooFewChannels = 13;

constexpr float kEngineFormatScale = 0.42390743f; // format 1
constexpr float kAmbiXScale = 0.05f;
constexpr float kHybridZeroOrderCorrection = 0.5f * 0.81632656f;
constexpr float kHybridChannel3Correction = 0.5f;

constexpr float kFocusMinLevelDb = -24.0f;
constexpr float kFocusMaxLevelDb = 0.0f;
// A zero (or negative) cone width would divide by zero; it acts as the narrowest cone.
constexpr float kFocusMinWidthRad = 1e-6f;

} // namespace

// Member order matters: numHarmonics is read from the generator and then sizes the buffers after
// it. previousGains starts at zero while the rotation call in the body fills targetGains, which
// produces the fade-in. speakerGains starts at 1, so no focus applies until one is set.
AmbiDecoderImpl::AmbiDecoderImpl(AmbisonicsFormat fmt, SpeakerConfiguration configuration, int frames)
    : bufferSize(frames)
    , numSpeakers(getSpeakerCount(configuration))
    , configurator(new SpeakerConfigurator(configuration))
    , coefficientGenerator(new AMBI::AmbiCoefGenerator(fmt))
    , numHarmonics(coefficientGenerator->getNumberOfHarmonics())
    , format(fmt)
    , engineFormat(static_cast<uint32_t>(fmt) < 2u)
    , formatScale(fmt == AmbisonicsFormat::Hybrid ? kEngineFormatScale : kAmbiXScale)
    , rotation { 1, 0, 0, 0, 1, 0, 0, 0, 1 }
    , speakerGains(numSpeakers, 1.0f)
    , harmonicMatrix(numSpeakers * numHarmonics, 0.0f)
    , previousGains(numSpeakers * numHarmonics, 0.0f)
    , blockGains(numSpeakers * numHarmonics, 0.0f)
    , targetGains(numSpeakers * numHarmonics, 0.0f)
    , additionalMatrix(numHarmonics * numHarmonics, 0.0f)
    , hasAdditionalMatrix(false)
    , rampSteps(numHarmonics, 0.0f)
    , kernels(DSP::decoderKernels())
{
    setListenerRotation(ZvQuat { 0.0f, 0.0f, 0.0f, 1.0f });
}

AmbiDecoderImpl::~AmbiDecoderImpl() = default;

// ---- rotation

void AmbiDecoderImpl::setRotation(float const matrix[9])
{
    std::memcpy(rotation, matrix, sizeof rotation);
    setRotationHarmonics();
}

// Forward (0, 0, 1) with up (0, 1, 0) gives the identity. The vectors must be perpendicular and of
// unit length: nothing here normalises them, and the first column is a product of both, so it
// would scale differently from the other two.
void AmbiDecoderImpl::setListenerRotation(ZvVector const& f, ZvVector const& u)
{
    // Columns: up × forward, up, forward.
    float const m[9] = {
        u.y * f.z - f.y * u.z, u.x, f.x,
        f.x * u.z - u.x * f.z, u.y, f.y,
        f.y * u.x - f.x * u.y, u.z, f.z,
    };
    setRotation(m);
}

void AmbiDecoderImpl::setListenerRotation(ZvQuat const& q)
{
    float m[9];
    rotationMatrix(q, m);
    setRotation(m);
}

void AmbiDecoderImpl::setListenerRotation(float alpha, float beta, float gamma)
{
    // q_y(gamma) · q_x(-alpha) · q_z(-beta)
    ZvQuat const q = quatFromEulerRadians(-alpha, gamma, -beta);
    setListenerRotation(q);
}

void AmbiDecoderImpl::setRotationHarmonics()
{
    for (int s = 0; s < numSpeakers; ++s) {
        // Table frame (x right, y front, z up) into the listener frame (x right, y up, z front).
        ZvVector const d = configurator->getSpeakerCoord(s);
        // Swapping y and z turns the table's front direction (0, 1, 0) into (0, 0, 1).
        float v[3] = { d.x, d.z, d.y };
        float o[3];
        DSP::mmulv(o, rotation, v, 3, 3);
        // The two format groups count azimuth differently. Ahead, o = (0, 0, 1), is pi/2 for the
        // engine formats and 0 for the others; right, o = (1, 0, 0), is 0 and -pi/2.
        float const azimuth = engineFormat ? std::atan2(o[2], o[0]) : std::atan2(-o[0], o[2]);
        // Measured down from the up axis: 0 overhead, pi/2 on the horizon, pi below. Using atan2
        // keeps it defined when o is not exactly of unit length.
        float const polar = std::atan2(std::sqrt(o[0] * o[0] + o[2] * o[2]), o[1]);
        coefficientGenerator->setThetaPhi(azimuth, polar);
        std::copy_n(coefficientGenerator->getGains(), numHarmonics, harmonicMatrix.get() + s * numHarmonics);
    }
    // The rows were rebuilt from the generator just above, so these factors apply once per
    // rotation and do not pile up over repeated calls.
    if (format == AmbisonicsFormat::Hybrid) {
        for (int s = 0; s < numSpeakers; ++s) {
            float* row = harmonicMatrix.get() + s * numHarmonics;
            row[3] *= kHybridChannel3Correction;
            row[0] *= kHybridZeroOrderCorrection;
        }
    }
    setDecoderMatrix();
}

// Starts again from the unscaled harmonicMatrix on each call, so rotation, focus and additional
// matrix can be set in any order and repeatedly without compounding.
void AmbiDecoderImpl::setDecoderMatrix()
{
    int const nH = numHarmonics;
    float const* source = harmonicMatrix.get();
    if (hasAdditionalMatrix) {
        // The additional matrix acts on the input first: gains = harmonics · additional.
        float const* a = additionalMatrix.get();
        for (int s = 0; s < numSpeakers; ++s) {
            float const* h = harmonicMatrix.get() + s * nH;
            float* row = targetGains.get() + s * nH;
            for (int c = 0; c < nH; ++c) {
                float sum = 0.0f;
                for (int k = 0; k < nH; ++k)
                    sum += h[k] * a[k * nH + c];
                row[c] = sum;
            }
        }
        // The product sits in targetGains, so the loop below scales it in place. That works
        // because each element is read only to compute its own new value.
        source = targetGains.get();
    }
    for (int s = 0; s < numSpeakers; ++s)
        for (int h = 0; h < nH; ++h)
            targetGains[s * nH + h] = source[s * nH + h] * speakerGains[s] * formatScale;
}

void AmbiDecoderImpl::setAdditionalMatrix(float const* matrix)
{
    hasAdditionalMatrix = matrix != nullptr;
    if (hasAdditionalMatrix)
        std::copy_n(matrix, numHarmonics * numHarmonics, additionalMatrix.get());
    setDecoderMatrix();
}

// ---- field focus

void AmbiDecoderImpl::setFieldFocus(float azimuth, float elevation, float offFocusLevelDb, float width)
{
    float const levelDb = std::min(std::max(offFocusLevelDb, kFocusMinLevelDb), kFocusMaxLevelDb);
    // An amplitude gain: -24 dB gives about 0.063, and 0 dB gives 1, which makes the speaker gains
    // 1 inside and outside the cone and so switches the focus off.
    float const level = std::pow(10.0f, levelDb / 20.0f);

    // Azimuth 0 ahead, positive to the right, for every format.
    float phi = (90.0f - azimuth) * kDegToRad;
    // Azimuth 180 gives -90 degrees, wrapped to 270, which points to the table's rear (0, -1, 0).
    if (phi < 0.0f)
        phi += 2.0f * kPi;
    float const theta = std::min(std::max((90.0f - elevation) * kDegToRad, 0.0f), kPi);
    ZvVector const focus { std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta) };

    float const widthRad = std::max(width * kDegToRad, kFocusMinWidthRad);
    float const edge = std::cos(widthRad);
    // The focus is compared with the unrotated speaker coordinates, so it stays put relative to
    // the speakers when the listener rotation changes.
    for (int s = 0; s < numSpeakers; ++s) {
        // The top speakers of the 18 and 29 layouts are slightly longer than 1.
        float const p = std::min(std::max(dot(configurator->getSpeakerCoord(s), focus), -1.0f), 1.0f);
        // A raised cosine across the cone: 2 · (1 - level) + level at the centre, falling to level
        // at the edge. With width 90 and level 0.063, a speaker on the focus gets about 1.94, one
        // 45 degrees away gets 1, and one 90 degrees away gets 0.063.
        if (p - edge > 0.0f)
            speakerGains[s] = (1.0f - std::cos((1.0f - std::acos(p) / widthRad) * kPi)) * (1.0f - level) + level;
        else
            speakerGains[s] = level;
    }
    setDecoderMatrix();
}

void AmbiDecoderImpl::setFieldFocus(ZvQuat const& q, float offFocusLevelDb, float width)
{
    // (a, b, c) is the front axis turned by the inverse of q.
    float const a = 2.0f * (q.x * q.z - q.w * q.y);
    float const b = q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z;
    float const c = 2.0f * (q.w * q.x + q.y * q.z);
    // A 90 degree turn about y gives a = -1 and b = 0, hence azimuth +90, to the right. The length
    // of q cancels in atan2, so q need not be normalised.
    float const azimuth = std::atan2(a, b) * 180.0f / -kPi;
    float const elevation = std::atan2(c, std::sqrt(a * a + b * b)) * 180.0f / -kPi;
    setFieldFocus(azimuth, elevation, offFocusLevelDb, width);
}

void AmbiDecoderImpl::setFieldFocus(float angleX, float angleY, float angleZ, float offFocusLevelDb, float width)
{
    // q_y(angleY) · q_x(angleX) · q_z(angleZ)
    ZvQuat const q = quatFromEulerRadians(angleX, angleY, angleZ);
    setFieldFocus(q, offFocusLevelDb, width);
}

// ---- processing

int AmbiDecoderImpl::process(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames)
{
    // This clears the output even if processAndSum then refuses the block, and also clears
    // channels beyond the speaker count.
    for (int c = 0; c < out.numChannels; ++c)
        std::fill_n(out.channels[c], out.numFrames, 0.0f);
    return processAndSum(in, out, numInputChannels, numFrames);
}

int AmbiDecoderImpl::processAndSum(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames)
{
    // The input list must hold the format's full channel count even when numInputChannels asks for
    // fewer.
    if (out.numChannels < numSpeakers || in.numChannels < numHarmonics)
        return kStatusTooFewChannels;
    // An empty block neither writes nor moves the ramp: the change waits for the next block.
    if (numFrames <= 0)
        return 0;

    int const used = std::min(numHarmonics, numInputChannels);
    int const nH = numHarmonics;
    updateCurrentGainMatrix();
    // Within the block the gain of sample i is previous + i · step; it reaches
    // the new value at the first sample of the next block.
    float const reciprocal = 1.0f / float(numFrames);
    for (int s = 0; s < numSpeakers; ++s) {
        float const* from = previousGains.get() + s * nH;
        float const* to = blockGains.get() + s * nH;
        bool ramps = false;
        for (int h = 0; h < used; ++h) {
            // From 0 to 1 over 4 frames the step is 0.25, giving gains 0, 0.25, 0.5 and 0.75.
            rampSteps[h] = (to[h] - from[h]) * reciprocal;
            ramps = ramps || from[h] != to[h];
        }
        if (ramps)
            kernels.mixRowRamp(out.channels[s], in.channels, from, rampSteps.get(), used, numFrames);
        else
            kernels.mixRow(out.channels[s], in.channels, from, used, numFrames);
    }
    // Copies the whole matrix, including columns beyond used, so harmonics left out of this block
    // also count as having reached their new gains.
    swapDecodingMatricesForInterpolation();
    return 0;
}

void AmbiDecoderImpl::updateCurrentGainMatrix()
{
    std::copy_n(targetGains.get(), numSpeakers * numHarmonics, blockGains.get());
}

void AmbiDecoderImpl::swapDecodingMatricesForInterpolation()
{
    std::copy_n(blockGains.get(), numSpeakers * numHarmonics, previousGains.get());
}

// The two values differ only between updateCurrentGainMatrix and
// swapDecodingMatricesForInterpolation; after a processed block they are equal. A setter's change
// does not show here until the next update.
void AmbiDecoderImpl::getDecodingGains(int speaker, int harmonic, bool, float& previous, float& next) const
{
    previous = previousGains[speaker * numHarmonics + harmonic];
    next = blockGains[speaker * numHarmonics + harmonic];
}

Aed AmbiDecoderImpl::getSpeakerPosition(int speaker) const
{
    ZvVector const d = configurator->getSpeakerCoord(speaker);
    return toAed({ d.x, d.z, d.y });
}

} // namespace ZEV
