// A program that uses one function of every public header family of the
// installed library, linked against libCorehall.so only. Prints "ok" and
// exits 0 when every call behaves.
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/spatial/ZEV_Core.h"
#include "shell/OscSource.h"
#include "shell/PluginShellClient.h"
#include "shell/SuiteVersion.h"
#include "shell/UIClient.h"
#include "shell/ZEV_HeadlockData.h"
#include "shell/ZEV_PluginShell.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Counted rather than ending the program at the first failure, so one run reports every failed
// check; main() turns the count into the exit code.
int failures = 0;
using ZEV::CoreError;

void check(bool ok, char const* what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

// Takes the pointer by const reference, so a temporary passed here lives until the end of the
// calling statement and is then destroyed. Such calls exercise destruction as well as creation.
template <typename T>
void made(ZEV::CoreError error, std::unique_ptr<T> const& object, char const* what)
{
    check(error == CoreError::Success && object != nullptr, what);
}

} // namespace

int main()
{
    using namespace ZEV;
    // Third-order ambisonics has (3 + 1)² = 16 channels.
    check(AMBI::getNumChannels(AmbisonicsFormat(7)) == 16, "getNumChannels");

    FloatBuffer buffer(64, 0.5f);
    // Looks at the last element, so a fill that stops short is noticed.
    check(buffer.size == 64 && buffer[63] == 0.5f, "FloatBuffer");

    float left[32] = {}, right[32] = {};
    float* channels[2] = { left, right };
    float* const* hostChannels = channels;
    AudioBufferList wrapped(hostChannels, 32, 2);
    // Works in place on 32 zeros; the last one becoming 1 shows that the full length was
    // processed.
    wrapped.dsp.addScalar(left, 1.0f, left, 32);
    check(left[31] == 1.0f, "AudioBufferList and VmDSP");

    // Starts as a failure, so the first creation passes only if the library sets Success itself.
    CoreError e = CoreError::UnknownError;
    auto shared = CreateSharedDataUPtr(e, 48000.0f, SharedData::HrtfType(4));
    made(e, shared, "SharedData");
    // Gets a plain pointer to the shared data, which `shared` goes on owning. Being declared
    // earlier, `shared` is also destroyed after the spatialiser.
    auto spatialiser = CreateSpatialiserUPtr(e, 48000.0f, 4096, shared.get(), PannerType(4), PannerType(4),
                                             AmbisonicsFormat(7), AmbisonicsFormat(4));
    made(e, spatialiser, "Spatialiser");
    // The null test comes first, so a failed creation is counted here as a failure instead of
    // crashing the program.
    check(spatialiser && spatialiser->getDirectionalParams().coneAngle > 0.0f, "getDirectionalParams");
    made(e, CreateSpeakerArrayUPtr(e, 48000.0f, 512, 1.0f, shared.get(), SpeakerConfiguration(0), PannerType(2),
                                   false, false), "SpeakerArray");
    made(e, CreatePhysicsUPtr(e, 1.0f), "Physics");
    made(e, CreateAmbiFocusUPtr(e, 48000, 512, AmbisonicsFormat(7)), "AmbiFocus");
    made(e, CreateAmbiTransformationUPtr(e, AmbisonicsFormat(4), AmbisonicsFormat(7), 48000.0f, 512),
         "AmbiTransformation");
    made(e, CreateAmbiConverterUPtr(e, AmbisonicsFormat(5), AmbisonicsFormat(7), false), "AmbiConverter");
    made(e, CreateAmbiBinauralRendererUptr(e, 48000.0f, 512, AmbisonicsFormat(7)), "AmbiBinauralRenderer");
    made(e, CreateAudioListenerUPtr(e, 340.0f, 1.0f), "AudioListener");
    made(e, CreateAmbiRotatorUPtr(e, 512, AmbisonicsFormat(7)), "AmbiRotator");
    made(e, CreateAmbiDecoderUPtr(e, 512, AmbisonicsFormat(7), SpeakerConfiguration(0)), "AmbiDecoder");
    made(e, CreateAmbiMeterUPtr(e, 48000, 512, AmbisonicsFormat(7)), "AmbiMeter");
    made(e, CreateAmbiAnalysisUPtr(e, 48000, 512, AmbisonicsFormat(7), SpeakerConfiguration(3)), "AmbiAnalysis");

    auto headlock = HeadlockData::create();
    // Nothing has been written to the new object yet, so read() has to return false.
    check(headlock && !headlock->read([](HeadlockData::StereoBuffer*) {}), "HeadlockData");

    // Nothing listens on port 9 of the loopback: the client answers at once.
    UI::EventHandler handler;
    auto client = UI::IClient::createClient("127.0.0.1", 9, handler, UI::UIID::Spatialiser);
    // Without a connection the client still exists, but it is not Ready and its instance number is
    // 65535, the largest 16-bit value.
    check(client && client->getStatus() != UI::Status::Ready && client->getInstance() == 65535, "createClient");

    PluginShell* shell = PluginShell::get();
    check(shell != nullptr, "PluginShell::get");
    shell->setListenerYaw(90.0f);
    check(std::fabs(shell->getListenerYaw() - 90.0f) < 1e-3f, "listener orientation");
    {
        // Declared before the client, whose callback holds a reference to it, so it outlives the
        // client.
        bool called = false;
        PluginShellClient shellClient(shell, [&called](PluginShellClient::Data&&) { called = true; });
        // The callback has to run within initialise() itself: && evaluates left to right, so
        // `called` is read as soon as that call returns.
        check(shellClient.initialise(48000.0f, 512) == 0 && called, "PluginShellClient::initialise");
    }

    OscSource source("/zev/test", 0, OscSource::MessageCallback());
    // Compares the text with a literal, so a change of the suite's version has to be repeated
    // here.
    check(std::strcmp(SpatialiserVersion, "3.3.3") == 0, "SpatialiserVersion");

    if (failures == 0)
        std::printf("ok\n");
    return failures == 0 ? 0 : 1;
}
