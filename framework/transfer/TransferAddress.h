#pragma once
#include <juce_core/juce_core.h>

namespace ZEV {

// Which addresses the suite's downloads and uploads may use. Release builds
// use httpsOnly; tests pass httpsOrLoopbackHttp to reach a server of their own.
enum class AddressRule { httpsOnly, httpsOrLoopbackHttp };

// True for "https://host[:port][/path...]" with a host name, an IPv4
// address or a bracketed IPv6 literal, and, under httpsOrLoopbackHttp,
// "http://" to 127.0.0.1, localhost or [::1]. The host part is read the way
// libcurl reads it, and whatever could be read another way is refused: user
// information ('@' before the path), backslashes, percent-escapes, blanks,
// control or non-ASCII characters, fragments, an empty or bad port.
[[nodiscard]] bool isAcceptedTransferAddress(juce::String const& url, AddressRule rule);

} // namespace ZEV
