// The video window that the shared renderer drives: the breakout view and,
// once shown, the breakout window around it.
#include "spatialiser/video/VideoWindow.h"

#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/breakout/BreakoutWindow.h"

namespace ZEV {

namespace {

class BreakoutVideoWindow final : public VideoWindow {
public:
    void frameStored(const VideoFrame* store) override { view.getPlayer().frameStored(store); }
    void onSpatialiserStateUpdate(SpatialiserState event) override { view.getPlayer().onSpatialiserStateUpdate(event); }

    void loadViewSettings(juce::XmlElement* xml) override { view.loadSettings(xml); }
    int getViewWidth() const override { return view.getWidth(); }
    int getViewHeight() const override { return view.getHeight(); }
    void saveViewSettings(juce::XmlElement* xml) const override { view.saveSettings(xml); }

    juce::DocumentWindow* getWindow() const override { return window.get(); }

    juce::DocumentWindow& makeWindow(std::function<void()> closed) override
    {
        window = std::make_unique<BreakoutWindow>([closed = std::move(closed)](BreakoutWindow*) { closed(); });
        window->setContentNonOwned(&view, true);
        view.setPopoutWindowButtonCallback([this] {
            if (window != nullptr)
                window->popoutWindowButtonCallback();
        });
        return *window;
    }

    void destroyWindow() override { window.reset(); }

private:
    BreakoutView view;
    // Declared after the view: it goes first, while its content still lives.
    std::unique_ptr<BreakoutWindow> window;
};

} // namespace

std::unique_ptr<VideoWindow> makeVideoWindow() { return std::make_unique<BreakoutVideoWindow>(); }

} // namespace ZEV
