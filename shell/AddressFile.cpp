#include "shell/AddressFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ZEV {
namespace UI {

namespace {
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// An existing entry must be our own regular file; a link, a FIFO or
// another user's file is left alone.
bool mayReplace(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}
// Longest text an address file holds ("127.0.0.1:65535" and then some).
constexpr std::size_t kMaxAddressBytes = 64;
} // namespace

bool writeAddressFile(const std::string& path, const std::string& text)
{
    if (!mayReplace(path))
        return false;
    std::string const pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // created 0600, never an existing entry
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text);
    ok = ::close(fd) == 0 && ok;
    // rename replaces the directory entry itself and never follows a link.
    if (ok && ::rename(name.data(), path.c_str()) == 0)
        return true;
    ::unlink(name.data());
    return false;
}

std::string readAddressFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_size >= 0 && static_cast<std::size_t>(info.st_size) <= kMaxAddressBytes) {
        char buffer[kMaxAddressBytes];
        ssize_t n;
        do
            n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n > 0)
            text.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

} // namespace UI
} // namespace ZEV
