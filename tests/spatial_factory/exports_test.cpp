// The built libCorehall.so exports the factories and the few classes the
// plug-ins use, and hides the implementations: checked by dlopen/dlsym on
// the library itself, not by linking.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Loads the library at run time and looks names up with dlsym, which finds only exported symbols,
// so a hidden one comes back null. Three lists drive the single test: plain names and mangled
// names that must resolve, and mangled constructors that must not. Library owns the handle and
// closes it at the end of the scope. A failed load leaves the handle null, and has() must not be
// called then, because dlsym on a null handle may search the whole process instead.
struct Library {
    Library() : handle(dlopen(ZEV_COREHALL_SO, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    bool has(std::string const& symbol) const { return dlsym(handle, symbol.c_str()) != nullptr; }
    void* handle;
};

// These names carry no parameter types, so a lookup proves that the symbol exists but says nothing
// about its signature.
std::vector<std::string> const kPlainFactories = {
    "ZEV_CreateAmbiFocus", "ZEV_CreateAmbiTransformation", "ZEV_CreateAmbiConverter",
    "ZEV_CreateAmbiBinauralRenderer", "ZEV_CreateAudioListener", "ZEV_CreateAmbiRotator",
    "ZEV_CreateAmbiDecoder", "ZEV_CreateAmbiMeter", "ZEV_CreateAmbiAnalysis", "ZEV_CreateSharedData",
    "ZEV_CreateSpatialiser", "ZEV_CreateSpeakerArray", "ZEV_CreatePhysics",
};

// Itanium-mangled names of the wrappers and of the VmDSP constructor.
std::vector<std::string> const kMangled = {
    "_ZN3ZEV5VmDSPC1Ev",
    "_ZN3ZEV19CreateAmbiFocusUPtrERNS_9CoreErrorEiiNS_16AmbisonicsFormatE",
    "_ZN3ZEV28CreateAmbiTransformationUPtrERNS_9CoreErrorENS_16AmbisonicsFormatES2_fi",
    "_ZN3ZEV23CreateAmbiConverterUPtrERNS_9CoreErrorENS_16AmbisonicsFormatES2_b",
    "_ZN3ZEV30CreateAmbiBinauralRendererUptrERNS_9CoreErrorEfiNS_16AmbisonicsFormatE",
    "_ZN3ZEV23CreateAudioListenerUPtrERNS_9CoreErrorEff",
    "_ZN3ZEV21CreateAmbiRotatorUPtrERNS_9CoreErrorEiNS_16AmbisonicsFormatE",
    "_ZN3ZEV21CreateAmbiDecoderUPtrERNS_9CoreErrorEiNS_16AmbisonicsFormatENS_20SpeakerConfigurationE",
    "_ZN3ZEV19CreateAmbiMeterUPtrERNS_9CoreErrorEiiNS_16AmbisonicsFormatE",
    "_ZN3ZEV22CreateAmbiAnalysisUPtrERNS_9CoreErrorEiiNS_16AmbisonicsFormatENS_20SpeakerConfigurationE",
    "_ZN3ZEV17CreatePhysicsUPtrERNS_9CoreErrorEf",
    "_ZN3ZEV20CreateSharedDataUPtrERNS_9CoreErrorEfNS_10SharedData8HrtfTypeE",
    "_ZN3ZEV21CreateSpatialiserUPtrERNS_9CoreErrorEfiPNS_10SharedDataENS_10PannerTypeES4_NS_16AmbisonicsFormatES5_",
    "_ZN3ZEV22CreateSpeakerArrayUPtrERNS_9CoreErrorEfifPNS_10SharedDataENS_20SpeakerConfigurationENS_10PannerTypeEbb",
    "_ZN3ZEV10VbapPannerC1ENS_20SpeakerConfigurationE",
    "_ZN3ZEV10VbapPanner9setAziEleEff",
};

// Mangled names encode the parameters: _ZN3ZEV3FIRC1Em is the constructor ZEV::FIR::FIR(unsigned
// long). An outdated name is also not found, so an entry has to follow its constructor's signature
// to keep its meaning.
std::vector<std::string> const kHidden = {
    "_ZN3ZEV17AmbiConverterImplC1ENS_16AmbisonicsFormatES1_b",
    "_ZN3ZEV13AmbiMeterImplC1EiiNS_16AmbisonicsFormatE",
    "_ZN3ZEV17AudioListenerImplC1Eff",
    "_ZN3ZEV15SpatialiserImplC1EfiPNS_14SharedDataImplENS_10PannerTypeES3_NS_16AmbisonicsFormatES4_",
    "_ZN3ZEV3FIRC1Em",
    "_ZN3ZEV4AMBI17AmbiCoefGeneratorC1ENS_16AmbisonicsFormatE",
};

TEST(Exports, FactoriesAndPublicClassesAreVisibleImplementationsAreNot)
{
    Library lib;
    // Fatal, since the lookups below need a real handle; dlerror() is evaluated only on failure
    // and gives the loader's reason.
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    // Non-fatal checks, so one run reports every name that is missing or wrongly visible.
    for (auto const& name : kPlainFactories)
        EXPECT_TRUE(lib.has(name)) << name;
    for (auto const& name : kMangled)
        EXPECT_TRUE(lib.has(name)) << name;
    for (auto const& name : kHidden)
        EXPECT_FALSE(lib.has(name)) << name;
}

} // namespace
