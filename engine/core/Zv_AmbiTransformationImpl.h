#pragma once
#include "engine/core/Zv_AmbiConverterImpl.h"
#include "engine/core/Zv_AmbiFocusImpl.h"
#include "engine/core/Zv_AmbiRotatorImpl.h"
#include "engine/core/Zv_AmbiTransformation.h"
#include "engine/core/Zv_FloatBuffer.h"

namespace ZEV {

class AmbiTransformationImpl : public AmbiTransformation {
public:
    // Output formats 5 and 7 only; other outputs, unsupported conversions and
    // block sizes below 1 throw the members' engine exceptions.
    AmbiTransformationImpl(AmbisonicsFormat in, AmbisonicsFormat out, float sampleRate, int bufferSize);
    ~AmbiTransformationImpl() override;

    void process(AudioBufferList& out, AudioBufferList const& in, int numFrames) override;
    void setRotation(ZvQuat q, bool recompute) override;
    void setFocusAziEle(float azimuthDeg, float elevationDeg, float offFocusDb, float widthDeg, bool recompute) override;
    void setFocusRPY(float angleX, float angleY, float angleZ, float offFocusDb, float widthDeg, bool recompute) override;
    void setFocusQuat(ZvQuat q, float offFocusDb, float widthDeg, bool recompute) override;
    void setXYZOffset(float x, float y, float z, bool recompute) override;
    void setEnvelopmentLevel(float level, bool recompute) override;
    uint64_t getNumMatrixRows() const override { return numMatrixRows; }
    uint64_t getNumMatrixColumns() const override { return numMatrixColumns; }
    float getMatrixValue(unsigned long row, unsigned long column) const override;

    // Rebuilds the combined matrix; allocates nothing.
    void updateMatrices();

    AmbiConverterImpl converter;
    AmbiRotatorImpl rotator;
    AmbiFocusImpl focus;
    uint64_t numMatrixRows;
    uint64_t numMatrixColumns;
    int maxChannels;
    // maxChannels² floats each, row-major with a row stride of numMatrixColumns.
    FloatBuffer combinedMatrix;
    FloatBuffer rotationTimesConversion;
    FloatBuffer previousMatrix; // what the last block ended on; zero before the first
};

} // namespace ZEV
