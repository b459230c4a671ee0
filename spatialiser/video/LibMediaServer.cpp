/*
 * Opens the media-server library with dlopen and stores its entry points as typed function
 * pointers.
 */
#include "spatialiser/video/LibMediaServer.h"

#include <dlfcn.h>

#include <stdexcept>

namespace ZEV {

const std::string kMediaServer = "libOrvane-MediaServer";
const std::string lib_suffix = ".so";

LibLoader::LibLoader(const std::string& dir, const std::string& name, const std::string& suffix)
    : handle(dlopen((dir + "/" + name + suffix).c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
        throw std::runtime_error("Failed to load " + name + suffix + " from " + dir);
}

// The handle is never null here, because a constructor that throws runs no destructor.
LibLoader::~LibLoader() { (void)dlclose(handle); }

void* LibLoader::symbol(const char* name) const { return dlsym(handle, name); }

// A null folder becomes an empty string, which gives a path at the root:
// /libOrvane-MediaServer.so.
LibMediaServer::LibMediaServer(const char* dir) : loader(dir != nullptr ? dir : "", kMediaServer, lib_suffix)
{
    createServer = reinterpret_cast<CreateMediaServer>(loader.symbol(kCreateMediaServerSymbol));
    createClient = reinterpret_cast<CreateMediaClient>(loader.symbol(kCreateMediaClientSymbol));
    getVersion = reinterpret_cast<GetMediaServerVersion>(loader.symbol(kMediaServerVersionSymbol));
}

} // namespace ZEV
