#pragma once
#include "spatialiser/editor/SourceView.h"

#include <array>

namespace ZEV {
namespace Audio {
class ZEVSpatialiser;
}

// One tab per active source, each showing that source's settings page.
// Choosing a tab selects the source in the processor and recolours the
// window's accent in the source's colour.
class SourceTab : public TabbedComponent {
public:
    static constexpr size_t kNumPages = 7;

    explicit SourceTab(size_t numInputs);

    void setNumActiveInputs(size_t count);
    void bindToProcessor(Audio::ZEVSpatialiser& processor);
    // Refreshes the pages and follows the processor's input type and
    // selected source (the editor's 50 ms refresh).
    void updateUiFromParamsAndProcessor();
    void currentTabChanged(int index, const juce::String& name) override;

    size_t getNumActiveInputs() const { return activeInputs; }
    SourceView& getPage(size_t index) { return pages[index]; }

private:
    Audio::ZEVSpatialiser* processor = nullptr;
    size_t activeInputs;
    std::array<SourceView, kNumPages> pages;
};

} // namespace ZEV
