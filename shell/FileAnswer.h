#pragma once
#include <cstddef>
#include <string>

#include "shell/ResourceManager.h"

namespace ZEV {
namespace UI {

// The bytes of one file answer, taken piece by piece as the socket drains:
// the head, then the body, either a page held in memory (its placeholders
// filled) or a file read from disk only as far as it is taken.
class FileAnswer {
public:
    FileAnswer() = default;
    FileAnswer(std::string head, ResourceManager::Resource page);
    FileAnswer(std::string head, ResourceManager::OpenFile file);
    FileAnswer(FileAnswer&&) = default;
    FileAnswer& operator=(FileAnswer&&) = default;

    // Copies the next bytes, at most room of them, into `into`: their count,
    // 0 once everything was taken, -1 when the file no longer holds its bytes.
    long next(char* into, std::size_t room);
    bool finished() const { return taken == head.size() + bodySize(); }
    std::size_t size() const { return head.size() + bodySize(); }

private:
    std::size_t bodySize() const { return file.empty() ? page.size : file.size(); }

    std::string head;
    ResourceManager::Resource page;
    ResourceManager::OpenFile file;
    std::size_t taken = 0;
};

} // namespace UI
} // namespace ZEV
