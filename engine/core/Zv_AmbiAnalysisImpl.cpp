#include "engine/core/Zv_AmbiAnalysisImpl.h"

#include <algorithm>
#include <cmath>

namespace ZEV {

namespace {
// Mean of x[i]² over n > 0 samples, with eight running sums.
float meanSquare(float const* x, int n)
{
    float lanes[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j)
            lanes[j] += x[i + j] * x[i + j];
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; i < n; ++i)
        sum += x[i] * x[i];
    return sum / float(n);
}
} // namespace

AmbiAnalysisImpl::AmbiAnalysisImpl(int rate, int bufferSize, AmbisonicsFormat format, SpeakerConfiguration configuration)
    : sampleRate(rate)
    , decoder(format, configuration, bufferSize)
    , numVertices(decoder.getNumSpeakers())
    , analysisType(AnalysisType::Rms)
    , decoded(bufferSize, numVertices)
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
    // not depend on how the host cuts the stream into blocks.
    for (int v = 0; v < numVertices; ++v)
        std::fill_n(decoded.channels[v], numFrames, 0.0f);
    // Every harmonic the input carries is decoded (an input with too few
    // channels leaves the block silent).
    decoder.processAndSum(in, decoded, in.numChannels, numFrames);
    for (int v = 0; v < numVertices; ++v)
        vertexRms[v].exchange(std::sqrt(meanSquare(decoded.channels[v], numFrames)));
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
