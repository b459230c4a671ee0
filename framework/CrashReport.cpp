/*
 * Turns a crash log into a JSON event and posts it. crashReportJson demangles the log text and
 * adds a second copy without run-dependent addresses; postCrashReport sends the finished string if
 * isAcceptedCrashEndpoint allows the address. deviceIdentifier and hideHomeFolder are separate
 * helpers whose results the caller has to put into the event or text. The functions share no
 * mutable state.
 */
#include "CrashReport.h"

#include <re2/re2.h>

#include <cxxabi.h>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace ZEV {
namespace {

// A symbol in a Linux backtrace line: "lib.so(_ZN3ZEV4TestEv+0x1a) [0x7f...]"
// gives "_ZN3ZEV4TestEv"; the offset and brackets are not part of it.
const char* const kSymbolPattern = R"((_[^\s()+\[\]]+))";
// Run-dependent addresses: " 0x7f12...", and "[0x7f12...]" as Linux writes
// it after a frame (with or without a blank before it).
const char* const kAddressPattern = R"((?: ?\[0x[0-9a-fA-F]+\]| 0x[0-9a-fA-F]+))";

// Gives "ZEV::Test()" for "_ZN3ZEV4TestEv". A name that is not a mangled one, such as "_start",
// sets a non-zero status and comes back unchanged.
std::string demangle(const std::string& symbol)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free, not
    // delete.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    if (status != 0 || name == nullptr)
        return symbol;
    return name.get();
}

juce::String randomIdentifier()
{
    juce::BigInteger bits;
    bits.setRange(0, 100, false);
    std::ifstream random("/dev/urandom", std::ios::binary);
    // 13 bytes are 104 bits, the smallest whole number of bytes that covers the 100 used; the last
    // four bits are ignored.
    unsigned char bytes[13] {};
    if (random.read(reinterpret_cast<char*>(bytes), sizeof(bytes))) {
        for (int bit = 0; bit < 100; ++bit)
            bits.setBit(bit, ((bytes[bit / 8] >> (bit % 8)) & 1) != 0);
    } else {
        juce::Random generator;
        generator.fillBitsRandomly(bits, 0, 100);
    }
    // 100 bits make at most 25 hex digits. Leading zeros are not written, so an identifier can be
    // shorter, and deviceIdentifier checks for an upper limit only.
    return bits.toString(16, 1);
}

} // namespace

juce::String demangleStackText(const juce::String& text)
{
    static const re2::RE2 symbol(kSymbolPattern);
    // rest and match are views into this string, so it must outlive the loop and stay unmodified.
    std::string const input = text.toStdString();
    re2::StringPiece rest(input);
    re2::StringPiece match;
    std::string out;
    out.reserve(input.size());
    // PartialMatch does not advance rest, so the loop removes the text up to the end of each match
    // itself. The pattern needs at least two characters, so every pass makes progress. It also
    // hits "_lib.so" in "my_lib.so", which demangle leaves as it is.
    while (re2::RE2::PartialMatch(rest, symbol, &match)) {
        out.append(rest.data(), static_cast<size_t>(match.data() - rest.data()));
        out += demangle(std::string(match.data(), match.size()));
        rest.remove_prefix(static_cast<size_t>(match.data() + match.size() - rest.data()));
    }
    out.append(rest.data(), rest.size());
    return juce::String::fromUTF8(out.c_str(), static_cast<int>(out.size()));
}

// Makes logs of the same crash comparable between runs: "f+0x1a [0x7f12]" becomes "f+0x1a". The
// offset stays because it follows a plus sign, not a blank or bracket.
juce::String normaliseStackText(const juce::String& text)
{
    static const re2::RE2 address(kAddressPattern);
    std::string out = text.toStdString();
    re2::RE2::GlobalReplace(&out, address, "");
    return juce::String::fromUTF8(out.c_str(), static_cast<int>(out.size()));
}

juce::String hideHomeFolder(const juce::String& text, const juce::String& home)
{
    // With home "/home/user/" the path "/home/user/x.log" becomes "~/x.log"; the slash is trimmed
    // so that it survives the replacement. A home of "/" trims to nothing and leaves the text
    // alone.
    juce::String const folder = home.trimCharactersAtEnd("/");
    if (folder.isEmpty())
        return text;
    return text.replace(folder, "~");
}

juce::String deviceIdentifier(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/')
        return {};
    juce::File const file(juce::String::fromUTF8(folder.c_str()) + "/deviceId");
    juce::String const stored = file.loadFileAsString().trim();
    // Anything that randomIdentifier could not have written, such as an empty or damaged file, is
    // replaced by a fresh identifier.
    if (stored.isNotEmpty() && stored.length() <= 25 && stored.containsOnly("0123456789abcdef"))
        return stored;
    juce::String const fresh = randomIdentifier();
    // If the identifier cannot be stored, the result is empty, since the next run would not find
    // the same one again.
    if (!file.getParentDirectory().createDirectory() || !file.replaceWithText(fresh, false, false, nullptr))
        return {};
    return fresh;
}

juce::String crashReportJson(const CrashReportEvent& event)
{
    juce::String const stacktrace = demangleStackText(event.logText);

    // DynamicObject is reference-counted: each raw pointer is owned once it is wrapped in a
    // juce::var below, so none is deleted here.
    auto* extra = new juce::DynamicObject();
    extra->setProperty("os", juce::SystemStats::getOperatingSystemName());
    extra->setProperty("os_version", juce::SystemStats::getDeviceDescription());
    extra->setProperty("is_64_bit_os", juce::SystemStats::isOperatingSystem64Bit());
    extra->setProperty("version", event.module.version);
    extra->setProperty("git_hash", event.gitHash);
    extra->setProperty("daw", event.daw);
    extra->setProperty("stacktrace", stacktrace);
    extra->setProperty("stacktrace_normalized", normaliseStackText(stacktrace));

    auto* data = new juce::DynamicObject();
    data->setProperty("name", "orvanix_crash");
    data->setProperty("time", event.timeMs);
    data->setProperty("module", event.module.name);
    data->setProperty("extra", juce::var(extra));

    auto* top = new juce::DynamicObject();
    top->setProperty("app_id", event.appId);
    top->setProperty("app_ver", event.module.version);
    top->setProperty("time", event.timeMs);
    top->setProperty("session_id", event.sessionId);
    top->setProperty("seq", 1);
    top->setProperty("log_type", "client_event");
    top->setProperty("device_id", event.deviceId);
    // The event is wrapped in an array of one element, so "data" is a JSON list.
    top->setProperty("data", juce::var(juce::Array<juce::var> { juce::var(data) }));
    return juce::JSON::toString(juce::var(top), false, 20);
}

bool isAcceptedCrashEndpoint(const juce::String& baseUrl)
{
    juce::URL const url(baseUrl);
    if (baseUrl.isEmpty() || !url.isWellFormed())
        return false;
    // The request carries the API key and client token, so plain http is allowed only to this
    // machine.
    juce::String const scheme = url.getScheme();
    if (scheme == "https")
        return url.getDomain().isNotEmpty();
    juce::String const host = url.getDomain();
    return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

// Returns the HTTP status, which may be an error status, or 0 when the address is refused, no
// stream opens, cancel is set or the deadline passes. The caller has to judge the status.
int postCrashReport(const CrashReportSettings& settings, const juce::String& json, int deadlineMs,
                    const std::atomic<bool>& cancel)
{
    if (!isAcceptedCrashEndpoint(settings.baseUrl))
        return 0;
    auto const deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(deadlineMs);
    // With inPostData the parameters, keys included, travel in the request body and not in the
    // address.
    juce::URL const url = juce::URL(settings.baseUrl)
                              .getChildURL("logging_client_events")
                              .withParameter("api_key", settings.apiKey)
                              .withParameter("client_token", settings.clientToken)
                              .withParameter("message", json);
    int status = 0;
    // No redirects: one could lead away from https.
    auto stream = url.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inPostData)
                                            .withConnectionTimeoutMs(3000)
                                            .withNumRedirectsToFollow(0)
                                            .withStatusCode(&status));
    if (stream == nullptr)
        return 0;
    char buffer[4096];
    // The response body is read and discarded. cancel and the deadline are looked at between
    // reads, and a failed read ends the loop with the status already received.
    while (!stream->isExhausted()) {
        if (cancel.load() || juce::Time::getMillisecondCounter() > deadline)
            return 0;
        if (stream->read(buffer, sizeof(buffer)) <= 0)
            break;
    }
    return status;
}

} // namespace ZEV
