// Costs of the UI building blocks on their hot paths.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "shell/FrameParser.h"
#include "shell/MPMCQ.h"
#include "shell/Project.h"
#include "shell/SPSCQ.h"
#include "shell/StateManager.h"
#include "shell/TPool.h"
#include "shell/UIMessage.h"
#include "shell/WebSocketHandshake.h"

namespace {

void BM_MPMCQ_EnqueueDequeue(benchmark::State& state)
{
    auto q = std::make_unique<ZEV::MPMCQ<ZEV::UI::Message, 128>>(128);
    double sum = 0;
    for (auto _ : state) {
        // Each message is taken out before the next goes in, so this measures the uncontended path
        // with at most one message queued.
        q->enqueue([](ZEV::UI::Message& m) { m = {3, 0, 5, 1.0}; });
        q->dequeue([&](ZEV::UI::Message& m) { sum += m.value; });
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MPMCQ_EnqueueDequeue);

// Producers and consumers on separate threads; counts completed transfers
// (refused enqueues and empty dequeues are not counted).
void BM_MPMCQ_Contended(benchmark::State& state)
{
    // Initialisation of a local static is thread-safe, so one thread builds the queue and the
    // others wait for it. Messages left over when a run ends are still queued when the next one
    // starts.
    static auto* q = new ZEV::MPMCQ<ZEV::UI::Message, 1024>(1024); // shared by the threads, kept
    // Even thread indices produce and odd ones consume: one of each with two threads, two of each
    // with four.
    const bool producer = state.thread_index() % 2 == 0;
    double sum = 0;
    int64_t done = 0;
    for (auto _ : state) {
        if (producer)
            done += q->enqueue([](ZEV::UI::Message& m) { m = {3, 0, 5, 1.0}; });
        else
            done += q->dequeue([&](ZEV::UI::Message& m) { sum += m.value; });
    }
    benchmark::DoNotOptimize(sum);
    // Only consumers report, since a message counted at both ends would double the transfer rate.
    if (!producer)
        state.SetItemsProcessed(done);
}
BENCHMARK(BM_MPMCQ_Contended)->Threads(2)->Threads(4)->UseRealTime();

void BM_SPSCQ_PushPop(benchmark::State& state)
{
    ZEV::SPSCQ<int, 10> ring;
    int sum = 0;
    for (auto _ : state) {
        ring.push([](int& v) { v = 1; });
        ring.pop([&](int& v) { sum += v; });
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SPSCQ_PushPop);

void BM_TPool_AcquireRelease(benchmark::State& state)
{
    struct Connection {
        char buffer[1024];
    };
    // 256 connections of 1024 bytes come to 256 KiB, so the pool is put on the heap and not on the
    // stack.
    auto pool = std::make_unique<ZEV::TPool<Connection, 256>>();
    for (auto _ : state) {
        Connection* c = pool->acquire();
        benchmark::DoNotOptimize(c);
        // Releasing in the same iteration keeps a single connection out at a time, so the pool
        // cannot run dry.
        pool->release(c);
    }
}
BENCHMARK(BM_TPool_AcquireRelease);

void BM_FrameParser_MaskedMessage(benchmark::State& state)
{
    // Six bytes are given and the language sets the other fourteen to zero.
    unsigned char frame[20] = {0x82, 0x8E, 0x37, 0xFA, 0x21, 0x3D};
    unsigned char copy[20];
    double sum = 0;
    for (auto _ : state) {
        // parse gets a writable buffer, so every iteration starts from a fresh copy and does not
        // depend on what the last call left there.
        std::memcpy(copy, frame, sizeof frame);
        ZEV::FrameParser::parse(copy, sizeof copy, [&](unsigned char* p, unsigned long long, ZEV::FrameParser::DataType) {
            double v;
            // The value starts at offset 6, which need not be aligned for a double, hence memcpy
            // and not a cast. It ends at byte 14 of the payload.
            std::memcpy(&v, p + 6, 8);
            sum += v;
        });
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FrameParser_MaskedMessage);

void BM_WebSocketHandshake_Generate(benchmark::State& state)
{
    // The accept value is a 20-byte SHA-1 digest in Base64, which takes 28 characters; the last
    // byte is for the terminator.
    char out[29] = {};
    for (auto _ : state) {
        ZEV::WebSocketHandshake::generate("dGhlIHNhbXBsZSBub25jZQ==", out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WebSocketHandshake_Generate);

void BM_StateManager_UpdateTwoListeners(benchmark::State& state)
{
    ZEV::UI::StateManager manager;
    manager.registerInstance(ZEV::UI::UIID::Spatialiser);
    double sum = 0;
    auto listener = [&](unsigned short, unsigned short, unsigned short, double v) { sum += v; };
    manager.registerListener(ZEV::UI::UIID::Spatialiser, 0, listener, {}, 1);
    manager.registerListener(ZEV::UI::UIID::Spatialiser, 0, listener, {}, 2);
    for (auto _ : state)
        manager.updateState(ZEV::UI::UIID::Spatialiser, 0, 5, 1.0);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_StateManager_UpdateTwoListeners);

// One minute of seven sources moving at 60 events per second.
void BM_Project_RenderOneMinute(benchmark::State& state)
{
    ZEV::UI::Project project;
    // Logs 3600 x 7 = 25200 events before timing starts, with times rising from 0 to just under 60
    // s.
    for (int i = 0; i < 3600; ++i)
        for (uint16_t source = 0; source < 7; ++source)
            project.logEvent(ZEV::UI::UIID::Spatialiser, source, 5, i * 0.1, i / 60.0);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        // The callback learns the size, makes room and hands back the pointer, which is read after
        // resize because resizing can move the storage. The vector lives outside the loop, so
        // later rounds of the same size reuse its memory.
        project.renderEbml([&](uint8_t*& buffer, size_t size) {
            out.resize(size);
            buffer = out.data();
            return true;
        });
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_Project_RenderOneMinute)->Unit(benchmark::kMillisecond);

} // namespace
