#pragma once
#include <string>

namespace ZEV {
namespace UI {

// Where the UI server leaves its address for outside tools.
constexpr char kServerAddressFile[] = "/tmp/orvane_serveraddress";

// Replaces the file at path with one holding text (no line end), mode 0600.
// The new content is written to a fresh file beside it and renamed over
// it, so a reader sees either the old address or the new one, never part
// of one. A symbolic link is never followed, and an existing entry that is
// not a regular file owned by this user is left alone. False when the file
// was not written.
bool writeAddressFile(const std::string& path, const std::string& text);

// The text of the address file at path, or empty when it is missing, a
// symbolic link, not a regular file, owned by another user or longer than
// an address: a file another user left there names no server of ours.
std::string readAddressFile(const std::string& path);

} // namespace UI
} // namespace ZEV
