// Helmix's clock tick with the publisher full: 32 subscribers (its cap) on
// loopback, each sent the 40-byte clock packet, plus the shell's playback
// time and frame offset. Reported as time per tick.
#include <benchmark/benchmark.h>

#ifndef ZEV_BENCH_NO_PLUGINS
#include "control/TransportClock.h"

#include <oscpack/ip/UdpSocket.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void HelmixClockTick(benchmark::State& state)
{
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    ZEV::Audio::TransportClock clock(*ZEV::PluginShell::get(), {});
    // Bound sockets, so every packet is delivered (and dropped once a buffer is full).
    std::vector<std::unique_ptr<UdpReceiveSocket>> subscribers;
    for (std::size_t i = 0; i < OscSource::kMaxSubscribers; ++i) {
        subscribers.push_back(std::make_unique<UdpReceiveSocket>(IpEndpointName("127.0.0.1", IpEndpointName::ANY_PORT)));
        clock.getSource().subscribe(IpEndpointName(127, 0, 0, 1, subscribers.back()->LocalEndpointFor(
                                                                      IpEndpointName(127, 0, 0, 1, 0)).port),
                                    OscSource::kMaxPeriod);
    }
    ZEV::Audio::PlayHeadSnapshot snapshot;
    snapshot.valid = 1;
    snapshot.sampleRate = 48000.0;
    snapshot.frameRateType = 2;
    clock.setFrameOffset(50.0);
    for (auto _ : state) {
        snapshot.timeInSamples += 800; // one 60 Hz tick at 48 kHz
        clock.tick(snapshot, false);
    }
    state.counters["subscribers"] = double(clock.getSource().cleanupSubscribers().size());
}

} // namespace

BENCHMARK(HelmixClockTick)->Unit(benchmark::kMicrosecond);
#endif
