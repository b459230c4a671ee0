// The suite's shared folders follow HOME, and nothing is named without it.
#include "shell/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(UserFolders, ComputedFromHome)
{
    ::setenv("HOME", "/home/mixer", 1);
    EXPECT_EQ(ZEV::applicationSupportFolder(), "/home/mixer/Library/Application Support/Orvane Ambiora");
    EXPECT_EQ(ZEV::libraryFolder(), "/home/mixer/Library/Orvane Ambiora");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(ZEV::applicationSupportFolder(), "");
    ::unsetenv("HOME");
    EXPECT_EQ(ZEV::libraryFolder(), "");
}

} // namespace
