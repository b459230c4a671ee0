#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace crash_test {

// A fresh folder to serve as HOME, removed when the test program ends
// (forked children leave with _exit and remove nothing).
inline std::string makeTempHome()
{
    struct Folders {
        std::vector<std::string> made;
        ~Folders()
        {
            for (auto const& folder : made)
                std::filesystem::remove_all(folder);
        }
    };
    static Folders folders;
    char pattern[] = "/tmp/zev_crash_home_XXXXXX";
    char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        return {};
    folders.made.push_back(made);
    return made;
}

inline std::string logPathUnder(const std::string& home) { return home + "/Library/Orvane Ambiora/crashLog"; }

inline bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// Runs body in a forked child and returns its wait status.
inline int inChild(const std::function<void()>& body)
{
    pid_t const pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace crash_test
