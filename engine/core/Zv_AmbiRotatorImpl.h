#pragma once
#include <memory>

#include "engine/core/Zv_AmbiRotator.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_SparseMatrix.h"

namespace ZEV {

class AmbiRotatorImpl : public AmbiRotator {
public:
    // Formats 1, 4, 5 and 7; any other throws BadAmbisonicsFormatException.
    // numFrames of every later call must not exceed bufferSize.
    AmbiRotatorImpl(int bufferSize, AmbisonicsFormat format);
    ~AmbiRotatorImpl() override;

    void setRotation(ZvQuat q) override;
    int processYawRotationInPlace(AudioBufferList& list, int numFrames) override;
    int processRotation(AudioBufferList& out, AudioBufferList const& in, int numFrames) override;

    // Builds the rotation from a 3 x 3 first-order block in ACN order
    // (rows and columns ACN 1, 2, 3). Does nothing for the hybrid format.
    void setRotation(float* firstOrderAcn);
    void rotateFullAmbiXField(AudioBufferList& out, AudioBufferList const& in, int numFrames);
    // Turns one cosine/sine channel pair, ramping the turn from the previous
    // to the new sine and cosine over the block.
    void rotateHarmonicPair(float* cosChannel, float* sinChannel, float previousCos, float previousSin, float newCos,
        float newSin, int numFrames);
    // From the engine frame (x right, y up, z front) to ACN 1, 2, 3 (left, up,
    // front): negates elements 1, 2, 3 and 6 of a row-major 3 x 3 matrix.
    static void convertUnityRotationMatrixToRightHandedACN(float* matrix);

    float* getFullRotationMatrix() { return fullMatrix.get(); }
    SparseMatrix<float> getRotationMatrix() const;
    void updateFullMatrixNow();

    // Ivanic-Ruedenberg recursion terms for degree l.
    float u(int l, int m, int n);
    float v(int l, int m, int n);
    float w(int l, int m, int n);
    float U(int l, int m, int n);
    float V(int l, int m, int n);
    float W(int l, int m, int n);
    float P(int i, int l, int a, int b);
    float R(int l, int a, int b);

    int order;
    int numChannels;
    int numRotationCoefs;
    AmbisonicsFormat format;
    float yaw;
    std::unique_ptr<SparseMatrix<float>> rotationMatrix; // absent for the hybrid format
    FloatBuffer scratch;
    FloatBuffer firstOrderMatrix;
    FloatBuffer fullMatrix;
    SparseMatrix<float> previousMatrix;
    float previousSin1;
    float previousCos1;
    float previousSin2;
    float previousCos2;
};

} // namespace ZEV
