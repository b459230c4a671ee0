#pragma once
// The engine's factories: the only way the shell and the plug-ins create
// engine objects. Each plain factory (undecorated C name) returns a new
// object the caller deletes, or null with the reason in *err; each wrapper
// returns the same object in a unique_ptr. A success always sets the code to 0.
//
// Codes a caller can receive (ZEV::CoreError):
//    0 Success
//   -1 UnknownError            any other failure: a meter at a rate whose
//                              192000 / rate is not 1, 2 or 4; a speaker array
//                              with a panner type outside 0..3, halfRate true
//                              or a world scale that is not finite
//   -5 BadSampleRate           rate 0, negative or not finite (int rates: below 1
//                              for the meter and the focus); shared data at a
//                              rate above 384000
//   -6 BadBufferSize           block size below 1
//  -10 OutOfMemory
//  -11 ZeroOrLess
//  -12 BadAmbisonicsFormat     a format (or pair of formats) the object cannot handle;
//                              a spatialiser whose source format has no encoding
//                              gains, whose room panner type is outside 0..4 or
//                              whose room format has more channels than its output
//   14 BadSpeakerConfiguration a configuration outside 0..5
//   15 HrtfTableNotGenerated   an HRTF panner on shared data without its table
#include <memory>

#include "engine/core/Zv_AmbiAnalysis.h"
#include "engine/core/Zv_AmbiBinauralRenderer.h"
#include "engine/core/Zv_AmbiConverter.h"
#include "engine/core/Zv_AmbiDecoder.h"
#include "engine/core/Zv_AmbiFocus.h"
#include "engine/core/Zv_AmbiMeter.h"
#include "engine/core/Zv_AmbiRotator.h"
#include "engine/core/Zv_AmbiTransformation.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_SpeakerConfiguration.h"
#include "engine/spatial/ZEV_CoreError.h"
#include "engine/spatial/Zv_AudioListener.h"
#include "engine/spatial/Zv_PannerType.h"
#include "engine/spatial/Zv_Physics.h"
#include "engine/spatial/Zv_SharedData.h"
#include "engine/spatial/Zv_Spatialiser.h"
#include "engine/spatial/Zv_SpeakerArray.h"

extern "C" {
ZEV_EXPORT ZEV::SharedData* ZEV_CreateSharedData(ZEV::CoreError* err, float sampleRate,
    ZEV::SharedData::HrtfType hrtfType);
// sharedData must come from ZEV_CreateSharedData (or be null).
ZEV_EXPORT ZEV::Spatialiser* ZEV_CreateSpatialiser(ZEV::CoreError* err, float sampleRate, int bufferSize,
    ZEV::SharedData* sharedData, ZEV::PannerType sourcePannerType, ZEV::PannerType roomPannerType,
    ZEV::AmbisonicsFormat sourceFormat, ZEV::AmbisonicsFormat roomFormat);
ZEV_EXPORT ZEV::SpeakerArray* ZEV_CreateSpeakerArray(ZEV::CoreError* err, float sampleRate, int bufferSize,
    float worldScale, ZEV::SharedData* sharedData, ZEV::SpeakerConfiguration configuration,
    ZEV::PannerType pannerType, bool halfRate, bool interpolate);
ZEV_EXPORT ZEV::Physics* ZEV_CreatePhysics(ZEV::CoreError* err, float worldScale);
ZEV_EXPORT ZEV::AmbiFocus* ZEV_CreateAmbiFocus(ZEV::CoreError* err, int sampleRate, int bufferSize,
    ZEV::AmbisonicsFormat format);
ZEV_EXPORT ZEV::AmbiTransformation* ZEV_CreateAmbiTransformation(ZEV::CoreError* err,
    ZEV::AmbisonicsFormat inputFormat, ZEV::AmbisonicsFormat outputFormat, float sampleRate, int bufferSize);
ZEV_EXPORT ZEV::AmbiConverter* ZEV_CreateAmbiConverter(ZEV::CoreError* err, ZEV::AmbisonicsFormat inputFormat,
    ZEV::AmbisonicsFormat outputFormat, bool reorderInput);
ZEV_EXPORT ZEV::AmbiBinauralRenderer* ZEV_CreateAmbiBinauralRenderer(ZEV::CoreError* err, float sampleRate,
    int bufferSize, ZEV::AmbisonicsFormat format);
ZEV_EXPORT ZEV::AudioListener* ZEV_CreateAudioListener(ZEV::CoreError* err, float speedOfSound, float worldScale);
ZEV_EXPORT ZEV::AmbiRotator* ZEV_CreateAmbiRotator(ZEV::CoreError* err, int bufferSize, ZEV::AmbisonicsFormat format);
ZEV_EXPORT ZEV::AmbiDecoder* ZEV_CreateAmbiDecoder(ZEV::CoreError* err, int bufferSize, ZEV::AmbisonicsFormat format,
    ZEV::SpeakerConfiguration configuration);
ZEV_EXPORT ZEV::AmbiMeter* ZEV_CreateAmbiMeter(ZEV::CoreError* err, int sampleRate, int bufferSize,
    ZEV::AmbisonicsFormat format);
ZEV_EXPORT ZEV::AmbiAnalysis* ZEV_CreateAmbiAnalysis(ZEV::CoreError* err, int sampleRate, int bufferSize,
    ZEV::AmbisonicsFormat format, ZEV::SpeakerConfiguration configuration);
}

namespace ZEV {

ZEV_EXPORT std::unique_ptr<SharedData> CreateSharedDataUPtr(CoreError& err, float sampleRate,
    SharedData::HrtfType hrtfType);
ZEV_EXPORT std::unique_ptr<Spatialiser> CreateSpatialiserUPtr(CoreError& err, float sampleRate, int bufferSize,
    SharedData* sharedData, PannerType sourcePannerType, PannerType roomPannerType, AmbisonicsFormat sourceFormat,
    AmbisonicsFormat roomFormat);
ZEV_EXPORT std::unique_ptr<SpeakerArray> CreateSpeakerArrayUPtr(CoreError& err, float sampleRate, int bufferSize,
    float worldScale, SharedData* sharedData, SpeakerConfiguration configuration, PannerType pannerType, bool halfRate,
    bool interpolate);
ZEV_EXPORT std::unique_ptr<Physics> CreatePhysicsUPtr(CoreError& err, float worldScale);
ZEV_EXPORT std::unique_ptr<AmbiFocus> CreateAmbiFocusUPtr(CoreError& err, int sampleRate, int bufferSize,
    AmbisonicsFormat format);
ZEV_EXPORT std::unique_ptr<AmbiTransformation> CreateAmbiTransformationUPtr(CoreError& err,
    AmbisonicsFormat inputFormat, AmbisonicsFormat outputFormat, float sampleRate, int bufferSize);
ZEV_EXPORT std::unique_ptr<AmbiConverter> CreateAmbiConverterUPtr(CoreError& err, AmbisonicsFormat inputFormat,
    AmbisonicsFormat outputFormat, bool reorderInput);
ZEV_EXPORT std::unique_ptr<AmbiBinauralRenderer> CreateAmbiBinauralRendererUptr(CoreError& err, float sampleRate,
    int bufferSize, AmbisonicsFormat format);
ZEV_EXPORT std::unique_ptr<AudioListener> CreateAudioListenerUPtr(CoreError& err, float speedOfSound, float worldScale);
ZEV_EXPORT std::unique_ptr<AmbiRotator> CreateAmbiRotatorUPtr(CoreError& err, int bufferSize, AmbisonicsFormat format);
ZEV_EXPORT std::unique_ptr<AmbiDecoder> CreateAmbiDecoderUPtr(CoreError& err, int bufferSize, AmbisonicsFormat format,
    SpeakerConfiguration configuration);
ZEV_EXPORT std::unique_ptr<AmbiMeter> CreateAmbiMeterUPtr(CoreError& err, int sampleRate, int bufferSize,
    AmbisonicsFormat format);
ZEV_EXPORT std::unique_ptr<AmbiAnalysis> CreateAmbiAnalysisUPtr(CoreError& err, int sampleRate, int bufferSize,
    AmbisonicsFormat format, SpeakerConfiguration configuration);

} // namespace ZEV
