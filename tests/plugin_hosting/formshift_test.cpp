// Formshift's built bundles in a host: its four parameters in order, a
// plane wave through a hosted block, and a saved state in a second instance.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace HostingTest;

namespace {

constexpr int kFormshiftParameters = 4;

class FormshiftHosted : public testing::TestWithParam<Format> {};

TEST_P(FormshiftHosted, OffersItsParametersInOrder)
{
    Host host;
    auto instance = host.load(formshift(), GetParam());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), "Formshift");
    EXPECT_EQ(instance->getTotalNumInputChannels(), 16);
    EXPECT_EQ(instance->getTotalNumOutputChannels(), 16);
    const char* names[] = { "Yaw Rotation", "Pitch Rotation", "Roll Rotation", "Gain" };
    const auto parameters = pluginParameters(*instance);
    ASSERT_EQ(parameters.size(), static_cast<size_t>(kFormshiftParameters));
    for (int index = 0; index < kFormshiftParameters; ++index) {
        auto* parameter = parameterAt(GetParam(), *instance, index);
        ASSERT_NE(parameter, nullptr) << index;
        EXPECT_EQ(parameter->getName(100), names[index]);
        EXPECT_NEAR(parameter->getDefaultValue(), index < 3 ? 0.5f : 0.0f, 1e-6f) << names[index];
    }
}

// Third order in and out (the default buses), yaw +90: a front source comes
// out on the right, its first order in closed form (W 1, Y -1).
TEST_P(FormshiftHosted, YawTurnsAFrontSourceToTheRight)
{
    // JUCE's LV2 host builds a second instance inside prepareToPlay and hands
    // it the first one's state, whenever the first instance's UI link answers:
    // the state must hold the formats its preparation chose.
    Host host;
    auto instance = host.load(formshift(), GetParam());
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(kSampleRate, kBlockSize);
    auto* yaw = parameterAt(GetParam(), *instance, 0);
    ASSERT_NE(yaw, nullptr);
    yaw->setValue(0.75f);

    const float expected[4] = { 0.5f, -0.5f, 0.0f, 0.0f };
    juce::AudioBuffer<float> buffer(16, kBlockSize);
    juce::MidiBuffer midi;
    auto renderFrontSource = [&] {
        for (int k = 0; k < 3; ++k) {
            buffer.clear();
            for (int i = 0; i < kBlockSize; ++i) {
                buffer.setSample(0, i, 0.5f); // W
                buffer.setSample(3, i, 0.5f); // X: the front
            }
            instance->processBlock(buffer, midi);
        }
    };
    auto turnedToTheRight = [&] {
        for (int c = 0; c < 16; ++c)
            if (std::fabs(buffer.getSample(c, 0) - (c < 4 ? expected[c] : 0.0f)) > 1e-5f)
                return false;
        return true;
    };
    // The page link's echoes of the chosen formats can come late on a busy
    // machine; they bring back the same formats.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        renderFrontSource();
        pumpMessages(5);
    } while (!turnedToTheRight() && std::chrono::steady_clock::now() < deadline);
    renderFrontSource();
    for (int c = 0; c < 16; ++c)
        for (int i = 0; i < kBlockSize; i += 31)
            ASSERT_NEAR(buffer.getSample(c, i), c < 4 ? expected[c] : 0.0f, 1e-5f) << "channel " << c;
    instance->releaseResources();
}

TEST_P(FormshiftHosted, SecondInstanceRestoresTheFirstsState)
{
    Host host;
    auto first = host.load(formshift(), GetParam());
    ASSERT_NE(first, nullptr);
    first->prepareToPlay(kSampleRate, kBlockSize);
    const std::vector<std::pair<int, float>> changes = { { 0, 0.625f }, { 1, 0.4f }, { 3, 0.5f } };
    for (const auto& [index, value] : changes)
        parameterAt(GetParam(), *first, index)->setValue(value);
    int blocks = 0;
    ASSERT_TRUE(renderUntil(*first, [&] { return ++blocks > 4; }));
    juce::MemoryBlock saved;
    first->getStateInformation(saved);
    ASSERT_GT(saved.getSize(), 0u);

    auto second = host.load(formshift(), GetParam());
    ASSERT_NE(second, nullptr);
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    if (GetParam() == Format::Lv2) {
        second->prepareToPlay(kSampleRate, kBlockSize);
        renderUntil(*second, [&] {
            for (const auto& [index, value] : changes)
                if (std::abs(parameterAt(GetParam(), *second, index)->getValue() - value) > 1e-5f)
                    return false;
            return true;
        });
    }
    for (int index = 0; index < kFormshiftParameters; ++index)
        EXPECT_NEAR(parameterAt(GetParam(), *second, index)->getValue(),
                    parameterAt(GetParam(), *first, index)->getValue(), 1e-5)
            << "index " << index;
    // The formats travel with the state: the second instance saves what the first did.
    juce::MemoryBlock again;
    second->getStateInformation(again);
    EXPECT_EQ(again, saved);
    first->releaseResources();
    second->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, FormshiftHosted, testing::Values(Format::Vst3, Format::Lv2),
                         [](const testing::TestParamInfo<Format>& info) { return formatName(info.param); });

} // namespace
