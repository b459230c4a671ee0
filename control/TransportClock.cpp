/*
 * Turns the host's transport snapshots into a clock: each valid one becomes a sample position,
 * shifted back by the video frame offset, that goes out as an OSC message and into the shell. The
 * constructor binds the OSC source first and then advertises the port it really got. The frame
 * rate and frame offset are atomics shared with the getters and setters, so a tick works from its
 * own copy of the rate. The page hears of values that a tick changes through the key sender.
 */
#include "control/TransportClock.h"

#include "framework/zeroconf/OscServiceTypes.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace ZEV {
namespace Audio {

constexpr char TransportClock::kAddressPrefix[];
constexpr char TransportClock::kClockAddress[];

TransportClock::TransportClock(PluginShell& shellToDrive, KeySender sender, int port)
    : shell(shellToDrive)
    , sendKey(std::move(sender))
    , source(kAddressPrefix, port, OscSource::MessageCallback())
    , packetStream(packetBuffer.data(), packetBuffer.size())
{
    // Runs after the source is bound, because the service name and the record both carry
    // source.port, which may differ from the port asked for.
    registerService();
}

TransportClock::~TransportClock() = default;

void TransportClock::send(unsigned short key, double value)
{
    // Calling an empty std::function would throw, so a clock built without a sender just drops the
    // key.
    if (sendKey)
        sendKey(key, value);
}

void TransportClock::registerService()
{
    // Zero-filled and passed one byte short, so the name stays terminated even if gethostname cuts
    // it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    const std::string name = serviceName(host, source.port);
    // Helmix never processes replies: the registration just lives as long as this clock.
    service = Zeroconf::registerService(0, 0, name.c_str(), kOscClockServiceType, nullptr, nullptr,
                                        htons(source.port), 0, nullptr, Zeroconf::RegisterRef::Callback());
    // A failed registration is only logged: ticks never look at the service.
    if (service == nullptr || service->handle() == nullptr)
        std::fprintf(stderr, "Helmix: the clock on port %u could not be advertised by DNS-SD\n",
                     static_cast<unsigned>(source.port));
}

std::string TransportClock::serviceName(std::string const& host, unsigned short port)
{
    const std::string prefix = "Helmix clock ";
    const std::string suffix = " " + std::to_string(port);
    // With port 6100 the prefix takes 13 bytes and the suffix 5, which leaves 45 of the 63 for the
    // host.
    const std::size_t room = kMaxServiceName - prefix.size() - suffix.size();
    std::size_t length = std::min(host.size(), room);
    // Never cut a UTF-8 sequence in two.
    if (length < host.size())
        while (length > 0 && (static_cast<unsigned char>(host[length]) & 0xC0) == 0x80)
            --length;
    return prefix + host.substr(0, length) + suffix;
}

float TransportClock::frameRateOfType(int type, float previous)
{
    // An absent type falls back to 25, while an unknown one keeps the rate in use. Every entry is
    // above zero, so tick() can divide by the result.
    switch (type) {
    case 0: return 23.976f;
    case 1: return 24.0f;
    case 2: return 25.0f;
    case 3: return 30000.0f / 1001.0f;
    case 4: return 30.0f;
    case 5: return 30000.0f / 1001.0f;
    case 6: return 30.0f;
    case 7: return 60.0f;
    case 8: return 59.94f;
    case PlayHeadSnapshot::kFrameRateAbsent: return 25.0f;
    default: return previous;
    }
}

void TransportClock::tick(PlayHeadSnapshot const& snapshot, bool useDawStartTime)
{
    if (snapshot.valid == 0)
        return;
    const float old = frameRate.load();
    const float rate = frameRateOfType(snapshot.frameRateType, old);
    frameRate.store(rate);
    // The host's start time replaces any offset set by hand, on every valid tick: an origin of 10
    // s at 25 frames per second gives 250 frames.
    if (useDawStartTime) {
        const double offset = static_cast<double>(rate) * snapshot.editOriginSeconds;
        frameOffset.store(offset);
        send(kKeyFrameOffset, offset);
    }
    // 50 frames at 25 per second are 2 s, or 96000 samples at 48 kHz, so host sample 480000 is
    // published as 384000.
    const float offsetSeconds = static_cast<float>(frameOffset.load()) / rate;
    const double shift = std::trunc(static_cast<double>(offsetSeconds) * snapshot.sampleRate);
    // An offset beyond any timeline (or not a number) gives no clock.
    constexpr double kLimit = 4.0e18;
    // The negated test also catches NaN, and the limit lies below the int64_t maximum, so the cast
    // that follows is defined.
    if (!(std::fabs(shift) < kLimit))
        return;
    const int64_t position = snapshot.timeInSamples - static_cast<int64_t>(shift);
    const int32_t sampleRate = static_cast<int32_t>(snapshot.sampleRate);

    // The stream is reused for each tick; without this the new message would be appended to the
    // last one.
    packetStream.Clear();
    packetStream << osc::BeginMessage(kClockAddress) << static_cast<osc::int64>(position)
                 << static_cast<osc::int32>(sampleRate) << osc::EndMessage;
    source.send(packetStream);

    shell.setFrameOffset(offsetSeconds);
    shell.setPlaybackTime(Duration { position, sampleRate });

    // The offset goes along with a new rate because the same number of frames now lasts a
    // different time.
    if (!(rate == old)) {
        send(kKeyFrameRate, static_cast<double>(rate));
        send(kKeyFrameOffset, frameOffset.load());
    }
}

} // namespace Audio
} // namespace ZEV
