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

    // A file opened for reading, with the size it had when opened; closed
    // with the object.
    class OpenFile {
    public:
        OpenFile() = default;
        OpenFile(int descriptor, std::size_t bytes) : fd(descriptor), length(bytes) {}
        ~OpenFile();
        OpenFile(OpenFile&& other) noexcept;
        OpenFile& operator=(OpenFile&& other) noexcept;
        OpenFile(const OpenFile&) = delete;
        OpenFile& operator=(const OpenFile&) = delete;

        bool empty() const { return length == 0; }
        std::size_t size() const { return length; }
        // Exactly n bytes from offset; false when the file no longer holds them.
        bool readAt(char* into, std::size_t n, std::size_t offset) const;

    private:
        int fd = -1;
        std::size_t length = 0;
    };

    // An empty folder, or one given by a relative path, serves nothing.
    explicit ResourceManager(std::string folder);

    // The file folder + name (name begins with "/"), opened; empty when it
    // is missing, not a regular file, outside the folder, empty or too large.
    OpenFile open(const std::string& name) const;
    // The same file read whole; also empty when it is unreadable.
    Resource load(const std::string& name) const;

    const std::string& folder() const { return root; }

private:
    std::string root;
};

} // namespace ZEV
