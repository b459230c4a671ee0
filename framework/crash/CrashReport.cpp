/*
 * Turns the text of a crash log into a JSON event and sends it to the logging service.
 * crashReportJson demangles the stack text first and derives the address-free copy from that
 * result, so the two versions of one report differ only in their addresses. It does not hide the
 * home folder itself: the event's text must have gone through hideHomeFolder before.
 * postCrashReport then blocks its thread while a TransferWatch bounds the request. The one thing
 * kept between runs is the identifier in the "deviceId" file.
 */
#include "framework/crash/CrashReport.h"

#include "framework/transfer/TransferWatch.h"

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

// The service must answer a connection, and send its next data, within this.
const int kConnectionTimeoutMs = 3000;

// Gives the symbol back unchanged when it is no valid C++ name, so a C symbol such as "_start"
// stays readable in the log.
std::string demangle(const std::string& symbol)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    if (status != 0 || name == nullptr)
        return symbol;
    return name.get();
}

// 100 bits make at most 25 hex digits. Leading zeros are not written, so the text can be shorter.
juce::String randomIdentifier()
{
    juce::BigInteger bits;
    bits.setRange(0, 100, false);
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[13] {};
    if (random.read(reinterpret_cast<char*>(bytes), sizeof(bytes))) {
        // 13 bytes hold 104 bits. The last one used is bit 99, which is bit 3 of byte 12; the
        // upper four bits of that byte are ignored.
        for (int bit = 0; bit < 100; ++bit)
            bits.setBit(bit, ((bytes[bit / 8] >> (bit % 8)) & 1) != 0);
    } else {
        // Without a readable /dev/urandom the bits come from JUCE's generator, so there is still
        // an identifier.
        juce::Random generator;
        generator.fillBitsRandomly(bits, 0, 100);
    }
    return bits.toString(16, 1);
}

} // namespace

juce::String demangleStackText(const juce::String& text)
{
    static const re2::RE2 symbol(kSymbolPattern);
    std::string const input = text.toStdString();
    re2::StringPiece rest(input);
    re2::StringPiece match;
    std::string out;
    out.reserve(input.size());
    // match points into input, as rest does, so pointer differences give the lengths. For
    // "lib.so(_Z3foov+0x1a)" the pass appends "lib.so(" and "foo()", then leaves "+0x1a)" in rest
    // for the append after the loop. A match has at least two characters, so rest shrinks with
    // each pass, and demangled text is never searched again.
    while (re2::RE2::PartialMatch(rest, symbol, &match)) {
        out.append(rest.data(), static_cast<size_t>(match.data() - rest.data()));
        out += demangle(std::string(match.data(), match.size()));
        rest.remove_prefix(static_cast<size_t>(match.data() + match.size() - rest.data()));
    }
    out.append(rest.data(), rest.size());
    return juce::String::fromUTF8(out.c_str(), static_cast<int>(out.size()));
}

// Offsets within a function stay, as no blank comes before them: "(foo()+0x1a) [0x7f12]" becomes
// "(foo()+0x1a)". Frames from different runs can then be compared as text.
juce::String normaliseStackText(const juce::String& text)
{
    static const re2::RE2 address(kAddressPattern);
    std::string out = text.toStdString();
    re2::RE2::GlobalReplace(&out, address, "");
    return juce::String::fromUTF8(out.c_str(), static_cast<int>(out.size()));
}

juce::String hideHomeFolder(const juce::String& text, const juce::String& home)
{
    // Trimming turns "/" into an empty text, so one check covers both a missing home and the root.
    // "/home/a/" becomes "/home/a", and "/home/a/x.so" then reads "~/x.so".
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
    // Accepts just the form randomIdentifier writes. An empty, longer or otherwise different
    // content is replaced by a new identifier.
    if (stored.isNotEmpty() && stored.length() <= 25 && stored.containsOnly("0123456789abcdef"))
        return stored;
    juce::String const fresh = randomIdentifier();
    // An identifier that could not be stored is not handed out, since the next run would make a
    // different one.
    if (!file.getParentDirectory().createDirectory() || !file.replaceWithText(fresh, false, false, nullptr))
        return {};
    return fresh;
}

juce::String crashReportJson(const CrashReportEvent& event)
{
    juce::String const stacktrace = demangleStackText(event.logText);

    // DynamicObject is reference-counted: the juce::var wrapped around each of these raw pointers
    // further down takes over its lifetime.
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
    // The service's "data" is an array, here with a single event.
    top->setProperty("data", juce::var(juce::Array<juce::var> { juce::var(data) }));
    return juce::JSON::toString(juce::var(top), false, 20);
}

int postCrashReport(const CrashReportSettings& settings, const juce::String& json, int deadlineMs,
                    const std::atomic<bool>& cancel, AddressRule rule)
{
    juce::URL const url = juce::URL(settings.baseUrl)
                              .getChildURL("logging_client_events")
                              .withParameter("api_key", settings.apiKey)
                              .withParameter("client_token", settings.clientToken)
                              .withParameter("message", json);
    // Both the address as configured and as JUCE hands it on.
    if (!isAcceptedTransferAddress(settings.baseUrl, rule) || !isAcceptedTransferAddress(url.toString(false), rule))
        return 0;
    // true sends the parameters as the body of a POST instead of in the address.
    juce::WebInputStream stream(url, true);
    // No redirects: one could lead away from https.
    stream.withConnectionTimeout(kConnectionTimeoutMs).withNumRedirectsToFollow(0);
    // Declared after stream and so destroyed before it, while the stream it watches still exists.
    TransferWatch watch(stream, [&cancel] { return cancel.load(); }, { deadlineMs, kConnectionTimeoutMs });
    if (!stream.connect(nullptr))
        return 0;
    char buffer[4096];
    // The answer's body is read to its end and dropped; each block only tells the watch that the
    // service is still sending.
    while (!stream.isExhausted()) {
        if (stream.read(buffer, sizeof(buffer)) <= 0)
            break;
        watch.dataArrived();
    }
    // A transfer ended by the watch can look like a normal end of data, so its outcome decides
    // before the status code is used.
    if (watch.outcome() != TransferWatch::Outcome::running)
        return 0;
    return stream.getStatusCode();
}

} // namespace ZEV
