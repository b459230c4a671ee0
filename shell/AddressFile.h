#pragma once
#include <string>

namespace ZEV {
namespace UI {

// Where the UI server leaves its address for outside tools.
constexpr char kServerAddressFile[] = "/tmp/orvane_serveraddress";

// Replaces the content of the file at path with text (no line end). The
// file is created with mode 0600; a symbolic link is never followed, and an
// existing file that is not a regular file owned by this user is left
// alone. False when the file was not written.
bool writeAddressFile(const std::string& path, const std::string& text);

} // namespace UI
} // namespace ZEV
