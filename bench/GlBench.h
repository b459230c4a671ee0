#pragma once
// Shared by the benchmarks that draw: JUCE's message loop step, a wait that
// keeps the message thread going, and a small window whose context runs the
// measured work on JUCE's render thread. Run them under a display.
#include <juce_opengl/juce_opengl.h>

#include <functional>

namespace juce {
// JUCE's Linux message loop step (no modal loops in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace gl_bench {

// Runs the message loop until done() or the time is up; false on time out.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds)
{
    auto const end = juce::Time::getMillisecondCounter() + juce::uint32(milliseconds);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

class GlHost : public juce::Component, public juce::OpenGLRenderer {
public:
    explicit GlHost(int size)
    {
        context.setRenderer(this);
        context.setComponentPaintingEnabled(false);
        setBounds(0, 0, size, size);
        addToDesktop(0);
        setVisible(true);
        context.attachTo(*this);
    }
    ~GlHost() override
    {
        context.detach();
        removeFromDesktop();
    }
    void newOpenGLContextCreated() override { (void)context.setSwapInterval(0); }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}
    // Runs work on the GL thread once the context is up; false when it never came.
    bool run(const std::function<void()>& work)
    {
        for (int wait = 0; wait < 5000 && context.getRawContext() == nullptr; ++wait) {
            context.triggerRepaint();
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::sleep(1);
        }
        if (context.getRawContext() == nullptr)
            return false;
        context.executeOnGLThread([&](juce::OpenGLContext&) { work(); }, true);
        return true;
    }

private:
    juce::OpenGLContext context;
};

} // namespace gl_bench
