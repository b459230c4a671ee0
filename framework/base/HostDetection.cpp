/*
 * Identifies the host process, asking JUCE first and falling back to the executable's file name
 * only when JUCE reports an unknown host. The type and the description follow the same order, so
 * they agree.
 */
#include "framework/base/HostDetection.h"

namespace ZEV {

juce::PluginHostType::HostType hostTypeFromExecutableName(const juce::String& fileName)
{
    // The extension is dropped before matching, so "REAPER.exe" is searched as "REAPER" and
    // matches whatever its case.
    juce::String const name = juce::File::createFileWithoutCheckingPath(fileName).getFileNameWithoutExtension();
    if (name.containsIgnoreCase("reaper"))
        return juce::PluginHostType::Reaper;
    if (name.containsIgnoreCase("renoise"))
        return juce::PluginHostType::Renoise;
    return juce::PluginHostType::UnknownHost;
}

juce::PluginHostType::HostType detectHostType()
{
    auto const type = juce::PluginHostType().type;
    if (type != juce::PluginHostType::UnknownHost)
        return type;
    return hostTypeFromExecutableName(
        juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFileName());
}

juce::String hostDescription()
{
    juce::PluginHostType const juceView;
    if (juceView.type != juce::PluginHostType::UnknownHost)
        return juceView.getHostDescription();
    // Reached only when JUCE does not know the host, so the cases cover the two types the name
    // fallback can add.
    switch (detectHostType()) {
    case juce::PluginHostType::Reaper:
        return "Reaper";
    case juce::PluginHostType::Renoise:
        return "Renoise";
    default:
        return "Unknown";
    }
}

} // namespace ZEV
