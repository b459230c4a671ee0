#pragma once
// Equirectangular 2048 x 1024 frames with a square blob, and clips of a
// blob moving in azimuth, made by Debian's ffmpeg.
#include "plugin_widgets/gui_test_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace video_test {

inline constexpr int kFrameWidth = 2048, kFrameHeight = 1024;

// The texel of a direction: u = (az + 180) / 360, v = (90 - el) / 180 from the top row.
inline juce::Point<int> texelOf(float azimuth, float elevation)
{
    return { int((azimuth + 180.0f) / 360.0f * kFrameWidth), int((90.0f - elevation) / 180.0f * kFrameHeight) };
}

// Paints a square blob of `half` texels around a texel into a B, G, R, A
// frame (rows top first), wrapping across the left and right edges.
inline void paintBlob(std::vector<std::uint8_t>& bgra, juce::Point<int> centre, int half, juce::Colour colour)
{
    for (int y = centre.y - half; y <= centre.y + half; ++y)
        for (int x = centre.x - half; x <= centre.x + half; ++x) {
            if (y < 0 || y >= kFrameHeight)
                continue;
            int const wx = (x + kFrameWidth) % kFrameWidth;
            bool const inner = std::abs(x - centre.x) < half / 2 && std::abs(y - centre.y) < half / 2;
            auto const c = inner ? colour.contrasting(1.0f) : colour;
            auto* p = &bgra[size_t((y * kFrameWidth + wx) * 4)];
            p[0] = c.getBlue();
            p[1] = c.getGreen();
            p[2] = c.getRed();
            p[3] = 255;
        }
}

// A clip of a blob moving `step` degrees of azimuth per frame from (az, el).
inline bool makeMovingBlobClip(const std::string& path, float azimuth, float elevation, float step, int frames)
{
    std::string const command = "timeout 120 ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra "
                                "-s 2048x1024 -r 25 -i - -c:v ffv1 -pix_fmt bgr0 -g 5 '" + path + "'";
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr)
        return false;
    bool written = true;
    for (int i = 0; i < frames; ++i) {
        std::vector<std::uint8_t> frame(size_t(kFrameWidth * kFrameHeight * 4), 40);
        float a = azimuth + step * float(i);
        a = a > 180.0f ? a - 360.0f : a < -180.0f ? a + 360.0f : a;
        paintBlob(frame, texelOf(a, elevation), 24, juce::Colours::orange);
        written = written && fwrite(frame.data(), frame.size(), 1, pipe) == 1;
    }
    return pclose(pipe) == 0 && written;
}

inline float wrapDegrees(float a) { return a > 180.0f ? a - 360.0f : a < -180.0f ? a + 360.0f : a; }

} // namespace video_test
