// Starting and stopping the server: ports, the address file, loopback only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "shell/AddressFile.h"
#include "ui_server/UIPeers.h"

using namespace UIPeers;
using ZEV::UI::Status;

namespace {

// A listening socket on 127.0.0.1:port, or -1 when the port is taken.
int listenOn(unsigned short port)
{
    // Close-on-exec keeps a program started meanwhile from inheriting the socket and holding the
    // port after it is closed here.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets bind succeed while old connections on the port are still in TIME_WAIT; a port with a
    // live listener still fails.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
    // The caller retries in a loop, so a failed attempt must give its descriptor back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor, and the port stays taken until it is closed.
    return fd;
}

// Whether something listens on 127.0.0.1:port.
bool answers(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
    // The kernel completes the connection from the listen backlog, so this succeeds even if the
    // listener never calls accept.
    bool const connected = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return connected;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails
// instead of throwing.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ServerStart, ReportsRunningOnceWithAPortAndServesIt)
{
    TestServer s;
    EXPECT_EQ(s.calls, 1);
    ASSERT_TRUE(s.running());
    EXPECT_EQ(s.server->getState(), Status::Running);
    PluginPeer peer(s.port);
    ASSERT_TRUE(peer.isConnected());
    EXPECT_EQ(peer.registerFor(1), 0);
}

TEST(ServerStart, TakesAnotherPortWhen22222IsTaken)
{
    // Hold 22222 ourselves; servers of other test processes may hold it
    // for a moment. One that keeps it (a host on this machine) takes it as well.
    int holder = -1;
    // The lambda keeps the descriptor of the attempt that succeeded. After a timeout holder is -1,
    // and the test goes on only if another listener answers on the port.
    if (!waitUntil([&] { return (holder = listenOn(22222)) >= 0; }, 10000ms)) {
        ASSERT_TRUE(answers(22222)) << "port 22222 can be neither held nor reached";
    }
    TestServer s;
    ASSERT_TRUE(s.running());
    EXPECT_NE(s.port, 22222);
    PluginPeer peer(s.port);
    EXPECT_EQ(peer.registerFor(3), 0);
    if (holder >= 0)
        ::close(holder);
}

TEST(ServerStart, TwoServersRunSideBySide)
{
    TestServer a;
    TestServer b;
    ASSERT_TRUE(a.running());
    ASSERT_TRUE(b.running());
    EXPECT_NE(a.port, b.port);
}

TEST(ServerStart, ListensOnLoopbackAddress127001Only)
{
    TestServer s;
    ASSERT_TRUE(s.running());
    TcpPeer other(s.port, "127.0.0.2");
    EXPECT_FALSE(other.isConnected());
    TcpPeer local(s.port, "127.0.0.1");
    EXPECT_TRUE(local.isConnected());
}

TEST(ServerStart, WritesItsAddressWithoutLineEndForOutsideTools)
{
    TestServer s;
    ASSERT_TRUE(s.running());
    // Servers of other test processes may rewrite the file at any time; the
    // form and the mode are the same for all of them.
    const std::string text = ZEV::UI::readAddressFile(ZEV::UI::kServerAddressFile);
    const std::string prefix = "127.0.0.1:";
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    EXPECT_GT(text.size(), prefix.size());
    // A line end is not a digit, so this check also catches a trailing newline.
    EXPECT_EQ(text.find_first_not_of("0123456789", prefix.size()), std::string::npos) << text;
    struct stat info;
    // lstat looks at the path itself, so a symbolic link there would fail the regular file check.
    ASSERT_EQ(::lstat(ZEV::UI::kServerAddressFile, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AddressFile, IsCreatedWithMode0600AndReplacedWhole)
{
    TemporaryHome dir;
    const std::string path = dir.path() + "/address";
    // The old text is longer than the 14 characters written below, so an overwrite without
    // truncation would leave its tail behind.
    TemporaryHome::writeFile(path, "a much longer text than the address");
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(ZEV::UI::writeAddressFile(path, "127.0.0.1:4321"));
    EXPECT_EQ(readFile(path), "127.0.0.1:4321");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AddressFile, NeverFollowsALinkNorWritesAnotherUsersFileOrAFifo)
{
    TemporaryHome dir;
    const std::string target = dir.path() + "/target";
    TemporaryHome::writeFile(target, "keep");
    const std::string link = dir.path() + "/link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(ZEV::UI::writeAddressFile(link, "127.0.0.1:1"));
    // Reading the target back shows that nothing was written through the link before the refusal.
    EXPECT_EQ(readFile(target), "keep");

    const std::string fifo = dir.path() + "/fifo";
    // A plain open of a FIFO for writing blocks until a reader comes, and none does here, so the
    // call must return without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ZEV::UI::writeAddressFile(fifo, "127.0.0.1:1"));

    // Only root can give a file away. Root also passes the permission checks, so the refusal has
    // to come from looking at the owner.
    if (::geteuid() == 0) {
        const std::string foreign = dir.path() + "/foreign";
        TemporaryHome::writeFile(foreign, "theirs");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(ZEV::UI::writeAddressFile(foreign, "127.0.0.1:1"));
        EXPECT_EQ(readFile(foreign), "theirs");
    }
}

TEST(ServerStart, DestroyingTheServerEndsItsConnections)
{
    // Held by pointer so that the server can be destroyed while its peers are still there to see
    // the end.
    auto s = std::make_unique<TestServer>();
    ASSERT_TRUE(s->running());
    PagePeer page(s->port);
    PluginPeer plugin(s->port);
    ASSERT_EQ(plugin.registerFor(1), 0);
    ASSERT_TRUE(page.upgrade("/controller/ws?ui=1&idx=0", s->port));
    // Sends nothing, so the shutdown is also checked on a connection that never made a request.
    TcpPeer idle(s->port);
    s.reset(); // returns after the loop thread has ended
    EXPECT_TRUE(page.waitClosed(2000ms));
    EXPECT_TRUE(plugin.waitClosed(2000ms));
    EXPECT_TRUE(idle.waitClosed(2000ms));
}

TEST(AddressFile, ReadersTakeOnlyOurOwnRegularFile)
{
    TemporaryHome dir;
    const std::string own = dir.path() + "/own";
    ASSERT_TRUE(ZEV::UI::writeAddressFile(own, "127.0.0.1:4321"));
    // The good case comes first: it shows that the empty results below are refusals and not a
    // reader that fails on everything.
    EXPECT_EQ(ZEV::UI::readAddressFile(own), "127.0.0.1:4321");

    const std::string link = dir.path() + "/link";
    ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
    EXPECT_EQ(ZEV::UI::readAddressFile(link), "");
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ZEV::UI::readAddressFile(fifo), "");
    EXPECT_EQ(ZEV::UI::readAddressFile(dir.path() + "/missing"), "");

    // Another user's file: made as root, or one of the system's otherwise.
    std::string foreign = "/etc/passwd";
    if (::geteuid() == 0) {
        // The content is a well-formed address, so only the owner can be the reason for the empty
        // result.
        foreign = dir.path() + "/foreign";
        TemporaryHome::writeFile(foreign, "127.0.0.1:9");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(ZEV::UI::readAddressFile(foreign), "");
}
