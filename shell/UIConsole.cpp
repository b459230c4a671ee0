#include "shell/UIConsole.h"

#include <cstdio>

namespace ZEV {
namespace UI {

void consoleText(const char* text, std::size_t length)
{
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void consoleText(const std::string& text) { consoleText(text.data(), text.size()); }

void consoleLine(const std::string& text) { consoleText(text + "\n"); }

} // namespace UI
} // namespace ZEV
