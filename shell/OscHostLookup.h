#pragma once

namespace ZEV {

// Resolves a host name or dotted IPv4 text to an IPv4 address in host byte
// order (as IpEndpointName holds it). False when the name does not resolve
// to an IPv4 address; address is then left unchanged.
bool lookUpIPv4Host(char const* host, unsigned long& address);

} // namespace ZEV
