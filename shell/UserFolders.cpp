/*
 * Joins HOME and a fixed subfolder into a path, reading the variable on each call and creating
 * nothing on disk.
 */
#include "shell/UserFolders.h"

#include <cstdlib>

namespace ZEV {

namespace {
std::string underHomeLibrary(char const* rest)
{
    char const* home = std::getenv("HOME");
    // An empty HOME would otherwise give a path under the system-wide /Library.
    if (home == nullptr || *home == '\0')
        return {};
    return std::string(home) + "/Library/" + rest;
}
} // namespace

std::string applicationSupportFolder() { return underHomeLibrary("Application Support/Orvane Ambiora"); }
std::string libraryFolder() { return underHomeLibrary("Orvane Ambiora"); }

} // namespace ZEV
