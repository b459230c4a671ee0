// Helmix's saved state and what its web page sees: the keys sent by a
// preparation and by a restore, and page values reaching the processor.
#include "HelmixRig.h"

#include <algorithm>

namespace {

using namespace HelmixTest;

// Null when the chunk is not one that JUCE's copyXmlToBinary wrote, so a test checks the result
// before it reads attributes.
std::unique_ptr<juce::XmlElement> savedState(ControlPlugin& helmix)
{
    juce::MemoryBlock chunk;
    helmix.getStateInformation(chunk);
    return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
}

void restore(ControlPlugin& helmix, const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(xml, chunk);
    helmix.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
}

TEST(HelmixState, DefaultStateCarriesEveryAttributeInOrder)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    const auto xml = savedState(*helmix);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("ZEV_TALVERIN_CONTROL"));
    // The names are compared letter for letter, and a restore looks values up by them: a respelled
    // name would lose that value from existing sessions.
    const char* const names[] = { "RoomHeight", "RoomLength", "RoomWidth", "RoomAmp", "RoomHF", "ListenerRoll",
                                  "ListenerPitch", "ListenerYaw", "FocusLevel", "RendererOrder", "FocusAzimuth",
                                  "FocusElevation", "FocusSize", "FocusEnabled", "FocusFollow", "FrameOffset",
                                  "RpyFromVideo", "DecodeBinaurl", "SendTimecode", "useDawStartTime" };
    ASSERT_EQ(xml->getNumAttributes(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(xml->getAttributeName(i), names[i]);
    EXPECT_NEAR(xml->getDoubleAttribute("RoomHeight"), 11.0 / 79.0, 1e-6);
    // Saved values are normalised: focus size runs from 40 to 120 degrees, so the default of 90 is
    // 50 / 80 = 0.625.
    EXPECT_NEAR(xml->getDoubleAttribute("FocusSize"), 0.625, 1e-6);
    EXPECT_EQ(xml->getDoubleAttribute("FocusAzimuth"), 0.5);
    EXPECT_EQ(xml->getDoubleAttribute("FocusElevation"), 0.5);
    struct Flag {
        const char* name;
        int value;
    };
    // These are saved as plain numbers and not normalised. The renderer order is one less than the
    // ambisonic order, so third order is 2.
    for (const Flag& f : { Flag { "RendererOrder", 2 }, Flag { "FocusEnabled", 0 }, Flag { "FocusFollow", 1 },
                           Flag { "FrameOffset", 0 }, Flag { "RpyFromVideo", 1 }, Flag { "DecodeBinaurl", 1 },
                           Flag { "SendTimecode", 1 }, Flag { "useDawStartTime", 0 } })
        EXPECT_EQ(xml->getIntAttribute(f.name, -1), f.value) << f.name;
}

TEST(HelmixState, RestoreSendsItsKeysInOrderAndTheFrameOffsetComesBack)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    Peer page(helmix->getBridge().instance.load());
    ASSERT_TRUE(page.isReady());
    // A new page first gets the values the server has stored. They have to be in before the count
    // is taken, or they would be mistaken for keys of the restore.
    ASSERT_TRUE(page.waitForReplays()) << "the server's replay of the stored values did not arrive";
    const size_t before = page.count();

    // Starts from a complete state, so that attributes not named below keep their current values.
    auto xml = savedState(*helmix);
    xml->setAttribute("RoomAmp", 0.5); // -45 dB
    xml->setAttribute("RendererOrder", 1);
    xml->setAttribute("FocusAzimuth", 0.75); // 90 degrees
    xml->setAttribute("FocusElevation", 0.25); // -45 degrees
    xml->setAttribute("FocusSize", 0.0); // 40 degrees
    xml->setAttribute("FocusEnabled", 1);
    xml->setAttribute("FocusFollow", 0);
    xml->setAttribute("FrameOffset", 50.0);
    xml->setAttribute("RpyFromVideo", 0);
    xml->setAttribute("SendTimecode", 0);
    xml->setAttribute("DecodeBinaurl", 0);
    xml->setAttribute("useDawStartTime", 1);
    restore(*helmix, *xml);
    // The restore's own keys end with key 22.
    EXPECT_TRUE(waitFor([&] {
        // Looks only at records after the count, since the replay could hold a key 22 of its own.
        const auto all = page.all();
        return std::any_of(all.begin() + long(before), all.end(), [](const Peer::Record& r) { return r.key == 22; });
    })) << "the restore's last key did not reach the page";

    const auto all = page.all();
    std::vector<unsigned short> keys;
    std::vector<double> values;
    for (size_t i = before; i < all.size(); ++i) {
        keys.push_back(all[i].key);
        values.push_back(all[i].value);
    }
    // First the host parameters' keys (5 to 13; a value that went through
    // the saved text may send its key too), Room Amp among them.
    size_t own = 0;
    // Stops at the first key outside 5 to 13. Everything from there on must match the processor's
    // own list exactly, so a host key that came late would fail the test.
    while (own < keys.size() && keys[own] >= 5 && keys[own] <= 13)
        ++own;
    const std::vector<unsigned short> hostKeys(keys.begin(), keys.begin() + long(own));
    // Fatal if key 8 is missing, because the next line uses its position as an index. The value is
    // -96 + 0.5 * 102 = -45 dB.
    ASSERT_NE(std::find(hostKeys.begin(), hostKeys.end(), 8), hostKeys.end());
    EXPECT_NEAR(values[size_t(std::find(hostKeys.begin(), hostKeys.end(), 8) - hostKeys.begin())], -45.0, 1e-3);
    const std::vector<unsigned short> ownKeys(keys.begin() + long(own), keys.end());
    // The order is part of the check: the renderer order first, the focus values, the frame
    // offset, the switches, and the start time last, which is why the wait above can end on key
    // 22.
    const std::vector<unsigned short> expected { 26, 17, 18, 14, 24, 16, 21, 25, 19, 20, 22 };
    EXPECT_EQ(ownKeys, expected);
    // The values are compared only when the keys agree; with fewer keys the index would run past
    // the end.
    if (ownKeys == expected) {
        // Key 26 carries the renderer order less one, so the restored 1 is sent as 0. The azimuth
        // is -180 + 0.75 * 360 = 90, the elevation -90 + 0.25 * 180 = -45.
        const std::vector<double> expectedValues { 0, 90, -45, 40, 1, 0, 50, 0, 0, 0, 1 };
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(values[own + i], expectedValues[i], 1e-3) << "key " << expected[i];
    }
    EXPECT_EQ(helmix->getRendererOrder(), 1);
    EXPECT_TRUE(helmix->getUseDawStartTime());
    // Unlike the renderer order, read directly above, the offset takes the way through the server,
    // so it needs a wait.
    EXPECT_TRUE(waitFor([&] { return helmix->getFrameOffset() == 50.0; })) << "relayed back through the server";
    EXPECT_FALSE(helmix->getDecodeBinaural().getToggleState());
}

TEST(HelmixState, OtherTagsAndBrokenChunksChangeNothing)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    const auto before = savedState(*helmix);
    juce::XmlElement other("ZEV_MIX_LOUDNESS");
    // A value well away from the default of 11 / 79, so a restore that ignored the tag would show.
    other.setAttribute("RoomHeight", 1.0);
    restore(*helmix, other);
    const char junk[] = "not a chunk";
    helmix->setStateInformation(junk, sizeof junk);
    // The false makes the order of the attributes count as well.
    EXPECT_TRUE(savedState(*helmix)->isEquivalentTo(before.get(), false));
}

TEST(HelmixKeys, SecondOrderPreparationSendsSecondOrder)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    Peer page(helmix->getBridge().instance.load());
    ASSERT_TRUE(page.isReady());
    ASSERT_TRUE(page.waitForReplays()) << "the server's replay of the stored values did not arrive";
    const size_t before = page.count();
    // The layout has to be set before the preparation, which takes the renderer order from it.
    ASSERT_TRUE(setChannels(*helmix, juce::AudioChannelSet::ambisonic(2), juce::AudioChannelSet::ambisonic(2)));
    helmix->prepareToPlay(48000.0, 512);
    EXPECT_EQ(helmix->getRendererOrder(), 1);
    EXPECT_TRUE(waitFor([&] { return page.count() > before; })) << "the preparation sent nothing to the page";
    // A fixed wait: shows that no other key follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto all = page.all();
    // Exactly one record: the preparation sends the order and no other key.
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back().key, 26);
    EXPECT_EQ(all.back().value, 0.0);
}

TEST(HelmixKeys, PageValuesReachThePlainParametersAndActions)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    Peer page(helmix->getBridge().instance.load());
    ASSERT_TRUE(page.isReady());
    struct Case {
        unsigned short key;
        double value;
        std::function<double()> read;
    };
    // Each value differs from the parameter's default, so a key that did nothing would time out.
    // The readers hold a reference to the local helmix and are valid only in this test.
    const Case cases[] = {
        { 14, 100.0, [&] { return helmix->getFocusSize().getDenormalisedValue(); } },
        { 17, -45.0, [&] { return helmix->getFocusAzimuth().getDenormalisedValue(); } },
        { 18, 30.0, [&] { return helmix->getFocusElevation().getDenormalisedValue(); } },
        { 20, 0.0, [&] { return helmix->getDecodeBinaural().getDenormalisedValue(); } },
        { 24, 1.0, [&] { return helmix->getFocusEnabled().getDenormalisedValue(); } },
        { 16, 0.0, [&] { return helmix->getFocusFollowHead().getDenormalisedValue(); } },
        { 19, 0.0, [&] { return helmix->getSendTimecode().getDenormalisedValue(); } },
        { 25, 0.0, [&] { return helmix->getGetFromVideo().getDenormalisedValue(); } },
        { 21, -12.0, [&] { return helmix->getFrameOffset(); } },
        { 26, 0.0, [&] { return double(helmix->getRendererOrder() - 1); } },
        { 12, 45.0, [&] { return helmix->getAudioParameter(ControlPlugin::ListenerYaw)->getDenormalisedValue(); } },
    };
    // The row order matters for the last one: key 25 has switched GET FROM VIDEO off before the
    // yaw is sent. With it on, the listener parameters follow the video and the yaw would not stay
    // at 45.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(page.send(c.key, c.value), ZEV::UI::Status::Success);
        EXPECT_TRUE(waitFor([&] { return std::abs(c.read() - c.value) < 1e-4; }));
    }
    // Key 22 has no handler outside Pro Tools; 26 ignores values other than 0 and 1.
    ASSERT_EQ(page.send(22, 1.0), ZEV::UI::Status::Success);
    ASSERT_EQ(page.send(26, 5.0), ZEV::UI::Status::Success);
    // The processor takes the page's values in order: once a later one has
    // arrived, so have these two.
    ASSERT_EQ(page.send(14, 60.0), ZEV::UI::Status::Success);
    // 60 differs from the 100 sent in the table, so the wait cannot be met by the earlier value.
    EXPECT_TRUE(waitFor([&] { return std::abs(helmix->getFocusSize().getDenormalisedValue() - 60.0) < 1e-4; }))
        << "the page's next value did not arrive";
    EXPECT_FALSE(helmix->getUseDawStartTime());
    // Still the 1 that the table's key 26 set, not a value made from the 5.
    EXPECT_EQ(helmix->getRendererOrder(), 1);
}

TEST(HelmixKeys, ProToolsBindsTheStartTimeAndSaysSo)
{
    // Made directly: the host check of the factory never reports Pro Tools on Linux.
    ControlPlugin::HostFacts proTools;
    proTools.isProTools = true;
    auto helmix = std::make_unique<ControlPlugin>(proTools);
    Peer page(helmix->getBridge().instance.load());
    ASSERT_TRUE(page.isReady());
    // The processor was made before the page connected, so the key may come in the replay or
    // later. The search therefore takes in every record and not only the new ones.
    EXPECT_TRUE(waitFor([&] {
        for (const auto& r : page.all())
            if (r.key == 23 && r.value == 1.0)
                return true;
        return false;
    }));
    // The same key and value that change nothing outside Pro Tools switch the setting on here.
    ASSERT_EQ(page.send(22, 1.0), ZEV::UI::Status::Success);
    EXPECT_TRUE(waitFor([&] { return helmix->getUseDawStartTime(); }));
}

} // namespace
