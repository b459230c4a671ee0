/*
 * Checks that a host lookup yields the IPv4 address as a number in host byte order, and leaves the
 * output alone on failure.
 */
#include "shell/OscHostLookup.h"

#include <gtest/gtest.h>

TEST(OscHostLookup, ResolvesToHostByteOrderOrFails)
{
    unsigned long address = 0;
    ASSERT_TRUE(ZEV::lookUpIPv4Host("127.0.0.1", address));
    // 127 is the most significant byte, 1 the least.
    EXPECT_EQ(address, 0x7F000001ul);
    address = 0;
    ASSERT_TRUE(ZEV::lookUpIPv4Host("10.1.2.3", address));
    EXPECT_EQ(address, 0x0A010203ul);
    address = 0;
    ASSERT_TRUE(ZEV::lookUpIPv4Host("localhost", address));
    EXPECT_EQ(address, 0x7F000001ul);

    // A failed lookup must not turn into 0.0.0.0, which means this host.
    address = 42;
    EXPECT_FALSE(ZEV::lookUpIPv4Host("", address));
    EXPECT_FALSE(ZEV::lookUpIPv4Host(nullptr, address));
    EXPECT_EQ(address, 42ul);
}
