// The UI server's relay on loopback with eight plug-ins and eight pages on
// one instance: latency of one change until every peer has it (p50, p99),
// and throughput with all sixteen sending at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "ui_server/UIPeers.h"

using namespace UIPeers;

namespace {

// Members are destroyed in reverse order, so the pages and plug-ins go before the server they are
// connected to.
struct Setup {
    std::unique_ptr<TestServer> server;
    PluginPeer* owner = nullptr;
    std::vector<std::unique_ptr<PluginPeer>> plugins;
    std::vector<std::unique_ptr<PagePeer>> pages;

    explicit Setup(int each)
    {
        // The server's console lines (start, registrations) go nowhere.
        std::fflush(stdout);
        // Keeps a duplicate of standard output so it can be put back at the end; the flush above
        // sends earlier text to its real destination first.
        const int saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        server = std::make_unique<TestServer>();
        for (int i = 0; i < each; ++i) {
            plugins.push_back(std::make_unique<PluginPeer>(server->port));
            plugins.back()->registerFor(1, i == 0 ? 65535 : 0);
        }
        for (int i = 0; i < each; ++i) {
            pages.push_back(std::make_unique<PagePeer>(server->port));
            pages.back()->upgrade("/controller/ws?ui=1&idx=0", server->port);
            // Each page reads the 23 records that follow its upgrade. Any left unread would later
            // be taken for the change being timed, so this number must match what the server
            // sends.
            for (int k = 0; k < 23; ++k)
                pages.back()->receiveRecord();
        }
        // Flushed while descriptor 1 still points to /dev/null; text left in the buffer would
        // otherwise show up after the restore.
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        ::close(null);
    }
};

// Sorts its own copy and truncates the index: for 10000 values and p = 0.99, 0.99 x 9999 gives
// index 9899, with 100 values above it. Needs at least one value.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

void BM_RelayLatency(benchmark::State& state)
{
    Setup setup(8);
    std::vector<double> micros;
    double value = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        setup.plugins[0]->sendRecord({1, 0, 12, ++value});
        // The sender is among these peers, so its own echo is awaited too. Reading in turn is
        // fine: the clock stops only once the slowest peer has the record.
        for (auto& p : setup.plugins)
            p->receiveRecord();
        for (auto& p : setup.pages)
            p->receiveRecord();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        micros.push_back(us);
        state.SetIterationTime(us * 1e-6);
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK(BM_RelayLatency)->UseManualTime()->Iterations(10000);

// Every peer sends `count` changes of its own key while reading everything;
// items are deliveries (each change reaches all sixteen peers).
void BM_RelayThroughput(benchmark::State& state)
{
    Setup setup(8);
    const int count = 2000;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        const int peers = 16;
        for (int i = 0; i < peers; ++i) {
            threads.emplace_back([&, i] {
                TcpPeer& peer = i < 8 ? static_cast<TcpPeer&>(*setup.plugins[i]) : *setup.pages[i - 8];
                // A record is three 16-bit fields and a double, 14 bytes; pages receive it with a
                // two-byte WebSocket header in front.
                const std::size_t unit = i < 8 ? 14 : 16;
                std::string out;
                for (int v = 0; v < count; ++v) {
                    const Record r {1, 0, static_cast<uint16_t>(5 + i), static_cast<double>(v)};
                    out += i < 8 ? r.bytes() : clientFrame(2, r.bytes());
                }
                // 14 x 2000 x 16 = 448000 bytes for a plug-in and 512000 for a page. Reading
                // exactly this much leaves nothing over for the next iteration, which uses the
                // same connections.
                const std::size_t expected = unit * count * peers;
                std::size_t sent = 0, heard = 0;
                char chunk[65536];
                while (heard < expected) {
                    // Asks for POLLOUT only while data remains; an idle socket is nearly always
                    // writable, and poll would return at once and spin.
                    pollfd p {peer.descriptor(), static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
                    if (::poll(&p, 1, 1000) <= 0)
                        break;
                    if (p.revents & POLLOUT) {
                        // Sends at most 4096 bytes per turn and never blocks, so reading goes on
                        // and the peers cannot stall one another with full buffers.
                        const ssize_t n = ::send(peer.descriptor(), out.data() + sent,
                                                 std::min<std::size_t>(out.size() - sent, 4096),
                                                 MSG_NOSIGNAL | MSG_DONTWAIT);
                        if (n > 0)
                            sent += static_cast<std::size_t>(n);
                    }
                    if (p.revents & POLLIN) {
                        const ssize_t n = ::recv(peer.descriptor(), chunk, sizeof chunk, MSG_DONTWAIT);
                        if (n <= 0)
                            break;
                        heard += static_cast<std::size_t>(n);
                    }
                }
            });
        }
        for (auto& t : threads)
            t.join();
    }
    // 16 senders x 16 receivers x 2000 changes make 512000 deliveries per iteration.
    state.SetItemsProcessed(state.iterations() * 16 * 16 * count);
}
BENCHMARK(BM_RelayThroughput)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
