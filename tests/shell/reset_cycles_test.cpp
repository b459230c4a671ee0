// The shell's reset releases the UI server with everything it holds: many
// reset/start cycles with a plug-in and a page attached leave the process's
// threads and descriptors as they were.
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"
#include "support/Sanitized.h"
#include "ui_server/UIPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using namespace UIPeers;
using ZEV::PluginShell;
using ZEV::PluginShellClient;

// One cycle: a client brings the shell up, a plug-in and a page attach and
// exchange a value, the client goes and the shell resets.
void cycle(int i)
{
    auto client = std::make_unique<PluginShellClient>(PluginShell::get());
    unsigned short const port = PluginShell::get()->uiServerPort.load();
    ASSERT_NE(port, 0);
    PluginPeer plugin(port);
    ASSERT_EQ(plugin.registerFor(1), 0);
    PagePeer page(port);
    ASSERT_TRUE(page.upgrade("/controller/ws?ui=1&idx=0", port));
    ASSERT_TRUE(page.receiveRecord());
    page.sendRecord({ 1, 0, 12, static_cast<double>(i) });
    ASSERT_TRUE(plugin.receiveRecord());
    client.reset(); // the last client: the shell resets and releases its server
    EXPECT_TRUE(page.waitClosed(2000ms));
    EXPECT_TRUE(plugin.waitClosed(2000ms));
}

TEST(ShellResetCycles, ResetAndStartWithAPageAttachedLeaveNothingBehind)
{
    testing::internal::CaptureStdout();
    cycle(-1); // the first cycle sets up process-wide things
    int const threads = threadCount();
    int const descriptors = descriptorCount();
    int const cycles = ZEVTest::kSanitized ? 15 : 50;
    for (int i = 0; i < cycles && !HasFatalFailure(); ++i)
        cycle(i);
    int const threadsAfter = threadCount();
    int const descriptorsAfter = descriptorCount();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(threadsAfter, threads);
    EXPECT_EQ(descriptorsAfter, descriptors);
}

} // namespace
