#include "shell/UIConsole.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace ZEV {
namespace UI {

namespace {

std::mutex consoleLock; // keeps the texts of different threads whole

// True when standard output takes a write of up to PIPE_BUF bytes without
// blocking: a pipe then has a free page, files and terminals always pass.
bool outputReady()
{
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    int ready;
    do
        ready = ::poll(&p, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLNVAL)) == 0;
}

} // namespace

void consoleText(const char* text, std::size_t length)
{
    std::lock_guard<std::mutex> guard(consoleLock);
    while (length > 0 && outputReady()) {
        // Pieces of at most PIPE_BUF bytes are written whole or not at all.
        const std::size_t piece = length < PIPE_BUF ? length : PIPE_BUF;
        const ssize_t n = ::write(STDOUT_FILENO, text, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void consoleText(const std::string& text) { consoleText(text.data(), text.size()); }

void consoleLine(const std::string& text) { consoleText(text + "\n"); }

std::string printableLine(const char* text, std::size_t length, std::size_t maxBytes)
{
    const bool cut = length > maxBytes;
    std::string line(text, cut ? maxBytes : length);
    for (char& c : line)
        if (c < 0x20 || c > 0x7e)
            c = '.';
    if (cut)
        line += "...";
    return line;
}

} // namespace UI
} // namespace ZEV
