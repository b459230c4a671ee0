#pragma once

namespace ZEV {

// Distance rolloff of a source, a reflection voice or a virtual speaker.
struct RolloffParams {
    float minDistance;   // gain 1 up to here
    float maxDistance;   // the law stops falling here
    float rolloffFactor; // exponent of the inverse-distance law
    bool muteBeyondMax;  // inverse distance: silent at and beyond maxDistance
};

} // namespace ZEV
