#pragma once
#include <memory>

#include "engine/core/Zv_AmbiConverter.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_SparseMatrix.h"

namespace ZEV {

class AmbiConverterImpl : public AmbiConverter {
public:
    // Throws BadAmbisonicsFormatException when the conversion cannot be built.
    AmbiConverterImpl(AmbisonicsFormat in, AmbisonicsFormat out, bool reorderInput);
    ~AmbiConverterImpl() override;

    int setConversion(AmbisonicsFormat in, AmbisonicsFormat out, bool reorderInput) override;
    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames) override;
    void setCrossOrderGain(float gainDb) override;
    AmbisonicsFormat getInputFormat() const override { return inputFormat; }
    AmbisonicsFormat getOutputFormat() const override { return outputFormat; }

    // Level 0.1 is neutral; higher levels tilt energy towards W.
    void setEnvelopmentLevel(float level);
    int getNumMatrixRows() const { return numOutputChannels; }
    int getNumMatrixColumns() const { return numInputChannels; }
    // The weighted conversion, rows x columns, row-major.
    float* getFullConversionMatrix();
    float getWChannelGain() const { return wChannelGain; }
    float const* getFirstOrderMatrix() const { return firstOrderMatrix; }
    float const* getSecondOrderMatrix() const { return secondOrderMatrix; }
    int getNumberOfSecondOrderMatrixRows() const { return numSecondOrderRows; }
    int getNumberOfSecondOrderMatrixColumns() const { return numSecondOrderColumns; }

    void fillMatrix();
    void updateMatrixWeights();

    AmbisonicsFormat inputFormat;
    AmbisonicsFormat outputFormat;
    std::unique_ptr<SparseMatrix<float>> fullMatrix;
    std::unique_ptr<SparseMatrix<float>> weightedMatrix;
    std::unique_ptr<SparseMatrix<float>> conversionCopy;
    std::unique_ptr<SparseMatrix<float>> inputReorderMatrix;
    std::unique_ptr<FloatBuffer> orderWeights; // one weight per output row
    bool reorderInput;
    int numOutputChannels;
    int numInputChannels;
    std::unique_ptr<FloatBuffer> denseMatrix;
    int numSecondOrderRows;
    int numSecondOrderColumns;
    float wChannelGain;
    float const* firstOrderMatrix;
    float const* secondOrderMatrix;
    int secondOrderTableColumns; // row length of the selected second-order table
    float envelopmentLevel;
    float orderGains[4];

private:
    // Validates the pair before touching anything; false leaves the
    // converter as it was.
    bool rebuild(AmbisonicsFormat in, AmbisonicsFormat out, bool reorder);
};

} // namespace ZEV
