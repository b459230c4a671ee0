#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// The clip lamp above a bar: red from the first level above its threshold
// until it is reset, grey otherwise. Clicks go to its listeners.
class ClipIndicator : public juce::Component {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onClipIndicatorMouseDown(ClipIndicator& indicator) = 0;
    };

    explicit ClipIndicator(float thresholdDb);
    ~ClipIndicator() override;

    void checkClip(float level);
    void resetClipIndicator();
    bool isClipped() const { return clipped; }

    // A null or already present listener is ignored.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    float thresholdDb;
    bool clipped = false;
    juce::Array<Listener*> listeners;
};

} // namespace ZEV
