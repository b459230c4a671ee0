// The editor's video card as the user sees it on the screen: the name of
// the video that replaced the first, and a restored video that cannot be
// played shown as such (and kept in the saved state) until "X".
#include "editor_test_support.h"

#include "support/gui/screen_grab.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace editor_test;
using Editor = ZEV::UI::ZEVSpatialiserEditor;

bool sameOpaquePixels(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!gui_test::near(a.getPixelAt(x, y).withAlpha(1.0f), b.getPixelAt(x, y).withAlpha(1.0f), 8))
                return false;
    return true;
}

struct OnScreen {
    std::unique_ptr<ZEV::Audio::ZEVSpatialiser> processor = makeSpatialiser(2);
    std::unique_ptr<Editor> editor { dynamic_cast<Editor*>(processor->createEditor()) };
    std::shared_ptr<ZEV::SharedGlRenderer> renderer = ZEV::SharedGlRenderer::get();

    OnScreen()
    {
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
    }
    ~OnScreen()
    {
        renderer->clear();
        editor.reset();
        processor.reset();
        renderer.reset();
        gui_test::pump(30);
    }
    juce::Component& card() { return editor->getView().getVideoLoader(); }
    // What the card paints now, and what the screen shows in its place.
    juce::Image painted() { return gui_test::snapshot(card()); }
    juce::Image shown() { return gui_test::grabFromDisplay(*editor, editor->getLocalArea(&card(), card().getLocalBounds())); }
    bool screenShowsTheCard(int ms = 3000)
    {
        return gui_test::pumpUntil([&] { return card().isShowing() && sameOpaquePixels(shown(), painted()); }, ms);
    }
};

// Counts the repaints asked for within an area of a component (its
// children's reach it too); paints it as usual.
struct RepaintCounter : juce::CachedComponentImage {
    juce::Component& owner;
    juce::Rectangle<int> watched;
    std::shared_ptr<int> count;
    RepaintCounter(juce::Component& c, juce::Rectangle<int> area, std::shared_ptr<int> n)
        : owner(c), watched(area), count(std::move(n))
    {
    }
    void paint(juce::Graphics& g) override { owner.paintEntireComponent(g, false); }
    bool invalidateAll() override { return invalidate(owner.getLocalBounds()); }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        *count += area.intersects(watched) ? 1 : 0;
        return true;
    }
    void releaseResources() override {}
};

// Sets its flag once every listener has had a change of the renderer after
// which `happened` holds: from a message posted in that change.
struct ChangeRelay : juce::ChangeListener {
    ZEV::SharedGlRenderer& renderer;
    std::function<bool()> happened;
    std::shared_ptr<bool> flag = std::make_shared<bool>(false);

    ChangeRelay(ZEV::SharedGlRenderer& r, std::function<bool()> h) : renderer(r), happened(std::move(h))
    {
        renderer.addChangeListener(this);
    }
    ~ChangeRelay() override { renderer.removeChangeListener(this); }
    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        if (happened())
            juce::MessageManager::callAsync([flag = flag] { *flag = true; });
    }
};

bool makeClip(const juce::File& file)
{
    return std::system(("timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                        "color=c=blue:size=64x32:rate=25 -frames:v 5 -c:v ffv1 '"
                        + file.getFullPathName().toStdString() + "'")
                           .c_str())
        == 0;
}

TEST(VideoCard, TheScreenShowsTheNameOfTheVideoThatReplacedTheFirst)
{
    juce::TemporaryFile folderFile;
    auto const folder = folderFile.getFile();
    ASSERT_TRUE(folder.createDirectory());
    auto const first = folder.getChildFile("first.mkv");
    auto const second = folder.getChildFile("the second clip.mkv");
    ASSERT_TRUE(makeClip(first) && makeClip(second));

    OnScreen screen;
    screen.renderer->openVideoFile(first, ZEV::VideoFileInfo::Mono);
    ASSERT_TRUE(screen.screenShowsTheCard(10000)) << "the first video's card";
    auto const firstCard = screen.painted();

    // Each open re-creates the GL views' windows, and on this display that
    // exposes the card's area: the screen would then show the second name
    // even from a card that never learnt it. What counts is the card's own
    // repaint once the editor has heard of the second video.
    auto const repaints = std::make_shared<int>(0);
    // The name's part of the card: left of its "X".
    auto const nameArea = screen.card().getLocalBounds().withRight(screen.card().getChildComponent(0)->getX());
    screen.card().setCachedComponentImage(new RepaintCounter(screen.card(), nameArea, repaints));
    *repaints = 0; // the repaint of putting the counter in place
    {
        ChangeRelay told { *screen.renderer, [&] {
                              return screen.renderer->getLoadedVideoPath() == second.getFullPathName().toStdString();
                          } };
        screen.renderer->openVideoFile(second, ZEV::VideoFileInfo::Mono);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return *told.flag; }, 10000)) << "the second video never opened";
    }
    EXPECT_GT(*repaints, 0) << "the card was not repainted for the second video";
    screen.card().setCachedComponentImage(nullptr);
    EXPECT_FALSE(gui_test::samePixels(screen.painted(), firstCard)) << "the two names look the same";
    EXPECT_TRUE(screen.screenShowsTheCard()) << "the screen still shows the first video's name";
    (void)folder.deleteRecursively();
}

TEST(VideoCard, ARestoredVideoThatCannotBePlayedIsShownAndKeptUntilX)
{
    juce::TemporaryFile missing(".mkv"); // a name that no file has
    auto const path = missing.getFile().getFullPathName();
    OnScreen screen;
    juce::XmlElement state("ZEV_TALVERIN_SPAT");
    state.setAttribute("loadedVideo", path);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    screen.processor->setStateInformation(block.getData(), (int)block.getSize());

    ASSERT_TRUE(screen.screenShowsTheCard()) << "the card tells nothing";
    int errorInk = 0;
    auto const card = screen.painted();
    for (int y = 0; y < card.getHeight(); ++y)
        for (int x = 0; x < card.getWidth(); ++x)
            errorInk += gui_test::near(card.getPixelAt(x, y), ZEV::Colours::ErrorStateColor, 60) ? 1 : 0;
    EXPECT_GT(errorInk, 10) << "the name is not shown as unplayable";
    EXPECT_FALSE(screen.renderer->isMediaLoaded());
    EXPECT_TRUE(screen.renderer->getLoadedVideoPath().empty());
    EXPECT_FALSE(screen.editor->getView().getPopoutButton().isEnabled());

    auto savedVideo = [&] {
        juce::MemoryBlock saved;
        screen.processor->getStateInformation(saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int)saved.getSize());
        return xml != nullptr ? xml->getStringAttribute("loadedVideo") : juce::String("(no state)");
    };
    EXPECT_EQ(savedVideo(), path) << "the project keeps its video";

    for (auto* child : screen.card().getChildren())
        if (auto* x = dynamic_cast<juce::TextButton*>(child))
            x->triggerClick();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return !screen.card().isVisible(); }, 2000));
    EXPECT_EQ(savedVideo(), "");
}

} // namespace
