// Damaged and sparse Matroska files: a real head followed by a 20 GB hole
// is refused within the read budget; a file whose good cluster is followed
// by a hole plays what it has, and the decode thread scanning the hole holds
// neither the next open nor the server's end.
#include "MediaServerRig.h"
#include "SparseMatroska.h"

#include <chrono>

using namespace MediaServerTest;
using ZEV::MediaServer::kNothingLoaded;
using ZEV::MediaServer::kSuccess;

namespace {

using Clock = std::chrono::steady_clock;

// Far below the 100 s a scan of the hole takes, far above an open of a clip.
constexpr long long kNoScanMs = 1000;
// The library's read budget and a margin.
constexpr long long kBudgetAndMarginMs = 3000 + 2000;

struct Scratch {
    std::string path;
    Scratch()
    {
        char pattern[] = "/tmp/zev_sparse_XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    ~Scratch()
    {
        if (!path.empty())
            (void)std::system(("rm -rf '" + path + "'").c_str());
    }
};

template <typename Call>
Clock::duration timed(Call call)
{
    auto const start = Clock::now();
    call();
    return Clock::now() - start;
}

long long ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

} // namespace

TEST(DamagedFiles, AHoleIsRefusedOrPlaysWhatItHasAndNeverHoldsTheNextCall)
{
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string const clip = scratch.path + "/clusters.mkv";
    ASSERT_TRUE(sparse_matroska::makeClip(clip));
    struct Case {
        const char* name;
        int keptClusters;
        bool plays;
    };
    for (auto const& c : { Case { "head-then-hole.mkv", 0, false }, Case { "cluster-then-hole.mkv", 1, true } }) {
        SCOPED_TRACE(c.name);
        std::string const damaged = scratch.path + "/" + c.name;
        ASSERT_TRUE(sparse_matroska::makeDamagedCopy(clip, c.keptClusters, damaged));

        Library library;
        ASSERT_TRUE(library.complete());
        std::unique_ptr<ZEV::IServer> server(library.createServer());
        std::unique_ptr<ZEV::IClient> client(library.createClient());
        int opened = -1;
        auto const openTime = timed([&] { opened = server->openFile(damaged.c_str(), 0); });
        EXPECT_LT(ms(openTime), kBudgetAndMarginMs);
        if (!c.plays) {
            EXPECT_NE(opened, kSuccess);
            EXPECT_EQ(server->getState(), kNothingLoaded);
            continue;
        }
        ASSERT_EQ(opened, kSuccess);
        // The last frame of the good cluster: the decode thread then reads on into the hole.
        int const last = sparse_matroska::kFramesInFirstCluster - 1;
        server->setTransportTime(static_cast<float>((last + 0.5) / 25.0));
        int shown = -1;
        ASSERT_EQ(readWithin(*client, [&](ZEV::VideoFrame& frame) { shown = shownIndex(frame); }), kSuccess);
        EXPECT_EQ(shown, last);

        auto const reopenTime = timed([&] { opened = server->openFile(clip.c_str(), 0); });
        EXPECT_EQ(opened, kSuccess);
        EXPECT_LT(ms(reopenTime), kNoScanMs);
        ASSERT_EQ(readWithin(*client, [&](ZEV::VideoFrame& frame) { shown = shownIndex(frame); }), kSuccess);
        EXPECT_EQ(shown, last);

        // Back to the damaged file, into its hole again, and the server ends.
        ASSERT_EQ(server->openFile(damaged.c_str(), 0), kSuccess);
        ASSERT_EQ(readWithin(*client, [&](ZEV::VideoFrame& frame) { shown = shownIndex(frame); }), kSuccess);
        auto const endTime = timed([&] {
            client.reset();
            server.reset();
        });
        EXPECT_LT(ms(endTime), kNoScanMs);
    }
}
