/*
 * Sorts each GET request into a WebSocket upgrade, a plug-in registration or a plain file request,
 * then applies the checks for that route before acting. Both registration routes attach a listener
 * to a state in the state manager, and the listener's callbacks write back to the connection that
 * registered it. Later messages update that state, which fans the change out to its listeners.
 * File requests go through the resource manager, and HTML pages get an instance number and the
 * server address filled in. The listeners hold raw pointers to their connections, so
 * connectionClosed must run before a connection is destroyed or reused.
 */
#include "shell/ServerProtocol.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "shell/HttpRequest.h"
#include "shell/PagePlaceholders.h"
#include "shell/PathParser.h"
#include "shell/SuiteVersion.h"
#include "shell/UIConsole.h"
#include "shell/UIRegistration.h"
#include "shell/WebSocketFrame.h"
#include "shell/WebSocketHandshake.h"

namespace ZEV {
namespace UI {

namespace {

constexpr char kWebSocketKeyHeader[] = "Sec-WebSocket-Key";

// A query value as a signed decimal int; false (and the console told) when
// it is not one.
bool readNumber(const std::string& text, int& value)
{
    try {
        // std::stoi throws one exception type for text without leading digits, such as "abc", and
        // another for a number outside int, such as 99999999999. Both derive from std::exception,
        // so the single catch below handles them.
        value = std::stoi(text, nullptr, 10);
        return true;
    } catch (const std::exception&) {
        consoleText("Error: bad argument");
        return false;
    }
}

// Both registration keys of a query, as ints; false when one is missing or
// not a number.
bool registrationKeys(const PathParser& target, int& uiid, int& instance)
{
    const auto ui = target.query.find("ui");
    const auto idx = target.query.find("idx");
    if (ui == target.query.end() || idx == target.query.end())
        return false;
    return readNumber(ui->second, uiid) && readNumber(idx->second, instance);
}

// Longest part of a request head shown on the console.
constexpr std::size_t kEchoBytes = 256;

// One console line for an accepted request head, without its empty line.
void echoRequest(const char* text, std::size_t length)
{
    // The search for a zero byte is bounded by length, so the text need not be terminated. The
    // four bytes dropped below are the two line breaks that end a request head.
    const std::size_t head = strnlen(text, length);
    consoleLine("test: " + printableLine(text, head >= 4 ? head - 4 : head, kEchoBytes));
}

// Maps the object part of a page target to the kind whose instance the page shows. The match is
// exact and case-sensitive, and no object leads to UIID::Spatialiser.
UIID kindOfPageObject(const std::string& object)
{
    if (object == kConverterObject)
        return UIID::Converter;
    if (object == kControlObject)
        return UIID::Control;
    if (object == kEncoderObject)
        return UIID::Encoder;
    return UIID::None;
}

} // namespace

ServerProtocol::ServerProtocol(ServerTransport& transport, std::string uiFolder)
    : transport(transport), files(std::move(uiFolder))
{
    setPort(0);
}

// Port and address change together here because request checks use the first and pages are filled
// with the second. Setting only one would hand out pages whose own requests are then refused.
void ServerProtocol::setPort(unsigned short number)
{
    port = number;
    serverAddress = "127.0.0.1:" + std::to_string(number);
}

void ServerProtocol::connectionClosed(ServerConnectionState& connection)
{
    // This also destroys the callbacks that captured a pointer to the connection. Leaving them in
    // place would let the next property change write through a stale pointer.
    state.unregisterListeners(connection.identity());
}

void ServerProtocol::writeText(ServerConnectionState& connection, const std::string& text)
{
    transport.write(connection, text.data(), text.size());
}

bool ServerProtocol::namesThisServer(std::string_view host) const
{
    const std::string portText = ":" + std::to_string(port);
    return host == "127.0.0.1" + portText || equalsIgnoringCase(host, "localhost" + portText);
}

bool ServerProtocol::isThisServersOrigin(std::string_view origin) const
{
    const std::string prefix = "http://";
    return origin.size() > prefix.size() && equalsIgnoringCase(origin.substr(0, prefix.size()), prefix) &&
           namesThisServer(origin.substr(prefix.size()));
}

void ServerProtocol::onRequest(ServerConnectionState& connection, char* text, std::size_t length)
{
    // The length test must come before memcmp, which reads four bytes.
    if (length < 4 || std::memcmp(text, "GET ", 4) != 0)
        return; // not a request this server answers; the connection waits

    HttpRequest request;
    if (parseHttpRequest(text, length, request) <= 0 || request.pathLength == 0)
        return;
    const std::string target(request.path, request.pathLength);
    PathParser parsed;
    parsed.parse(target.data(), target.size());

    int hosts = 0;
    const std::string_view host = request.header("Host", &hosts);
    int origins = 0;
    const std::string_view origin = request.header("Origin", &origins);
    // Shared by the upgrade and file routes: exactly one Host naming this server, and either no
    // Origin or one that is this server. The plug-in route has its own rule, since it also accepts
    // a request without a Host.
    const bool fromThisServer = hosts == 1 && namesThisServer(host) &&
                                (origins == 0 || (origins == 1 && isThisServersOrigin(origin)));

    int keys = 0;
    const std::string_view key = request.header(kWebSocketKeyHeader, &keys);
    // The presence of the key header alone selects this route, so a request with a malformed or
    // repeated key is closed here and never falls through to the file route.
    if (keys > 0) {
        if (!fromThisServer || keys != 1 || key.size() != WebSocketHandshake::kKeyLength) {
            transport.close(connection);
            return;
        }
        echoRequest(text, length);
        int uiid = 0;
        int instance = 0;
        // Missing or non-numeric keys end the request without an answer, and the connection is not
        // closed here.
        if (registrationKeys(parsed, uiid, instance))
            registerWebsocket(connection, std::string(key), static_cast<unsigned short>(uiid),
                              static_cast<unsigned short>(instance));
        return;
    }

    if (request.header("ConnectionType") == kRequestBinary) {
        // A plug-in names no Origin, and no Host other than this server: a
        // web page rebound to 127.0.0.1 cannot register.
        if (origins != 0 || !(hosts == 0 || (hosts == 1 && namesThisServer(host)))) {
            transport.close(connection);
            return;
        }
        echoRequest(text, length);
        int uiid = 0;
        int instance = 0;
        if (parsed.object == "register" && parsed.file == "cpp" && registrationKeys(parsed, uiid, instance))
            registerCppConnection(static_cast<unsigned short>(uiid), instance, connection);
        return;
    }

    // This check covers what neither route above has taken, so it must stay ahead of any file
    // access.
    if (!fromThisServer) {
        transport.close(connection);
        return;
    }
    echoRequest(text, length);
    requestHTTPResource(target, connection);
}

// Attaches a plug-in either to an existing instance or, when it passes kNoInstance, to a newly
// made one. The answer carries the number finally chosen, and it is written before the listener
// exists so that it precedes any relayed message.
void ServerProtocol::registerCppConnection(unsigned short uiid, int instance, ServerConnectionState& connection)
{
    connection.becomePlugin();
    const UIID kind = static_cast<UIID>(uiid);
    if (instance == kNoInstance) {
        instance = state.registerInstance(kind);
        // A kind with a table that has no number left is refused; a kind
        // without one is answered (and then not attached) as before.
        if (instance == kNoInstance && StateManager::slotCountOf(kind) != 0) {
            writeText(connection, registrationRefused());
            return;
        }
    } else if (!state.instanceExists(kind, static_cast<unsigned short>(instance))) {
        writeText(connection, registrationRefused());
        return;
    }
    const auto number = static_cast<unsigned short>(instance);
    writeText(connection, registrationAccepted(number));
    // onMessage and onName compare with or act on this registration, so it has to hold the number
    // just assigned, not the one requested.
    connection.setRegistration(uiid, number);

    ServerConnectionState* target = &connection;
    const Status status = state.registerListener(
        kind, number,
        [this, target](unsigned short u, unsigned short i, unsigned short k, double v) {
            const Message message{u, i, k, v};
            transport.write(*target, &message, sizeof message);
        },
        [this, target](char* name, unsigned long length) {
            // A name travels as two writes: a Message whose value is the byte count, then the
            // bytes themselves. For "Lead" the count is 5 because the terminating zero is
            // included. The order matters, since the reader needs the count first.
            const Message message{target->uiid(), target->instance(), kKeyName, static_cast<double>(length)};
            transport.write(*target, &message, sizeof message);
            transport.write(*target, name, length);
        },
        connection.identity());
    if (status != Status::Success)
        consoleLine("SERVER: Cpp Listener state creation/access failed");
    else
        attached(uiid, number);
}

// Completes the upgrade and replays the current state to the page. Unlike the plug-in route, it
// creates no instance: a number that does not exist is still upgraded, but gets no listener and no
// values.
void ServerProtocol::registerWebsocket(ServerConnectionState& connection, const std::string& key,
                                       unsigned short uiid, unsigned short instance)
{
    consoleLine("Upgrading to WebSocket");
    const std::string answer = WebSocketHandshake::upgradeAnswer(key.c_str());
    connection.becomePage();
    connection.setRegistration(uiid, instance);
    // The upgrade answer must be queued before sendState below, which writes WebSocket frames
    // through the new listener. Frames sent ahead of the answer would break the handshake.
    writeText(connection, answer);

    ServerConnectionState* target = &connection;
    const UIID kind = static_cast<UIID>(uiid);
    const Status status = state.registerListener(
        kind, instance,
        [this, target](unsigned short u, unsigned short i, unsigned short k, double v) {
            WebSocketFrame frame(u, i, k, v);
            transport.write(*target, frame.getBuffer(), WebSocketFrame::kSize);
        },
        [](char*, unsigned long) {}, connection.identity());
    if (status != Status::Success)
        consoleLine("Listener registration failed");
    else
        attached(uiid, instance);
    // Replays to this connection's identity only; other listeners of the instance hear nothing.
    state.sendState(kind, instance, connection.identity());
}

void ServerProtocol::onMessage(ServerConnectionState& connection, const Message& message)
{
    // Rejects numbers beyond the enumeration before the cast to UIID below.
    if (message.uiid > static_cast<unsigned short>(UIID::None))
        return;
    // Names come only from plug-ins, as raw bytes; a connection acts only on
    // what it registered for.
    if (message.key == kKeyName || message.uiid != connection.uiid() ||
        message.instanceId != connection.instance())
        return;
    const UIID kind = static_cast<UIID>(message.uiid);
    // Handled before the finite check because the value of a state request is not used.
    if (message.key == kKeyRequestState) {
        state.sendState(kind, message.instanceId, connection.identity());
        return;
    }
    if (!std::isfinite(message.value))
        return;
    // A time stamp is kept in this object and returns early, so it neither enters a property table
    // nor reaches listeners.
    if (message.key == kKeyTimestamp) {
        timestampValue = message.value;
        timestampTime = std::chrono::steady_clock::now();
        return;
    }
    // On success the change goes to every listener of the instance, including the connection that
    // sent it.
    const Status status = state.updateState(kind, message.instanceId, message.key, message.value);
    if (status == Status::NoState) {
        consoleLine("SERVER: The state has not been initialized");
    } else if (status == Status::NoProperty) {
        std::ostringstream line;
        line << "SERVER: no prop exists for uiid : " << message.uiid << " Property ID " << message.key
             << " Value " << message.value;
        consoleLine(line.str());
    }
}

void ServerProtocol::onName(ServerConnectionState& connection, const char* name)
{
    // The instance comes from the connection's own registration, so a plug-in can rename only what
    // it registered for.
    if (connection.mode() == ServerConnectionState::Mode::Plugin)
        state.setName(static_cast<UIID>(connection.uiid()), connection.instance(), name);
}

void ServerProtocol::onCloseRequest(ServerConnectionState& connection) { transport.close(connection); }

void ServerProtocol::onPing(ServerConnectionState& connection, const unsigned char* payload, std::size_t length)
{
    // A pong with the ping's payload, unmasked as every server frame.
    std::string pong(1, static_cast<char>(0x8A));
    // Lengths up to 125 fit in the second header byte. Above that, the byte is 126 and the length
    // follows in two bytes, high byte first: 300 becomes 0x01 0x2C.
    if (length <= 125) {
        pong += static_cast<char>(length);
    } else {
        pong += static_cast<char>(126);
        pong += static_cast<char>((length >> 8) & 0xFF);
        pong += static_cast<char>(length & 0xFF);
    }
    pong.append(reinterpret_cast<const char*>(payload), length);
    writeText(connection, pong);
}

void ServerProtocol::requestHTTPResource(const std::string& target, ServerConnectionState& connection)
{
    PathParser parsed;
    parsed.parse(target.data(), target.size());
    const char* type = contentTypeFor(target);
    const bool html = std::strcmp(type, kContentHTML) == 0;

    std::string name = target;
    const std::size_t pageEnd = target.find(".html");
    // Cuts the query off the file name. In "/control.html?idx=3" the match is at 8, so 13
    // characters remain: "/control.html".
    if (html && pageEnd != std::string::npos)
        name = target.substr(0, pageEnd + 5);

    // A page is read whole to fill its placeholders; any other file is read
    // from disk only as the peer takes it.
    ResourceManager::Resource page;
    ResourceManager::OpenFile file;
    if (html)
        page = files.load(name);
    else
        file = files.open(name);
    // Read before page or file is moved into the answer below. Zero stands for a missing file as
    // well as an empty one, and both close the connection without a response.
    const std::size_t size = html ? page.size : file.size();
    if (size == 0) {
        consoleLine("Resource Not Found");
        transport.close(connection);
        return;
    }
    // Placeholders are filled inside the loaded buffer, whose size does not change, so the
    // Content-Length taken from size still matches.
    if (html && !editHTMLResponse(page.data.get(), page.size, parsed)) {
        transport.close(connection);
        return;
    }
    std::string header = "HTTP/1.1 200 OK\r\nContent-Type: ";
    header += type;
    // No other site may frame these pages, browsers take the type as given,
    // and the connection ends after the file.
    header += "; charset=UTF-8\r\nAccept-Ranges: bytes\r\nX-Frame-Options: DENY\r\nX-Content-Type-Options: nosniff\r\n"
              "Content-Security-Policy: frame-ancestors 'none'\r\nConnection: close\r\nContent-Length: ";
    header += std::to_string(size);
    header += "\r\n\r\n";
    // One file per connection: the answer closes it.
    if (html)
        transport.answer(connection, FileAnswer(std::move(header), std::move(page)));
    else
        transport.answer(connection, FileAnswer(std::move(header), std::move(file)));
}

bool ServerProtocol::editHTMLResponse(char* page, std::size_t size, const PathParser& target)
{
    const UIID kind = kindOfPageObject(target.object);
    unsigned short instance = kNoInstance;
    const auto idx = target.query.find("idx");
    if (idx != target.query.end()) {
        int number = 0;
        try {
            number = std::stoi(idx->second, nullptr, 10);
        } catch (const std::exception&) {
            return false;
        }
        instance = static_cast<unsigned short>(number);
        // An explicit "idx" must name an instance that is already there; it never creates one.
        if (!state.instanceExists(kind, instance))
            return false;
    } else {
        instance = instanceForPage(kind);
    }
    fillPagePlaceholders(page, size, instance, SpatialiserVersion, serverAddress);
    return true;
}

// A page requested without "idx" gets a new instance, but only one such
// instance per kind is outstanding until something attaches to it: further
// requests get the same number (made again if it was dropped meanwhile), so
// page requests alone cannot use up the instance numbers.
unsigned short ServerProtocol::instanceForPage(UIID uiid)
{
    const auto kind = static_cast<unsigned>(uiid);
    // Keeps the index inside pageInstance. registerInstance refuses these kinds too, so the page
    // gets kNoInstance.
    if (kind >= 4)
        return state.registerInstance(uiid);
    // A reference, so the assignment below updates the stored entry. Say the first request makes
    // instance 0: the second gets 0 again, and once a connection attaches to 0 the entry returns
    // to -1 and the next request makes 1.
    int& pending = pageInstance[kind];
    if (pending >= 0) {
        const auto number = static_cast<unsigned short>(pending);
        if (state.instanceExists(uiid, number) || state.registerInstance(uiid, number))
            return number;
    }
    const unsigned short number = state.registerInstance(uiid);
    // Running out of numbers is stored as -1, so kNoInstance is never taken for an outstanding
    // instance.
    pending = number == kNoInstance ? -1 : number;
    return number;
}

void ServerProtocol::attached(unsigned short uiid, unsigned short instance)
{
    // Only the outstanding number clears the entry. Attaching to some other instance of the kind
    // leaves it waiting.
    if (uiid < 4 && pageInstance[uiid] == instance)
        pageInstance[uiid] = -1;
}

} // namespace UI
} // namespace ZEV
