#pragma once
// What the breakout view's tracker tests share: a tracker's UDP socket,
// tracker hosts unique to the run, and finding a host's combo item.
#include "DnsSdPeers.h"
#include "ServiceCrowd.h"
#include "plugin_widgets/gui_test_support.h"
#include "spatialiser/breakout/BreakoutView.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace breakout_test {

using namespace DnsSdTest;
inline const std::vector<std::string> kTrackerSubtype { "_orvanix-orientation._sub._osc._udp" };

// A tracker's UDP port on 127.0.0.1 that records what arrives.
class TrackerSocket {
public:
    TrackerSocket()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        socklen_t length = sizeof(address);
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
    }
    ~TrackerSocket() { close(fd); }

    // The next datagram within the time, pumping the message loop; empty when none.
    std::string receive(int milliseconds)
    {
        std::string datagram;
        gui_test::pumpUntil(
            [&] {
                pollfd waitFor { fd, POLLIN, 0 };
                if (poll(&waitFor, 1, 0) <= 0)
                    return false;
                char buffer[2048];
                auto const n = recv(fd, buffer, sizeof(buffer), 0);
                if (n > 0)
                    datagram.assign(buffer, (size_t)n);
                return n > 0;
            },
            milliseconds);
        return datagram;
    }

    int fd = -1;
    unsigned short port = 0;
};

// Which of the two trackers a subscription arrives at first within the
// time, pumping the message loop; -1 when none.
inline int whichIsSubscribedTo(TrackerSocket (&trackers)[2], int milliseconds)
{
    int which = -1;
    gui_test::pumpUntil(
        [&] {
            for (int i = 0; i < 2 && which < 0; ++i)
                if (trackers[i].receive(0).find("/zev/listener/subscribe") != std::string::npos)
                    which = i;
            return which >= 0;
        },
        milliseconds);
    return which;
}

// The OSC int32 after the type tags of a message ",ii".
inline int firstInt(std::string const& datagram)
{
    auto const tags = datagram.find(",ii");
    if (tags == std::string::npos || tags + 8 > datagram.size())
        return -1;
    auto const* b = reinterpret_cast<unsigned char const*>(datagram.data() + tags + 4);
    return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

inline int itemIdOf(ZEV::ComboBox& combo, juce::String const& text)
{
    for (int id = 1; id <= combo.getNumItems(); ++id)
        if (combo.getItemText(combo.indexOfItemId(id)) == text)
            return id;
    return 0;
}

// The enabled item with the text; 0 when none. On a busy network the item
// of a host that went may soon stand for another host.
inline int listedItemOf(ZEV::ComboBox& combo, juce::String const& text)
{
    for (int index = 1; index < combo.getNumItems(); ++index)
        if (combo.isItemEnabled(index + 1) && combo.getItemText(index) == text)
            return index + 1;
    return 0;
}

// Enabled tracker items (all but "Mouse") whose text starts with the stem.
inline int enabledItemsStartingWith(ZEV::ComboBox& combo, juce::String const& stem)
{
    int count = 0;
    for (int index = 1; index < combo.getNumItems(); ++index)
        count += combo.isItemEnabled(index + 1) && combo.getItemText(index).startsWith(stem) ? 1 : 0;
    return count;
}

// The tracker hosts the list shows: enabled items but "Mouse".
inline int enabledTrackerItems(ZEV::ComboBox& combo) { return enabledItemsStartingWith(combo, {}); }

// A tracker host unique to the run, at 127.0.0.1, so that other runs and
// other machines' trackers on the same daemon never stand in for it.
struct TrackerHost {
    TrackerHost() : address(uniqueName("tracker-host"), "127.0.0.1") {}
    // As the combo shows it.
    juce::String shown() const { return address.hostName(); }
    // A tracker service on this host.
    std::unique_ptr<PublishedService> announce(unsigned short port) const
    {
        return std::make_unique<PublishedService>(uniqueName("tracker"), "_osc._udp", port, kTrackerSubtype,
                                                  address.hostName());
    }
    PublishedHost address;
};

} // namespace breakout_test
