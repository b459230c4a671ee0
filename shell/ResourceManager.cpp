/*
 * Opens and reads regular files below one folder, named by paths that start with a slash. open
 * resolves the folder and the requested file to canonical paths, compares them, and then checks
 * type and size on the opened descriptor. OpenFile owns that descriptor, and load reads the whole
 * file through it. Refused names and failed reads come back as empty objects.
 */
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
    // With a null buffer realpath allocates the result, which must be released with free. It fails
    // for a path that does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

ResourceManager::OpenFile::~OpenFile()
{
    if (fd >= 0)
        ::close(fd);
}

ResourceManager::OpenFile::OpenFile(OpenFile&& other) noexcept : fd(other.fd), length(other.length)
{
    // Leaves the source without a descriptor, so that its destructor does not close the one moved
    // here.
    other.fd = -1;
    other.length = 0;
}

ResourceManager::OpenFile& ResourceManager::OpenFile::operator=(OpenFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep it.
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.fd;
        length = other.length;
        other.fd = -1;
        other.length = 0;
    }
    return *this;
}

bool ResourceManager::OpenFile::readAt(char* into, std::size_t n, std::size_t offset) const
{
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < n) {
        // pread takes its own offset and leaves the file position alone, so reads do not affect
        // each other. It may return fewer bytes than asked, hence the loop.
        const ssize_t got = ::pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before n bytes were read; the buffer may then be partly
        // filled.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

ResourceManager::ResourceManager(std::string folder) : root(std::move(folder)) {}

ResourceManager::OpenFile ResourceManager::open(const std::string& name) const
{
    // A null character would end the C string early, so the path resolved would differ from the
    // name given.
    if (root.empty() || root[0] != '/' || name.empty() || name[0] != '/' ||
        name.find('\0') != std::string::npos)
        return {};

    const std::string folder = canonical(root);
    const std::string path = canonical(root + name);
    // The slash after the prefix matters: with the folder /srv/ui, the path /srv/ui2/a shares the
    // prefix but lies outside.
    if (folder.empty() || path.empty() || path.size() <= folder.size() + 1 ||
        path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return {};

    // O_NONBLOCK keeps the call from waiting on a FIFO, which the type check below then rejects.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info;
    // fstat describes the file actually opened, even if the path has been replaced since.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<unsigned long long>(info.st_size) <= kMaxFileBytes)
        return OpenFile(fd, static_cast<std::size_t>(info.st_size));
    ::close(fd);
    return {};
}

ResourceManager::Resource ResourceManager::load(const std::string& name) const
{
    Resource resource;
    const OpenFile file = open(name);
    if (file.empty())
        return resource;
    std::unique_ptr<char[]> data(new char[file.size()]);
    // The buffer is handed over only after a complete read, so a partial file is never returned.
    if (file.readAt(data.get(), file.size(), 0)) {
        resource.data = std::move(data);
        resource.size = file.size();
    }
    return resource;
}

} // namespace ZEV
