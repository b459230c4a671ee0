/*
 * Decides whether a URL may be used for a transfer by narrowing it step by step: the characters of
 * the whole text, the scheme, then the authority split into host and port. The first failed check
 * refuses it. The path and query get only the character check, and plain http is left for last,
 * where the rule and the host decide.
 */
#include "framework/transfer/TransferAddress.h"

#include <cctype>
#include <string>

namespace ZEV {
namespace {

bool isPlainAscii(std::string const& text)
{
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '#')
            return false;
    return true;
}

bool isHostName(std::string const& host)
{
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '-' && c != '.' && c != '_')
            return false;
    return true;
}

bool isIpv6Literal(std::string const& host)
{
    // "[::]", at four characters, is the shortest form that gets through.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']')
        return false;
    for (size_t i = 1; i + 1 < host.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' && host[i] != '.')
            return false;
    return true;
}

bool isPort(std::string const& port)
{
    if (port.empty() || port.size() > 5)
        return false;
    for (unsigned char c : port)
        if (!std::isdigit(c))
            return false;
    // One to five digits are left here, so stoi can neither throw nor overflow.
    int const value = std::stoi(port);
    return value >= 1 && value <= 65535;
}

} // namespace

bool isAcceptedTransferAddress(juce::String const& url, AddressRule rule)
{
    std::string const text = url.toStdString();
    if (!isPlainAscii(text))
        return false;
    std::string const https = "https://", http = "http://";
    bool const secure = text.rfind(https, 0) == 0;
    if (!secure && text.rfind(http, 0) != 0)
        return false;
    size_t const start = secure ? https.size() : http.size();
    size_t const end = text.find_first_of("/?", start);
    std::string const authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find_first_of("@%") != std::string::npos)
        return false;

    // The port is after the last ':' outside an IPv6 literal's brackets.
    std::string host = authority;
    // In "[::1]:8080" the last ':' is at 5, after the ']' at 4, so 8080 is the port; in "[::1]" it
    // is at 2, inside the brackets, and the whole authority is the host.
    size_t const colon = authority.rfind(':');
    size_t const bracket = authority.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        if (!isPort(authority.substr(colon + 1)))
            return false;
        host = authority.substr(0, colon);
    }
    bool const bracketed = !host.empty() && host.front() == '[';
    if (bracketed ? !isIpv6Literal(host) : !isHostName(host))
        return false;
    if (secure)
        return true;
    return rule == AddressRule::httpsOrLoopbackHttp
        && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

} // namespace ZEV
