#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZEV {

// Paints a logo at the right edge of the component and the maker's mark
// directly to its left, both scaled to the component's height as far as
// their widths allow.
void paintLogo(juce::Component& component, juce::Graphics& g, const unsigned char* pathData, int size);

class SpatialiserLogo : public juce::Component {
public:
    void paint(juce::Graphics& g) override;
};

class ControlLogo : public juce::Component {
public:
    void paint(juce::Graphics& g) override;
};

class ConverterLogo : public juce::Component {
public:
    void paint(juce::Graphics& g) override;
};

class MixLoudnessLogo : public juce::Component {
public:
    void paint(juce::Graphics& g) override;
};

class StereoLoudnessLogo : public juce::Component {
public:
    void paint(juce::Graphics& g) override;
};

} // namespace ZEV
