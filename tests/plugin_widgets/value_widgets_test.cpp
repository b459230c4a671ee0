/*
 * Drives the plugin's Slider, ToggleButton, NumberInput and ComboBox through the juce components
 * they wrap and checks the values, texts, bounds and notifications that come out. The parameter
 * tests add a parameter to a RecordingProcessor, bind it to a widget, act on the inner component
 * and compare the processor's event strings. The listener tests log callbacks into one vector, so
 * the order of calls is checked as well as their number. Inner components are reached by child
 * index, so the order in which a widget holds its children matters here. The combo box tests need
 * a window on the desktop and a running message loop for their popup menus.
 */
#include "gui_test_support.h"

#include <cmath>
#include <memory>

namespace {

using namespace ZEV;
using gui_test::RecordingProcessor;

// Relies on the inner slider being child 0 and the label child 1. With another order the cast
// would give null, and dereferencing it is undefined.
juce::Slider& innerSlider(Slider& s) { return *dynamic_cast<juce::Slider*>(s.getChildComponent(0)); }
juce::Label& nameLabel(Slider& s) { return *dynamic_cast<juce::Label*>(s.getChildComponent(1)); }

// Drags the inner slider from its left end to each x in turn, then lets go.
void drag(juce::Slider& slider, std::initializer_list<float> xs)
{
    // All events share the middle height, so only x can change the value.
    auto const y = (float)slider.getHeight() / 2.0f;
    juce::Point<float> const down { 2.0f, y };
    slider.mouseDown(gui_test::mouseAt(slider, down, juce::ModifierKeys::leftButtonModifier, down, false));
    juce::Point<float> last = down;
    for (float x : xs) {
        last = { x, y };
        slider.mouseDrag(gui_test::mouseAt(slider, last, juce::ModifierKeys::leftButtonModifier, down, true));
    }
    // The release carries no button modifier and falls where the last drag ended, so it adds no
    // movement of its own.
    slider.mouseUp(gui_test::mouseAt(slider, last, juce::ModifierKeys(), down, true));
}

// Several recorders share one log, which must outlive them because they keep a reference to it.
struct Recorder : Slider::Listener {
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void onSliderValueChanged(Slider&) override
    {
        // Logged before the action runs, so a listener that deletes the slider or removes another
        // one still shows up in the log.
        log.push_back(name);
        if (action)
            action();
    }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> action;
};

TEST(Slider, BindingShowsTheParametersSettings)
{
    RecordingProcessor processor;
    auto* azimuth = ParamSettings::centred180DegreeParam("Azimuth", true).createParam();
    processor.addParameter(azimuth);

    Slider slider("unbound");
    EXPECT_EQ(slider.getBoundParameterIndex(), -1);
    slider.bindAndApplySettings(azimuth);
    // The first parameter added to the processor has index 0, which differs from the -1 of an
    // unbound slider.
    EXPECT_EQ(slider.getBoundParameterIndex(), 0);
    EXPECT_EQ(nameLabel(slider).getText(), "Azimuth");
    EXPECT_EQ(slider.getComponentID(), "Azimuth");
    auto& inner = innerSlider(slider);
    EXPECT_EQ(inner.getMinimum(), -180.0);
    EXPECT_EQ(inner.getMaximum(), 180.0);
    // An interval of 0 means juce does not snap the value to steps.
    EXPECT_EQ(inner.getInterval(), 0.0);
    EXPECT_EQ(slider.getValue(), 0.0);
    EXPECT_EQ(inner.getTextValueSuffix(), kDegreesChar);
    EXPECT_EQ(inner.getTextFromValue(12.34), "12.3" + kDegreesChar);
    EXPECT_TRUE(slider.isCentred());
    // The value 0 in the range -180 to 180 gives (0 + 180) / 360 = 0.5.
    EXPECT_DOUBLE_EQ(slider.getNormalisedValue(), 0.5);

    // A double click returns to the default.
    slider.setValue(45.0, juce::dontSendNotification);
    EXPECT_EQ(inner.getDoubleClickReturnValue(), 0.0);
    // Neither the binding nor the silent setValue above may reach the processor.
    EXPECT_TRUE(processor.events.empty());

    // The widget shows a host change without telling anyone.
    azimuth->setValue((float)azimuth->normalise(-90.0));
    // Setting the parameter does not move the widget by itself here; this call makes it read the
    // parameter again. The tolerance below allows for the trip through a normalised float: -90
    // becomes 0.25 and then -90 again.
    slider.updateUiFromParameter();
    EXPECT_NEAR(slider.getValue(), -90.0, 1e-4);
    EXPECT_TRUE(processor.events.empty());
}

TEST(Slider, DragIsOneGestureAroundTheValueChanges)
{
    // A parameter that is not automatable must still take the dragged value, but without any event
    // at the processor.
    struct Case {
        bool automatable;
        bool expectGesture;
    } const cases[] = { { true, true }, { false, false } };
    for (auto const& c : cases) {
        RecordingProcessor processor;
        auto* gain = ParamSettings::genericParam("Gain", " dB", 0.0, 100.0, 0.0, 1, c.automatable, 0, false)
                         .createParam();
        processor.addParameter(gain);
        Slider slider("gain");
        slider.bindAndApplySettings(gain);
        // The layout has to be in place before the drag, which takes its y from the inner slider's
        // height.
        slider.resized();

        drag(innerSlider(slider), { 40.0f, 80.0f });
        auto const& e = processor.events;
        if (c.expectGesture) {
            // The smallest valid gesture is a begin, one change and an end.
            ASSERT_GE(e.size(), 3u);
            EXPECT_EQ(e.front(), "begin 0");
            EXPECT_EQ(e.back(), "end 0");
            // Skips the first and last entries, checked above. rfind with position 0 is a prefix
            // test, so the value after "change 0 " is left open.
            for (size_t i = 1; i + 1 < e.size(); ++i)
                EXPECT_EQ(e[i].rfind("change 0 ", 0), 0u) << e[i];
        } else {
            EXPECT_TRUE(e.empty());
        }
        // The parameter holds the widget's value either way.
        EXPECT_NEAR(gain->getDenormalisedValue(), slider.getValue(), 1e-4);
        // Shows that the drag really moved the slider off its starting value of 0; otherwise the
        // comparison above could hold with nothing done.
        EXPECT_GT(slider.getValue(), 0.0);
        EXPECT_FALSE(gain->isAutomating());
    }
}

TEST(Slider, SnappingSliderNeverTakesAFraction)
{
    Slider slider("count");
    slider.applySettings(ParamSettings::genericParam("Count", "", 0.0, 7.0, 0.0, 0, true, 8, true));
    slider.resized();
    std::vector<double> seen;
    // Keeps the value seen at each callback, so a fraction that appears only in the middle of the
    // drag is caught too.
    struct Seen : Slider::Listener {
        std::vector<double>& v;
        explicit Seen(std::vector<double>& v) : v(v) {}
        void onSliderValueChanged(Slider& s) override { v.push_back(s.getValue()); }
    } listener(seen);
    slider.addListener(&listener);
    // Uneven positions make it unlikely that a slider without snapping would hit whole numbers by
    // chance.
    drag(innerSlider(slider), { 13.0f, 37.3f, 61.7f, 93.1f, 120.9f });
    // Without this the loop below would pass on an empty vector.
    ASSERT_FALSE(seen.empty());
    for (double v : seen)
        EXPECT_EQ(v, std::round(v));
}

TEST(Slider, ListenersAreCalledLastAddedFirstWithoutDuplicates)
{
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    Slider slider("s");
    slider.addListener(&a);
    slider.addListener(&b);
    // The second add of a must leave it in its first place. Were it moved to the end, the order
    // would be c, a, b; were it added twice, a would appear twice.
    slider.addListener(&a);
    slider.addListener(&c);
    // The synchronous notification calls the listeners before setValue returns, so the log is
    // complete on the next line.
    slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(log, (std::vector<std::string> { "c", "b", "a" }));

    // A listener that removes another: the walk goes on at the new end.
    log.clear();
    // b is removed before its turn, so it must not be called, and its removal must neither skip a
    // nor call c a second time.
    c.action = [&] { slider.removeListener(&b); };
    slider.setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(log, (std::vector<std::string> { "c", "a" }));
}

TEST(Slider, ListenerDeletingTheSliderStopsTheNotification)
{
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    auto slider = std::make_unique<Slider>("s");
    slider->addListener(&a);
    slider->addListener(&b);
    slider->addListener(&c);
    // Destroys the slider while its own setValue is still on the stack. After this callback the
    // notification may not touch the slider again, so a, whose turn would be next, is not called.
    b.action = [&] { slider.reset(); };
    slider->setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(log, (std::vector<std::string> { "c", "b" }));
}

TEST(Slider, TakesTheAccentColourOnLookAndFeelChange)
{
    auto& lf = LookAndFeel::installAsDefault();
    Slider slider("s");
    lf.setColour(LookAndFeel::accentColourId, Colours::Palette[2]);
    // The slider existed before the colour was changed, so it can only pass by reading the accent
    // again when this change is announced.
    slider.sendLookAndFeelChange();
    EXPECT_EQ(innerSlider(slider).findColour(juce::Slider::trackColourId), Colours::Palette[2]);
    EXPECT_EQ(innerSlider(slider).findColour(juce::Slider::textBoxTextColourId), Colours::Palette[2]);
    // The accent belongs to the look and feel and not to the slider, so it is set back for
    // whatever uses that object next.
    lf.setColour(LookAndFeel::accentColourId, Colours::PrimaryOne);
}

TEST(Slider, LayoutWithAndWithoutTheLabel)
{
    Slider slider("s");
    slider.setSize(380, 12);
    slider.resized();
    EXPECT_EQ(nameLabel(slider).getBounds(), juce::Rectangle<int>(0, 0, 110, 12));
    // The slider starts where the label ends and stays 200 wide, which leaves 380 - 110 - 200 = 70
    // pixels free on the right.
    EXPECT_EQ(innerSlider(slider).getBounds(), juce::Rectangle<int>(110, 0, 200, 12));
    EXPECT_EQ(innerSlider(slider).getTextBoxWidth(), 50);
    // This is a plain field, so the layout follows only with the next resized(). The inner slider
    // then takes the full 380 pixels and is no longer held to 200.
    slider.labelShown = false;
    slider.resized();
    EXPECT_EQ(nameLabel(slider).getBounds(), juce::Rectangle<int>());
    EXPECT_EQ(innerSlider(slider).getBounds(), juce::Rectangle<int>(0, 0, 380, 12));
}

juce::ToggleButton& innerButton(ToggleButton& t) { return *dynamic_cast<juce::ToggleButton*>(t.getChildComponent(0)); }

TEST(ToggleButton, BindsOnlyToggleParameters)
{
    RecordingProcessor processor;
    auto* plain = ParamSettings::toggleParam("Plain", true, false).createParam();
    auto* toggle = ParamSettings::toggleParam("Doppler", true, true).createToggleParam();
    processor.addParameter(plain);
    processor.addParameter(toggle);

    ToggleButton button("t");
    // A parameter made by createParam() is refused even though its settings are for a toggle, so
    // the index stays at -1.
    button.bindAndApplySettings(plain);
    EXPECT_EQ(button.getBoundParameterIndex(), -1);
    // triggerClick() only posts the click; the message loop must run before its effect can be
    // checked.
    innerButton(button).triggerClick();
    gui_test::pump(50);
    // The unbound button still switches on screen, but the refused parameter and the processor see
    // nothing.
    EXPECT_TRUE(button.getToggleState());
    EXPECT_FALSE(plain->getToggleState());
    EXPECT_TRUE(processor.events.empty());

    button.bindAndApplySettings(toggle);
    EXPECT_EQ(button.getBoundParameterIndex(), 1);
    EXPECT_TRUE(button.getToggleState()); // default on
    innerButton(button).triggerClick();
    gui_test::pump(50);
    EXPECT_FALSE(button.getToggleState());
    EXPECT_FALSE(toggle->getToggleState());
    // A click reports a single change without begin or end: parameter index 1, then the new value
    // 0 with six decimals.
    EXPECT_EQ(processor.events, (std::vector<std::string> { "change 1 0.000000" }));

    toggle->setValue(1.0f);
    button.updateUiFromParameter();
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(button.getNormalisedValue(), 1.0);
}

TEST(ToggleButton, LayoutPutsTheSwitchAfterTheLabel)
{
    ToggleButton button("t");
    button.setSize(360, 15);
    button.resized();
    // The 11 pixel high switch is centred in the height of 15: (15 - 11) / 2 = 2.
    EXPECT_EQ(innerButton(button).getBounds(), juce::Rectangle<int>(110, 2, 22, 11));
    // Lays the button out again by itself, with no call to resized(): half of 360 puts the switch
    // at 180.
    button.setLabelWidthPercentage(0.5f);
    EXPECT_EQ(innerButton(button).getBounds(), juce::Rectangle<int>(180, 2, 22, 11));
}

TEST(NumberInput, TypedTextIsTruncatedClampedAndWrittenBack)
{
    // 12.7 loses its fraction and becomes 12, 250 is held to the maximum of 100 and -5 to the
    // minimum of 0.
    struct Case {
        const char* typed;
        const char* shown;
        double value;
    } const cases[] = { { "12.7", "12.0", 12.0 }, { "250", "100.0", 100.0 }, { "-5", "0.0", 0.0 } };
    for (auto const& c : cases) {
        NumberInput input("n");
        input.applySettings(ParamSettings::genericParam("Frames", "", 0.0, 100.0, 3.0, 1, false, 0, false));
        // Starts outside the range 0 to 100, so a result found here later must have been written
        // by the input. The box still shows 3.0 after binding, so it does not take over the -1.
        juce::Value bound(-1.0);
        input.bindToValue(bound);
        auto& box = *dynamic_cast<juce::Label*>(input.getChildComponent(1));
        EXPECT_EQ(box.getText(), "3.0");
        // The synchronous notification makes the label report the new text as an edit, and the
        // corrected text is back in the box when the call returns.
        box.setText(c.typed, juce::sendNotificationSync);
        EXPECT_EQ(box.getText(), c.shown) << c.typed;
        EXPECT_EQ((double)bound.getValue(), c.value) << c.typed;
        EXPECT_NEAR(input.getNormalisedValue(), c.value / 100.0, 1e-9);
    }
}

// One vector takes the three kinds of callback, so their order relative to each other can be
// compared.
struct ComboLog : ComboBox::Listener {
    std::vector<std::string> events;
    void onComboMenuOpen(ComboBox&) override { events.push_back("open"); }
    void onComboMenuClose(ComboBox&) override { events.push_back("close"); }
    void onComboBoxChange(ComboBox&, int index, juce::String text) override
    {
        events.push_back("change " + std::to_string(index) + " " + text.toStdString());
    }
};

struct ComboFixture : ::testing::Test {
    juce::Component window;
    ComboBox combo { "c" };
    ComboLog log;
    void SetUp() override
    {
        window.setSize(400, 300);
        window.addAndMakeVisible(combo);
        combo.setBounds(10, 10, 350, 25);
        window.addToDesktop(0);
        window.setVisible(true);
        combo.addItemList({ "Mono", "Stereo", "Ambisonic" }, 1);
        // Selected silently and before the listener is added, so the log starts empty.
        combo.setSelectedId(1, juce::dontSendNotification);
        combo.addListener(&log);
    }
    juce::ComboBox& inner() { return *dynamic_cast<juce::ComboBox*>(combo.getChildComponent(0)); }
    // Runs the message loop until the popup is the modal component. The result is null if none
    // appeared in time, so callers must check it before sending keys.
    juce::Component* openMenu()
    {
        inner().showPopup();
        juce::Component* menu = nullptr;
        gui_test::pumpUntil([&] {
            menu = juce::Component::getCurrentlyModalComponent();
            return menu != nullptr;
        });
        return menu;
    }
};

TEST_F(ComboFixture, ChoosingAnItemReportsOpenCloseThenChange)
{
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(log.events, (std::vector<std::string> { "open" }));
    // Down twice from nothing highlighted: the second item.
    menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(gui_test::pumpUntil([&] { return log.events.size() >= 3; }));
    // The index counts from 0 while the ids were given from 1, so Stereo is index 1 and id 2.
    EXPECT_EQ(log.events, (std::vector<std::string> { "open", "close", "change 1 Stereo" }));
    EXPECT_EQ(combo.getSelectedId(), 2);
}

TEST_F(ComboFixture, ClosingWithoutAChoiceReportsOnlyOpenAndClose)
{
    ASSERT_NE(openMenu(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    // Waits a fixed time instead of for a condition, since the point is that no change event
    // follows.
    gui_test::pump(200);
    EXPECT_EQ(log.events, (std::vector<std::string> { "open", "close" }));
    EXPECT_EQ(combo.getSelectedId(), 1);
}

TEST_F(ComboFixture, DeletedComboIgnoresItsMenuClosing)
{
    auto doomed = std::make_unique<ComboBox>("d");
    window.addAndMakeVisible(*doomed);
    doomed->setBounds(10, 50, 350, 25);
    doomed->addItemList({ "A", "B" }, 1);
    doomed->addListener(&log);
    dynamic_cast<juce::ComboBox*>(doomed->getChildComponent(0))->showPopup();
    ASSERT_TRUE(gui_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    // The combo box goes while its menu is still open, so the dismissal below finds its owner
    // gone. No "close" may reach the log.
    doomed.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    gui_test::pump(200);
    EXPECT_EQ(log.events, (std::vector<std::string> { "open" }));
}

TEST(ComboBox, LayoutWithAndWithoutTheLabel)
{
    ComboBox combo("c");
    combo.setSize(350, 25);
    combo.resized();
    EXPECT_EQ(combo.getChildComponent(0)->getBounds(), juce::Rectangle<int>(110, 0, 240, 25));
    // Takes the label out of the children altogether, unlike the slider's labelShown, which leaves
    // it there with empty bounds.
    combo.removeLabel(true);
    combo.resized();
    EXPECT_EQ(combo.getNumChildComponents(), 1);
    EXPECT_EQ(combo.getChildComponent(0)->getBounds(), juce::Rectangle<int>(0, 0, 350, 25));
}

} // namespace
