#pragma once
// Spatialiser instances and their events as the breakout player meets them.
#include "plugin_widgets/gui_test_support.h"
#include "spatialiser/breakout/BreakoutPlayer.h"
#include "spatialiser/processor/PluginProcessor.h"

#include <cstdint>
#include <memory>

namespace breakout_test {

// An instance whose UI link is up.
inline std::unique_ptr<ZEV::Audio::ZEVSpatialiser> makeInstance()
{
    auto processor = std::make_unique<ZEV::Audio::ZEVSpatialiser>();
    EXPECT_TRUE(gui_test::pumpUntil([&] { return processor->getUiInstance() >= 0; }));
    return processor;
}

inline ZEV::SpatialiserState event(uint32_t state, int instance) { return { state, (int16_t)instance }; }

} // namespace breakout_test
