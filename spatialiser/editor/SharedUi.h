#pragma once
#include "framework/widgets/GuiSlider.h"

#include <memory>

namespace ZEV {

// What every view that shows the 360-degree video as an equirectangular
// picture has in common: the overlay-opacity pop-up.
class SharedEquirectUi {
public:
    // A small card with one slider for the overlay opacity (0 to 100 %).
    class OpacitySliderPopup : public juce::Component {
    public:
        OpacitySliderPopup();
        void paint(juce::Graphics& g) override;
        void resized() override;
        Slider& getSlider() { return slider; }
        // The breakout player's place: the parent's top-right corner.
        void applyDefaultBounds(juce::Component& parent);

    private:
        Slider slider { {} };
    };

    virtual ~SharedEquirectUi() = default;

    void showOpacitySliderPopup(bool show);
    OpacitySliderPopup& getOpacitySliderPopup() { return opacityPopup; }

private:
    OpacitySliderPopup opacityPopup;
};

// The angle grid drawn over the video: azimuth and elevation lines with
// degree labels, drawn once per size into an image that each frame blits.
// cacheGraphics and paint must not overlap: the owner keeps them apart.
class EquirectGl2D {
public:
    void cacheGraphics(float width, float height);
    static void drawGrid(juce::Graphics& g, float width, float height);
    const juce::Image* getStaticImage() const { return staticImage.get(); }
    // Keeps the overlay alpha (0 to 0.7) for the owner's darkening fill.
    void setOpacity(float percent);
    float getOpacity() const { return opacity; }
    void paint(juce::Graphics& g, juce::Component& owner);
    void showGrid(bool shown) { gridShown = shown; }
    bool isGridShown() const { return gridShown; }

private:
    std::unique_ptr<juce::Image> staticImage;
    float opacity = 0.7f;
    bool gridShown = true;
};

} // namespace ZEV
