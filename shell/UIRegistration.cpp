/*
 * Builds and reads the HTTP-shaped text by which a client joins the UI server. One function writes
 * the client's request, two write the server's possible answers, and the parser sorts the bytes
 * received so far into one of its results. The parser keeps nothing between calls, so a caller
 * passes the answer again from its first byte once more has arrived.
 */
#include "shell/UIRegistration.h"

#include <cstring>

namespace ZEV {
namespace UI {

namespace {

// Position of needle in [begin, end), or end.
const char* find(const char* begin, const char* end, const char* needle)
{
    const std::size_t n = std::strlen(needle);
    // Without this test p + n could point past the end of the data, which need not be
    // zero-terminated.
    if (static_cast<std::size_t>(end - begin) < n)
        return end;
    for (const char* p = begin; p + n <= end; ++p)
        if (std::memcmp(p, needle, n) == 0)
            return p;
    return end;
}

} // namespace

std::string registrationRequest(unsigned short uiid, unsigned short instance)
{
    std::string text = "GET /register/cpp?ui=";
    text += std::to_string(uiid);
    text += "&idx=";
    text += std::to_string(instance);
    text += " HTTP/1.1\r\n";
    text += "ConnectionType: ";
    text += kRequestBinary;
    text += "\r\n\r\n";
    return text;
}

std::string registrationAccepted(unsigned short instance)
{
    std::string text = "HTTP/1.1 101 Switching Protocols\r\n";
    text += "Upgrade: ";
    text += kAcceptBinary;
    text += "\r\n";
    text += kInstanceHeader;
    text += std::to_string(instance);
    text += "\r\n\r\n";
    return text;
}

std::string registrationRefused()
{
    std::string text = "HTTP/1.1 101\r\n";
    text += kInstanceHeader;
    text += kErrorNoState;
    text += "\r\n\r\n";
    return text;
}

RegistrationAnswer parseRegistrationAnswer(const char* data, std::size_t length)
{
    RegistrationAnswer answer;
    if (data == nullptr || length < 4 || std::memcmp(data, "HTTP", 4) != 0)
        return answer;
    const char* end = data + length;
    const char* blank = find(data, end, "\r\n\r\n");
    if (blank == end)
        return answer;
    const char* headerEnd = blank + 4;
    // Set before the verdict, so a refused or unusable answer reports its length too.
    answer.headerLength = static_cast<std::size_t>(headerEnd - data);

    // Tested before the accept text: a refusal lacks that text as well and would otherwise come
    // out as NotAccepted.
    if (find(data, headerEnd, kErrorNoState) != headerEnd) {
        answer.result = RegistrationAnswer::Refused;
        return answer;
    }
    if (find(data, headerEnd, kAcceptBinary) == headerEnd) {
        answer.result = RegistrationAnswer::NotAccepted;
        return answer;
    }
    const char* header = find(data, headerEnd, kInstanceHeader);
    if (header == headerEnd) {
        answer.result = RegistrationAnswer::BadInstance;
        return answer;
    }
    const char* p = header + std::strlen(kInstanceHeader);
    unsigned long number = 0;
    const char* digits = p;
    // The bound is checked before each digit, so number cannot exceed 655359 however many digits
    // follow. "70000" is read whole and rejected below as above 65535.
    while (p < headerEnd && *p >= '0' && *p <= '9' && number <= kNoInstance) {
        number = number * 10 + static_cast<unsigned long>(*p - '0');
        ++p;
    }
    if (p == digits || number > kNoInstance) {
        answer.result = RegistrationAnswer::BadInstance;
        return answer;
    }
    if (number == kNoInstance) {
        // Not a number any instance can have: the server had none left.
        answer.result = RegistrationAnswer::Refused;
        return answer;
    }
    answer.instance = static_cast<unsigned short>(number);
    answer.result = RegistrationAnswer::Accepted;
    return answer;
}

} // namespace UI
} // namespace ZEV
