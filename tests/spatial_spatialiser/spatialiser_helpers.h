/*
 * Builds spatialiser sources and renders mono test signals through them, so that a test can study
 * one output channel as a plain vector. The caller owns the source that makeSource returns and
 * lends it to render, which builds none of its own, so consecutive render calls continue on the
 * same object.
 */
#pragma once
#include <memory>
#include <vector>

#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace SpatTest {

using namespace ZEV;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

inline std::unique_ptr<SpatialiserImpl> makeSource(int bufferSize = 512, PannerType source = PannerType::Ambisonic,
                                                   AmbisonicsFormat format = AmbisonicsFormat::AmbiX1st,
                                                   PannerType room = PannerType::Ambisonic,
                                                   AmbisonicsFormat roomFormat = AmbisonicsFormat::AmbiX1st,
                                                   SharedDataImpl* shared = nullptr)
{
    // The constructor takes both panner types before both formats, a different order from the
    // parameters here.
    return std::unique_ptr<SpatialiserImpl>(
        new SpatialiserImpl(kRate, bufferSize, shared, source, room, format, roomFormat));
}

// Renders a mono signal block by block; returns one output channel.
inline std::vector<float> render(SpatialiserImpl& s, std::vector<float> const& input, int blockSize,
                                 int channel = 0)
{
    int const n = s.getNumOutputChannels();
    std::vector<float> out(static_cast<size_t>(blockSize) * n);
    std::vector<float> result;
    result.reserve(input.size());
    // Only whole blocks are rendered: 1000 samples with a block size of 512 give 512 results.
    // blockSize must be positive for start to advance.
    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize) {
        s.processInterleaved(input.data() + start, out.data(), 1, blockSize, Channel::Left);
        for (int i = 0; i < blockSize; ++i)
            result.push_back(out[static_cast<size_t>(i) * n + channel]);
    }
    return result;
}

inline ReflectionInfo reflectionAt(float x, float y, float z, float level = 1.0f)
{
    ReflectionInfo r;
    r.imagePosition = { x, y, z };
    r.reflectionLevel = level;
    r.order = 1;
    return r;
}

} // namespace SpatTest
