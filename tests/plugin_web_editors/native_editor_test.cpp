// The native editors that the plug-ins carry but do not open: Helmix's
// timecode input, the listener angles shown from a quaternion, Decode
// Binaural in Pro Tools, the notice at rates without binaural filters, the
// layouts, and a screen grab of each.
#include "WebEditorRig.h"

#include "control/ControlPluginEditor.h"
#include "control/ListenerAngles.h"
#include "converter/ZEVConverterEditor.h"
#include "framework/companion/BinauralRateNotice.h"

#include <cmath>

namespace {

using namespace WebEditorTest;
using ZEV::UI::ControlPluginEditor;
using ZEV::UI::FrameOffsetInput;
using ZEV::UI::ZEVConverterEditor;

// The text is hours, minutes, seconds and frames, with one minus sign in front of the whole when
// the offset is negative. The hours are not wrapped at 24.
TEST(FrameOffsetInput, FramesShowAsTimecode)
{
    struct Case {
        double frames;
        float rate;
        const char* text;
    };
    // 1562 frames at 25 are 62 whole seconds (1550 frames) and 12 left over, so 00:01:02:12. At
    // 29.97 the rate itself divides: 2997 frames are exactly 100 s. Half a frame rounds up, from
    // 12.5 to 13.
    const Case cases[] = {
        { 1562, 25, "00:01:02:12" },      { -25, 25, "-00:00:01:00" },    { 0, 25, "00:00:00:00" },
        { 90000, 25, "01:00:00:00" },     { 9000000, 25, "100:00:00:00" }, { 24, 24, "00:00:01:00" },
        { 2997, 29.97f, "00:01:40:00" },  { 12.5, 25, "00:00:00:13" },     { -1562, 25, "-00:01:02:12" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(FrameOffsetInput::framesToTimecode(c.frames, c.rate), c.text) << c.frames << " at " << c.rate;
}

// Parsing is lenient, because the text comes from a user: the fields count from the right, so
// "1:00" is one second and a number without a colon is plain frames.
TEST(FrameOffsetInput, TypedTextReadsAsFrames)
{
    struct Case {
        const char* text;
        double frames;
    };
    // A fraction in the frames field is kept, an empty field counts as 0, and a doubled minus
    // still negates once. With five fields the first is dropped: "7:00:00:01:00" gives 25, and
    // "1:00:00:00:00" gives 0.
    const Case cases[] = {
        { "00:01:02:12", 1562 }, { "-00:00:01:00", -25 },  { "1:00", 25 },        { "100", 100 },
        { "-100", -100 },        { "1.5", 1.5 },           { "0:0:0:12.5", 12.5 }, { "--1:00", -25 },
        { "1:00:00:00", 90000 }, { "1:00:00:00:00", 0 },   { "7:00:00:01:00", 25 }, { ":5", 5 },
    };
    for (auto const& c : cases)
        EXPECT_DOUBLE_EQ(FrameOffsetInput::timecodeToFrames(c.text, 25.0f), c.frames) << c.text;
}

TEST(FrameOffsetInput, TypingWritesTheOffsetOnlyWithAFrameRate)
{
    double offset = 0.0;
    // The two callbacks read and write the local offset, which stands in for the parameter. It is
    // declared before the input because they hold a reference to it.
    FrameOffsetInput input({ [&] { return offset; }, [&](double frames) { offset = frames; } });
    auto* box = dynamic_cast<juce::Label*>(input.getChildComponent(1));
    ASSERT_NE(box, nullptr);

    // The synchronous notification runs the label's listeners inside setText, so the offset can be
    // checked on the next line without a message loop.
    box->setText("1:00", juce::sendNotificationSync); // no rate yet: ignored
    EXPECT_EQ(offset, 0.0);

    input.setFrameRate(25.0f);
    EXPECT_EQ(input.getInputText(), "00:00:00:00");
    box->setText("-00:00:01:00", juce::sendNotificationSync);
    EXPECT_EQ(offset, -25.0);
    EXPECT_EQ(input.getInputText(), "-00:00:01:00");

    // This change bypasses the box, as automation would, so the text has to be fetched through the
    // read callback.
    offset = 1562.0;
    input.updateUiFromParameter();
    EXPECT_EQ(input.getInputText(), "00:01:02:12");
    // The offset is kept in frames, not in time: 1562 at 50 are 31 s (1550 frames) and 12 frames,
    // so the shown time halves while the value stays.
    input.setFrameRate(50.0f); // the same offset at another rate
    EXPECT_EQ(input.getInputText(), "00:00:31:12");
    EXPECT_EQ(FrameOffsetInput::frameRateText(29.97f), "29.97 FPS");
    EXPECT_EQ(FrameOffsetInput::frameRateText(25.0f), "25 FPS");
}

// The orientation made from yaw, pitch and roll as Helmix makes it: the
// Hamilton product of turns about y by yaw, x by -pitch and z by -roll.
ZEV::ZvQuat orientation(double yaw, double pitch, double roll)
{
    // A quaternion holds half the turning angle, hence 360 and not 180: 90 degrees become pi/4.
    auto half = [](double degrees) { return degrees * M_PI / 360.0; };
    double const a = half(yaw), b = half(-pitch), g = half(-roll);
    // qY(a) qX(b)
    double const w1 = std::cos(a) * std::cos(b), x1 = std::cos(a) * std::sin(b), y1 = std::sin(a) * std::cos(b),
                 z1 = -std::sin(a) * std::sin(b);
    // (qY qX) qZ(g)
    double const cg = std::cos(g), sg = std::sin(g);
    // The order is x, y, z, w, although w comes first in the products above. For yaw 90 alone this
    // gives (0, 0.7071, 0, 0.7071).
    return { float(x1 * cg + y1 * sg), float(y1 * cg - x1 * sg), float(z1 * cg + w1 * sg), float(w1 * cg - z1 * sg) };
}

// A round trip from angles to a quaternion and back. The quaternion holds floats, so the
// comparison allows a thousandth of a degree.
TEST(ListenerAngles, QuaternionShowsAsRollPitchYaw)
{
    struct Case {
        double yaw, pitch, roll;
    };
    // Within the ordinary branch and at the poles (|x w - y z| > 0.49).
    const Case cases[] = { { 90, 0, 0 },  { 0, 90, 0 },   { 0, 0, 90 },    { 0, -90, 0 },
                           { 30, 20, -40 }, { -120, 45, 10 }, { 0, 0, 0 } };
    // The pole term equals half the sine of the pitch in size, so 0.49 is passed beyond about 78.5
    // degrees. There yaw and roll turn about the same axis and cannot be told apart, which is why
    // the two pole cases keep both at 0.
    for (auto const& c : cases) {
        auto const angles = ZEV::UI::listenerAnglesOf(orientation(c.yaw, c.pitch, c.roll));
        EXPECT_NEAR(angles.yaw, c.yaw, 1e-3) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(angles.pitch, c.pitch, 1e-3) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(angles.roll, c.roll, 1e-3) << c.yaw << " " << c.pitch << " " << c.roll;
    }
    // Quaternions (x, y, z, w) that turn the head 90 degrees about one axis alone: yaw, pitch, roll.
    float const h = std::sqrt(0.5f);
    // Written out by hand, without orientation(): a sign error made both there and in
    // listenerAnglesOf would cancel in the round trip but shows here. Positive pitch and roll have
    // negative x and z.
    auto const yaw = ZEV::UI::listenerAnglesOf({ 0, h, 0, h });
    EXPECT_NEAR(yaw.yaw, 90.0, 1e-3);
    auto const pitch = ZEV::UI::listenerAnglesOf({ -h, 0, 0, h });
    EXPECT_NEAR(pitch.pitch, 90.0, 1e-3);
    EXPECT_NEAR(pitch.yaw, 0.0, 1e-3);
    auto const roll = ZEV::UI::listenerAnglesOf({ 0, 0, -h, h });
    EXPECT_NEAR(roll.roll, 90.0, 1e-3);
    EXPECT_NEAR(roll.pitch, 0.0, 1e-3);
}

TEST(HelmixNativeEditor, DecodeBinauralIsDisabledOnlyInProTools)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    for (bool proTools : { false, true }) {
        // The first callback answers whether the host is Pro Tools and the second gives the frame
        // rate, so both answers can be tested in one process.
        ControlPluginEditor editor(*helmix, { [proTools] { return proTools; }, [] { return 25.0f; } });
        EXPECT_EQ(editor.getView().getDecodeBinauralToggle().isEnabled(), !proTools) << proTools;
    }
    ControlPluginEditor ofThisHost(*helmix); // a test program is no Pro Tools
    EXPECT_TRUE(ofThisHost.getView().getDecodeBinauralToggle().isEnabled());
}

TEST(HelmixNativeEditor, ShowsListenerAnglesFromTheOrientationWhileFollowingVideo)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    ControlPluginEditor editor(*helmix, { [] { return false; }, [] { return 25.0f; } });
    auto& view = editor.getView();

    helmix->getGetFromVideo().setToggleState(true);
    float const h = std::sqrt(0.5f);
    // The same quaternion as the pure yaw of 90 degrees in the ListenerAngles test, so slider 2
    // must show 90 and slider 1 must stay at 0.
    helmix->setListenerQuat({ 0, h, 0, h });
    view.updateUiFromParams();
    EXPECT_NEAR(view.getListenerSlider(2).getValue(), 90.0, 1e-3); // yaw
    EXPECT_NEAR(view.getListenerSlider(1).getValue(), 0.0, 1e-3);
    EXPECT_FALSE(view.getListenerSlider(0).isEnabled());

    helmix->getGetFromVideo().setToggleState(false);
    view.updateUiFromParams();
    EXPECT_TRUE(view.getListenerSlider(0).isEnabled());
    EXPECT_EQ(view.getFrameOffsetInput().getFrameRate(), 25.0f);
    EXPECT_EQ(view.getFrameOffsetInput().getInputText(), "00:00:00:00");
}

TEST(HelmixNativeEditor, LayoutAndScreenGrab)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    ControlPluginEditor editor(*helmix, { [] { return false; }, [] { return 25.0f; } });
    // 0.8 x 1024 = 819 is above 550: the smaller of it and content + 100.
    EXPECT_EQ(editor.getWidth(), 360);
    // The 100 pixels beside the content are the 60 above the viewport and the 40 below it, which
    // the next check confirms.
    EXPECT_EQ(editor.getHeight(), juce::jmin(819, editor.getView().getHeight() + 100));
    EXPECT_EQ(editor.getViewport().getBounds(), juce::Rectangle<int>(0, 60, 360, editor.getHeight() - 100));
    EXPECT_EQ(editor.getControlParameterIndex(editor.getView().getRoomSlider(0)), ControlPlugin::RoomWidth);
    // In JUCE -1 means that a component belongs to no parameter; the frame offset is such a case,
    // unlike the room sliders.
    EXPECT_EQ(editor.getControlParameterIndex(editor.getView().getFrameOffsetInput()), -1);
    show(editor);
    // The window is painted from the message loop, so the loop has to run before the grab.
    gui_test::pump(300);
    EXPECT_TRUE(grabWindow(editor, "helmix_native_editor.png"));
}

TEST(FormshiftNativeEditor, LayoutBindingsAndScreenGrab)
{
    ZEVConverter processor;
    ZEVConverterEditor editor(processor);
    EXPECT_EQ(editor.getWidth(), 360);
    EXPECT_GT(editor.getHeight(), 135); // grown to the footer's bottom
    // Here the rotation sliders start at parameter 0 and the gain follows them at 3.
    EXPECT_EQ(editor.getControlParameterIndex(editor.getRotationSlider(0)), 0);
    EXPECT_EQ(editor.getControlParameterIndex(editor.getGainSlider()), 3);

    // This input can turn about the vertical axis alone, so the other two rotation sliders are
    // locked. The editor is refreshed after each change of format, and going back to AmbiX3rd
    // shows that the lock is lifted again.
    processor.setInputFormat(ZEV::InputFormat::EightChannel);
    editor.refresh();
    EXPECT_TRUE(processor.isYawOnly());
    EXPECT_FALSE(editor.getRotationSlider(1).isEnabled());
    EXPECT_FALSE(editor.getRotationSlider(2).isEnabled());
    EXPECT_TRUE(editor.getRotationSlider(0).isEnabled());
    processor.setInputFormat(ZEV::InputFormat::AmbiX3rd);
    editor.refresh();
    EXPECT_FALSE(processor.isYawOnly());
    EXPECT_TRUE(editor.getRotationSlider(1).isEnabled());
    // 16 in and out: every format may be chosen.
    EXPECT_TRUE(editor.getInputCombo().isItemEnabled(3));
    // isItemEnabled takes the item's id, not its position in the list.
    EXPECT_TRUE(editor.getOutputCombo().isItemEnabled(7));

    show(editor);
    gui_test::pump(300);
    EXPECT_TRUE(grabWindow(editor, "formshift_native_editor.png"));
}

// Rates without binaural filters: the notice's text, in a card grown for it.
struct RateCase {
    double rate;
    bool notice;
};
// Rates with and without the notice alternate, so one editor has to grow and shrink back twice.
const RateCase kRateCases[] = { { 48000.0, false }, { 22050.0, true }, { 96000.0, false }, { 384000.0, true },
                                { 44100.0, false } };

// A notice that is not shown has no text and no height, so it takes no room in the card.
void expectNotice(juce::Label& notice, bool shown, double rate)
{
    EXPECT_EQ(notice.getText(), shown ? juce::String(ZEV::kBinauralRateNotice) : juce::String()) << rate;
    EXPECT_EQ(notice.getHeight() > 0, shown) << rate;
}

TEST(HelmixNativeEditor, BinauralRateNoticeFollowsTheRate)
{
    auto helmix = makeHelmix();
    ASSERT_NE(helmix, nullptr);
    ControlPluginEditor editor(*helmix, { [] { return false; }, [] { return 25.0f; } });
    auto& view = editor.getView();
    // The reference height is taken before a rate is set and must be that of a view without the
    // notice, or the later comparisons fail.
    const int plainHeight = view.getHeight();
    for (const auto& c : kRateCases) {
        helmix->prepareToPlay(c.rate, 512);
        view.updateUiFromParams();
        expectNotice(view.getBinauralRateNotice(), c.notice, c.rate);
        EXPECT_EQ(view.getHeight() > plainHeight, c.notice) << c.rate;
        // One of the two rates with a notice is enough for a picture. The exact comparison of
        // doubles holds because both sides are the same literal.
        if (c.rate == 22050.0) {
            show(editor);
            gui_test::pump(300);
            EXPECT_TRUE(grabWindow(editor, "helmix_native_editor_rate_notice.png"));
        }
    }
}

TEST(FormshiftNativeEditor, BinauralRateNoticeFollowsTheRate)
{
    ZEVConverter processor;
    ZEVConverterEditor editor(processor);
    // Here the editor itself grows, where Helmix's view grows inside a viewport, so the height is
    // read from the editor after refresh().
    const int plainHeight = editor.getHeight();
    for (const auto& c : kRateCases) {
        processor.prepareToPlay(c.rate, 512);
        editor.refresh();
        expectNotice(editor.getBinauralRateNotice(), c.notice, c.rate);
        EXPECT_EQ(editor.getHeight() > plainHeight, c.notice) << c.rate;
        if (c.rate == 22050.0) {
            show(editor);
            gui_test::pump(300);
            EXPECT_TRUE(grabWindow(editor, "formshift_native_editor_rate_notice.png"));
        }
    }
}

} // namespace
