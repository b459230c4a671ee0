/*
 * Creates the engine's objects for outside callers, in two layers. The extern "C" functions each
 * pair an interface with its implementation class and pass the arguments to createGuarded, which
 * constructs the object and reports the outcome through err. The wrappers in namespace ZEV call
 * those functions and put the raw pointer in a unique_ptr, so both layers share one construction
 * path and one set of error codes. No state is kept here between calls. Shared data comes first in
 * the order of creation, since a spatialiser or speaker array receives a pointer to it.
 */
#include "engine/spatial/ZEV_Core.h"

#include "engine/core/Zv_AmbiAnalysisImpl.h"
#include "engine/core/Zv_AmbiBinauralRendererImpl.h"
#include "engine/core/Zv_AmbiConverterImpl.h"
#include "engine/core/Zv_AmbiDecoderImpl.h"
#include "engine/core/Zv_AmbiFocusImpl.h"
#include "engine/core/Zv_AmbiMeterImpl.h"
#include "engine/core/Zv_AmbiRotatorImpl.h"
#include "engine/core/Zv_AmbiTransformationImpl.h"
#include "engine/spatial/ZEV_FactoryGuard.h"
#include "engine/spatial/Zv_AudioListenerImpl.h"
#include "engine/spatial/Zv_PhysicsImpl.h"
#include "engine/spatial/Zv_SharedDataImpl.h"
#include "engine/spatial/Zv_SpatialiserImpl.h"
#include "engine/spatial/Zv_SpeakerArrayImpl.h"

using namespace ZEV;

namespace {
// Shared data handed to the engine is always one the factory made.
SharedDataImpl* implOf(SharedData* sharedData) { return static_cast<SharedDataImpl*>(sharedData); }
} // namespace

extern "C" {

// Objects made here are the ones implOf may cast back to SharedDataImpl. That cast has no runtime
// check, so another class derived from SharedData must not reach the two factories that use it.
SharedData* ZEV_CreateSharedData(CoreError* err, float sampleRate, SharedData::HrtfType hrtfType)
{
    return createGuarded<SharedData, SharedDataImpl>(err, sampleRate, hrtfType);
}

// Source and room settings sit side by side with the same types. Swapping the two panner types or
// the two formats still compiles, so keep the order source, then room.
Spatialiser* ZEV_CreateSpatialiser(CoreError* err, float sampleRate, int bufferSize, SharedData* sharedData,
    PannerType sourcePannerType, PannerType roomPannerType, AmbisonicsFormat sourceFormat, AmbisonicsFormat roomFormat)
{
    // implOf keeps a null pointer null, so a missing sharedData reaches the constructor as null.
    return createGuarded<Spatialiser, SpatialiserImpl>(err, sampleRate, bufferSize, implOf(sharedData),
        sourcePannerType, roomPannerType, sourceFormat, roomFormat);
}

// The world scale comes before sharedData, and the two flags at the end are both bool, so a call
// with halfRate and interpolate exchanged compiles without complaint.
SpeakerArray* ZEV_CreateSpeakerArray(CoreError* err, float sampleRate, int bufferSize, float worldScale,
    SharedData* sharedData, SpeakerConfiguration configuration, PannerType pannerType, bool halfRate, bool interpolate)
{
    return createGuarded<SpeakerArray, SpeakerArrayImpl>(err, sampleRate, bufferSize, worldScale, implOf(sharedData),
        configuration, pannerType, halfRate, interpolate);
}

// The new object is not tied to a listener here; AudioListener::registerPhysics makes that link.
Physics* ZEV_CreatePhysics(CoreError* err, float worldScale)
{
    return createGuarded<Physics, PhysicsImpl>(err, worldScale);
}

// The rate is an int here, so a float argument loses its fraction: 44100.5 arrives as 44100.
AmbiFocus* ZEV_CreateAmbiFocus(CoreError* err, int sampleRate, int bufferSize, AmbisonicsFormat format)
{
    return createGuarded<AmbiFocus, AmbiFocusImpl>(err, sampleRate, bufferSize, format);
}

// The formats come before the rate here, unlike in the focus. Rate and block size convert into
// each other implicitly, so passing 512, 48000 instead of 48000, 512 compiles and asks for a 512
// Hz rate with blocks of 48000.
AmbiTransformation* ZEV_CreateAmbiTransformation(CoreError* err, AmbisonicsFormat inputFormat,
    AmbisonicsFormat outputFormat, float sampleRate, int bufferSize)
{
    return createGuarded<AmbiTransformation, AmbiTransformationImpl>(err, inputFormat, outputFormat, sampleRate,
        bufferSize);
}

AmbiConverter* ZEV_CreateAmbiConverter(CoreError* err, AmbisonicsFormat inputFormat, AmbisonicsFormat outputFormat,
    bool reorderInput)
{
    return createGuarded<AmbiConverter, AmbiConverterImpl>(err, inputFormat, outputFormat, reorderInput);
}

AmbiBinauralRenderer* ZEV_CreateAmbiBinauralRenderer(CoreError* err, float sampleRate, int bufferSize,
    AmbisonicsFormat format)
{
    return createGuarded<AmbiBinauralRenderer, AmbiBinauralRendererImpl>(err, sampleRate, bufferSize, format);
}

// A world scale of 0 is no error: AudioListenerImpl replaces it with 1 and the code stays Success.
AudioListener* ZEV_CreateAudioListener(CoreError* err, float speedOfSound, float worldScale)
{
    return createGuarded<AudioListener, AudioListenerImpl>(err, speedOfSound, worldScale);
}

AmbiRotator* ZEV_CreateAmbiRotator(CoreError* err, int bufferSize, AmbisonicsFormat format)
{
    return createGuarded<AmbiRotator, AmbiRotatorImpl>(err, bufferSize, format);
}

AmbiDecoder* ZEV_CreateAmbiDecoder(CoreError* err, int bufferSize, AmbisonicsFormat format,
    SpeakerConfiguration configuration)
{
    // The constructor takes the block size last while this factory takes it first. createGuarded
    // forwards arguments in the order given, so the reordering has to happen here.
    return createGuarded<AmbiDecoder, AmbiDecoderImpl>(err, format, configuration, bufferSize);
}

// By the rate rule in the header, 96000 gives 192000 / 96000 = 2 and is accepted, while 32000
// gives 6 and ends as UnknownError.
AmbiMeter* ZEV_CreateAmbiMeter(CoreError* err, int sampleRate, int bufferSize, AmbisonicsFormat format)
{
    return createGuarded<AmbiMeter, AmbiMeterImpl>(err, sampleRate, bufferSize, format);
}

AmbiAnalysis* ZEV_CreateAmbiAnalysis(CoreError* err, int sampleRate, int bufferSize, AmbisonicsFormat format,
    SpeakerConfiguration configuration)
{
    return createGuarded<AmbiAnalysis, AmbiAnalysisImpl>(err, sampleRate, bufferSize, format, configuration);
}

} // extern "C"

namespace ZEV {

// err is a reference, so the wrappers always pass a valid address and the code is always written.
// On failure the unique_ptr is empty, so test it or err before use.
std::unique_ptr<SharedData> CreateSharedDataUPtr(CoreError& err, float sampleRate, SharedData::HrtfType hrtfType)
{
    return std::unique_ptr<SharedData>(ZEV_CreateSharedData(&err, sampleRate, hrtfType));
}

// Only the spatialiser is owned by the result. sharedData stays a raw pointer that this wrapper
// neither takes over nor releases.
std::unique_ptr<Spatialiser> CreateSpatialiserUPtr(CoreError& err, float sampleRate, int bufferSize,
    SharedData* sharedData, PannerType sourcePannerType, PannerType roomPannerType, AmbisonicsFormat sourceFormat,
    AmbisonicsFormat roomFormat)
{
    return std::unique_ptr<Spatialiser>(ZEV_CreateSpatialiser(&err, sampleRate, bufferSize, sharedData,
        sourcePannerType, roomPannerType, sourceFormat, roomFormat));
}

std::unique_ptr<SpeakerArray> CreateSpeakerArrayUPtr(CoreError& err, float sampleRate, int bufferSize,
    float worldScale, SharedData* sharedData, SpeakerConfiguration configuration, PannerType pannerType, bool halfRate,
    bool interpolate)
{
    return std::unique_ptr<SpeakerArray>(ZEV_CreateSpeakerArray(&err, sampleRate, bufferSize, worldScale, sharedData,
        configuration, pannerType, halfRate, interpolate));
}

std::unique_ptr<Physics> CreatePhysicsUPtr(CoreError& err, float worldScale)
{
    return std::unique_ptr<Physics>(ZEV_CreatePhysics(&err, worldScale));
}

std::unique_ptr<AmbiFocus> CreateAmbiFocusUPtr(CoreError& err, int sampleRate, int bufferSize, AmbisonicsFormat format)
{
    return std::unique_ptr<AmbiFocus>(ZEV_CreateAmbiFocus(&err, sampleRate, bufferSize, format));
}

// Parameters follow the order of the C factory, formats first, so the call below passes them
// straight through.
std::unique_ptr<AmbiTransformation> CreateAmbiTransformationUPtr(CoreError& err, AmbisonicsFormat inputFormat,
    AmbisonicsFormat outputFormat, float sampleRate, int bufferSize)
{
    return std::unique_ptr<AmbiTransformation>(
        ZEV_CreateAmbiTransformation(&err, inputFormat, outputFormat, sampleRate, bufferSize));
}

std::unique_ptr<AmbiConverter> CreateAmbiConverterUPtr(CoreError& err, AmbisonicsFormat inputFormat,
    AmbisonicsFormat outputFormat, bool reorderInput)
{
    return std::unique_ptr<AmbiConverter>(ZEV_CreateAmbiConverter(&err, inputFormat, outputFormat, reorderInput));
}

// The name ends in Uptr where the other wrappers end in UPtr. It is exported under this spelling,
// so changing it breaks callers.
std::unique_ptr<AmbiBinauralRenderer> CreateAmbiBinauralRendererUptr(CoreError& err, float sampleRate, int bufferSize,
    AmbisonicsFormat format)
{
    return std::unique_ptr<AmbiBinauralRenderer>(ZEV_CreateAmbiBinauralRenderer(&err, sampleRate, bufferSize, format));
}

std::unique_ptr<AudioListener> CreateAudioListenerUPtr(CoreError& err, float speedOfSound, float worldScale)
{
    return std::unique_ptr<AudioListener>(ZEV_CreateAudioListener(&err, speedOfSound, worldScale));
}

std::unique_ptr<AmbiRotator> CreateAmbiRotatorUPtr(CoreError& err, int bufferSize, AmbisonicsFormat format)
{
    return std::unique_ptr<AmbiRotator>(ZEV_CreateAmbiRotator(&err, bufferSize, format));
}

// Arguments keep the order of the C factory. The change to the constructor's order happens inside
// ZEV_CreateAmbiDecoder and must not be repeated here.
std::unique_ptr<AmbiDecoder> CreateAmbiDecoderUPtr(CoreError& err, int bufferSize, AmbisonicsFormat format,
    SpeakerConfiguration configuration)
{
    return std::unique_ptr<AmbiDecoder>(ZEV_CreateAmbiDecoder(&err, bufferSize, format, configuration));
}

std::unique_ptr<AmbiMeter> CreateAmbiMeterUPtr(CoreError& err, int sampleRate, int bufferSize, AmbisonicsFormat format)
{
    return std::unique_ptr<AmbiMeter>(ZEV_CreateAmbiMeter(&err, sampleRate, bufferSize, format));
}

std::unique_ptr<AmbiAnalysis> CreateAmbiAnalysisUPtr(CoreError& err, int sampleRate, int bufferSize,
    AmbisonicsFormat format, SpeakerConfiguration configuration)
{
    return std::unique_ptr<AmbiAnalysis>(ZEV_CreateAmbiAnalysis(&err, sampleRate, bufferSize, format, configuration));
}

} // namespace ZEV
