// Interface names by index; needs no daemon.
#include "framework/zeroconf/Zeroconf.h"

#include <gtest/gtest.h>
#include <net/if.h>

TEST(InterfaceName, OfLoopbacksIndexIsLo)
{
    const unsigned int loopback = if_nametoindex("lo");
    // if_nametoindex returns 0 on failure, so 0 is no index to go on with.
    ASSERT_NE(loopback, 0u);
    EXPECT_EQ(Zeroconf::interfaceName(loopback), "lo");
}

TEST(InterfaceName, OfAnIndexWithoutInterfaceIsEmpty)
{
    // Interface indexes start at 1, so 0 names none; the other two are far above what a host
    // normally assigns.
    for (unsigned int index : {0u, 99999u, 0xffffffffu})
        EXPECT_EQ(Zeroconf::interfaceName(index), "") << index;
}
