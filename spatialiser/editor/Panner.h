#pragma once
#include "spatialiser/processor/InputTypes.h"
#include "spatialiser/editor/PannerTracker.h"

#include <atomic>

#include "engine/core/Zv_Types.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {
namespace Audio {
class ZEVSpatialiser;
}

// The surface on which the sources of one spatialiser are placed with the
// mouse: a puck, a wrap-around twin and a directivity arrow per source.
// Mouse gestures on the pucks become source parameter changes inside host
// edit gestures; a drag on the surface itself selects a group of pucks.
// Subclasses map source positions to points of the surface.
//
// The surface listens to every mouse event of the process (global listener)
// and to the events of its pucks, so an event on a puck reaches it twice:
// first as global listener, then as the puck's listener, both after the
// puck's own handler.
class PannerUI : public juce::Component {
public:
    static constexpr int kNumPucks = 7;

    PannerUI(Audio::ZEVSpatialiser* processor, bool addPucks);
    ~PannerUI() override;

    virtual juce::Point<float> getPixelPosition(Aed position) = 0;
    // Coordinates the view cannot express come back as 0.
    virtual Aed getSourcePosition(juce::Point<float> point) = 0;
    virtual bool mustNotifyAzimuthParams() const = 0;
    virtual bool mustNotifyElevationParams() const = 0;
    virtual bool mustNotifyDistanceParams() const = 0;
    virtual juce::String getBubbleDescriptionForHandle(Aed const& position) const = 0;
    virtual void onUiUpdate() {}
    // False while the surface shows no pucks (they stay hidden).
    virtual bool showsPucks() const { return true; }
    virtual void updateParametersForHandle(PannerTracker& puck);
    virtual void updateAziEleParams(int source, float azimuth, float elevation);
    virtual void handleDragStarted(PannerTracker& puck);
    virtual void handleDragEnded(PannerTracker& puck);

    void mouseMove(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    void paintOverChildren(juce::Graphics& g) override;
    void childBoundsChanged(juce::Component* child) override;

    // Shows the pucks and arrows of the sources the input type uses.
    void activateHandlesForInput(InputTypes type);
    void setPucksToWraparound(bool on) { pucksWrapAround = on; }
    void updateHandlesOnMouseMove(juce::MouseEvent const& e);
    void updateUiFromProcessor();
    void updateHandlesFromAudioParameters();
    juce::OwnedArray<PannerTracker>& getHandles() { return pucks; }
    juce::Array<PannerTracker*> getPucks() const;
    void showGrid(bool visible);
    bool isGridVisible() const { return gridVisible; }
    Audio::ZEVSpatialiser* getProcessor() { return processor; }
    bool isTrackerEnabled(int source) const;
    void addPucksToComponent(juce::Component& component);
    void removePucksFromComponent(juce::Component& component);
    void onHandleSelected(PannerTracker& puck);

    // The focus border of the panner views: an accent outline with the
    // keyboard focus, else a background outline with an accent top line.
    static void paintBorder(juce::Graphics& g, juce::Component* component);

    // The number of sources an input type shows.
    static int numActiveSources(int inputType);

protected:
    juce::OwnedArray<PannerTracker> pucks;
    juce::OwnedArray<PannerTracker> twinPucks;
    juce::OwnedArray<PannerArrowTracker> arrows;
    // Per source, non-zero while object tracking follows it.
    // Read on the render thread by the video panner.
    std::atomic<int> trackerEnabled[kNumPucks] {};
    Audio::ZEVSpatialiser* processor;
    bool gridVisible = true;
    bool pucksWrapAround = false;
    juce::Rectangle<int> selectionArea;

private:
    int indexOfPuck(juce::Component const* component) const;

    JUCE_DECLARE_NON_COPYABLE(PannerUI)
};

} // namespace ZEV
