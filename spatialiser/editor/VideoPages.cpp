/*
 * Turns three build-time address macros into a VideoPages; an undefined add-on macro stops the
 * build, an empty one is allowed.
 */
#include "spatialiser/editor/VideoPages.h"

#ifndef ZEV_ADDON_PAGE_URL
#error "ZEV_ADDON_PAGE_URL must be defined (may be empty)"
#endif

namespace ZEV {

VideoPages videoPagesFromBuild()
{
    return { juce::String::fromUTF8(ZEV_ADDON_PAGE_URL), juce::String::fromUTF8(ZEV_DOWNLOADS_PAGE_URL),
             juce::String::fromUTF8(ZEV_VIDEO_GUIDELINES_URL) };
}

} // namespace ZEV
