#pragma once
#include <cstddef>
#include <string>

namespace ZEV {
namespace UI {

// The UI server's and client's console output. The text goes to standard
// output at once, unbuffered, so lines of different threads do not wait in a
// buffer; and it never blocks: what standard output cannot take right now
// (a pipe nobody reads) is dropped. consoleLine adds the line end.
void consoleText(const char* text, std::size_t length);
void consoleText(const std::string& text);
void consoleLine(const std::string& text);

// A peer's text fit for one console line: bytes other than printable ASCII
// become '.', and it is cut to maxBytes (its end then marked "...").
std::string printableLine(const char* text, std::size_t length, std::size_t maxBytes);

} // namespace UI
} // namespace ZEV
