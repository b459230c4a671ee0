/*
 * Serves head and body as one continuous byte stream, with a single running offset, taken, that
 * decides which part the next bytes come from.
 */
#include "shell/FileAnswer.h"

#include <algorithm>
#include <cstring>

namespace ZEV {
namespace UI {

FileAnswer::FileAnswer(std::string text, ResourceManager::Resource body)
    : head(std::move(text)), page(std::move(body))
{
}

FileAnswer::FileAnswer(std::string text, ResourceManager::OpenFile body)
    : head(std::move(text)), file(std::move(body))
{
}

long FileAnswer::next(char* into, std::size_t room)
{
    std::size_t copied = 0;
    if (taken < head.size()) {
        const std::size_t n = std::min(room, head.size() - taken);
        std::memcpy(into, head.data() + taken, n);
        copied = n;
        taken += n;
    }
    const std::size_t end = size();
    // One call can cross from head to body: with a head of 100 bytes and room for 150, it copies
    // 100, then 50 from body offset 0.
    if (copied < room && taken < end) {
        const std::size_t at = taken - head.size();
        const std::size_t n = std::min(room - copied, end - taken);
        // The same test as in bodySize(), so the source matches the length counted.
        if (file.empty())
            std::memcpy(into + copied, page.data.get() + at, n);
        else if (!file.readAt(into + copied, n, at))
            return -1;
        copied += n;
        taken += n;
    }
    return static_cast<long>(copied);
}

} // namespace UI
} // namespace ZEV
