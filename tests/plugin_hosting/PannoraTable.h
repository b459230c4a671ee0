#pragma once
// Pannora's host parameters as hosts and saved projects know them, written
// out from the published layout (not from the plug-in's code): 133 names in
// host order, and a few rows with default, steps and value texts.
#include <array>
#include <string>
#include <vector>

namespace HostingTest {

constexpr int kPannoraParameters = 133;

inline std::vector<std::string> pannoraHostNames()
{
    static const std::array<const char*, 18> base = {
        "Azimuth", "Elevation", "Distance", "Minimum Distance", "Maximum Distance", "Distance Factor",
        "Doppler Level", "Toggle Attenuation", "Toggle Room", "Toggle Doppler", "Spread", "Reflection Order",
        "Reflection Level", "Directional Toggle", "Directional Source Yaw", "Directional Source Pitch",
        "Directional Effect Level", "Directional Coverage Angle"
    };
    auto source = [](int s, int p) { return "S0" + std::to_string(s + 1) + ": " + base[static_cast<size_t>(p)]; };

    std::vector<std::string> names(kPannoraParameters);
    for (int p = 0; p <= 9; ++p)
        names[static_cast<size_t>(p)] = source(0, p);
    names[10] = "unused";
    names[11] = "Ambi Rotation Pitch";
    names[12] = "Ambi Rotation Roll";
    names[13] = "Ambi Rotation Yaw";
    names[14] = source(0, 10);
    names[15] = "Ambi Envelopment";
    names[16] = source(0, 11);
    names[17] = source(0, 12);
    names[18] = "unused";
    names[19] = "unused";
    for (int s = 1; s <= 6; ++s)
        for (int p = 0; p <= 12; ++p)
            names[static_cast<size_t>(20 + 13 * (s - 1) + p)] = source(s, p);
    for (int s = 0; s <= 6; ++s)
        for (int p = 13; p <= 17; ++p)
            names[static_cast<size_t>(98 + 5 * s + p - 13)] = source(s, p);
    return names;
}

// A row of the parameter table: normalised default, host step count and the
// texts of the range's two ends (empty: not checked).
struct TableRow {
    int index;
    double normalisedDefault;
    int steps; // 0: continuous, not checked
    const char* textAtMin;
    const char* textAtMax;
};

// Defaults are (default - min) / (max - min) of the published ranges.
inline const std::vector<TableRow>& pannoraTableRows()
{
    static const std::vector<TableRow> rows = {
        { 0, 0.5, 0, "-180.0", "180.0" },                            // S01: Azimuth
        { 1, 0.5, 0, "-90.0", "90.0" },                              // S01: Elevation
        { 2, (1.0 - 1e-7) / (60.0 - 1e-7), 0, "", "60.0" },          // S01: Distance
        { 4, 1.0, 0, "1", "1000" },                                  // S01: Maximum Distance
        { 7, 1.0, 2, "Off", "On" },                                  // S01: Toggle Attenuation
        { 8, 0.0, 2, "Off", "On" },                                  // S01: Toggle Room
        { 10, 0.0, 0, "0.0", "1.0" },                                // unused
        { 15, 0.1, 0, "0.00", "1.00" },                              // Ambi Envelopment
        { 16, 0.0, 3, "1", "3" },                                    // S01: Reflection Order
        { 17, 96.0 / 102.0, 0, "-96.0", "6.0" },                     // S01: Reflection Level
        { 98, 0.0, 2, "Off", "On" },                                 // S01: Directional Toggle
        { 132, 150.01 / 360.0, 0, "0.0", "360.0" },                  // S07: Directional Coverage Angle
    };
    return rows;
}

} // namespace HostingTest
