#include "shell/ResourceManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZEV {

namespace {

// The canonical absolute path, or empty.
std::string canonical(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool readAll(int fd, char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ResourceManager::ResourceManager(std::string folder) : root(std::move(folder)) {}

ResourceManager::Resource ResourceManager::load(const std::string& name) const
{
    Resource resource;
    if (root.empty() || root[0] != '/' || name.empty() || name[0] != '/' ||
        name.find('\0') != std::string::npos)
        return resource;

    const std::string folder = canonical(root);
    const std::string path = canonical(root + name);
    if (folder.empty() || path.empty() || path.size() <= folder.size() + 1 ||
        path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return resource;

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return resource;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<unsigned long long>(info.st_size) <= kMaxFileBytes) {
        const std::size_t size = static_cast<std::size_t>(info.st_size);
        std::unique_ptr<char[]> data(new char[size]);
        if (readAll(fd, data.get(), size)) {
            resource.data = std::move(data);
            resource.size = size;
        }
    }
    ::close(fd);
    return resource;
}

} // namespace ZEV
