#pragma once
#include <cstddef>

// The one function of picohttpparser the UI server uses, as exported by
// Debian's libh2o (which carries picohttpparser inside it).

extern "C" {

// One header line: name and value point into the parsed buffer. A
// continuation line has a null name.
struct phr_header {
    const char* name;
    std::size_t name_len;
    const char* value;
    std::size_t value_len;
};

// Parses the request line and headers in buf[0, len). On entry
// *num_headers is the room in headers, on return the number filled.
// last_len is the length already given to an earlier call (0 for the
// first). Returns the length of the request head including its empty
// line, -1 for a malformed request (or more headers than room), -2 for a
// request that is not complete yet.
int phr_parse_request(const char* buf, std::size_t len, const char** method, std::size_t* method_len,
                      const char** path, std::size_t* path_len, int* minor_version, struct phr_header* headers,
                      std::size_t* num_headers, std::size_t last_len);
}
