// The shell's UI server: started by get() when none is held, its port
// published in uiServerPort, released with the last client.
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

using ZEV::PluginShell;
using ZEV::PluginShellClient;

// Follows the life of the shell's UI server through what can be seen from outside: the line
// printed when it starts, the published port and a TCP connection to that port on loopback. get()
// starts a server only if none is held, and destroying the last client releases the server while
// the shell object and its port value remain.
bool acceptsConnections(unsigned short port)
{
    int const fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

TEST(ShellUiServer, PortOfTheRunningServerAndOneServerAtATime)
{
    // Once a shell exists, its server may already be running; get() would then print nothing and
    // the check of the start message would fail.
    ASSERT_EQ(PluginShell::s_instance.load(), nullptr) << "needs a process of its own";
    testing::internal::CaptureStdout();
    PluginShell* const shell = PluginShell::get();
    std::string const firstStart = testing::internal::GetCapturedStdout();
    EXPECT_NE(firstStart.find("UIServer started on "), std::string::npos) << firstStart;

    unsigned short const port = shell->uiServerPort;
    ASSERT_NE(port, 0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(PluginShell::get(), shell);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a held server is not started again";
    EXPECT_EQ(shell->uiServerPort, port);
    // Probed last: the server closes the probe's descriptor on its own thread,
    // and capturing stdout afterwards could reuse that descriptor's number.
    EXPECT_TRUE(acceptsConnections(port));
}

TEST(ShellUiServer, LastClientReleasesTheServerAndGetStartsANewOne)
{
    // This is the only client the test creates, so resetting it below is what releases the server.
    auto client = std::make_unique<PluginShellClient>(PluginShell::get());
    unsigned short const port = PluginShell::get()->uiServerPort;
    ASSERT_NE(port, 0);

    client.reset();
    // Reads s_instance directly because get() would start a new server and could replace the port
    // under test.
    EXPECT_EQ(PluginShell::s_instance.load()->uiServerPort, port) << "the port stays until a new server runs";

    testing::internal::CaptureStdout();
    PluginShell* const shell = PluginShell::get();
    std::string const printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("UIServer started on "), std::string::npos) << printed;
    // The new port may equal the old one or differ from it; it only has to be set and reachable.
    ASSERT_NE(shell->uiServerPort, 0);
    EXPECT_TRUE(acceptsConnections(shell->uiServerPort));
}

} // namespace
