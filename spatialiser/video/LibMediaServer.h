#pragma once
// The binding to the outside media-server library: opened at run time from
// a folder, never linked, with its three entry points looked up by name.
#include "spatialiser/video/MediaServer.h"

#include <string>

namespace ZEV {

// The library's base name and this platform's suffix.
extern const std::string kMediaServer;
extern const std::string lib_suffix;

// One dlopen handle, closed on destruction.
class LibLoader {
public:
    // Opens dir + "/" + name + suffix, resolving every symbol now, so that
    // a broken library fails here rather than in the middle of a frame.
    // Throws std::runtime_error("Failed to load <name><suffix> from <dir>").
    LibLoader(const std::string& dir, const std::string& name, const std::string& suffix);
    ~LibLoader();
    LibLoader(const LibLoader&) = delete;
    LibLoader& operator=(const LibLoader&) = delete;

    void* symbol(const char* name) const;

private:
    void* handle;
};

// The media-server library of a folder. A missing entry point is a null
// pointer, not an error; callers test each before calling it. Everything
// made through the entry points must be destroyed before the binding.
class LibMediaServer {
public:
    // Throws what LibLoader throws.
    explicit LibMediaServer(const char* dir);

    CreateMediaServer createServer = nullptr;
    CreateMediaClient createClient = nullptr;
    GetMediaServerVersion getVersion = nullptr;

private:
    LibLoader loader;
};

} // namespace ZEV
