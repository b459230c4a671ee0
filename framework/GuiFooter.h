#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/SuiteVersion.h"

namespace ZEV {

// The editor's footer: the output format on the left, the plug-in's
// version (from Corehall) on the right. Clicks pass through it.
class ZEVFooter : public juce::Component {
public:
    explicit ZEVFooter(const char* versionText = SpatialiserVersion);
    void paint(juce::Graphics& g) override;

private:
    juce::String version;
};

} // namespace ZEV
