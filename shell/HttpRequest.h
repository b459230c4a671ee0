#pragma once
#include <cstddef>
#include <string_view>

#include "shell/PicoHttpParser.h"

namespace ZEV {
namespace UI {

// Request line and headers of one HTTP request, pointing into the text that
// was parsed (which must outlive it).
struct HttpRequest {
    static constexpr std::size_t kMaxHeaders = 25;

    const char* method = nullptr;
    std::size_t methodLength = 0;
    const char* path = nullptr;
    std::size_t pathLength = 0;
    int minorVersion = -1;
    phr_header headers[kMaxHeaders] = {};
    std::size_t headerCount = 0;

    std::string_view methodText() const { return {method, methodLength}; }
    std::string_view target() const { return {path, pathLength}; }

    // Value of the header called name (ASCII case ignored) and how many
    // headers carry that name; an empty view and 0 when none does.
    std::string_view header(std::string_view name, int* count = nullptr) const;
};

// Parses a request head: the request line, the headers and the empty line
// that ends them. Returns the head's length, -1 for a malformed head (or
// more than 25 headers), -2 when the empty line has not arrived yet.
int parseHttpRequest(const char* text, std::size_t length, HttpRequest& request);

// ASCII case-insensitive equality.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace UI
} // namespace ZEV
