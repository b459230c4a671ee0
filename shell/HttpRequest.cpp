/*
 * Splits a request head into views over the caller's buffer with picohttpparser, then answers
 * header lookups by scanning those views.
 */
#include "shell/HttpRequest.h"

namespace ZEV {
namespace UI {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::string_view HttpRequest::header(std::string_view name, int* count) const
{
    std::string_view found;
    int n = 0;
    for (std::size_t i = 0; i < headerCount; ++i) {
        const phr_header& h = headers[i];
        // picohttpparser gives a folded continuation line a null name, so its text is skipped
        // rather than joined to the value above.
        if (h.name == nullptr || !equalsIgnoringCase({h.name, h.name_len}, name))
            continue;
        // The scan goes on after the first match so that count exposes duplicates: two headers of
        // one name give the first value and 2.
        if (n++ == 0)
            found = {h.value, h.value_len};
    }
    if (count)
        *count = n;
    return found;
}

int parseHttpRequest(const char* text, std::size_t length, HttpRequest& request)
{
    request = HttpRequest();
    std::size_t headerCount = HttpRequest::kMaxHeaders;
    const int result = phr_parse_request(text, length, &request.method, &request.methodLength, &request.path,
                                         &request.pathLength, &request.minorVersion, request.headers,
                                         &headerCount, 0);
    // headerCount goes in as the array's capacity and comes out as the number filled; after -1 or
    // -2 it is zeroed so header() finds nothing.
    request.headerCount = result > 0 ? headerCount : 0;
    return result;
}

} // namespace UI
} // namespace ZEV
