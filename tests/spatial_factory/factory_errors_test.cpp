// Every factory reports failures as codes and never throws; a success
// resets the code to 0.
#include "engine/spatial/ZEV_Core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ZEV;

// Calls the spatial factories with good, bad and boundary arguments and compares the pointer
// returned with the code written. The rule behind all three tests is that an object comes back
// exactly when the code is Success. The first test ties particular failures to particular codes,
// the second does so for bad sample rates, and the third sweeps combinations and asks only that
// the code is a listed one and agrees with the pointer.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Factories, ErrorCodeTable)
{
    // Starts from a failure code, so the Success expected below must have been written by the
    // factory. The same variable then runs through the whole table, which makes each call
    // overwrite the result of the one before.
    CoreError err = CoreError::UnknownError;
    EXPECT_TRUE(CreateAmbiRotatorUPtr(err, 512, AmbisonicsFormat::AmbiX2nd));
    EXPECT_EQ(err, CoreError::Success);

    EXPECT_FALSE(CreateAmbiRotatorUPtr(err, 512, AmbisonicsFormat::FuMa2nd));
    EXPECT_EQ(err, CoreError::BadAmbisonicsFormat);

    // The cast lets a number without a valid layout through the type system, so the factory has to
    // check the value at run time.
    EXPECT_FALSE(CreateAmbiDecoderUPtr(err, 512, AmbisonicsFormat::AmbiX2nd, static_cast<SpeakerConfiguration>(6)));
    EXPECT_EQ(err, CoreError::BadSpeakerConfiguration);

    // 32000 is a positive rate that the meter does not support, and it is reported as
    // UnknownError. BadSampleRate is what the meter gives for zero and negative rates, as the next
    // test shows.
    EXPECT_FALSE(CreateAmbiMeterUPtr(err, 32000, 512, AmbisonicsFormat::AmbiX2nd));
    EXPECT_EQ(err, CoreError::UnknownError);

    EXPECT_FALSE(CreateAmbiFocusUPtr(err, 48000, 0, AmbisonicsFormat::AmbiX2nd));
    EXPECT_EQ(err, CoreError::BadBufferSize);

    EXPECT_FALSE(CreateAmbiConverterUPtr(err, AmbisonicsFormat::FuMa1st, AmbisonicsFormat::ZevFirstOrder, false));
    EXPECT_EQ(err, CoreError::BadAmbisonicsFormat);

    // An HRTF panner on shared data without tables.
    auto shared = CreateSharedDataUPtr(err, 48000.0f, SharedData::HrtfType::None);
    ASSERT_TRUE(shared);
    // Both HRTF panners are refused as source panner because the shared data was created with
    // HrtfType::None.
    for (auto type : { PannerType::HrtfHq, PannerType::HrtfStandard }) {
        EXPECT_FALSE(CreateSpatialiserUPtr(err, 48000.0f, 512, shared.get(), type, PannerType::Approx,
            AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX2nd));
        EXPECT_EQ(err, CoreError::HrtfTableNotGenerated);
    }
    // The same shared data is enough for the Ambisonic panner, and the success replaces the
    // HrtfTableNotGenerated left by the loop.
    EXPECT_TRUE(CreateSpatialiserUPtr(err, 48000.0f, 4096, shared.get(), PannerType::Ambisonic, PannerType::Ambisonic,
        AmbisonicsFormat::AmbiX3rd, AmbisonicsFormat::AmbiX3rd));
    EXPECT_EQ(err, CoreError::Success);
    EXPECT_TRUE(CreatePhysicsUPtr(err, 1.0f));
    EXPECT_EQ(err, CoreError::Success);

    // The plain factory takes the code by pointer and returns a raw pointer that the caller owns,
    // hence the delete.
    AmbiMeter* raw = ZEV_CreateAmbiMeter(&err, 48000, 512, AmbisonicsFormat::AmbiX3rd);
    EXPECT_NE(raw, nullptr);
    EXPECT_EQ(err, CoreError::Success);
    delete raw;
    // A null code pointer is allowed; the returned pointer is then the only sign of success.
    std::unique_ptr<AmbiMeter> withoutCode(ZEV_CreateAmbiMeter(nullptr, 48000, 512, AmbisonicsFormat::AmbiX3rd));
    EXPECT_TRUE(withoutCode);
}

// Rates that are zero, negative or not finite are refused with -5 by every
// factory that takes a rate.
TEST(Factories, RefuseBadSampleRates)
{
    for (float rate : { 0.0f, -1.0f, -48000.0f, kNaN, kInf, -kInf }) {
        CoreError err = CoreError::Success;
        EXPECT_FALSE(CreateAmbiBinauralRendererUptr(err, rate, 512, AmbisonicsFormat::AmbiX2nd)) << rate;
        EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
        EXPECT_FALSE(CreateAmbiTransformationUPtr(err, AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX2nd, rate, 512))
            << rate;
        EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
        EXPECT_FALSE(CreateSharedDataUPtr(err, rate, SharedData::HrtfType::None)) << rate;
        EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
        // The shared data is null here too, yet the code has to name the rate.
        EXPECT_FALSE(CreateSpatialiserUPtr(err, rate, 512, nullptr, PannerType::Ambisonic, PannerType::Ambisonic,
            AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX2nd))
            << rate;
        EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
        EXPECT_FALSE(CreateSpeakerArrayUPtr(err, rate, 512, 1.0f, nullptr, SpeakerConfiguration::Layout18,
            PannerType::Stereo, false, false))
            << rate;
        EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
        // Meter and focus take the rate as int. Converting NaN or infinity to int is undefined
        // behaviour, so only 0, -1 and -48000 reach them.
        if (std::isfinite(rate)) {
            int const intRate = int(rate);
            EXPECT_FALSE(CreateAmbiMeterUPtr(err, intRate, 512, AmbisonicsFormat::AmbiX2nd)) << rate;
            EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
            EXPECT_FALSE(CreateAmbiFocusUPtr(err, intRate, 512, AmbisonicsFormat::AmbiX2nd)) << rate;
            EXPECT_EQ(err, CoreError::BadSampleRate) << rate;
        }
    }
}

// Every factory with values from each parameter's edge set returns an
// object or a documented code, and never crashes (run under ASan/UBSan).
TEST(Factories, RobustnessOverEdgeValues)
{
    // The lists mix valid values with neighbours just outside and one far outside, such as 1000,
    // which are cast to the enum types below.
    std::vector<int> const formats = { -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 1000 };
    std::vector<int> const sizes = { -1, 0, 1, 4096 };
    std::vector<float> const rates = { -1.0f, 0.0f, kNaN, kInf, 8000.0f, 44100.0f, 48000.0f, 768000.0f };
    std::vector<int> const configurations = { -1, 0, 2, 3, 5, 6, 1000 };
    // Names the accepted codes one by one, so any other number a factory writes ends in default
    // and fails the check.
    auto documented = [](CoreError e) {
        switch (e) {
        case CoreError::Success:
        case CoreError::UnknownError:
        case CoreError::BadSampleRate:
        case CoreError::BadBufferSize:
        case CoreError::OutOfMemory:
        case CoreError::BadAmbisonicsFormat:
        case CoreError::BadSpeakerConfiguration:
        case CoreError::HrtfTableNotGenerated:
            return true;
        default:
            return false;
        }
    };
    // make(err) builds the object; the code is read only after it returned.
    auto check = [&](auto make, char const* what) {
        // UnknownError as the start value catches a factory that builds an object without setting
        // the code: the pointer would be set while err is not Success.
        CoreError err = CoreError::UnknownError;
        auto object = make(err);
        EXPECT_TRUE(documented(err)) << what << " " << int(err);
        // Holds in both directions: an object with an error code fails, and so does a null pointer
        // with Success. Which of the two outcomes a combination gives is left open.
        EXPECT_EQ(object != nullptr, err == CoreError::Success) << what;
    };
    for (int f : formats) {
        auto const format = static_cast<AmbisonicsFormat>(f);
        // Covers all 15 * 15 = 225 format pairs. The flag follows the parity of the target format,
        // so both of its values occur without another loop.
        for (int g : formats) {
            check([&](CoreError& e) { return CreateAmbiConverterUPtr(e, format, static_cast<AmbisonicsFormat>(g), g % 2 == 0); }, "converter");
        }
        for (int size : sizes) {
            check([&](CoreError& e) { return CreateAmbiRotatorUPtr(e, size, format); }, "rotator");
            for (int c : configurations) {
                check([&](CoreError& e) { return CreateAmbiDecoderUPtr(e, size, format, static_cast<SpeakerConfiguration>(c)); }, "decoder");
                check([&](CoreError& e) { return CreateAmbiAnalysisUPtr(e, 48000, size, format, static_cast<SpeakerConfiguration>(c)); }, "analysis");
            }
            for (float rate : rates) {
                check([&](CoreError& e) { return CreateAmbiBinauralRendererUptr(e, rate, size, format); }, "binaural");
                check([&](CoreError& e) { return CreateAmbiTransformationUPtr(e, format, AmbisonicsFormat::AmbiX2nd, rate, size); }, "transformation");
                // NaN and infinity become 0, because converting them to int would be undefined
                // behaviour in the test itself.
                int const intRate = std::isfinite(rate) ? int(rate) : 0;
                check([&](CoreError& e) { return CreateAmbiFocusUPtr(e, intRate, size, format); }, "focus");
                check([&](CoreError& e) { return CreateAmbiMeterUPtr(e, intRate, size, format); }, "meter");
            }
        }
    }
    std::vector<int> const pannerTypes = { -1, 0, 1, 2, 3, 4, 5, 1000 };
    CoreError sharedErr;
    // Created outside check() because it has to outlive the sweeps below, which pass it on as a
    // raw pointer, in turn with null.
    auto shared = CreateSharedDataUPtr(sharedErr, 48000.0f, SharedData::HrtfType::Standard);
    ASSERT_TRUE(shared);
    for (float rate : rates)
        for (int t : { -1, 0, 3, 4, 5, 1000 })
            check([&](CoreError& e) { return CreateSharedDataUPtr(e, rate, static_cast<SharedData::HrtfType>(t)); },
                "shared data");
    // 2 data pointers * 8 source types * 4 room types * 11 formats * 4 sizes give 2816 calls. Rate
    // and last format stay fixed, since rates are covered by the test above.
    for (SharedData* data : { static_cast<SharedData*>(nullptr), shared.get() })
        for (int source : pannerTypes)
            for (int room : { -1, 2, 4, 5 })
                for (int f : { -1, 0, 1, 3, 4, 5, 6, 7, 8, 13, 14 })
                    for (int size : sizes)
                        check(
                            [&](CoreError& e) {
                                return CreateSpatialiserUPtr(e, 48000.0f, size, data, static_cast<PannerType>(source),
                                    static_cast<PannerType>(room), static_cast<AmbisonicsFormat>(f),
                                    AmbisonicsFormat::AmbiX3rd);
                            },
                            "spatialiser");
    // Rate, buffer size and the float after it stay fixed, so the outcome depends on shared data,
    // layout, panner type and the halfRate flag: 2 * 7 * 8 * 2 = 224 calls.
    for (SharedData* data : { static_cast<SharedData*>(nullptr), shared.get() })
        for (int type : pannerTypes)
            for (int c : configurations)
                for (bool halfRate : { false, true })
                    check(
                        [&](CoreError& e) {
                            return CreateSpeakerArrayUPtr(e, 48000.0f, 512, 1.0f, data,
                                static_cast<SpeakerConfiguration>(c), static_cast<PannerType>(type), halfRate, false);
                        },
                        "speaker array");
    for (float scale : { -1.0f, 0.0f, kNaN, kInf, 1.0f })
        check([&](CoreError& e) { return CreatePhysicsUPtr(e, scale); }, "physics");
    // Pairs each speed with each scale, 5 * 4 = 20 calls, so a bad value meets both good and bad
    // partners.
    for (float speed : { -1.0f, 0.0f, kNaN, 340.0f, 1e9f })
        for (float scale : { -1.0f, 0.0f, kNaN, 1.0f }) {
            check([&](CoreError& e) { return CreateAudioListenerUPtr(e, speed, scale); }, "listener");
        }
}

} // namespace
