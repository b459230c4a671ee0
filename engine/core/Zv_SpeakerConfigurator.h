#pragma once
#include "engine/core/Zv_Export.h"
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Zv_Icosahedron.h"
#include "engine/core/Zv_SpeakerConfiguration.h"
#include "engine/core/Zv_SpeakerLayouts.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

// The unit directions of a SpeakerConfiguration in table order (x right,
// y front, z up), and for Layout18 its speaker triangles.
class ZEV_EXPORT SpeakerConfigurator {
public:
    // Throws BadSpeakerConfigurationException for a value outside 0..5.
    explicit SpeakerConfigurator(SpeakerConfiguration configuration);
    ~SpeakerConfigurator();
    SpeakerConfigurator(SpeakerConfigurator const&) = delete;
    SpeakerConfigurator& operator=(SpeakerConfigurator const&) = delete;

    // No bounds tests: 0 <= index < direction count / numTriangles.
    ZvVector getSpeakerCoord(int index) const { return speakerPositions[index]; }
    SpeakerTriangle getSpeakerTriangle(int index) const { return triangles[index]; }
    int getNumberOfTriangles() const { return numTriangles; }

    int32_t numTriangles = 0;
    SpeakerConfiguration configuration;
    std::vector<ZvVector> speakerPositions;
    std::vector<SpeakerTriangle> triangles;
    std::unique_ptr<Icosahedron> icosahedron; // configurations 3 and 4 only
};

} // namespace ZEV
