#pragma once

namespace ZEV {
namespace DSP {

class Table;

// Fades blocks in or out in place with the two halves of a fade table; a
// fade may turn round half-way and continue from the level it reached.
class Crossfade {
public:
    // bufferSize of 0 or less throws BufferSizeException; it is not kept.
    Crossfade(Table& table, int bufferSize);

    void fadein(float* buffer, int numFrames);
    // Samples after the end of the fade are set to 0.
    void fadeout(float* buffer, int numFrames);
    bool isCrossfading() const { return crossfading; }
    // A fade-in continues as a fade-out from the same level, and the reverse.
    void reverseDirection();

    int fadeInPosition = 0;
    int fadeOutPosition = 0;
    int tableSize;
    int halfTableSize;
    bool crossfading = false;
    Table& table;
};

} // namespace DSP
} // namespace ZEV
