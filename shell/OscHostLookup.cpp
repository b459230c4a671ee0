/*
 * Resolves a host through getaddrinfo, which can block the caller, and keeps the first result.
 */
#include "shell/OscHostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace ZEV {

bool lookUpIPv4Host(char const* host, unsigned long& address)
{
    if (host == nullptr || host[0] == '\0')
        return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // Restricting the family to IPv4 is what makes the copy into a sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    sockaddr_in ipv4;
    std::memcpy(&ipv4, found->ai_addr, sizeof ipv4);
    freeaddrinfo(found);
    // Loopback, for example, comes out as 0x7F000001.
    address = ntohl(ipv4.sin_addr.s_addr);
    return true;
}

} // namespace ZEV
