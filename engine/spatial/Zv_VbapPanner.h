#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_SpeakerConfiguration.h"
#include "engine/core/Zv_SpeakerConfigurator.h"
#include "engine/spatial/Zv_Panner.h"

namespace ZEV {

// Vector-base amplitude panning of a mono source onto the speaker triangles
// of a layout: the three gains of the triangle around the source direction,
// normalised to unit power. The direction panned to is the average of the
// last ten directions given, so a new direction takes effect over ten calls.
// Directions are unit vectors in the speaker-table frame (x right, y front,
// z up). The base's cross-fader and block length are not used.
class ZEV_EXPORT VbapPanner : public Panner {
public:
    static constexpr int kHistoryLength = 10;
    static constexpr int kNumCandidates = 6;
    static constexpr int kMaxActiveSpeakers = 6;

    // Throws BadSpeakerConfigurationException for a configuration outside
    // 0..5 and for one without speaker triangles (only Layout18 has them).
    // Starts pointing straight ahead.
    explicit VbapPanner(SpeakerConfiguration configuration);
    ~VbapPanner() override;

    // Adds channel inputChannel of in, times each active speaker's gain, into
    // that speaker's output channel (out needs numSpeakers channels). The
    // gains change from block to block without a ramp. Always 0.
    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel) override;
    // Degrees: azimuth 0 ahead, positive to the right; elevation positive up.
    // A non-finite angle is ignored. When the averaged direction is zero or no
    // nearby triangle holds it, the previous gains stay.
    void setAziEle(float azimuth, float elevation) override;
    void setSpread(float) override {}

    // Writes the active speakers' signals frame-interleaved into out (which
    // must hold numFrames * 6 floats), their indices into speakerIndices (6
    // entries) and their count into numSpeakers. With numFrames <= 0 only the
    // indices and the count are written.
    void processVBAPSpeakers(float const* in, int& numSpeakers, int* speakerIndices, float* out, int numFrames);
    // Stored only; no processing reads it.
    void setSourceGain(float gain) { sourceGain = gain; }

    struct Candidate {
        int32_t triangle;
        float squaredDistance;
    };

    int32_t numSpeakers;
    int32_t numTriangles = 0;
    int32_t historyIndex = 0; // ring position of the newest direction
    int32_t numActiveSpeakers = 0;
    // The chosen triangle's speakers, then those of the previous triangle not
    // among them (these carry gain 0).
    int32_t activeSpeakers[kMaxActiveSpeakers] = { 0, 1, 2, 0, 0, 0 };
    int32_t processingSpeakers[kMaxActiveSpeakers] = {};
    int32_t previousTriangle[3] = { 0, 0, 0 };
    float directionSum[3] = { 0.0f, 0.0f, 0.0f }; // of the ten directions in the history
    float sourceGain = 1.0f;
    FloatBuffer targetGains;   // written by setAziEle
    FloatBuffer currentGains;  // used by a block
    FloatBuffer previousGains; // of the last block
    float directionHistory[3][kHistoryLength] = {};
    Candidate candidates[kNumCandidates] = {}; // nearest triangle centres, ascending
    std::unique_ptr<SpeakerConfigurator> configurator;

private:
    // Fills candidates with the triangles whose centres lie nearest to
    // direction; returns how many it kept.
    int findNearestTriangles(float const* direction);
    // Gains of the three speakers of triangle t that add up to direction.
    void solveTriangle(int t, float const* direction, float* gains) const;
    void copyTargetToCurrent();
};

} // namespace ZEV
