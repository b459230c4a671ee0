/*
 * Copies a component's native X11 window into a juce::Image, pixel by pixel, over a display
 * connection opened and closed within the call.
 */
#include "on_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace breakout_test {

juce::Image grabWindow(juce::Component& window)
{
    juce::Image image;
    // Without a peer there is no native window to read, so the caller gets a null image.
    if (window.getPeer() == nullptr)
        return image;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return image;
    auto const handle = (::Window)window.getPeer()->getNativeHandle();
    XImage* x = XGetImage(display, handle, 0, 0, (unsigned)window.getWidth(), (unsigned)window.getHeight(),
                          AllPlanes, ZPixmap);
    if (x != nullptr) {
        image = juce::Image(juce::Image::RGB, window.getWidth(), window.getHeight(), true);
        for (int y = 0; y < window.getHeight(); ++y)
            for (int px = 0; px < window.getWidth(); ++px) {
                // Red is taken from bits 16 to 23, green from 8 to 15, blue from 0 to 7: 0x336699
                // gives 51, 102, 153.
                auto const p = XGetPixel(x, px, y);
                image.setPixelAt(px, y,
                                 juce::Colour(juce::uint8((p >> 16) & 255), juce::uint8((p >> 8) & 255),
                                              juce::uint8(p & 255)));
            }
        XDestroyImage(x);
    }
    XCloseDisplay(display);
    return image;
}

} // namespace breakout_test
