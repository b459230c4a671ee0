#pragma once
// DNS names as DNS-SD hands them over: escaped text ("\195\188nicode-\195\165.local.")
// and the wire form inside SRV records.
#include <cstdint>
#include <optional>
#include <string>

namespace Zeroconf {

// Where a service runs, from its SRV record.
struct ServiceTarget {
    std::string hostName; // escaped, with the root dot, as a resolve reports it
    unsigned short port = 0; // host byte order
};

// The target and port of SRV record data (priority, weight, port, then the
// target's labels); empty when the data is cut short or the name malformed.
std::optional<ServiceTarget> parseSrvRecord(const void* data, std::size_t length);

// The text a user reads: the escapes \DDD (a byte, decimal) and \c (the
// character c) decoded, so UTF-8 labels read as written, and the root dot
// dropped. A malformed escape is kept as it stands.
std::string displayName(const std::string& escapedName);

} // namespace Zeroconf
