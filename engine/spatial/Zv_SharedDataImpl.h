#pragma once
#include "engine/spatial/Zv_HrtfHqTable.h"
#include "engine/spatial/Zv_HrtfStandardTable.h"
#include "engine/spatial/Zv_SharedData.h"

namespace ZEV {

class SharedDataImpl : public SharedData {
public:
    // Highest rate the HRTF tables are made for, Hz.
    static constexpr float kMaxSampleRate = 384000.0f;

    // Generates the tables of the type on the calling thread (none for
    // HrtfType::None). A rate not above 0 or above kMaxSampleRate throws
    // SampleRateException.
    SharedDataImpl(float sampleRate, SharedData::HrtfType type);
    ~SharedDataImpl() override;

    bool anyHrtfGenerated() const override;

    // The tables, generated or not.
    HrtfTableBase const& getStandardHrtf() const { return standardHrtf; }
    HrtfTableBase const& getHqHrtf() const { return hqHrtf; }
    HrtfTableBase const& getStandardHrtfAtHalfSr() const { return standardHrtfAtHalfSr; }
    HrtfTableBase const& getHqHrtfAtHalfSr() const { return hqHrtfAtHalfSr; }

    float sampleRate;
    HrtfStandardTable standardHrtf;
    HrtfStandardTable standardHrtfAtHalfSr;
    HrtfHqTable hqHrtf;
    HrtfHqTable hqHrtfAtHalfSr;

private:
    void generateHrtf(SharedData::HrtfType type);
};

} // namespace ZEV
