// STAND-IN: the parts of the equirectangular panner's stand-in that need
// the whole processor; goes with SharedGlRendererStandIn.h.
#include "PluginProcessor.h"

namespace ZEV {

PannerEquirect::PannerEquirect(Audio::ZEVSpatialiser& owner) : PannerUI(&owner, true)
{
    addChildComponent(getOpacitySliderPopup());
    getOpacitySliderPopup().getSlider().addListener(this);
    setPucksToWraparound(true);
}

PannerEquirect::~PannerEquirect() { getOpacitySliderPopup().getSlider().removeListener(this); }

void PannerEquirect::onUiUpdate()
{
    // Without a processor the grid is shown.
    bool const grid = processor == nullptr || processor->equirectGridVisible.load();
    float const opacity = Audio::ZEVSpatialiser::equirectOpacity;
    // Repaints only when the grid flag or the shared opacity differs from what this panner last
    // took over.
    if (grid != overlay.isGridShown() || opacity != (float)getOpacitySliderPopup().getSlider().getValue()) {
        overlay.showGrid(grid);
        // A notification would call onSliderValueChanged, which writes the shared opacity back.
        getOpacitySliderPopup().getSlider().setValue(opacity, juce::dontSendNotification);
        repaint();
    }
    overlay.setOpacity(opacity);
}

void PannerEquirect::onSliderValueChanged(Slider& slider)
{
    Audio::ZEVSpatialiser::equirectOpacity = (float)slider.getValue();
    overlay.setOpacity(Audio::ZEVSpatialiser::equirectOpacity);
    // Needed here: the slider already equals the shared value, so the next onUiUpdate would see no
    // opacity change and skip its repaint.
    repaint();
}

} // namespace ZEV
