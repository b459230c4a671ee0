#pragma once
#include <juce_gui_extra/juce_gui_extra.h>

namespace ZEV {

// Whether the web view's WebKit process runs. On Linux JUCE forks it when
// the view is built and embeds its window as the view's one child; without
// an X display (as when the LV2 files are made) the process ends at once
// and no window is embedded. Commands are sent only while this holds.
inline bool hasWebViewProcess(const juce::WebBrowserComponent& view) { return view.getNumChildComponents() > 0; }

} // namespace ZEV
