/*
 * Turns a focus direction, level and width into one square matrix and applies it to an ambisonic
 * block. The quaternion and angle setters convert their input to azimuth and elevation and end in
 * setFocusAziEle, which derives the beam vectors, the matrix, the background gain and
 * focusDirection. processFocus uses the matrix and processFocusSequence the vectors it was built
 * from. processStereoPostRenderer reads the gain and direction of the same setting, so it follows
 * the latest focus.
 */
#include "engine/core/Zv_AmbiFocusImpl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_ChannelMix.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_QuatMath.h"

namespace ZEV {

AmbiFocus::~AmbiFocus() = default;

float const AmbiFocusImpl::kKaiserTable[6][2] = {
    { 1.0f, 1.0f },
    { 0.94502997f, 0.78985f },
    { 0.83476001f, 0.43867999f },
    { 0.72693002f, 0.20488f },
    { 0.63343f, 0.088481002f },
    { 0.55285001f, 0.036711f },
};

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kLowpassCutoffHz = 5.0f;

// Beam weight of a channel: channels are grouped by order, third order
// shares the weight of second order, higher orders take no part.
float beamWeight(int channel, float a, float b)
{
    // Channel 0 weighs 1, channels 1 to 3 weigh a, 4 to 15 weigh b, and those from 16 on weigh 0.
    if (channel == 0)
        return 1.0f;
    if (channel < 4)
        return a;
    if (channel < 16)
        return b;
    return 0.0f;
}
} // namespace

AmbiFocusImpl::AmbiFocusImpl(int sampleRate, int blockSize, AmbisonicsFormat format)
    : coefGenerator(format)
    , bufferSize(blockSize)
    , numHarmonics(coefGenerator.getNumberOfHarmonics())
    , focusBackgroundGain(1.0f)
    , encodingScale(0.0f)
    , focusWidth(getAlphaMinDegrees())
    , focusSpeakerEncodingHarmonics(numHarmonics, 0.0f)
    , focusSpeakerConstructionHarmonics(numHarmonics, 0.0f)
    , scratch(blockSize, 0.0f)
    , fullFocusMatrix(numHarmonics * numHarmonics, 0.0f)
    , leftLowpass(float(sampleRate), kLowpassCutoffHz)
    , rightLowpass(float(sampleRate), kLowpassCutoffHz)
{
    if (blockSize < 1)
        throw BufferSizeException(52, "AmbiFocusImpl");
    // 1 dB is clamped to 0 dB: the initial matrix is the identity.
    setFocusAziEle(0.0f, 0.0f, 1.0f, kPi / 2.0f);
}

AmbiFocusImpl::~AmbiFocusImpl() = default;

void AmbiFocusImpl::setFocusAziEle(float azimuthDeg, float elevationDeg, float offFocusDb, float widthDeg)
{
    // Clamps written so that NaN lands on 0 dB and on the narrowest width.
    float level = offFocusDb < getOffFocusMaxDecibel() ? offFocusDb : getOffFocusMaxDecibel();
    level = std::max(level, getOffFocusMinDecibel());
    // The division is by 10: -10 dB gives a background gain of 0.1 and an encodingScale of 0.27.
    // At 0 dB the gain is 1 and encodingScale is 0, so the beam term vanishes from the matrix.
    focusBackgroundGain = std::pow(10.0f, level / 10.0f);
    encodingScale = (1.0f - focusBackgroundGain) * 0.3f;

    focusWidth = widthDeg > getAlphaMinDegrees() ? widthDeg : getAlphaMinDegrees();
    focusWidth = std::min(focusWidth, getAlphaMaxDegrees());
    // Truncates to the table row at or below the width: 40 gives 0, 75 gives 1, and row 5 is
    // reached at 140 itself. The clamps above keep the index inside the table.
    int const row = int((focusWidth - 40.0f) / 100.0f * 5.0f);
    float const a = kKaiserTable[row][0], b = kKaiserTable[row][1];

    // Azimuth is positive to the right but theta runs to the left, hence the negation: 90 becomes
    // -90, wrapped to 270 degrees, where focusDirection.y is -1.
    float theta = (0.0f - azimuthDeg) * kPi / 180.0f;
    if (theta < 0.0f)
        theta += 2.0f * kPi;
    float const phi = std::min(std::max((90.0f - elevationDeg) * kPi / 180.0f, 0.0f), kPi);
    coefGenerator.setThetaPhi(theta, phi);
    float const* g = coefGenerator.getGains();

    // Scales the weights 1, a and b so that they sum to 3 for each width: s is 1 at 40 degrees,
    // where all three are 1, and about 1.89 at 140.
    float const s = 3.0f / (1.0f + a + b);
    float* e = focusSpeakerEncodingHarmonics.get();
    float* c = focusSpeakerConstructionHarmonics.get();
    for (int i = 0; i < numHarmonics; ++i) {
        e[i] = encodingScale * g[i];
        c[i] = g[i] * s * beamWeight(i, a, b);
    }

    float* m = fullFocusMatrix.get();
    // The background gain on the diagonal passes the field through; e[r] · c[col] picks the beam
    // out of input col and encodes it into output r.
    for (int r = 0; r < numHarmonics; ++r)
        for (int col = 0; col < numHarmonics; ++col)
            m[r * numHarmonics + col] = (r == col ? focusBackgroundGain : 0.0f) + e[r] * c[col];

    focusDirection = { std::cos(theta) * std::sin(phi), std::sin(theta) * std::sin(phi), std::cos(phi) };
}

void AmbiFocusImpl::setFocusQuat(ZvQuat q, float offFocusDb, float widthDeg)
{
    // The front axis turned by the inverse rotation.
    float const vx = 2.0f * (q.x * q.z - q.w * q.y);
    float const vy = 2.0f * (q.y * q.z + q.w * q.x);
    float const vz = q.w * q.w + q.z * q.z - q.x * q.x - q.y * q.y;
    // The identity rotation gives (0, 0, 1) and so azimuth 0. A 90 degree turn about y gives vx =
    // -1, vz = 0 and azimuth +90.
    float const azimuth = -std::atan2(vx, vz) * 180.0f / kPi;
    float const elevation = -std::atan2(vy, std::sqrt(vx * vx + vz * vz)) * 180.0f / kPi;
    setFocusAziEle(azimuth, elevation, offFocusDb, widthDeg);
}

void AmbiFocusImpl::setFocusRPY(float angleX, float angleY, float angleZ, float offFocusDb, float widthDeg)
{
    // q_y(angleY) * q_x(angleX) * q_z(angleZ)
    ZvQuat const q = quatFromEulerRadians(angleX, angleY, angleZ);
    setFocusQuat(q, offFocusDb, widthDeg);
}

int AmbiFocusImpl::processFocus(AudioBufferList& out, AudioBufferList const& in, int numFrames)
{
    float const* m = fullFocusMatrix.get();
    for (int r = 0; r < numHarmonics; ++r) {
        float* output = out.channels[r];
        Internal::clearChannel(output, numFrames);
        for (int col = 0; col < numHarmonics; ++col) {
            float const gain = m[r * numHarmonics + col];
            // Skipping zero gains leaves just the diagonal at 0 dB, one pass per channel.
            if (gain != 0.0f) // true for NaN as well
                Internal::scaleAddChannel(out.dsp, output, in.channels[col], gain, numFrames);
        }
    }
    return 0;
}

// With 9 harmonics this takes 27 channel passes where a full matrix takes 81. The lists must not
// share buffers, because an input channel is read for the beam after its scaled copy has been
// written.
int AmbiFocusImpl::processFocusSequence(AudioBufferList& out, AudioBufferList const& in, int numFrames)
{
    float* beam = scratch.get();
    Internal::clearChannel(beam, numFrames);
    for (int i = 0; i < numHarmonics; ++i) {
        Internal::scaleChannel(out.dsp, out.channels[i], in.channels[i], focusBackgroundGain, numFrames);
        Internal::scaleAddChannel(out.dsp, beam, in.channels[i], focusSpeakerConstructionHarmonics[i], numFrames);
    }
    // Needs the finished beam, which is why this is a second loop.
    for (int i = 0; i < numHarmonics; ++i)
        Internal::scaleAddChannel(out.dsp, out.channels[i], beam, focusSpeakerEncodingHarmonics[i], numFrames);
    return 0;
}

int AmbiFocusImpl::processStereoPostRenderer(AudioBufferList& stereo, int numFrames)
{
    // 0.39999998 is the float just below 0.4.
    float const w = focusBackgroundGain * 0.39999998f + 0.6f;
    float const d = focusDirection.y; // towards the left
    // The ear on the focus side keeps 1 and the other falls towards w as the focus moves sideways.
    // At -10 dB w is 0.64: a focus fully to the right (d = -1) gives leftCut 0.64, d = -0.5 gives
    // 0.82, and d = 0 gives 1 for both ears.
    float const leftCut = d > 0.0f ? 1.0f : (1.0f - w) * (d + 1.0f) + w;
    float const rightCut = d <= 0.0f ? 1.0f : (1.0f - d) * (1.0f - w) + w;
    float const glide = 1.0f / float(numFrames);
    leftLowpass.process(stereo.channels[0], numFrames, glide, leftCut);
    rightLowpass.process(stereo.channels[1], numFrames, glide, rightCut);
    return 0;
}

} // namespace ZEV
