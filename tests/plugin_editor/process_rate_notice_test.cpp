// The process renders at one sample rate, that of its latest preparation:
// the editor of an instance whose host rate differs says so, naming both
// rates, and says nothing while they agree.
#include "editor_test_support.h"

#include "framework/widgets/ProcessRateNotice.h"

namespace {

using Editor = ZEV::UI::ZEVSpatialiserEditor;

// Prepared as a host does: the rate first, then the preparation.
void prepareAt(ZEV::Audio::ZEVSpatialiser& processor, double rate)
{
    processor.setRateAndBufferSizeDetails(rate, 512);
    processor.prepareToPlay(rate, 512);
}

ZEV::ProcessRateNotice* noticeIn(juce::Component& component)
{
    if (auto* notice = dynamic_cast<ZEV::ProcessRateNotice*>(&component))
        return notice;
    for (auto* child : component.getChildren())
        if (auto* notice = noticeIn(*child))
            return notice;
    return nullptr;
}

} // namespace

TEST(ProcessRateNotice, ShownWhileTheHostRateDiffersFromTheProcesses)
{
    auto running = editor_test::makeSpatialiser(2);
    prepareAt(*running, 48000.0);
    std::unique_ptr<Editor> editor(dynamic_cast<Editor*>(running->createEditor()));
    ASSERT_NE(editor, nullptr);
    ZEV::ProcessRateNotice* notice = noticeIn(*editor);
    ASSERT_NE(notice, nullptr) << "the editor has no rate notice";
    EXPECT_FALSE(notice->isVisible()) << notice->getText();

    auto other = editor_test::makeSpatialiser(2);
    prepareAt(*other, 96000.0);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return notice->isVisible(); }, 3000))
        << "no notice within 3 s of another instance preparing at 96 kHz";
    for (auto* c = notice->getParentComponent(); c != editor.get(); c = c->getParentComponent())
        EXPECT_TRUE(c->isVisible()) << c->getName() << " hides the notice";
    EXPECT_FALSE(notice->getBounds().isEmpty());
    EXPECT_TRUE(notice->getText().contains("48 kHz")) << notice->getText();
    EXPECT_TRUE(notice->getText().contains("96 kHz")) << notice->getText();
    EXPECT_GT(gui_test::inkCount(gui_test::snapshot(*notice)), 0) << "the notice draws nothing";

    // The other instance moves to this host's rate: the rates agree again.
    prepareAt(*other, 48000.0);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return !notice->isVisible(); }, 3000))
        << "the notice stays 3 s after the rates agree: " << notice->getText();
}
