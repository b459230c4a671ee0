#pragma once

namespace ZEV::staple {

// Parameters of the STAPLE tracker, copied into it at construction.
struct TrackerParams {
    int fixedArea = 22500;           // normalised area of the background region, pixels
    int cellSize = 4;                // FHOG cell size, translation and scale features
    int binsPerChannel = 32;         // colour bins per channel (the colour code uses 32)
    float outputSigmaFactor = 0.0625f;
    float lambda = 0.001f;           // regularisation of the filter denominators
    float learningRateCf = 0.01f;    // translation filter
    int histogramSize = 32768;       // bins of each colour histogram
    float learningRatePwp = 0.04f;   // colour histograms
    float innerPadding = 0.2f;       // foreground inset, relative to the mean target side
    float mergeFactor = 0.3f;        // weight of the colour response
    bool scaleAdaptation = true;     // not read: the scale search always runs
    float scaleCellSize = 4.0f;      // not read: the scale features use cellSize
    float learningRateScale = 0.025f;
    float scaleSigmaFactor = 0.25f;
    int numScales = 5;
    float scaleModelFactor = 1.0f;
    float scaleStep = 1.02f;
    int scaleModelMaxArea = 512;
};

} // namespace ZEV::staple
