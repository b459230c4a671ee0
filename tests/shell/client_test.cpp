// Clients and the shared engine objects: when initialise makes new ones,
// who is called with what, and when the shell lets everything go.
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Data = ZEV::PluginShellClient::Data;
using ZEV::PluginShell;
using ZEV::PluginShellClient;

// What one callback received.
struct Call {
    // These are owning pointers: a recorded call keeps its objects alive. A new object therefore
    // can't reuse the address of a recorded one, which makes the pointer comparisons below
    // reliable.
    std::shared_ptr<ZEV::SharedData> sharedData;
    std::shared_ptr<ZEV::Physics> physics;
    std::shared_ptr<ZEV::HeadlockData> headlockData;
    float sampleRate;
    int bufferSize;
    // Tells whether the callback ran on the thread that called initialise.
    std::thread::id thread;
};

// The callback captures this, so a recorder has to outlive its client. The tests declare it first
// for that reason.
struct Recorder {
    std::vector<Call> calls;
    PluginShellClient::Callback callback()
    {
        return [this](Data&& d) {
            calls.push_back({ std::move(d.sharedData), std::move(d.physics), std::move(d.headlockData), d.sampleRate,
                d.bufferSize, std::this_thread::get_id() });
        };
    }
};

bool sameObjects(Call const& a, Call const& b)
{
    return a.sharedData == b.sharedData && a.physics == b.physics && a.headlockData == b.headlockData;
}

// Not the opposite of sameObjects: if only some of the three were replaced, both functions return
// false.
bool allNew(Call const& a, Call const& b)
{
    return a.sharedData != b.sharedData && a.physics != b.physics && a.headlockData != b.headlockData;
}

TEST(ShellInitialise, CreatesOnlyWhenRateOrRaisedSizeChange)
{
    Recorder recorder;
    PluginShellClient client(PluginShell::get(), recorder.callback());
    // The shell is shared by the whole program. This holds because the last client to go in an
    // earlier test has reset it.
    ASSERT_TRUE(recorder.calls.empty()) << "no engine objects yet, so no call";

    // Each row builds on the one before. Sizes below 4096, including -1, are raised to 4096, and
    // objects are made anew only if the rate or the raised size differs from the previous row. So
    // 44100 with -1 after 44100 with 4095 creates nothing, as both become 4096.
    struct Row {
        float rate;
        int size;
        int expectedSize;
        bool creates;
    } const rows[] = {
        { 48000, 512, 4096, true }, // the first initialise always creates
        { 48000, 1024, 4096, false }, // 1024 is raised to 4096 as well
        { 48000, 8192, 8192, true },
        { 44100, 8192, 8192, true },
        { 44100, 4095, 4096, true },
        { 44100, -1, 4096, false },
        { 48000, -1, 4096, true },
        { 48000, 4096, 4096, false },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.size);
        std::size_t const before = recorder.calls.size();
        EXPECT_EQ(client.initialise(row.rate, row.size), 0);
        // The call is made even when nothing was created; clients then receive the same objects
        // again.
        ASSERT_EQ(recorder.calls.size(), before + 1) << "every initialise calls every client";
        Call const& call = recorder.calls.back();
        EXPECT_NE(call.sharedData, nullptr);
        EXPECT_NE(call.physics, nullptr);
        EXPECT_NE(call.headlockData, nullptr);
        EXPECT_EQ(call.sampleRate, row.rate);
        EXPECT_EQ(call.bufferSize, row.expectedSize);
        EXPECT_EQ(call.thread, std::this_thread::get_id());
        if (before > 0) {
            // Index before - 1 is the last call of the previous row, since each row adds exactly
            // one.
            Call const& previous = recorder.calls[before - 1];
            if (row.creates)
                EXPECT_TRUE(allNew(call, previous));
            else
                EXPECT_TRUE(sameObjects(call, previous));
        }
    }
}

TEST(ShellInitialise, BadRateFailsEveryTimeAndHandsNothingOver)
{
    Recorder recorder;
    PluginShellClient client(PluginShell::get(), recorder.callback());
    ASSERT_EQ(client.initialise(48000, 512), 0);
    // A copy, because later calls can make the vector reallocate.
    Call const good = recorder.calls.back();

    // A failed call records neither rate nor size: the same call again
    // fails again, and no client is ever handed missing objects.
    EXPECT_EQ(client.initialise(0, 512), -5);
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(client.initialise(0, 512), -5);
    EXPECT_EQ(client.initialise(0, 1000), -5);
    EXPECT_EQ(recorder.calls.size(), 1u);
    // Rates that are positive but far too high fail the same way, and repeating one shows that it
    // wasn't recorded as done.
    for (float rate : { 1e8f, 1e9f, 3e38f }) {
        EXPECT_EQ(client.initialise(rate, 512), -5) << rate;
        EXPECT_EQ(client.initialise(rate, 512), -5) << rate;
    }
    // An earlier initialise had succeeded, yet a client made now is not called: the failed calls
    // have left the shell without a set to hand over.
    Recorder late;
    PluginShellClient lateClient(PluginShell::get(), late.callback());
    EXPECT_TRUE(late.calls.empty()) << "no complete set of objects to hand over";

    // A rate that never equals itself always tries again, and fails.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(client.initialise(nan, 4096), -5);
    EXPECT_EQ(client.initialise(nan, 4096), -5);
    EXPECT_EQ(client.initialise(-44100, 4096), -5);
    EXPECT_EQ(recorder.calls.size(), 1u);

    EXPECT_EQ(client.initialise(48000, 512), 0);
    ASSERT_EQ(recorder.calls.size(), 2u);
    // The late client is served by an initialise made through another client.
    ASSERT_EQ(late.calls.size(), 1u);
    EXPECT_NE(late.calls.back().sharedData, nullptr);
    EXPECT_NE(late.calls.back().physics, nullptr);
    // Rate and size equal those of the first success, but the failures in between force new
    // objects.
    EXPECT_TRUE(allNew(recorder.calls.back(), good));
}

TEST(ShellClient, RegisteredAfterInitialiseIsCalledOnceBeforeItsConstructorReturns)
{
    Recorder first;
    PluginShellClient initialised(PluginShell::get(), first.callback());
    ASSERT_EQ(initialised.initialise(96000, 256), 0);

    Recorder late;
    PluginShellClient client(PluginShell::get(), late.callback());
    ASSERT_EQ(late.calls.size(), 1u);
    // Registration hands over the existing objects and creates none.
    EXPECT_TRUE(sameObjects(late.calls[0], first.calls.back()));
    EXPECT_EQ(late.calls[0].sampleRate, 96000.0f);
    EXPECT_EQ(late.calls[0].bufferSize, 4096);

    // Registering it again calls nothing.
    PluginShell::get()->registerClient(&client);
    // The client was registered by its constructor, so a second registration must neither add it
    // twice nor call it again.
    EXPECT_EQ(late.calls.size(), 1u);
    EXPECT_EQ(first.calls.size(), 1u);
}

TEST(ShellClient, CalledInRegistrationOrderAndEmptyCallbackIsHarmless)
{
    std::vector<int> order;
    PluginShellClient a(PluginShell::get(), [&](Data&&) { order.push_back(1); });
    // Placed between clients with callbacks, so that skipping it must not stop the later ones from
    // being called.
    PluginShellClient silent(PluginShell::get(), PluginShellClient::Callback());
    PluginShellClient b(PluginShell::get(), [&](Data&&) { order.push_back(2); });
    PluginShellClient c(PluginShell::get(), [&](Data&&) { order.push_back(3); });
    // The initialise comes from the client without a callback and still reaches the other three.
    EXPECT_EQ(silent.initialise(48000, 512), 0);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(ShellClient, OnlyTheLastClientToGoReleasesTheSharedObjects)
{
    Recorder recorder;
    // Weak pointers watch the objects without keeping them alive.
    std::weak_ptr<ZEV::SharedData> shared;
    std::weak_ptr<ZEV::Physics> physics;
    {
        auto a = std::make_unique<PluginShellClient>(PluginShell::get());
        auto b = std::make_unique<PluginShellClient>(PluginShell::get(), recorder.callback());
        auto c = std::make_unique<PluginShellClient>(PluginShell::get());
        ASSERT_EQ(a->initialise(48000, 512), 0);
        shared = recorder.calls.back().sharedData;
        physics = recorder.calls.back().physics;
        // Needed for the checks below: the recorded shared pointers would otherwise keep the
        // objects from expiring.
        recorder.calls.clear(); // the shell's references remain

        // Neither the client that recorded nor the one that called initialise matters for the
        // release. While c is left, the objects stay.
        b.reset();
        a.reset();
        EXPECT_FALSE(shared.expired());
        c.reset();
        EXPECT_TRUE(shared.expired()) << "the last client resets the shell";
        EXPECT_TRUE(physics.expired());
    }

    // A client made now waits for the next initialise, which creates anew
    // even at the old rate and size.
    Recorder next;
    PluginShellClient client(PluginShell::get(), next.callback());
    EXPECT_TRUE(next.calls.empty());
    ASSERT_EQ(client.initialise(48000, 512), 0);
    ASSERT_EQ(next.calls.size(), 1u);
    EXPECT_NE(next.calls[0].sharedData, nullptr);
}

// The processors' pattern: a member client without callback, then a
// temporary client with the real callback assigned to it.
TEST(ShellClient, TemporaryClientHandsItsCallbackToTheMember)
{
    // Gives the shell a set of objects, so that the temporary is called as soon as it registers.
    PluginShellClient other(PluginShell::get());
    ASSERT_EQ(other.initialise(48000, 512), 0);

    int calls = 0;
    PluginShellClient member(PluginShell::get());
    // The temporary registers, is called once, passes its callback on in the assignment and is
    // destroyed at the end of the statement. The assignment itself causes no second call.
    member = PluginShellClient(PluginShell::get(), [&](Data&& d) {
        EXPECT_NE(d.sharedData, nullptr);
        ++calls;
    });
    EXPECT_EQ(calls, 1) << "the temporary's registration calls it once";

    // One more call exactly: a callback lost in the assignment would leave the count at 1, and a
    // temporary still registered would bring it to 3.
    ASSERT_EQ(other.initialise(48000, 512), 0);
    EXPECT_EQ(calls, 2) << "the member now carries the callback, and the temporary is gone";
}

TEST(ShellClient, LastTemporaryDoesNotResetWhileTheMemberLives)
{
    int calls = 0;
    {
        PluginShellClient member(PluginShell::get());
        // No initialise has run yet, so unlike in the previous test, registering the temporary
        // calls nothing.
        member = PluginShellClient(PluginShell::get(), [&](Data&&) { ++calls; });
        ASSERT_EQ(member.initialise(44100, 512), 0);
        EXPECT_EQ(calls, 1);
        // Repeated to show that the member stays registered and keeps its callback after the
        // temporary has gone.
        ASSERT_EQ(member.initialise(44100, 512), 0);
        EXPECT_EQ(calls, 2);
    }
}

// One processor replaces its callback while another processor's prepare
// call runs initialise, which calls every client, on another thread.
TEST(ShellClient, CallbackReplacementRacesWithInitialise)
{
    PluginShellClient member(PluginShell::get());
    PluginShellClient otherProcessor(PluginShell::get());
    // Done before the thread starts, so that each temporary made below finds objects and is called
    // on registration.
    ASSERT_EQ(otherProcessor.initialise(48000, 512), 0);
    // Atomic because callbacks run on both threads: here through registration, there through
    // initialise.
    std::atomic<int> calls { 0 };
    std::thread prepare([&] {
        // Rate and size stay the same, so the loop calls the clients over and over without
        // creating objects.
        for (int i = 0; i < 200; ++i)
            otherProcessor.initialise(48000, 512);
    });
    for (int i = 0; i < 200; ++i) {
        // Each callback has its own heap memory and reads it when called. If a callback were
        // destroyed while the other thread ran it, that read would touch freed memory.
        std::vector<int> captured(8, i); // a callback that owns memory
        member = PluginShellClient(PluginShell::get(), [&calls, captured](Data&&) {
            // The condition holds for each i from 0 to 199, so a call adds 1; its purpose is the
            // read of captured.
            calls.fetch_add(captured[0] >= 0 ? 1 : 0);
        });
    }
    prepare.join();
    // The 200 registrations alone give 200 calls. How many the other thread adds depends on
    // timing, so only the lower bound is fixed.
    EXPECT_GE(calls.load(), 200);
}

TEST(ShellClient, CallbackMayCallBackIntoTheShell)
{
    // Starts at a value the callback doesn't produce, so a callback that never ran fails the
    // check.
    float yawSeen = -1.0f;
    PluginShellClient client(PluginShell::get(), [&](Data&&) {
        // Runs under the shell's lock, which is recursive.
        PluginShell* shell = PluginShell::get();
        // Both calls enter the shell again from inside initialise; with a non-recursive lock they
        // would deadlock.
        shell->setListenerYaw(45.0f);
        yawSeen = shell->getListenerYaw();
    });
    // The orientation lives in the shared shell, so it is set to a known value first; the 45
    // degrees must then come from the callback.
    PluginShell::get()->setListenerQuat({ 0, 0, 0, 1 });
    ASSERT_EQ(client.initialise(48000, 512), 0);
    // The callback has finished by the time initialise returns, so yawSeen can be read directly.
    // The tolerance allows for float rounding.
    EXPECT_NEAR(yawSeen, 45.0f, 1e-3f);
}

} // namespace
