/*
 * Reads a window's pixels from the X server and copies them into a JUCE image. Each call that gets
 * past the first checks opens its own display connection and closes it before returning. The image
 * stays null unless XGetImage delivers; the whole-window form passes the component's size to the
 * area form.
 */
#include "support/gui/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui_test {

juce::Image grabFromDisplay(juce::Component& window, juce::Rectangle<int> area)
{
    juce::Image image;
    if (window.getPeer() == nullptr || area.isEmpty())
        return image;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return image;
    auto const handle = (::Window)window.getPeer()->getNativeHandle();
    XImage* x = XGetImage(display, handle, area.getX(), area.getY(), (unsigned)area.getWidth(),
                          (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    if (x != nullptr) {
        image = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int px = 0; px < area.getWidth(); ++px) {
                // Red is bits 16 to 23, green 8 to 15, blue 0 to 7: 0x336699 gives 0x33, 0x66 and
                // 0x99.
                auto const p = XGetPixel(x, px, y);
                image.setPixelAt(px, y, juce::Colour(juce::uint8((p >> 16) & 255), juce::uint8((p >> 8) & 255),
                                                     juce::uint8(p & 255)));
            }
        XDestroyImage(x);
    }
    XCloseDisplay(display);
    return image;
}

juce::Image grabFromDisplay(juce::Component& window)
{
    return grabFromDisplay(window, { 0, 0, window.getWidth(), window.getHeight() });
}

} // namespace gui_test
