#pragma once
// The card with which the user opens the project's 360-degree video: file,
// frame layout and "Load". Before loading it checks that the VR player and
// a recent enough media-server library are installed; once the video has
// opened it checks its codec every 100 ms until it has a verdict, and a file
// the library refuses is reported instead.
#include "spatialiser/editor/PannerEquirect.h"
#include "spatialiser/editor/VideoPages.h"
#include "framework/widgets/Gui.h"

#include <functional>

namespace ZEV {

// Shows a titled error card on the desktop; the card hides itself when
// closed and is deleted at shutdown.
void showErrorMessage(juce::String title, juce::String text);

// What the codec text says about editing the video.
struct CodecVerdict {
    enum Kind { Pending, Suitable, Unsupported, NotRecommended };
    Kind kind = Pending;
    juce::String codecName; // for NotRecommended: the second word, capitalised
};
CodecVerdict judgeCodecText(const juce::String& text);

class PannerEquirect::VideoLoader : public juce::Component,
                                    public juce::Button::Listener,
                                    public FileLoader::Listener,
                                    public ComboBox::Listener,
                                    public juce::Timer {
public:
    // What the panel reaches outside itself; tests replace it.
    struct Environment {
        VideoPages pages = videoPagesFromBuild();
        // Opens a page in the default browser; never called with an empty address.
        std::function<void(const juce::String&)> openPage;
        // The host application is Pro Tools.
        std::function<bool()> hostIsProTools;
        // The loaded video's codec description, empty while unknown.
        std::function<juce::String()> codecText;
        // Opens the file in the shared renderer and shows the video window
        // once it opened; answers on the message thread whether it opened
        // (no answer when the open was dropped).
        std::function<void(const juce::File&, int format, std::function<void(bool opened)>)> openVideo;
    };
    static Environment defaultEnvironment();

    VideoLoader();
    ~VideoLoader() override;

    void setEnvironment(Environment environment);

    void reset();
    void refresh();
    // True when the library is missing or too old; the user has been told.
    bool checkMediaServerNeedsUpdate();

    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void onFileLoad(FileLoader& loader) override;
    void onComboBoxChange(ComboBox& box, int selectedItemIndex, juce::String itemText) override;

    FileLoader& getFileLoader() { return fileLoader; }
    ComboBox& getFormatChoice() { return formatChoice; }
    juce::TextButton& getLoadButton() { return loadButton; }

private:
    void openPage(const juce::String& address);

    FileLoader fileLoader { "*.mov;*.mkv;*.mp4", "Video File", false };
    juce::TextButton loadButton { "Load" };
    ComboBox formatChoice { {} };
    Environment environment = defaultEnvironment();
};

} // namespace ZEV
