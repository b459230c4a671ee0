// The video loader panel: "Load" only with a format and an existing file,
// the VR player and media-server library checks with the page they open and
// the card they show (as Pro Tools and as any other host), and the codec
// check's verdicts. Pages, the browser and the host are injected.
#include "video_rig.h"

#include "framework/widgets/NotificationCard.h"
#include "spatialiser/editor/VideoLoader.h"

#include <gtest/gtest.h>

namespace {

using Loader = ZEV::PannerEquirect::VideoLoader;

// The text of one notification card, copied out so that it outlives the card. link is empty when
// the card's hyperlink is hidden.
struct Card {
    juce::String title, message, link;
};

// Removes the cards on the desktop and tells what they said.
std::vector<Card> takeCards()
{
    std::vector<Card> cards;
    auto& desktop = juce::Desktop::getInstance();
    // Runs from the last index down, because deleting a card takes it off the desktop and shifts
    // the components after it. The cards therefore come back in reverse desktop order.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* card = dynamic_cast<ZEV::NotificationCard*>(desktop.getComponent(i))) {
            cards.push_back({ card->getTitle(), card->getMessage(),
                              card->hyperlink.isVisible() ? card->hyperlink.getButtonText() : juce::String() });
            delete card;
        }
    return cards;
}

class VideoLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cards are desktop-wide, so one left by an earlier test would be counted in this one.
        takeCards();
        video_test::vrRoot = scratch.path + "/root";
        // An empty folder of this name is enough to pass the VR player check; without it a click
        // on "Load" ends at the add-on page.
        ASSERT_TRUE(juce::File(juce::String(video_test::vrRoot) + "/Orvane Ambiora/Video Player/Video Player.app")
                        .createDirectory());
        ASSERT_TRUE(clip.replaceWithText("not really a video"));
        // A library version that the check accepts, so that tests which are not about the library
        // get past it.
        video_test::mediaFolder = video_test::variantFolder("v030304");
        Loader::Environment e;
        e.pages = { "https://addon.test/", "https://downloads.test/", "https://guidelines.test/" };
        e.openPage = [this](const juce::String& page) { opened.add(page); };
        e.hostIsProTools = [this] { return proTools; };
        e.codecText = [this] { return codec; };
        // Stands in for the renderer: it records what was asked and answers success before
        // returning, so a test can check the result straight after clickLoad() without running the
        // message loop.
        e.openVideo = [this](const juce::File& file, int format, std::function<void(bool)> answer) {
            loadedFile = file;
            loadedFormat = format;
            answer(true);
        };
        loader.setEnvironment(e);
        loader.setSize(300, 200);
        video_test::settle();
    }
    void TearDown() override
    {
        // The injected functions read members declared after loader, which are destroyed before
        // it. The timer stops here, while they still exist.
        loader.stopTimer();
        takeCards();
        // Both paths are globals that outlive the fixture; left alone, they would point later
        // tests at a scratch folder that is gone.
        video_test::vrRoot = "/nonexistent";
        video_test::mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    }
    void chooseClip() { loader.getFileLoader().setLoadedFile(clip, juce::sendNotification); }
    // Calls the click handler directly, so it runs whether or not the button is enabled.
    void clickLoad() { loader.buttonClicked(&loader.getLoadButton()); }

    // Must stay above clip, whose initialiser reads scratch.path; members are initialised in the
    // order of declaration.
    video_test::ScratchFolder scratch;
    juce::File clip { juce::String(scratch.path) + "/clip.mp4" };
    Loader loader;
    juce::StringArray opened;
    bool proTools = false;
    juce::String codec;
    juce::File loadedFile;
    // -1 means that openVideo was not called.
    int loadedFormat = -1;
};

// With the width of 300 set in SetUp, the margins are 15: the file row ends at 15 + 270 = 285, and
// the format box ends at 15 + 213 = 228, where the button starts and runs to 285. The panel
// replaces the height of 200 it was given with its own 144.
TEST_F(VideoLoaderTest, LaysOutTheCardEndingAt144)
{
    EXPECT_EQ(loader.getHeight(), 144);
    EXPECT_EQ(loader.getFileLoader().getBounds(), juce::Rectangle<int>(15, 60, 270, 22));
    EXPECT_EQ(loader.getFormatChoice().getBounds(), juce::Rectangle<int>(15, 92, 213, 22));
    EXPECT_EQ(loader.getLoadButton().getBounds(), juce::Rectangle<int>(228, 92, 57, 22));
    EXPECT_EQ(loader.getFormatChoice().getSelectedId(), 1);
}

TEST_F(VideoLoaderTest, LoadWaitsForAFormatAndAnExistingFile)
{
    // Format 1 is selected from the start, so here it is the missing file that keeps the button
    // off.
    EXPECT_FALSE(loader.getLoadButton().isEnabled());
    // Id 0 deselects the combo box. The notification is synchronous, so the button's state can be
    // checked without running the message loop.
    loader.getFormatChoice().setSelectedId(0, juce::sendNotificationSync);
    chooseClip();
    EXPECT_FALSE(loader.getLoadButton().isEnabled()) << "no format";
    loader.getFormatChoice().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_TRUE(loader.getLoadButton().isEnabled());

    ASSERT_TRUE(clip.deleteFile());
    clickLoad();
    EXPECT_FALSE(loadedFile.exists()) << "a removed file loads nothing";
    // refresh() makes the panel look at the disk again; the chosen path itself has not changed.
    loader.refresh();
    EXPECT_FALSE(loader.getLoadButton().isEnabled());

    ASSERT_TRUE(clip.replaceWithText("again"));
    chooseClip();
    clickLoad();
    EXPECT_EQ(loadedFile, clip);
    // The combo box ids start at 1 and the formats at 0, so id 3 arrives as format 2.
    EXPECT_EQ(loadedFormat, 2) << "side-by-side";
    // The successful answer starts the timer that polls for the codec text.
    EXPECT_TRUE(loader.isTimerRunning());
    EXPECT_EQ(loader.getTimerInterval(), 100);

    loader.reset();
    EXPECT_FALSE(loader.getLoadButton().isEnabled());
    EXPECT_EQ(loader.getFileLoader().getLoadedFile(), juce::File());
    EXPECT_EQ(loader.getFormatChoice().getSelectedId(), 1);
}

TEST_F(VideoLoaderTest, WithoutTheVrPlayerOpensTheAddOnPageOnly)
{
    // This folder is never created. The root changes after the panel was built, so it has to be
    // read at the click.
    video_test::vrRoot = scratch.path + "/empty";
    chooseClip();
    clickLoad();
    EXPECT_EQ(opened, juce::StringArray("https://addon.test/"));
    EXPECT_FALSE(loadedFile.exists());
    EXPECT_TRUE(takeCards().empty());
}

TEST_F(VideoLoaderTest, LibraryCheckSendsTheUserToTheRightPage)
{
    struct Case {
        const char* folder;
        bool proTools;
        bool refused;
    };
    juce::String const start = "Our media player seems to be missing or is an incorrect version. ";
    // Whether a library is refused depends on its folder alone. The Pro Tools flag only selects
    // the page and the wording of the card, as the "missing" and "v030302" rows show by appearing
    // with both values.
    for (auto const& c : { Case { "missing", false, true }, Case { "v030302", false, true },
                           Case { "noversion", false, true }, Case { "missing", true, true },
                           Case { "v030302", true, true }, Case { "v030304", false, false },
                           Case { "instrumented", true, false } }) {
        SCOPED_TRACE(std::string(c.folder) + (c.proTools ? " as Pro Tools" : ""));
        video_test::mediaFolder = video_test::variantFolder(c.folder);
        proTools = c.proTools;
        // All cases share one fixture, so what the previous case recorded has to go first.
        opened.clear();
        loadedFile = juce::File();
        chooseClip();
        clickLoad();
        auto const cards = takeCards();
        if (!c.refused) {
            EXPECT_EQ(loadedFile, clip);
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_TRUE(cards.empty());
            // The accepted load started the codec timer; it must not run on into the next case.
            loader.stopTimer();
            continue;
        }
        EXPECT_FALSE(loadedFile.exists());
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].title, "Media Player");
        if (c.proTools) {
            EXPECT_EQ(opened, juce::StringArray("https://addon.test/"));
            EXPECT_EQ(cards[0].message,
                      start + "Please download and install the AAX Addon from the page shown in your browser.");
        } else {
            EXPECT_EQ(opened, juce::StringArray("https://downloads.test/"));
            EXPECT_EQ(cards[0].message,
                      start + "Please download and re-install Ambiora (VST) from the page shown in your browser.");
        }
    }
}

TEST_F(VideoLoaderTest, CodecCheckGivesItsVerdictOnce)
{
    struct Case {
        const char* text;
        bool keepsPolling;
        const char* title;
        const char* message;
    };
    // The codec is the second word, so "Video: h264 (High) yuv420p" is judged by "h264" and
    // reported as "H264". A quoted name counts as one word and keeps its quotes. Recommended
    // codecs end the polling without a card, while an empty text means that nothing is known yet
    // and the polling goes on.
    for (auto const& c : {
             Case { "Video: prores (HQ)", false, "", "" },
             Case { "Video: DNxHD", false, "", "" },
             Case { "Video: h264 (High) yuv420p", false, "Warning",
                    "The video is encoded as H264. This codec is not recommended." },
             Case { "Video: \"vp9 profile\" 0", false, "Warning",
                    "The video is encoded as \"vp9 profile\". This codec is not recommended." },
             Case { "Video: mjpeg", false, "Error", "The video codec is not supported." },
             Case { "", true, "", "" },
         }) {
        SCOPED_TRACE(c.text);
        codec = c.text;
        loader.startTimer(100);
        // Called by hand, so each case gets exactly one tick and needs no message loop.
        loader.timerCallback();
        EXPECT_EQ(loader.isTimerRunning(), c.keepsPolling);
        auto const cards = takeCards();
        if (juce::String(c.title).isEmpty()) {
            EXPECT_TRUE(cards.empty());
            continue;
        }
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].title, c.title);
        EXPECT_EQ(cards[0].message, c.message);
        EXPECT_EQ(cards[0].link, juce::String(c.title) == "Warning" ? "Read the documentation" : "");
    }
}

// Through the real renderer and our media-server stand-in: the user is told,
// and no codec of another video is judged.
TEST_F(VideoLoaderTest, AFileTheLibraryRefusesIsReportedAndItsCodecNeverChecked)
{
    // Set before get(), because a renderer takes the library folder when it is made.
    video_test::mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    auto renderer = ZEV::SharedGlRenderer::get();
    // Brings back the real opening of videos; only the page opener is replaced, so that no browser
    // starts.
    auto e = Loader::defaultEnvironment();
    e.openPage = [this](const juce::String& page) { opened.add(page); };
    loader.setEnvironment(e);
    chooseClip(); // text, not a video
    clickLoad();
    // Only the error cards: the renderer's start-up may show a card of its own.
    std::vector<Card> errors;
    // The library opens the file on the renderer's job thread, so the answer needs a running
    // message loop. Each round removes the cards it finds and keeps the errors.
    ASSERT_TRUE(gui_test::pumpUntil(
        [&] {
            for (auto const& card : takeCards())
                if (card.title == "Error")
                    errors.push_back(card);
            return !errors.empty();
        },
        10000))
        << "the user is not told";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "The video \"clip.mp4\" cannot be played.");
    EXPECT_FALSE(loader.isTimerRunning());
    EXPECT_FALSE(renderer->isMediaLoaded());
    EXPECT_FALSE(renderer->isWindowVisible());
    EXPECT_TRUE(opened.isEmpty());
    // The renderer is released and its posted work finished before TearDown changes the library
    // folder.
    renderer->clear();
    renderer.reset();
    video_test::settle();
}

TEST(CodecVerdict, SplitsAtWhiteSpaceKeepingQuotes)
{
    EXPECT_EQ(ZEV::judgeCodecText("a \"b c\"").kind, ZEV::CodecVerdict::Unsupported);
    EXPECT_EQ(ZEV::judgeCodecText("a b c").codecName, "B");
    // Blank text has no second word and is unsupported, unlike the empty text above, which the
    // timer takes as not yet known.
    EXPECT_EQ(ZEV::judgeCodecText("  ").kind, ZEV::CodecVerdict::Unsupported);
}

} // namespace
