#pragma once
// A temporary HOME whose UI folder holds a copy of the repository's ui/,
// for test programs that run the real UI server on the installed pages.
// Register it as a global test environment: it is set before the shell
// starts its server and removed at the end.
#include "shell/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

class PagesHome : public ::testing::Environment {
public:
    explicit PagesHome(std::string prefix)
        : prefix(std::move(prefix))
    {
    }

    void SetUp() override
    {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        ASSERT_EQ(setenv("HOME", home.c_str(), 1), 0);
        std::string const ui = ZEV::applicationSupportFolder() + "/UI";
        std::string const copy = "mkdir -p '" + ui + "' && cp -R '" ZEV_SOURCE_DIR "/ui/.' '" + ui + "/'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }

    void TearDown() override
    {
        if (!home.empty())
            (void)std::system(("rm -rf '" + home + "'").c_str());
    }

    std::string home;

private:
    std::string prefix;
};
