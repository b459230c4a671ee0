#include "engine/core/Zv_AmbiAnalysisImpl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Zv_Exceptions.h"

namespace ZEV {

namespace {
// Sum of x[i]² over n samples, with eight running sums.
float sumOfSquares(float const* x, int n)
{
    float lanes[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j)
            lanes[j] += x[i + j] * x[i + j];
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; i < n; ++i)
        sum += x[i] * x[i];
    return sum;
}

int checkedBufferSize(int size)
{
    if (size < 1)
        throw BufferSizeException(__LINE__, "AmbiAnalysisImpl");
    return size;
}

// Most channels a piece of a long block passes on to the decoder.
constexpr int kMaxPieceChannels = 64;
} // namespace

AmbiAnalysisImpl::AmbiAnalysisImpl(int rate, int blockSize, AmbisonicsFormat format, SpeakerConfiguration configuration)
    : sampleRate(rate)
    , bufferSize(checkedBufferSize(blockSize))
    , decoder(format, configuration, blockSize)
    , numVertices(decoder.getNumSpeakers())
    , analysisType(AnalysisType::Rms)
    , decoded(blockSize, numVertices)
    , squares(numVertices, 0.0f)
    , vertexRms(new std::atomic<float>[numVertices])
{
    setAnalysisType(AnalysisType::Rms);
    for (int v = 0; v < numVertices; ++v)
        vertexRms[v].store(0.0f);
}

AmbiAnalysisImpl::~AmbiAnalysisImpl() = default;

int AmbiAnalysisImpl::process(AudioBufferList const& in, int numFrames)
{
    if (analysisType != AnalysisType::Rms || numFrames <= 0)
        return 0;

    // Only the frames of this block are decoded and measured, so the level does
    // not depend on how the host cuts the stream into blocks. A block longer
    // than the buffer is decoded in pieces and measured whole.
    std::fill(squares.begin(), squares.end(), 0.0f);
    int const channels = std::min(in.numChannels, kMaxPieceChannels);
    float* inAt[kMaxPieceChannels] = {};
    for (int done = 0; done < numFrames; done += bufferSize) {
        int const n = std::min(bufferSize, numFrames - done);
        for (int ch = 0; ch < channels; ++ch)
            inAt[ch] = in.channels[ch] + done;
        AudioBufferList const piece(inAt, n, channels);
        for (int v = 0; v < numVertices; ++v)
            std::fill_n(decoded.channels[v], n, 0.0f);
        // Every harmonic the input carries is decoded (an input with too few
        // channels leaves the block silent).
        decoder.processAndSum(piece, decoded, piece.numChannels, n);
        for (int v = 0; v < numVertices; ++v)
            squares[v] += sumOfSquares(decoded.channels[v], n);
    }
    for (int v = 0; v < numVertices; ++v)
        vertexRms[v].exchange(std::sqrt(squares[v] / float(numFrames)));
    return 0;
}

void AmbiAnalysisImpl::setAnalysisType(AnalysisType type) { analysisType = type; }

AnalysisType AmbiAnalysisImpl::getAnalysisType() const { return analysisType; }

int AmbiAnalysisImpl::getNumVertices() const { return numVertices; }

ZvVector AmbiAnalysisImpl::getVertexCoords(int vertex) const
{
    ZvVector const d = decoder.getSpeakerVectorPosition(vertex);
    return { d.x, d.z, d.y };
}

void AmbiAnalysisImpl::getVertexPowerValues(float* out) const
{
    for (int v = 0; v < numVertices; ++v)
        out[v] = vertexRms[v].load();
}

} // namespace ZEV
