#pragma once
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_Types.h"

namespace ZEV {

// Decodes an ambisonic signal onto the directions of a SpeakerConfiguration.
// Gain changes made by the setters are ramped linearly across the next
// processed block; a new decoder fades in from silence over its first block.
class ZEV_EXPORT AmbiDecoder {
public:
    virtual ~AmbiDecoder() = default;

    // Listener rotation from a forward and an up vector (engine frame, used as given).
    virtual void setListenerRotation(ZvVector const& forward, ZvVector const& up) = 0;
    virtual void setListenerRotation(ZvQuat const& q) = 0;
    // Three angles in radians: the rotation q_y(gamma) · q_x(-alpha) · q_z(-beta).
    virtual void setListenerRotation(float alpha, float beta, float gamma) = 0;

    // Zeroes every channel of out over its whole length, then processAndSum.
    virtual int process(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames) = 0;
    // Adds the decoded block to out's first speaker channels, decoding the first
    // min(harmonics, numInputChannels) input channels. 0 on success; 13 when out
    // has fewer channels than speakers or in fewer than the format's channels.
    virtual int processAndSum(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames) = 0;

    // Raises the speakers within `width` degrees of the focus direction (azimuth
    // 0 ahead and positive to the right, elevation up, degrees) and lowers the
    // rest to offFocusLevelDb (-24..0 dB).
    virtual void setFieldFocus(float azimuth, float elevation, float offFocusLevelDb, float width) = 0;
    // Focus from the rotation q_y(angleY) · q_x(angleX) · q_z(angleZ), radians.
    virtual void setFieldFocus(float angleX, float angleY, float angleZ, float offFocusLevelDb, float width) = 0;
    // Focus from a head rotation: the front axis turned by q's inverse, its
    // azimuth and elevation negated (a pure turn or tilt moves the focus with the head).
    virtual void setFieldFocus(ZvQuat const& q, float offFocusLevelDb, float width) = 0;

    // A harmonics x harmonics matrix (row-major) applied to the input before
    // decoding; the values are copied. Null removes it.
    virtual void setAdditionalMatrix(float const* matrix) = 0;
};

} // namespace ZEV
