#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/widgets/ProcessRateNotice.h"
#include "shell/SuiteVersion.h"

#include <memory>

namespace ZEV {

// The editor's footer: the output format on the left, the plug-in's
// version (from Corehall) on the right and, once it is inside a plug-in
// editor, that instance's process-rate notice between them. Clicks pass
// through it.
class ZEVFooter : public juce::Component {
public:
    explicit ZEVFooter(const char* versionText = SpatialiserVersion);
    void paint(juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    juce::String version;
    std::unique_ptr<ProcessRateNotice> rateNotice;
};

} // namespace ZEV
