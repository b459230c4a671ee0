/*
 * Builds a sparse matrix that maps input channels to output channels, and applies it to audio
 * blocks. A format pair selects a W gain and fixed tables for orders 1 and 2; these fill an
 * unweighted matrix, and a second matrix holds the same entries scaled by per-order weights. Audio
 * passes through the weighted one alone. Gain and envelopment changes only redo the weighting,
 * whereas a new format pair replaces all the matrices after it has been validated.
 */
#include "engine/core/Zv_AmbiConverterImpl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_AmbiConversionTables.h"
#include "engine/core/Zv_Exceptions.h"

namespace ZEV {

AmbiConverter::~AmbiConverter() = default;

namespace {

struct Layout {
    int channels;
    // How many of the channels from index 4 on belong to order 2; 0 means the second-order block
    // is skipped.
    int secondOrderChannels;
};

bool layoutOf(AmbisonicsFormat format, Layout& layout)
{
    switch (static_cast<int>(format)) {
    case 0:
    case 2:
    case 4: layout = { 4, 0 }; return true;
    // Only four second-order channels, because this layout has no (2,0).
    case 1: layout = { 8, 4 }; return true;
    case 3:
    case 5: layout = { 9, 5 }; return true;
    // The seven channels after the second order are third order and are passed straight through by
    // fillMatrix.
    case 7: layout = { 16, 5 }; return true;
    default: return false;
    }
}

struct Selection {
    float wGain;
    float const* firstOrder;
    float const* secondOrder; // null: keep the previous one (never read)
    int secondOrderColumns;
};

// Picks the W gain and table blocks for a pair, or returns false if there is no conversion. Gains
// of opposite directions cancel: 1.44720256 for 1 to 2 times 0.690988302 for 2 to 1 is 1. Format 0
// has no case below, so it converts only to itself.
bool selectConversion(AmbisonicsFormat inFormat, AmbisonicsFormat outFormat, Selection& s)
{
    int const in = static_cast<int>(inFormat), out = static_cast<int>(outFormat);
    // Accepts any equal pair, even of unknown formats; rebuild rules those out beforehand with
    // layoutOf.
    if (in == out) {
        s = { 1.0f, foIdentity, soIdentity, 5 };
        return true;
    }
    auto isOneOf = [](int f, int a, int b) { return f == a || f == b; };
    switch (in) {
    case 1:
        if (out == 2)
            s = { 1.44720256f, hybridToFuMa1st, nullptr, 0 };
        else if (out == 4)
            s = { 2.04665351f, hybridToAmbiX1st, nullptr, 0 };
        else if (isOneOf(out, 5, 7))
            s = { 2.04665351f, hybridToAmbiX1st, hybridToAmbiX2nd, 4 };
        else
            return false;
        return true;
    case 2:
        if (out == 1)
            s = { 0.690988302f, FuMa1stToHybrid, nullptr, 0 };
        else if (isOneOf(out, 5, 7))
            s = { 1.41421354f, FuMa1stToAmbiX1st, soZeros, 5 };
        else
            return false;
        return true;
    case 3:
        if (out == 1)
            s = { 0.690988302f, FuMa1stToHybrid, FuMa2ndToHybrid, 5 };
        else if (isOneOf(out, 5, 7))
            s = { 1.41421354f, FuMa1stToAmbiX1st, FuMa2ndToAmbiX2nd, 5 };
        else
            return false;
        return true;
    case 4:
        if (out == 1)
            s = { 0.488602519f, ambiX1stToHybrid, nullptr, 0 };
        else if (isOneOf(out, 5, 7))
            s = { 1.0f, foIdentity, nullptr, 0 };
        else
            return false;
        return true;
    case 5:
    case 7:
        if (out == 1)
            s = { 0.488602519f, ambiX1stToHybrid, ambiX2ndToHybrid, 5 };
        else if (out == 4)
            s = { 1.0f, foIdentity, soZeros, 5 };
        else if (isOneOf(out, 5, 7))
            s = { 1.0f, foIdentity, soIdentity, 5 };
        else
            return false;
        return true;
    default:
        return false;
    }
}

// The line reported for a conversion the constructor cannot build, by input.
int failureLine(AmbisonicsFormat in)
{
    switch (static_cast<int>(in)) {
    case 1: return 199;
    case 2: return 267;
    case 3: return 285;
    case 4: return 214;
    case 5: return 232;
    case 7: return 250;
    default: return 290;
    }
}

// Finds the largest n with n² <= channel: channel 8 gives 2, channel 9 gives 3.
int orderOfChannel(int channel)
{
    int n = 0;
    while ((n + 1) * (n + 1) <= channel)
        ++n;
    return n;
}

} // namespace

AmbiConverterImpl::AmbiConverterImpl(AmbisonicsFormat in, AmbisonicsFormat out, bool reorder)
    : inputFormat(AmbisonicsFormat::None)
    , outputFormat(AmbisonicsFormat::None)
    , reorderInput(false)
    , numOutputChannels(0)
    , numInputChannels(0)
    , numSecondOrderRows(0)
    , numSecondOrderColumns(0)
    , wChannelGain(0.0f)
    , firstOrderMatrix(nullptr)
    , secondOrderMatrix(nullptr)
    , secondOrderTableColumns(0)
    , envelopmentLevel(0.1f)
    , orderGains { 1.0f, 1.0f, 1.0f, 1.0f }
{
    // The weighting inside rebuild reads envelopmentLevel and orderGains, so both need their
    // neutral values before this call.
    if (!rebuild(in, out, reorder))
        throw BadAmbisonicsFormatException(failureLine(in), "setConversion");
}

AmbiConverterImpl::~AmbiConverterImpl() = default;

int AmbiConverterImpl::setConversion(AmbisonicsFormat in, AmbisonicsFormat out, bool reorder)
{
    // An unchanged request returns before any rebuild, so the gains set so far survive it.
    if (in == inputFormat && out == outputFormat && reorder == reorderInput)
        return 0;
    return rebuild(in, out, reorder) ? 0 : -12;
}

bool AmbiConverterImpl::rebuild(AmbisonicsFormat in, AmbisonicsFormat out, bool reorder)
{
    Layout inLayout, outLayout;
    Selection selection;
    // The order matters: the layout checks must reject unknown formats before selectConversion can
    // accept an equal pair.
    if (!layoutOf(in, inLayout) || !layoutOf(out, outLayout) || !selectConversion(in, out, selection))
        return false;

    int const rows = outLayout.channels, cols = inLayout.channels;
    // Large enough because every table has at most one non-zero entry per row. Format 1 to 5 has
    // capacity 9 and uses 1 + 3 + 4 = 8 entries.
    int const capacity = std::max(rows, cols);
    // New storage is held in locals first, so an exception here leaves the current conversion
    // intact.
    auto newFull = std::unique_ptr<SparseMatrix<float>>(new SparseMatrix<float>(rows, cols, true, capacity));
    auto newWeighted = std::unique_ptr<SparseMatrix<float>>(new SparseMatrix<float>(rows, cols, true, capacity));
    auto newCopy = std::unique_ptr<SparseMatrix<float>>(new SparseMatrix<float>(rows, cols, true, capacity));
    auto newWeights = std::unique_ptr<FloatBuffer>(new FloatBuffer(rows, 0.0f));
    auto newDense = std::unique_ptr<FloatBuffer>(new FloatBuffer(rows * cols, 0.0f));
    std::unique_ptr<SparseMatrix<float>> newReorder;
    if (reorder && cols == 8) {
        // Engine row r takes input channel kReorder[r].
        static int const kReorder[8] = { 0, 2, 1, 4, 5, 6, 7, 3 };
        newReorder.reset(new SparseMatrix<float>(8, 8, true, 8));
        for (int r = 0; r < 8; ++r)
            newReorder->addEntry(r, kReorder[r], 1.0f);
        newReorder->finaliseRowStarts();
    }

    // Nothing below allocates or fails: install the new conversion.
    inputFormat = in;
    outputFormat = out;
    reorderInput = reorder;
    numInputChannels = cols;
    numOutputChannels = rows;
    numSecondOrderColumns = inLayout.secondOrderChannels;
    numSecondOrderRows = outLayout.secondOrderChannels;
    fullMatrix = std::move(newFull);
    weightedMatrix = std::move(newWeighted);
    conversionCopy = std::move(newCopy);
    orderWeights = std::move(newWeights);
    denseMatrix = std::move(newDense);
    // An older reorder matrix may stay behind, but fillMatrix uses one only when reordering is on
    // with 8 inputs, and then a new one has just been built.
    if (newReorder)
        inputReorderMatrix = std::move(newReorder);

    wChannelGain = selection.wGain;
    firstOrderMatrix = selection.firstOrder;
    // A null table comes only with pairs where one side has no second-order channels, so the
    // pointer left from before is not read.
    if (selection.secondOrder) {
        secondOrderMatrix = selection.secondOrder;
        secondOrderTableColumns = selection.secondOrderColumns;
    }
    // Converting a format to itself drops an earlier cross-order gain, while other pairs keep it.
    // The weights computed by this call are redone by fillMatrix.
    if (in == out)
        setCrossOrderGain(0.0f);

    fillMatrix();
    return true;
}

// Fills the unweighted matrix from W, the first-order block, the second-order block and the
// higher-order diagonal, then refreshes the weighted one. The row starts must be finalised before
// the weighting, which walks the entries through them.
void AmbiConverterImpl::fillMatrix()
{
    SparseMatrix<float>& m = *fullMatrix;
    m.zero();
    m.addEntry(0, 0, wChannelGain);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The table leaves out W, hence the -1 on both indices: entry (2,3) is read from index
            // 5.
            float const v = firstOrderMatrix[(i - 1) * 3 + (j - 1)];
            if (v != 0.0f)
                m.addEntry(i, j, v);
        }
    // For format 1 to itself a 4 x 4 block is read from the five-wide identity: r = 1, c = 1 reads
    // index 6, which is 1, where a row length of 4 would hit the 0 at index 5.
    if (numSecondOrderRows > 0 && numSecondOrderColumns > 0)
        for (int r = 0; r < numSecondOrderRows; ++r)
            for (int c = 0; c < numSecondOrderColumns; ++c) {
                // Read with the table's own row length, so that a square
                // table read by a smaller block yields its upper-left corner.
                float const v = secondOrderMatrix[r * secondOrderTableColumns + c];
                if (v != 0.0f)
                    m.addEntry(4 + r, 4 + c, v);
            }
    int const shared = std::min(numOutputChannels, numInputChannels);
    // Runs only when both sides have 16 channels, adding entries 9 to 15. From 9 channels to 16,
    // the last seven rows stay empty.
    for (int k = 9; k < shared; ++k)
        m.addEntry(k, k, 1.0f);
    m.finaliseRowStarts();

    // Multiplying by the permutation on the right reorders the input before it is converted. The
    // product is written into m, so its left factor has to be a copy.
    if (reorderInput && numOutputChannels >= 8 && numInputChannels == 8) {
        *conversionCopy = m;
        m.zero();
        SparseMatrix<float>::multiplySparseMatrices(m, *conversionCopy, *inputReorderMatrix);
    }
    updateMatrixWeights();
}

// Recomputes the weights and applies them to a fresh copy of the unweighted matrix, so repeated
// changes do not compound.
void AmbiConverterImpl::updateMatrixWeights()
{
    float weightOfOrder[4];
    for (int n = 0; n < 4; ++n) {
        // Level 0.1 gives 1 for every order. At 0.6 the tilts are 1.5, 0.5, -0.5 and -1.5, and the
        // clamp below turns the negative ones into 0 rather than inverting the signal.
        float const tilt = (float(n) - 0.5f) * ((envelopmentLevel - 0.1f) * -2.0f) + 1.0f;
        weightOfOrder[n] = orderGains[n] * std::max(0.0f, tilt);
    }
    // Every output row takes the weight of its order: channels n^2 ..
    // (n+1)^2 - 1 belong to order n in every supported output format.
    float* weights = orderWeights->get();
    for (int r = 0; r < numOutputChannels; ++r)
        weights[r] = weightOfOrder[std::min(orderOfChannel(r), 3)];

    *weightedMatrix = *fullMatrix;
    SparseMatrix<float>& m = *weightedMatrix;
    for (int r = 0; r < numOutputChannels; ++r)
        for (int k = m.rowStarts[r]; k < m.rowStarts[r + 1]; ++k)
            m.values[k] *= weights[r];
}

int AmbiConverterImpl::process(AudioBufferList const& in, AudioBufferList& out, int numFrames)
{
    SparseMatrix<float>::multiplyBufferList(out, *weightedMatrix, in, numFrames);
    return 0;
}

// At -6 dB, g is about 0.501, so order 1 drops by 6 dB and order 2 by 12 dB. W stays at 1, and so
// does order 3, whose gain is set only in the constructor.
void AmbiConverterImpl::setCrossOrderGain(float gainDb)
{
    float const g = std::pow(10.0f, gainDb / 20.0f);
    orderGains[0] = 1.0f;
    orderGains[1] = g;
    orderGains[2] = g * g;
    updateMatrixWeights();
}

void AmbiConverterImpl::setEnvelopmentLevel(float level)
{
    envelopmentLevel = level;
    updateMatrixWeights();
}

// The returned buffer belongs to the converter and is refreshed only by this call. A rebuild frees
// it, so the pointer must not be kept across a change of conversion. Row r, column c is at r *
// columns + c.
float* AmbiConverterImpl::getFullConversionMatrix()
{
    weightedMatrix->copyToDense(denseMatrix->get());
    return denseMatrix->get();
}

} // namespace ZEV
