#pragma once
#include "spatialiser/editor/Panner2d.h"
#include "spatialiser/editor/Panner3d.h"
#include "spatialiser/editor/PannerEquirect.h"
#include "spatialiser/video/SharedGlRenderer.h"
#include "framework/widgets/Gui.h"

#include <memory>

namespace ZEV {
namespace Audio {
class ZEVSpatialiser;
}

// The editor's right half: the video panner on top with its toolbar
// (opacity, grid, tracking), below it the 2D map, or the 3D view in its
// place, with the map's toolbar (zoom, grid, arrange, 2D/3D, rotation).
// Buttons change the processor's view state; the editor's refresh brings
// the buttons back in line with it. Message thread.
class PannerView : public juce::Component, public juce::Button::Listener, public juce::ChangeListener {
public:
    explicit PannerView(Audio::ZEVSpatialiser& processor);
    ~PannerView() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void buttonClicked(juce::Button* button) override;

    void updateUiFromProcessor();
    void setListenerYaw(float radians);

    Panner2d& getPanner2d() { return panner2d; }
    Panner3d& getPanner3d() { return panner3d; }
    PannerEquirect& getPannerEquirect() { return pannerEquirect; }
    ToolbarButton& getOpacityButton() { return opacityButton; }
    ToolbarButton& getGridButton() { return gridButton; }
    ToolbarButton& getZoomInButton() { return zoomInButton; }
    ToolbarButton& getZoomOutButton() { return zoomOutButton; }
    ToolbarButton& getGrid2dButton() { return grid2dButton; }
    ToolbarButton& getArrangeButton() { return arrangeButton; }
    ToolbarButton& getSwitch3dButton() { return switch3dButton; }
    ToolbarButton& getRotationButton() { return rotationButton; }
    VerticalToolbar& getUpperToolbar() { return upperToolbar; }
    VerticalToolbar& getLowerToolbar() { return lowerToolbar; }

private:
    std::shared_ptr<SharedGlRenderer> renderer;
    Panner2d panner2d;
    PannerEquirect pannerEquirect;
    VerticalToolbar upperToolbar;
    VerticalToolbar lowerToolbar;
    ToolbarButton opacityButton { {} };
    ToolbarButton gridButton { {} };
    ToolbarButton trackingButton { {} };
    ToolbarButton zoomInButton { {} };
    ToolbarButton zoomOutButton { {} };
    ToolbarButton grid2dButton { {} };
    ToolbarButton arrangeButton { {} };
    std::unique_ptr<juce::DrawableButton> trackerFailButton;
    Panner3d panner3d;
    ToolbarButton switch3dButton { {} };
    ToolbarButton rotationButton { {} };
};

} // namespace ZEV
