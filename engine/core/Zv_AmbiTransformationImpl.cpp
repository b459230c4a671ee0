/*
 * Folds format conversion, rotation and focus into one matrix and applies it to audio with a
 * per-block fade. Setters pass their values to the converter, rotator or focus member and, if
 * asked, rebuild the combined matrix from the dense matrices of all three. Processing reads only
 * the combined matrix and the one the last block ended on, so a change set without a rebuild stays
 * inaudible until a later rebuild.
 */
#include "engine/core/Zv_AmbiTransformationImpl.h"

#include <algorithm>

#include "engine/core/Zv_ChannelMix.h"
#include "engine/core/Zv_Exceptions.h"

namespace ZEV {

AmbiTransformation::~AmbiTransformation() = default;

AmbiTransformation* AmbiTransformation::create(AmbisonicsFormat in, AmbisonicsFormat out, float sampleRate, int bufferSize)
{
    // The caller owns the result; the virtual destructor allows deleting it through the base
    // pointer.
    return new AmbiTransformationImpl(in, out, sampleRate, bufferSize);
}

namespace {

// out (rowsA x colsB) = a (rowsA x colsA) x b (colsA x colsB), each element
// summed over k in ascending order from 0, as the engine's matmul does.
void multiplyInto(float* out, float const* a, float const* b, int rowsA, int colsA, int colsB)
{
    // out must not overlap a or b, because elements are written while later ones still read both
    // inputs.
    for (int r = 0; r < rowsA; ++r)
        for (int c = 0; c < colsB; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < colsA; ++k)
                sum += a[r * colsA + k] * b[k * colsB + c];
            out[r * colsB + c] = sum;
        }
}

int maxChannelsOf(AmbisonicsFormat in, AmbisonicsFormat out)
{
    return std::max(AMBI::getNumChannels(in), AMBI::getNumChannels(out));
}

} // namespace

// The matrices are sized by the larger channel count, so a 4-channel input with a 16-channel
// output gets 256 floats each. The previous matrix starts at zero, which makes the first block
// fade in from silence.
AmbiTransformationImpl::AmbiTransformationImpl(AmbisonicsFormat in, AmbisonicsFormat out, float sampleRate, int bufferSize)
    : converter(in, out, false)
    , rotator(bufferSize, out)
    , focus(int(sampleRate), bufferSize, out)
    , numMatrixRows(0)
    , numMatrixColumns(0)
    , maxChannels(maxChannelsOf(in, out))
    , combinedMatrix(maxChannels * maxChannels, 0.0f)
    , rotationTimesConversion(maxChannels * maxChannels, 0.0f)
    , previousMatrix(maxChannels * maxChannels, 0.0f)
{
    // The rotator accepts formats 1 and 4 too, so this check narrows the choice further.
    if (out != AmbisonicsFormat::AmbiX2nd && out != AmbisonicsFormat::AmbiX3rd)
        throw BadAmbisonicsFormatException(33, "AmbiTransformationImpl");
    numMatrixRows = uint64_t(focus.getFocusNumberOfHarmonicsCoefs());
    numMatrixColumns = uint64_t(converter.getNumMatrixColumns());
    updateMatrices();
}

AmbiTransformationImpl::~AmbiTransformationImpl() = default;

void AmbiTransformationImpl::updateMatrices()
{
    int const n = rotator.numChannels;
    int const rows = int(numMatrixRows), cols = int(numMatrixColumns);
    // The order is fixed by the signal path: input is converted first, then rotated, then focused.
    // The second product reads the first one's result with the same row stride, cols.
    multiplyInto(rotationTimesConversion.get(), rotator.getFullRotationMatrix(), converter.getFullConversionMatrix(), n, n, cols);
    multiplyInto(combinedMatrix.get(), focus.getFullFocusMatrix(), rotationTimesConversion.get(), rows, rows, cols);
}

void AmbiTransformationImpl::process(AudioBufferList& out, AudioBufferList const& in, int numFrames)
{
    // An empty block keeps the previous matrix, so the next block still ramps.
    if (numFrames <= 0)
        return;
    int const rows = int(numMatrixRows), cols = int(numMatrixColumns);
    float const k = 1.0f / float(numFrames);
    float const* next = combinedMatrix.get();
    float* previous = previousMatrix.get();
    for (int r = 0; r < rows; ++r) {
        float* output = out.channels[r];
        // Each input is added on top, so the row has to start from silence.
        Internal::clearChannel(output, numFrames);
        for (int c = 0; c < cols; ++c) {
            float const from = previous[r * cols + c], to = next[r * cols + c];
            // Skips pairs that are silent for the whole block; a gain fading out to 0 still has a
            // non-zero start and is processed.
            if (from == 0.0f && to == 0.0f) // NaN counts as non-zero
                continue;
            // The step is the gain change per frame: from 0.2 to 1.0 over 400 frames it is 0.002.
            Internal::rampAddChannel(out.dsp, output, in.channels[c], from, (to - from) * k, numFrames);
        }
    }
    // Saved after all rows are mixed, so the next block starts its fade where this one ended.
    std::copy(next, next + rows * cols, previous);
}

void AmbiTransformationImpl::setRotation(ZvQuat q, bool recompute)
{
    // A quaternion that cannot be normalised leaves the rotator unchanged, so a rebuild then
    // yields the same rotation part.
    rotator.setRotation(q);
    if (recompute)
        updateMatrices();
}

void AmbiTransformationImpl::setFocusAziEle(float azimuthDeg, float elevationDeg, float offFocusDb, float widthDeg, bool recompute)
{
    focus.setFocusAziEle(azimuthDeg, elevationDeg, offFocusDb, widthDeg);
    if (recompute)
        updateMatrices();
}

void AmbiTransformationImpl::setFocusRPY(float angleX, float angleY, float angleZ, float offFocusDb, float widthDeg, bool recompute)
{
    focus.setFocusRPY(angleX, angleY, angleZ, offFocusDb, widthDeg);
    if (recompute)
        updateMatrices();
}

void AmbiTransformationImpl::setFocusQuat(ZvQuat q, float offFocusDb, float widthDeg, bool recompute)
{
    focus.setFocusQuat(q, offFocusDb, widthDeg);
    if (recompute)
        updateMatrices();
}

// Ignores the flag as well: changes left pending by earlier setters are not rebuilt here.
void AmbiTransformationImpl::setXYZOffset(float, float, float, bool) {}

void AmbiTransformationImpl::setEnvelopmentLevel(float level, bool recompute)
{
    converter.setEnvelopmentLevel(level);
    if (recompute)
        updateMatrices();
}

float AmbiTransformationImpl::getMatrixValue(unsigned long row, unsigned long column) const
{
    if (row >= numMatrixRows || column >= numMatrixColumns)
        return 0.0f;
    // Gives the target of the fade, not the gains currently heard. With 9 columns, row 2 and
    // column 3 read element 21.
    return combinedMatrix[int(row * numMatrixColumns + column)];
}

} // namespace ZEV
