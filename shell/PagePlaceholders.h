#pragma once
#include <cstddef>
#include <string>

namespace ZEV {
namespace UI {

// Content types of served files; every answer appends "; charset=UTF-8".
constexpr char kContentJSON[] = "application/json";
constexpr char kContentJS[] = "application/javascript";
constexpr char kContentCSS[] = "text/css";
constexpr char kContentICO[] = "image/x-icon";
constexpr char kContentSVG[] = "image/svg+xml";
constexpr char kContentHTML[] = "text/html";

// The content type for a request target (query included): the first of
// ".json", ".js", ".css", ".ico", ".svg" it contains, else HTML.
const char* contentTypeFor(const std::string& target);

// Writes the instance number, the suite version and the WebSocket address
// into a page, each at the first occurrence of its word ("idx", "version",
// "server"), in place: the page keeps its size. Words that do not occur are
// skipped; nothing is read or written outside the page's size bytes.
void fillPagePlaceholders(char* page, std::size_t size, unsigned short instance, const char* version,
                          const std::string& serverAddress);

} // namespace UI
} // namespace ZEV
