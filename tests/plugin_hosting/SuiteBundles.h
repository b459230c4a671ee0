#pragma once
// All five plug-ins of the suite as built bundles (HostedPlugin.h names the
// four the older hosting tests load).
#include "HostedPlugin.h"

#include <vector>

namespace HostingTest {

inline const Bundle& mixlume()
{
    static const Bundle bundle { "Mixlume", ZEV_MIXLUME_VST3, ZEV_MIXLUME_LV2_FOLDER, ZEV_MIXLUME_LV2_URI };
    return bundle;
}

inline std::vector<const Bundle*> suiteBundles() { return { &pannora(), &mixlume(), &duolume(), &helmix(), &formshift() }; }

} // namespace HostingTest
