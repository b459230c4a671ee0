// DNS names as DNS-SD hands them over: SRV record data in wire form and
// the escaped text shown to users decoded.
#include "framework/zeroconf/DnsNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SRV data: priority 0, weight 0, the port, then the labels and the root.
std::vector<unsigned char> srvData(unsigned short port, const std::vector<std::string>& labels)
{
    std::vector<unsigned char> data = {0, 0, 0, 0, static_cast<unsigned char>(port >> 8),
                                       static_cast<unsigned char>(port & 0xff)};
    for (const auto& label : labels) {
        data.push_back(static_cast<unsigned char>(label.size()));
        data.insert(data.end(), label.begin(), label.end());
    }
    data.push_back(0);
    return data;
}

TEST(SrvRecord, GivesTheTargetEscapedAsAResolveReportsIt)
{
    struct Case {
        std::vector<std::string> labels;
        const char* host;
    };
    const Case cases[] = {
        {{"tracker", "local"}, "tracker.local."},
        // "ü" and "å" in UTF-8, as avahi's resolve reports "ünicode-å.local".
        {{"\xc3\xbcnicode-\xc3\xa5", "local"}, "\\195\\188nicode-\\195\\165.local."},
        {{"a.b", "local"}, "a\\.b.local."},
        {{"back\\slash", "local"}, "back\\\\slash.local."},
        {{"with space", "local"}, "with\\032space.local."},
    };
    for (const auto& c : cases) {
        const auto data = srvData(9001, c.labels);
        const auto target = Zeroconf::parseSrvRecord(data.data(), data.size());
        ASSERT_TRUE(target.has_value()) << c.host;
        EXPECT_EQ(target->hostName, c.host);
        EXPECT_EQ(target->port, 9001);
    }
}

TEST(SrvRecord, MalformedDataGivesNothing)
{
    auto data = srvData(9001, {"tracker", "local"});
    EXPECT_FALSE(Zeroconf::parseSrvRecord(data.data(), 6)); // no name
    EXPECT_FALSE(Zeroconf::parseSrvRecord(data.data(), data.size() - 1)); // no root label
    EXPECT_FALSE(Zeroconf::parseSrvRecord(nullptr, 0));
    data[6] = 0xc0; // a compression pointer
    EXPECT_FALSE(Zeroconf::parseSrvRecord(data.data(), data.size()));
    const auto tooLong = srvData(1, std::vector<std::string>(5, std::string(60, 'x')));
    EXPECT_FALSE(Zeroconf::parseSrvRecord(tooLong.data(), tooLong.size()));
}

TEST(DisplayName, DecodesTheEscapesAndDropsTheRootDot)
{
    struct Case {
        const char* escaped;
        const char* shown;
    };
    const Case cases[] = {
        {"\\195\\188nicode-\\195\\165.local.", "\xc3\xbcnicode-\xc3\xa5.local"},
        {"tracker.local.", "tracker.local"},
        {"a\\.b.local.", "a.b.local"},
        {"with\\032space.local.", "with space.local"},
        {"back\\\\slash.local.", "back\\slash.local"},
        {"ends\\.", "ends."}, // an escaped dot is no root dot
        {"ends\\\\.", "ends\\"},
        {"no-root", "no-root"},
        {"bad\\9x.local.", "bad\\9x.local"}, // malformed escapes stay as written
        {"big\\999.local.", "big\\999.local"},
        {"tail\\", "tail\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zeroconf::displayName(c.escaped), c.shown) << c.escaped;
}

// Escaping and decoding meet: every byte value survives the round trip.
TEST(DisplayName, UndoesTheEscapingOfEveryByte)
{
    for (int byte = 1; byte < 256; ++byte) {
        const std::string label = std::string("a") + static_cast<char>(byte) + "b";
        const auto data = srvData(1, {label, "local"});
        const auto target = Zeroconf::parseSrvRecord(data.data(), data.size());
        ASSERT_TRUE(target.has_value()) << byte;
        EXPECT_EQ(Zeroconf::displayName(target->hostName), label + ".local") << byte;
    }
}

} // namespace
