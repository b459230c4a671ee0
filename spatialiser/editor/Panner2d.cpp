/*
 * Draws the top-down map and converts between metres around the listener and pixels of the
 * surface. Both conversions and the ring labels read the map size from the processor, so a zoom
 * rescales them without any copy kept here. getPixelPosition and getSourcePosition have to stay
 * inverses, because the base class places pucks through one and writes parameters through the
 * other. The grid flag also lives in the processor: keyPressed flips it and onUiUpdate passes it
 * to showGrid, which repaints on a change.
 */
#include "spatialiser/editor/Panner2d.h"

#include "spatialiser/processor/PluginProcessor.h"
#include "framework/parameters/ParamSettings.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ZEV {
namespace {

// Artwork in the design space of a 492-unit square, scaled by width / 492.
constexpr float kArtworkSize = 492.0f;
constexpr float kRingCentreX = 249.0f;
constexpr float kRingCentreY = 248.0f;

void addDashedCircle(juce::Path& path, float radius, int dashes)
{
    // One period is a dash and an equal gap. Radius 100 with 58 dashes and radius 200 with 115
    // both give dashes between 5.4 and 5.5 units long, so the rings look alike.
    float const period = juce::MathConstants<float>::twoPi / static_cast<float>(dashes);
    for (int k = 0; k < dashes; ++k) {
        float const start = static_cast<float>(k) * period;
        // The last argument starts a new sub-path; without it a line would join each dash to the
        // next.
        path.addCentredArc(kRingCentreX, kRingCentreY, radius, radius, 0.0f, start, start + 0.5f * period, true);
    }
}

// The two dashed distance rings: 58 dashes at radius 100, 115 at radius 200.
juce::Path const& dashedRings()
{
    static juce::Path const rings = [] {
        juce::Path p;
        addDashedCircle(p, 100.0f, 58);
        addDashedCircle(p, 200.0f, 115);
        return p;
    }();
    return rings;
}

// A small head seen from above, nose up, with its ears.
juce::Path const& headingGlyph()
{
    static juce::Path const glyph = [] {
        juce::Path p;
        p.addEllipse(2.0f, 1.0f, 17.0f, 10.0f);
        p.addEllipse(0.0f, 4.0f, 3.0f, 3.0f);
        p.addEllipse(18.0f, 4.0f, 3.0f, 3.0f);
        p.addTriangle(9.0f, 1.5f, 10.5f, -2.0f, 12.0f, 1.5f);
        return p;
    }();
    return glyph;
}

juce::String metresText(double metres)
{
    std::ostringstream text;
    text << metres;
    return juce::String(text.str()) + " m";
}

} // namespace

Panner2d::Panner2d(Audio::ZEVSpatialiser& owner) : PannerUI(&owner, true), listenerYaw(0.0f) {}

float Panner2d::getMapSize() const { return processor != nullptr ? processor->mapSize.load() : kMinMapSize; }

juce::Point<float> Panner2d::getPixelPosition(Aed position)
{
    float const m = getMapSize();
    float const w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    float const a = position.azimuth * 0.01745329f;
    // With a map of 10 on 500 by 500 pixels, azimuth 90 and distance 2.5 give x (2.5 + 5) / 10 *
    // 500 = 375 and y 250.
    return { (std::sin(a) * position.distance + m / 2.0f) / m * w,
             (m / 2.0f - std::cos(a) * position.distance) / m * h };
}

Aed Panner2d::getSourcePosition(juce::Point<float> point)
{
    float const m = getMapSize();
    // Undoes getPixelPosition: (375, 250) gives u 2.5 and v 0, hence azimuth 90 and distance 2.5.
    // The centre gives 0 for both. The surface must have a size, since width and height are
    // divisors.
    float const u = point.x / static_cast<float>(getWidth()) * m - m / 2.0f;
    float const v = m / 2.0f - point.y / static_cast<float>(getHeight()) * m;
    return { std::atan2(u, v) * 57.29578f, 0.0f, std::sqrt(u * u + v * v) };
}

juce::String Panner2d::getBubbleDescriptionForHandle(Aed const& position) const
{
    // The cast cuts towards zero, so azimuth 45.9 and distance 2.54 read 45, 2.5.
    return juce::String(static_cast<int>(position.azimuth)) + ", " + juce::String(position.distance, 1);
}

void Panner2d::onUiUpdate()
{
    if (processor != nullptr)
        showGrid(processor->panner2dGridVisible.load());
}

void Panner2d::setListenerYaw(float radians)
{
    if (radians == listenerYaw)
        return;
    listenerYaw = radians;
    int const w2 = proportionOfWidth(0.5f), h2 = proportionOfHeight(0.5f);
    repaint((getWidth() - w2) / 2, (getHeight() - h2) / 2, w2, h2);
}

void Panner2d::setDirectionalFiltersEnabled(int source, bool on)
{
    if (source < 0 || source >= kNumPucks)
        return;
    pucks[source]->setDirectionEnabled(on);
    twinPucks[source]->setDirectionEnabled(on);
}

void Panner2d::zoomIn()
{
    if (processor == nullptr)
        return;
    processor->mapSize.store(std::max(processor->mapSize.load() - kZoomStep, kMinMapSize));
    // Redraws the map only; the pucks take the new scale at the next
    // updateHandlesFromAudioParameters.
    repaint();
}

void Panner2d::zoomOut()
{
    if (processor == nullptr)
        return;
    processor->mapSize.store(std::min(processor->mapSize.load() + kZoomStep, kMaxMapSize));
    repaint();
}

bool Panner2d::keyPressed(juce::KeyPress const& key)
{
    if (key.getTextDescription() == "G" && processor != nullptr) {
        auto& flag = processor->panner2dGridVisible;
        bool shown = flag.load();
        // A failed exchange reloads shown, so the retry flips the newest value and no change from
        // another thread is lost.
        while (!flag.compare_exchange_weak(shown, !shown)) {
        }
    }
    // False even for G, so the key press goes on to other handlers.
    return false;
}

void Panner2d::paint(juce::Graphics& g)
{
    int const width = getWidth(), height = getHeight();
    float const w = static_cast<float>(width), h = static_cast<float>(height);
    g.fillAll(Colours::CardBackground);
    g.setColour(juce::Colours::white.withAlpha(0.39f));
    g.setFont(juce::Font("Arial", 10.0f, juce::Font::plain));

    if (gridVisible) {
        float const h2 = static_cast<float>(proportionOfHeight(0.5f));
        float const w2 = static_cast<float>(proportionOfWidth(0.5f));
        juce::Path grid;
        grid.addLineSegment({ 0.0f, h2, w, h2 }, 1.0f);
        grid.addLineSegment({ w2, 0.0f, w2, h }, 1.0f);
        grid.addLineSegment({ 0.0f, 0.0f, w, h }, 1.0f);
        grid.addLineSegment({ 0.0f, h, w, 0.0f }, 1.0f);
        g.strokePath(grid, juce::PathStrokeType(0.2f));

        struct AngleLabel {
            const char* text;
            bool right;
            float proportionY;
        };
        const AngleLabel side[] = { { "45", true, 0.038f },  { "-45", false, 0.038f },  { "90", true, 0.505f },
                                    { "-90", false, 0.505f }, { "135", true, 0.925f }, { "-135", false, 0.925f } };
        for (auto const& label : side)
            g.drawText(juce::String(label.text) + kDegreesChar, label.right ? width - 30 : 0,
                       proportionOfHeight(label.proportionY), 30, 10,
                       label.right ? juce::Justification::topRight : juce::Justification::topLeft, true);
        for (auto const& [text, y] : { std::pair<const char*, float> { "0", 0.005f }, { "180", 0.97f } })
            g.drawText(juce::String(text) + kDegreesChar, proportionOfWidth(0.51f), proportionOfHeight(y),
                       proportionOfWidth(0.1f), proportionOfHeight(0.1f), juce::Justification::topLeft, true);
    }

    g.strokePath(dashedRings(), juce::PathStrokeType(0.2f), juce::AffineTransform::scale(w / kArtworkSize));

    // The outer ring lies at 200 / 246, about 0.8 of half the width, and the inner one at about
    // 0.4, which the two labels state in metres: a map of 10 gives 4 m and 2 m.
    double const half = static_cast<double>(getMapSize()) * 0.5;
    g.drawText(metresText(half * 0.8), proportionOfWidth(0.51f), proportionOfHeight(0.06f), proportionOfWidth(0.1f),
               proportionOfHeight(0.1f), juce::Justification::topLeft, true);
    g.drawText(metresText(half * 0.4), proportionOfWidth(0.51f), proportionOfHeight(0.26f), proportionOfWidth(0.1f),
               proportionOfHeight(0.1f), juce::Justification::topLeft, true);

    g.setColour(juce::Colours::white);
    g.fillEllipse(static_cast<float>((width - 7) / 2), static_cast<float>((height - 7) / 2), 7.0f, 7.0f);

    auto const& glyph = headingGlyph();
    // The glyph's box is centred 8.4 pixels above the middle. Rotation comes after placing and
    // turns about the middle of the map, so the head circles the dot instead of spinning in place.
    juce::Rectangle<float> const box(w * 0.5f - 10.5f, h * 0.5f - 8.4f - 10.5f, 21.0f, 21.0f);
    auto const place = glyph.getTransformToScaleToFit(box, true);
    g.fillPath(glyph, place.followedBy(juce::AffineTransform::rotation(listenerYaw, w * 0.5f, h * 0.5f)));

    paintBorder(g, this);
}

} // namespace ZEV
