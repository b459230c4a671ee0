#pragma once
#include <cstddef>
#include <string>

namespace ZEV {
namespace UI {

// The UI server's and client's console output: the text goes to standard
// output at once (flushed), so lines of different threads do not wait in a
// buffer. consoleLine adds the line end.
void consoleText(const char* text, std::size_t length);
void consoleText(const std::string& text);
void consoleLine(const std::string& text);

} // namespace UI
} // namespace ZEV
