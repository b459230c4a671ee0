#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/Zv_AmbiAnalysis.h"
#include "engine/core/Zv_AmbiDecoderImpl.h"

namespace ZEV {

class AmbiAnalysisImpl : public AmbiAnalysis {
public:
    // Throws BadSpeakerConfigurationException for a configuration outside
    // 0..5 and BufferSizeException for a buffer size below 1.
    AmbiAnalysisImpl(int sampleRate, int bufferSize, AmbisonicsFormat format, SpeakerConfiguration configuration);
    ~AmbiAnalysisImpl() override;

    int process(AudioBufferList const& in, int numFrames) override;
    void setAnalysisType(AnalysisType type) override;
    AnalysisType getAnalysisType() const override;
    int getNumVertices() const override;
    ZvVector getVertexCoords(int vertex) const override;
    void getVertexPowerValues(float* out) const override;

private:
    int sampleRate;
    int bufferSize;
    AmbiDecoderImpl decoder;
    int numVertices;
    AnalysisType analysisType;
    AudioBufferList decoded;
    std::vector<float> squares; // per vertex, over the block being measured
    std::unique_ptr<std::atomic<float>[]> vertexRms; // published, 0 until the first block
};

} // namespace ZEV
