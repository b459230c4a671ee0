#pragma once
#include "framework/widgets/Gui.h"
#include "framework/companion/InertProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace juce {
// JUCE's Linux message loop step (no modal loops in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace gui_test {

// Runs the message loop for the given time.
inline void pump(int milliseconds)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// Runs the message loop until done() holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 3000)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

// The component drawn on a transparent image at scale 1.
inline juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
        && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline std::string describe(juce::Colour c) { return c.toDisplayString(true).toStdString(); }

#define EXPECT_PIXEL(image, x, y, colour)                                                                           \
    EXPECT_TRUE(gui_test::near((image).getPixelAt((x), (y)), (colour)))                                             \
        << "pixel (" << (x) << ", " << (y) << ") is " << gui_test::describe((image).getPixelAt((x), (y)))          \
        << ", expected " << gui_test::describe(colour)

// True when the two images hold the same pixels.
inline bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Number of pixels that are not fully transparent.
inline int inkCount(const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

// A mouse event on a component at a local position.
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods,
                                juce::Point<float> downAt, bool dragged)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), 1, dragged);
}

// A processor that only holds parameters and records what the host would
// hear from them, in order.
class RecordingProcessor : public ZEV::Audio::InertProcessor, private juce::AudioProcessorListener {
public:
    RecordingProcessor() { addListener(this); }
    ~RecordingProcessor() override { removeListener(this); }

    std::vector<std::string> events;

    const juce::String getName() const override { return "recorder"; }

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        events.push_back("change " + std::to_string(index) + " " + std::to_string(value));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back("begin " + std::to_string(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back("end " + std::to_string(index));
    }
};

} // namespace gui_test
