#pragma once
#include <string>
#include <unordered_map>

namespace ZEV {
namespace UI {

// A request target of the form /object/file?key=value&key=value.
class PathParser {
public:
    std::string object;
    std::string file;
    std::unordered_map<std::string, std::string> query;

    // Fills object, file and query from the target's length bytes. Targets
    // without both an object and a file segment leave the query empty.
    void parse(const char* target, unsigned long length);
};

} // namespace UI
} // namespace ZEV
