#pragma once
#include <cstddef>
#include <string>

#include "shell/UIMessage.h"

// The text exchange with which a plug-in client registers on the UI server.

namespace ZEV {
namespace UI {

// "GET /register/cpp?ui=<kind>&idx=<instance> HTTP/1.1", the connection type
// line and the empty line; instance kNoInstance asks for a new instance.
std::string registrationRequest(unsigned short uiid, unsigned short instance);

// The server's answer when the instance was made or exists.
std::string registrationAccepted(unsigned short instance);

// The server's answer when the asked-for instance does not exist, or no
// instance number is left for a new one.
std::string registrationRefused();

// What a client makes of the bytes received so far.
struct RegistrationAnswer {
    enum Result {
        Incomplete,  // not an answer yet ("HTTP" then the empty line)
        Refused,     // ErrorNoState, or "accepted" as kNoInstance: instance is kNoInstance
        NotAccepted, // complete, but no accept text: registration failed
        BadInstance, // accepted, but no decimal instance number after "Instance: "
        Accepted,    // instance holds the number given by the server
    };
    Result result = Incomplete;
    unsigned short instance = kNoInstance;
    // Bytes of the answer up to and including its empty line; what follows
    // is the start of the message stream. 0 while Incomplete.
    std::size_t headerLength = 0;
};

RegistrationAnswer parseRegistrationAnswer(const char* data, std::size_t length);

} // namespace UI
} // namespace ZEV
