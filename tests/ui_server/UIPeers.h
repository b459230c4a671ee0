#pragma once
// UI protocol peers written independently of the library: the plug-in
// registration text and 14-byte records, a WebSocket page on a raw socket
// (handshake and masked frames built here), and a server started for a test.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/UIServer.h"
#include "ui_server/LoopbackPeers.h"

namespace UIPeers {

using namespace Loopback;

// One UI record: kind, instance, key (little-endian 16-bit) and a double.
struct Record {
    uint16_t uiid = 0;
    uint16_t instance = 0;
    uint16_t key = 0;
    double value = 0.0;

    std::string bytes() const
    {
        unsigned char b[14];
        put16(b, uiid);
        put16(b + 2, instance);
        put16(b + 4, key);
        std::memcpy(b + 6, &value, 8); // the test machine is little-endian, as the wire
        return std::string(reinterpret_cast<char*>(b), 14);
    }
    static Record from(const std::string& b, std::size_t at = 0)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
        Record r;
        r.uiid = static_cast<uint16_t>(p[0] | p[1] << 8);
        r.instance = static_cast<uint16_t>(p[2] | p[3] << 8);
        r.key = static_cast<uint16_t>(p[4] | p[5] << 8);
        std::memcpy(&r.value, p + 6, 8);
        return r;
    }
    bool operator==(const Record& o) const
    {
        return uiid == o.uiid && instance == o.instance && key == o.key &&
               std::memcmp(&value, &o.value, 8) == 0;
    }

private:
    static void put16(unsigned char* b, uint16_t v)
    {
        b[0] = static_cast<unsigned char>(v);
        b[1] = static_cast<unsigned char>(v >> 8);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << "{" << r.uiid << ", " << r.instance << ", " << r.key << ", " << r.value << "}";
}

inline std::string registrationText(int uiid, int instance)
{
    return "GET /register/cpp?ui=" + std::to_string(uiid) + "&idx=" + std::to_string(instance) +
           " HTTP/1.1\r\nConnectionType: CPP Protocol\r\n\r\n";
}

// A plug-in connection on a raw socket.
class PluginPeer : public TcpPeer {
public:
    using TcpPeer::TcpPeer;

    // Sends the registration and reads the answer head; the instance given,
    // or -1 (refused, no answer, or a malformed answer).
    int registerFor(int uiid, int instance = 65535)
    {
        send(registrationText(uiid, instance));
        const auto head = receiveHead();
        if (!head)
            return -1;
        answer = *head;
        const auto at = head->find("Instance: ");
        if (head->find("CPP Accept Protocol") == std::string::npos || at == std::string::npos)
            return -1;
        return std::atoi(head->c_str() + at + 10);
    }
    std::string answer;

    bool sendRecord(const Record& r) { return send(r.bytes()); }
    std::optional<Record> receiveRecord(std::chrono::milliseconds timeout = 3000ms)
    {
        const auto b = receive(14, timeout);
        if (!b)
            return std::nullopt;
        return Record::from(*b);
    }
};

// RFC 6455's sample key and the accept value the RFC gives for it.
constexpr char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr char kSampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

inline std::string upgradeRequest(const std::string& target, unsigned short port, const std::string& extra = "")
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kSampleKey +
           "\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

// A client frame: FIN, the opcode, masked with the given key (or unmasked).
inline std::string clientFrame(int opcode, const std::string& payload, bool masked = true,
                               uint32_t maskKey = 0x5A3C9611u)
{
    std::string f;
    f += static_cast<char>(0x80 | opcode);
    const std::size_t n = payload.size();
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    if (n < 126) {
        f += static_cast<char>(maskBit | static_cast<char>(n));
    } else if (n < 65536) {
        f += static_cast<char>(maskBit | 126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xFF);
    } else {
        f += static_cast<char>(maskBit | 127);
        for (int i = 7; i >= 0; --i)
            f += static_cast<char>((static_cast<uint64_t>(n) >> (8 * i)) & 0xFF);
    }
    unsigned char mask[4] = {static_cast<unsigned char>(maskKey >> 24), static_cast<unsigned char>(maskKey >> 16),
                             static_cast<unsigned char>(maskKey >> 8), static_cast<unsigned char>(maskKey)};
    if (masked)
        f.append(reinterpret_cast<char*>(mask), 4);
    for (std::size_t i = 0; i < n; ++i)
        f += masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i];
    return f;
}

// A web page on a raw socket.
class PagePeer : public TcpPeer {
public:
    using TcpPeer::TcpPeer;

    // Sends the upgrade request; true when the server answers 101 with the
    // RFC's accept value.
    bool upgrade(const std::string& target, unsigned short port, const std::string& extra = "")
    {
        send(upgradeRequest(target, port, extra));
        const auto head = receiveHead();
        if (!head)
            return false;
        answer = *head;
        return head->rfind("HTTP/1.1 101 Switching Protocols\r\n", 0) == 0 &&
               head->find(std::string("Sec-WebSocket-Accept: ") + kSampleAccept + "\r\n") != std::string::npos;
    }
    std::string answer;

    bool sendRecord(const Record& r, bool masked = true) { return send(clientFrame(2, r.bytes(), masked)); }

    // The next server frame, which must be 0x82 0x0E and a record.
    std::optional<Record> receiveRecord(std::chrono::milliseconds timeout = 3000ms)
    {
        const auto b = receive(16, timeout);
        if (!b || static_cast<unsigned char>((*b)[0]) != 0x82 || (*b)[1] != 0x0E)
            return std::nullopt;
        return Record::from(*b, 2);
    }
};

// A server built for one test, with what its start reported.
struct TestServer {
    std::unique_ptr<ZEV::UI::IServer> server;
    unsigned short port = 0;
    ZEV::UI::Status status = ZEV::UI::Status::Idle;
    int calls = 0;

    TestServer()
    {
        server = ZEV::UI::IServer::createServer([this](unsigned short p, ZEV::UI::Status s) {
            port = p;
            status = s;
            ++calls;
        });
    }
    bool running() const { return status == ZEV::UI::Status::Running && port != 0; }
};

inline std::string pythonPeer() { return sourcePath("tests/ui_server/peers/page_peer.py"); }

} // namespace UIPeers
