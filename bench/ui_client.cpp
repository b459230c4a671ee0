// The UI client: round trip of a change through the real server back to the
// sender (p50, p99), and the cost of one send() while several threads keep
// the queue busy (p50, p99.9).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <vector>

#include "shell/UIClient.h"
#include "ui_server/UIPeers.h"

using namespace UIPeers;
using ZEV::UI::IClient;
using ZEV::UI::Status;

namespace {

// The server and one client, with the server's console lines sent nowhere.
struct Link {
    std::unique_ptr<TestServer> server;
    std::unique_ptr<IClient> client;
    std::atomic<double> lastValue {-1.0};

    Link()
    {
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        server = std::make_unique<TestServer>();
        ZEV::UI::EventHandler handler;
        handler.onMessage = [this](ZEV::UI::Message* m) { lastValue.store(m->value); };
        client = IClient::createClient("127.0.0.1", server->port, handler, ZEV::UI::UIID::Spatialiser);
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        ::close(null);
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

void BM_ClientRoundTrip(benchmark::State& state)
{
    Link link;
    std::vector<double> micros;
    double value = 0;
    for (auto _ : state) {
        ++value;
        const auto start = Clock::now();
        link.client->send(5, value);
        while (link.lastValue.load() != value)
            ; // the echo arrives on the I/O thread
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        micros.push_back(us);
        state.SetIterationTime(us * 1e-6);
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK(BM_ClientRoundTrip)->UseManualTime()->Iterations(10000);

// Each thread times its own send() calls, refused ones (queue full) too;
// the percentiles are averaged over the four threads.
void BM_SendCostBusyQueue(benchmark::State& state)
{
    static Link* link = nullptr;
    if (state.thread_index() == 0 && link == nullptr)
        link = new Link; // kept: the client lives as long as the process
    std::vector<double> mine;
    mine.reserve(200000);
    const auto key = static_cast<unsigned short>(5 + state.thread_index());
    double v = 0;
    int refused = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const Status s = link->client->send(key, ++v);
        mine.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        refused += s != Status::Success;
    }
    state.counters["refused"] = benchmark::Counter(refused, benchmark::Counter::kAvgThreads);
    state.counters["p50_ns"] = benchmark::Counter(percentile(mine, 0.50), benchmark::Counter::kAvgThreads);
    state.counters["p999_ns"] = benchmark::Counter(percentile(mine, 0.999), benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_SendCostBusyQueue)->Threads(4)->Iterations(100000)->UseRealTime();

} // namespace
