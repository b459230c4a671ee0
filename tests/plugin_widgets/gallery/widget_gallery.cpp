// Draws every widget of the framework on one page and writes it as a PNG:
//   widget_gallery <output.png>
// Exits non-zero when the page cannot be written.
#include "framework/widgets/Gui.h"
#include "framework/widgets/PluginLogos.h"

#include <iostream>
#include <memory>

namespace {

using namespace ZEV;

// A label in the grey of disabled text, used as simple filler for tabs and boxes.
struct Caption : Label {
    explicit Caption(const juce::String& text) : Label({}, text) { setColour(textColourId, Colours::DisabledText); }
};

// The constructor sets the state and position of each widget once, and main then takes a single
// snapshot. Values are set without notification because they matter here just for how they are
// drawn. The widgets are members, so the component tree refers to them but does not own them.
class Gallery : public juce::Component {
public:
    Gallery()
    {
        // This is also the size of the picture, since main takes a snapshot of the local bounds.
        // Anything placed beyond 1000 x 760 is cut off.
        setSize(1000, 760);
        auto place = [this](juce::Component& c, int x, int y, int w, int h) {
            addAndMakeVisible(c);
            c.setBounds(x, y, w, h);
        };

        // Left column: a card of value widgets.
        slider.applySettings(ParamSettings::decibelParam("Gain", -24.0, 12.0, -6.0, true));
        centred.applySettings(ParamSettings::centred180DegreeParam("Azimuth", true));
        // On a range of -180 to 180, 60 lies at two thirds of the bar, so the lit part runs from
        // the centre to the right.
        centred.setValue(60.0, juce::dontSendNotification);
        disabled.applySettings(ParamSettings::genericParam("Spread", "%", 0.0, 100.0, 40.0, 0, true, 0, false));
        disabled.setEnabled(false);
        toggleOn.applySettings(ParamSettings::toggleParam("Doppler", true, true));
        toggleOff.applySettings(ParamSettings::toggleParam("Reflections", true, false));
        number.applySettings(ParamSettings::genericParam("Frame offset", "", 0.0, 100.0, 12.0, 1, false, 0, false));
        number.setInfoText("frames");
        combo.setLabelText("Input type");
        combo.addItemList({ "Mono", "Stereo", "Ambisonic" }, 1);
        combo.setSelectedId(2, juce::dontSendNotification);
        for (auto* s : { &slider, &centred, &disabled })
            s->setSize(380, 12);
        valueCard.addAndMakeVisible(&valueTitle, { &slider, &centred, &disabled, &toggleOn, &toggleOff, &number,
                                                   &combo, &info });
        addAndMakeVisible(valueCard);
        // Children are added and sized before this call, so the card has its content when it
        // adapts to it.
        valueCard.adaptHeight(20, 20, 440);

        // Tabs with badges, each holding a card.
        for (int i = 0; i < 4; ++i)
            tabs.addTab(juce::String(i + 1), juce::Colours::transparentBlack, &tabContent[i], false);
        place(tabs, 480, 20, 500, 200);

        // A width-adaptive card with two boxes.
        boxA.setSize(90, 10);
        boxB.setSize(120, 10);
        widthCard.addAndMakeVisible(&widthTitle, { &boxA, &boxB });
        addAndMakeVisible(widthCard);
        widthCard.adaptWidth(480, 240, 150);

        // Buttons.
        juce::Path grid, gridOn;
        // Three bars of height 2 with gaps of 2 form the off shape, and a disc is the on shape, so
        // the toggled button is easy to tell apart in the picture.
        grid.addRectangle(0, 0, 10, 2);
        grid.addRectangle(0, 4, 10, 2);
        grid.addRectangle(0, 8, 10, 2);
        gridOn.addEllipse(0, 0, 10, 10);
        for (int i = 0; i < 3; ++i) {
            tools[i].setPaths(grid, gridOn);
            tools[i].useAsToggle(true);
        }
        // The three tools show three states: off, on and disabled.
        tools[1].setToggleState(true, juce::dontSendNotification);
        tools[2].setEnabled(false);
        toolbar.setSize(40, 130);
        toolbar.addAndMakeVisible(std::vector<juce::Component*> { &tools[0], &tools[1], &tools[2] });
        place(toolbar, 760, 240, 40, 130);
        juce::Path star;
        star.addStar({ 10, 10 }, 5, 4, 10);
        // The flags mean: do not resize the button to the shape, keep the proportions, draw no
        // shadow. The size comes from place below.
        shape.setShape(star, false, true, false);
        shape.setButtonColours(juce::Colours::white, juce::Colours::white, juce::Colours::white, Colours::Disabled,
                               Colours::PrimaryOne, Colours::CardTitle);
        shape.drawVerticalLine(true, true);
        place(shape, 820, 240, 50, 40);
        place(cancel, 880, 240, 40, 40);
        action.setButtonText("Export");
        action.showBorder(true, juce::Colours::white);
        place(action, 820, 300, 100, 25);
        place(saver, 820, 335, 100, 25);

        // File widgets.
        auto const file = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
        loader.setLoadedFile(file, juce::dontSendNotification);
        place(loader, 480, 400, 500, 25);
        place(emptyLoader, 480, 435, 500, 25);
        labelledLoader.setErrorState(true);
        place(labelledLoader, 480, 470, 500, 25);
        progress.setColour(juce::ProgressBar::backgroundColourId, Colours::CardTitle);
        place(progress, 480, 510, 500, 20);

        // Logos.
        place(*logos[0], 20, 560, 300, 30);
        place(*logos[1], 20, 600, 300, 30);
        place(*logos[2], 20, 640, 300, 30);
        place(*logos[3], 340, 560, 300, 30);
        place(*logos[4], 340, 600, 300, 30);

        // The footer ends at 720 + 40 = 760, the bottom edge of the page.
        place(footer, 0, 720, 1000, 40);
    }

    void paint(juce::Graphics& g) override { g.fillAll(Colours::Background); }

    // What the look-and-feel draws outside components: a menu, a tooltip.
    void paintOverChildren(juce::Graphics& g) override
    {
        // Repeated calls return the same object, so this fetches the look-and-feel that main
        // installed.
        auto& lf = LookAndFeel::installAsDefault();
        auto menu = juce::Rectangle<int>(680, 550, 180, 130);
        g.saveState();
        // With the origin at the menu's corner, the rows below can use local coordinates starting
        // at 0. The clip keeps their drawing inside the menu.
        g.setOrigin(menu.getPosition());
        g.reduceClipRegion(0, 0, menu.getWidth(), menu.getHeight());
        lf.drawPopupMenuBackground(g, menu.getWidth(), menu.getHeight());
        lf.drawPopupMenuSectionHeader(g, { 0, 0, 180, 22 }, "Panner");
        // The five flags are separator, active, highlighted, ticked and submenu. The rows vary
        // them to show a ticked, a highlighted, a separator, an inactive and a submenu item. Each
        // row starts where the last one ended: 22, 44, 66, then 76 after the separator of height
        // 10, and 98.
        lf.drawPopupMenuItem(g, { 0, 22, 180, 22 }, false, true, false, true, false, "High-quality HRTF", {}, nullptr,
                             nullptr);
        lf.drawPopupMenuItem(g, { 0, 44, 180, 22 }, false, true, true, false, false, "Standard HRTF", "Ctrl+S",
                             nullptr, nullptr);
        lf.drawPopupMenuItem(g, { 0, 66, 180, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        lf.drawPopupMenuItem(g, { 0, 76, 180, 22 }, false, false, false, false, false, "Approximate", {}, nullptr,
                             nullptr);
        lf.drawPopupMenuItem(g, { 0, 98, 180, 22 }, false, true, false, false, true, "More", {}, nullptr, nullptr);
        g.restoreState();
        g.saveState();
        // setOrigin is relative to the current origin, so the menu's state must be restored first.
        // Otherwise the tooltip would land at x 1360, outside the page.
        g.setOrigin(680, 690);
        g.reduceClipRegion(0, 0, 220, 22);
        lf.drawTooltip(g, "Shows the source in the video", 220, 22);
        g.restoreState();
    }

private:
    HeightAdaptiveCard valueCard;
    Label valueTitle { "title", "Source 1" };
    Slider slider { "gain" }, centred { "azimuth" }, disabled { "spread" };
    ToggleButton toggleOn { "doppler" }, toggleOff { "reflections" };
    NumberInput number { "offset" };
    ComboBox combo { "input" };
    InfoLabel info { "info", "Info label: hints in grey" };
    TabbedComponent tabs;
    // The tabs are added with the delete flag off because these captions belong to the array.
    // Components cannot be copied, so this form of initialiser relies on the captions being built
    // in place.
    Caption tabContent[4] { Caption("Tab one"), Caption("Tab two"), Caption("Tab three"), Caption("Tab four") };
    WidthAdaptiveCard widthCard;
    Label widthTitle { "title", "Loudness" };
    Caption boxA { "Momentary" }, boxB { "Short-term" };
    ToolbarButton tools[3] { ToolbarButton("a"), ToolbarButton("b"), ToolbarButton("c") };
    VerticalToolbar toolbar;
    ShapeButton shape { "star" };
    CancelButton cancel { "close" };
    ActionTextButton action;
    FileSaverButton saver { "Save as...", "*.wav" };
    FileLoader loader { "*", "No file chosen", false };
    FileLoader emptyLoader { "*.mp4", "Drop a video here", false };
    FileLoaderWithLabel labelledLoader { "Video", "*.mp4", "No video", false };
    // The progress bar keeps a reference to this value, so it is declared first and outlives the
    // bar.
    double progressValue = 0.6;
    juce::ProgressBar progress { progressValue };
    SpatialiserLogo logo0;
    ControlLogo logo1;
    ConverterLogo logo2;
    MixLoudnessLogo logo3;
    StereoLoudnessLogo logo4;
    // Base pointers let the constructor place the different logo types by index. They point at the
    // members above and own nothing.
    juce::Component* logos[5] { &logo0, &logo1, &logo2, &logo3, &logo4 };
    ZEVFooter footer;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: widget_gallery <output.png>\n";
        return 2;
    }
    // Failure is assumed, and just the branch that has written the image sets 0. Wrong usage
    // returns 2, so the two can be told apart. The inner block destroys the gallery before the
    // JUCE initialiser, and both before the return.
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        LookAndFeel::installAsDefault();
        auto gallery = std::make_unique<Gallery>();
        // The component paints straight into an image, so no window is opened. At scale 1 one unit
        // is one pixel.
        auto const image = gallery->createComponentSnapshot(gallery->getLocalBounds(), true, 1.0f);
        // A relative argument is resolved against the working directory, and an absolute one is
        // used as it is.
        juce::File const out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
        if (!out.getParentDirectory().createDirectory()) {
            std::cerr << "cannot create " << out.getParentDirectory().getFullPathName() << "\n";
        } else {
            // FileOutputStream opens an existing file at its end. Without the delete, a second run
            // would append the new PNG after the old one.
            out.deleteFile();
            juce::FileOutputStream stream(out);
            juce::PNGImageFormat png;
            if (stream.openedOk() && png.writeImageToStream(image, stream)) {
                std::cout << "wrote " << out.getFullPathName() << "\n";
                result = 0;
            } else {
                std::cerr << "cannot write " << out.getFullPathName() << "\n";
            }
        }
    }
    return result;
}
