// The 14-byte message, the status numbers and the registration texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/UIMessage.h"
#include "shell/UIRegistration.h"

using namespace ZEV::UI;

namespace {

// Copies the object as it lies in memory, so padding or a changed field size would alter the
// length and fail the comparison with 14 bytes.
std::vector<unsigned char> bytesOf(const Message& m)
{
    std::vector<unsigned char> b(sizeof m);
    std::memcpy(b.data(), &m, sizeof m);
    return b;
}

// Three 16-bit fields take bytes 0 to 5 and the double follows directly at byte 6, with no padding
// to align it.
TEST(UIMessage, IsFourteenLittleEndianBytes)
{
    const Message m{1, 2, 12, 30.0};
    // 30.0 = 0x403E000000000000
    EXPECT_EQ(bytesOf(m), (std::vector<unsigned char>{0x01, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x3E, 0x40}));
    // Every field has distinct or extreme bytes, so a swapped order shows: 0x1234 must appear as
    // 34 12, and -1.0, which is 0xBFF0000000000000, must end in F0 BF.
    const Message n{0x0302, 0xFFFF, 0x1234, -1.0};
    EXPECT_EQ(bytesOf(n), (std::vector<unsigned char>{0x02, 0x03, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0xF0, 0xBF}));
}

// The numbers are written out as literals, so inserting or reordering an enumerator fails here
// instead of changing what the other side reads. The table has no row for 4 or 18.
TEST(UIMessage, NumbersThatCrossTheLibraryBoundary)
{
    const std::pair<Status, int> table[] = {
        {Status::Success, 0},           {Status::Connected, 1},
        {Status::Starting, 2},          {Status::Running, 3},
        {Status::Ready, 5},             {Status::Closing, 6},
        {Status::NameFailed, 7},        {Status::SocketInitFailed, 8},
        {Status::AddressFailed, 9},     {Status::ConnectFailed, 10},
        {Status::Closed, 11},           {Status::QueueFull, 12},
        {Status::Idle, 13},             {Status::BindFailed, 14},
        {Status::ServerSocketInitFailed, 15}, {Status::ServerAddressFailed, 16},
        {Status::ListenFailed, 17},     {Status::NoState, 19},
        {Status::NoProperty, 20},       {Status::NameTooLong, 21},
        {Status::ListenerError, 22},
    };
    for (const auto& row : table)
        EXPECT_EQ(static_cast<int>(row.first), row.second);
    EXPECT_EQ(static_cast<int>(UIID::Converter), 0);
    EXPECT_EQ(static_cast<int>(UIID::Control), 1);
    EXPECT_EQ(static_cast<int>(UIID::Encoder), 2);
    EXPECT_EQ(static_cast<int>(UIID::Spatialiser), 3);
    EXPECT_EQ(static_cast<int>(UIID::None), 4);
    EXPECT_EQ(kKeyRequestState, 0);
    EXPECT_EQ(kKeyName, 4);
    EXPECT_EQ(kFirstPropertyKey, 5);
}

// The numbers are plain decimal, up to the 16-bit limit 65535, and each text ends with a blank
// line. A refusal carries status 101 just like an acceptance, so the reader has to tell them apart
// by the headers.
TEST(UIRegistration, RequestAndAnswersAreExactTexts)
{
    EXPECT_EQ(registrationRequest(1, 65535),
              "GET /register/cpp?ui=1&idx=65535 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n");
    EXPECT_EQ(registrationRequest(0, 7), "GET /register/cpp?ui=0&idx=7 HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n");
    EXPECT_EQ(registrationAccepted(0),
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: CPP Accept Protocol\r\nInstance: 0\r\n\r\n");
    EXPECT_EQ(registrationAccepted(65535),
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: CPP Accept Protocol\r\nInstance: 65535\r\n\r\n");
    EXPECT_EQ(registrationRefused(), "HTTP/1.1 101\r\nInstance: ErrorNoState\r\n\r\n");
}

// Feeds the server's own texts to the client's parser, so the two sides cannot drift apart
// unnoticed.
TEST(UIRegistration, ClientReadsTheServersAnswers)
{
    const std::string accepted = registrationAccepted(42);
    auto a = parseRegistrationAnswer(accepted.data(), accepted.size());
    EXPECT_EQ(a.result, RegistrationAnswer::Accepted);
    EXPECT_EQ(a.instance, 42);
    EXPECT_EQ(a.headerLength, accepted.size());

    const std::string refused = registrationRefused();
    a = parseRegistrationAnswer(refused.data(), refused.size());
    EXPECT_EQ(a.result, RegistrationAnswer::Refused);
    EXPECT_EQ(a.instance, kNoInstance);

    // Every cut before the blank line is incomplete.
    for (std::size_t n = 0; n < accepted.size(); ++n)
        EXPECT_EQ(parseRegistrationAnswer(accepted.data(), n).result, RegistrationAnswer::Incomplete) << n;

    // The answer and the first message in one read.
    std::string both = accepted;
    // A stream read may return more than the answer. headerLength must stop at the blank line,
    // because the 14 bytes after it belong to the first message and would be lost if counted as
    // header.
    const Message m{1, 42, 5, 2.5};
    both.append(reinterpret_cast<const char*>(&m), sizeof m);
    a = parseRegistrationAnswer(both.data(), both.size());
    EXPECT_EQ(a.result, RegistrationAnswer::Accepted);
    EXPECT_EQ(a.headerLength, accepted.size());
}

// Each case breaks one thing, to pin down which result it gives.
TEST(UIRegistration, MalformedAnswers)
{
    struct Case {
        const char* text;
        RegistrationAnswer::Result result;
    };
    // The first text has its blank line but not the HTTP prefix, and still counts as incomplete.
    // The instance cases are missing, not a number, one above the 16-bit maximum, and too long for
    // 64 bits; the last must not wrap round to a valid number.
    const Case cases[] = {
        {"XTTP/1.1 101\r\n\r\n", RegistrationAnswer::Incomplete},
        {"HTTP/1.1 404 Not Found\r\n\r\n", RegistrationAnswer::NotAccepted},
        {"HTTP/1.1 101\r\nUpgrade: CPP Accept Protocol\r\n\r\n", RegistrationAnswer::BadInstance},
        {"HTTP/1.1 101\r\nUpgrade: CPP Accept Protocol\r\nInstance: x\r\n\r\n", RegistrationAnswer::BadInstance},
        {"HTTP/1.1 101\r\nUpgrade: CPP Accept Protocol\r\nInstance: 65536\r\n\r\n", RegistrationAnswer::BadInstance},
        {"HTTP/1.1 101\r\nUpgrade: CPP Accept Protocol\r\nInstance: 99999999999999999999\r\n\r\n",
         RegistrationAnswer::BadInstance},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRegistrationAnswer(c.text, std::strlen(c.text)).result, c.result) << c.text;
    // A null pointer must be caught before any byte is read, even with a length that is not zero.
    EXPECT_EQ(parseRegistrationAnswer(nullptr, 10).result, RegistrationAnswer::Incomplete);
}

} // namespace
