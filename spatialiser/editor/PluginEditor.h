#pragma once
#include "spatialiser/editor/InputCombo.h"
#include "spatialiser/editor/PannerView.h"
#include "spatialiser/editor/PannerEquirect.h"
#include "spatialiser/video/SharedGlRenderer.h"
#include "spatialiser/editor/SourceTab.h"
#include "framework/widgets/Gui.h"
#include "framework/widgets/PluginLogos.h"
#include "framework/crash/SharedInitialiser.h"

#include "shell/PluginShellClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ZEV {
namespace Audio {
class ZEVSpatialiser;
}
namespace UI {

// Pannora's window: a fixed 940 x 903 view in a scrolling viewport that
// fits the monitor, refreshed from the processor every 50 ms.
class ZEVSpatialiserEditor : public juce::AudioProcessorEditor, private juce::Timer, public juce::ChangeListener {
public:
    static constexpr int kViewWidth = 940;
    static constexpr int kViewHeight = 903;
    static constexpr int kScrollBarThickness = 15;

    // The content: input selector, video card, source settings, panner
    // view, logo, footer, pop-out button and (in Reaper) the instance name.
    class SpatialiserView : public juce::Component,
                            public ComboBox::Listener,
                            public juce::Button::Listener,
                            public juce::Label::Listener,
                            public juce::ChangeListener {
    public:
        // A card with the loaded video's file name, or the saved video that
        // cannot be played, and an "X" that unloads it.
        class VideoLoader : public juce::Component, public juce::Button::Listener {
        public:
            VideoLoader();
            ~VideoLoader() override;
            // Takes the renderer's video; true when there is one to show.
            bool update(SharedGlRenderer& renderer);
            void paint(juce::Graphics& g) override;
            void resized() override;
            void buttonClicked(juce::Button* button) override;

        private:
            juce::TextButton clearButton { "X" };
            juce::String name;
            bool playable = true;
        };

        explicit SpatialiserView(Audio::ZEVSpatialiser& processor);
        ~SpatialiserView() override;

        void paint(juce::Graphics&) override {}
        void paintOverChildren(juce::Graphics& g) override;
        void resized() override;
        void labelTextChanged(juce::Label* label) override;
        void onComboMenuOpen(ComboBox& combo) override;
        void onComboMenuClose(ComboBox& combo) override;
        void buttonClicked(juce::Button* button) override;
        void changeListenerCallback(juce::ChangeBroadcaster* source) override;

        void updateUi();

        InputCombo& getInputCombo() { return inputCombo; }
        SourceTab& getSourceTab() { return sourceTab; }
        PannerView& getPannerView() { return pannerView; }
        VideoLoader& getVideoLoader() { return videoLoader; }
        ToolbarButton& getPopoutButton() { return popoutButton; }
        Label& getNameLabel() { return nameLabel; }
        Label& getNameEditor() { return nameEditor; }
        bool isDimmed() const { return menuOpen; }

    private:
        Audio::ZEVSpatialiser& processor;
        InputCombo inputCombo;
        VideoLoader videoLoader;
        SourceTab sourceTab;
        PannerView pannerView;
        bool menuOpen = false;
        PluginShellClient shellClient;
        std::shared_ptr<SharedGlRenderer> renderer;
        SpatialiserLogo logo;
        ZEVFooter footer;
        ToolbarButton popoutButton { {} };
        Label nameLabel;
        Label nameEditor;
    };

    explicit ZEVSpatialiserEditor(Audio::ZEVSpatialiser& processor);
    ~ZEVSpatialiserEditor() override;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    SpatialiserView& getView() { return view; }
    juce::Viewport& getViewport() { return viewport; }
    // Runs the 50 ms refresh now.
    void refresh() { timerCallback(); }

private:
    void timerCallback() override;

    EditorStartUp startUp;
    std::shared_ptr<SharedGlRenderer> renderer;
    juce::Viewport viewport;
    Audio::ZEVSpatialiser& spatialiser;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    juce::Rectangle<int> monitorArea;
    SpatialiserView view;
};

} // namespace UI
} // namespace ZEV
