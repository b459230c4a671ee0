/*
 * Draws the toolbar icons as vector paths in a 24 x 24 box whose y axis points down. An icon
 * usually starts as thin lines, which stroked() turns into a shape that can be filled; solid parts
 * such as dots and arrowheads are added after that step so that they stay solid. framed() comes
 * last and fixes the bounds. No state is shared: each call builds a new path.
 */
#include "spatialiser/editor/ToolbarGlyphs.h"

namespace ZEV {
namespace Glyphs {
namespace {

// Filling the bare lines would flood the areas they enclose, so the stroke's own contour is
// returned instead.
juce::Path stroked(const juce::Path& outline, float thickness)
{
    juce::Path result;
    juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(result, outline);
    return result;
}

// Keeps the 24 x 24 frame, so every icon scales alike.
juce::Path framed(juce::Path path)
{
    // Two single-point sub-paths in opposite corners stretch the bounds to the full box without
    // adding any area.
    path.startNewSubPath(0.0f, 0.0f);
    path.closeSubPath();
    path.startNewSubPath(24.0f, 24.0f);
    path.closeSubPath();
    return path;
}

juce::Path grid(bool dense)
{
    juce::Path lines;
    lines.addRectangle(3.0f, 3.0f, 18.0f, 18.0f);
    // Lines at 9 and 15 cut the square from 3 to 21 into thirds of 6. The dense variant has the
    // same lines, only thicker.
    for (float at : { 9.0f, 15.0f }) {
        lines.startNewSubPath(at, 3.0f);
        lines.lineTo(at, 21.0f);
        lines.startNewSubPath(3.0f, at);
        lines.lineTo(21.0f, at);
    }
    juce::Path icon = stroked(lines, dense ? 2.0f : 1.2f);
    return framed(icon);
}

juce::Path magnifier(bool plus)
{
    juce::Path outline;
    outline.addEllipse(3.0f, 3.0f, 13.0f, 13.0f);
    // The lens is centred on 9.5 with radius 6.5, so its rim crosses the diagonal near 14.1 and
    // the handle starts just outside it.
    outline.startNewSubPath(14.5f, 14.5f);
    outline.lineTo(21.0f, 21.0f);
    outline.startNewSubPath(6.5f, 9.5f);
    outline.lineTo(12.5f, 9.5f);
    if (plus) {
        outline.startNewSubPath(9.5f, 6.5f);
        outline.lineTo(9.5f, 12.5f);
    }
    return framed(stroked(outline, 1.8f));
}

} // namespace

juce::Path opacity()
{
    juce::Path icon;
    // JUCE measures angles clockwise from the top, so 0 to pi fills the right half of the disc.
    icon.addPieSegment(3.0f, 3.0f, 18.0f, 18.0f, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    juce::Path ring;
    ring.addEllipse(3.0f, 3.0f, 18.0f, 18.0f);
    icon.addPath(stroked(ring, 1.5f));
    return framed(icon);
}

juce::Path gridOff() { return grid(false); }
juce::Path gridOn() { return grid(true); }

juce::Path tracker()
{
    juce::Path outline;
    for (auto corner : { juce::Point<float>(3, 3), juce::Point<float>(21, 3), juce::Point<float>(21, 21),
                         juce::Point<float>(3, 21) }) {
        // Both legs of a corner point towards the centre: the one at (3, 3) runs from (8, 3)
        // through the corner to (3, 8).
        float const dx = corner.x < 12 ? 5.0f : -5.0f, dy = corner.y < 12 ? 5.0f : -5.0f;
        outline.startNewSubPath(corner.x + dx, corner.y);
        outline.lineTo(corner);
        outline.lineTo(corner.x, corner.y + dy);
    }
    juce::Path icon = stroked(outline, 1.8f);
    icon.addEllipse(9.0f, 9.0f, 6.0f, 6.0f);
    return framed(icon);
}

juce::Path zoomIn() { return magnifier(true); }
juce::Path zoomOut() { return magnifier(false); }

juce::Path arrange()
{
    juce::Path icon;
    juce::Path ring;
    ring.addEllipse(5.0f, 5.0f, 14.0f, 14.0f);
    icon.addPath(stroked(ring, 1.0f));
    for (int i = 0; i < 5; ++i) {
        float const angle = juce::MathConstants<float>::twoPi * (float)i / 5.0f;
        // Sine for x and minus cosine for y start at the top and go clockwise. The first dot is
        // centred on (12, 3.5), and subtracting 2.5 gives its top-left corner. Dots reach 11 from
        // the centre, which stays inside the box.
        icon.addEllipse(12.0f + 8.5f * std::sin(angle) - 2.5f, 12.0f - 8.5f * std::cos(angle) - 2.5f, 5.0f, 5.0f);
    }
    return framed(icon);
}

juce::Path twoDTo3D()
{
    juce::Path outline;
    outline.startNewSubPath(12.0f, 3.0f);
    outline.lineTo(20.0f, 7.5f);
    outline.lineTo(20.0f, 16.5f);
    outline.lineTo(12.0f, 21.0f);
    outline.lineTo(4.0f, 16.5f);
    outline.lineTo(4.0f, 7.5f);
    outline.closeSubPath();
    // The inner edges meet at the centre (12, 12) and make the hexagon read as a cube.
    outline.startNewSubPath(4.0f, 7.5f);
    outline.lineTo(12.0f, 12.0f);
    outline.lineTo(20.0f, 7.5f);
    outline.startNewSubPath(12.0f, 12.0f);
    outline.lineTo(12.0f, 21.0f);
    return framed(stroked(outline, 1.6f));
}

juce::Path rotation3d()
{
    juce::Path outline;
    // Starting at 0.4 and stopping 0.4 short of a full turn leaves the flat ellipse open at the
    // top.
    outline.addCentredArc(12.0f, 12.0f, 9.0f, 4.0f, 0.0f, 0.4f, juce::MathConstants<float>::twoPi - 0.4f, true);
    juce::Path icon = stroked(outline, 1.6f);
    icon.addTriangle(19.0f, 8.0f, 23.0f, 12.0f, 17.0f, 13.0f);
    return framed(icon);
}

juce::Path popoutWindow()
{
    juce::Path outline;
    // The frame stops at (11, 4) and (20, 13), leaving the top right corner free for the arrow.
    outline.startNewSubPath(11.0f, 4.0f);
    outline.lineTo(4.0f, 4.0f);
    outline.lineTo(4.0f, 20.0f);
    outline.lineTo(20.0f, 20.0f);
    outline.lineTo(20.0f, 13.0f);
    outline.startNewSubPath(12.0f, 12.0f);
    outline.lineTo(20.0f, 4.0f);
    outline.startNewSubPath(14.0f, 4.0f);
    outline.lineTo(20.0f, 4.0f);
    outline.lineTo(20.0f, 10.0f);
    return framed(stroked(outline, 1.6f));
}

} // namespace Glyphs
} // namespace ZEV
