#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace ZEV {

// Reads the files of the web user interface from one folder, afresh on every
// load. Only regular files that lie inside the folder (after following every
// symbolic link) and are no larger than kMaxFileBytes are read.
class ResourceManager {
public:
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    struct Resource {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        bool empty() const { return size == 0; }
    };

    // An empty folder, or one given by a relative path, serves nothing.
    explicit ResourceManager(std::string folder);

    // The file folder + name (name begins with "/"); empty when it is
    // missing, not a regular file, outside the folder, empty, too large or
    // unreadable.
    Resource load(const std::string& name) const;

    const std::string& folder() const { return root; }

private:
    std::string root;
};

} // namespace ZEV
