#pragma once
#include <X11/Xlib.h>

namespace gui_test {

// Xvfb runs without a window manager, so the window-manager atoms that JUCE
// looks up (without creating them) do not exist and its window set-up fails
// with BadAtom. This creates them and keeps the connection open: the server
// forgets its atoms when its last client leaves.
class VirtualDisplayAtoms {
public:
    VirtualDisplayAtoms() : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        const char* const names[] = { "KWM_WIN_DECORATION", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS",
                                      "WM_STATE", "WM_TAKE_FOCUS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                                      "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS",
                                      "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                                      "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_COMBO",
                                      "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS" };
        for (auto* name : names)
            XInternAtom(display, name, False);
        XSync(display, False);
    }
    ~VirtualDisplayAtoms()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    VirtualDisplayAtoms(const VirtualDisplayAtoms&) = delete;
    VirtualDisplayAtoms& operator=(const VirtualDisplayAtoms&) = delete;

private:
    Display* display;
};

} // namespace gui_test
