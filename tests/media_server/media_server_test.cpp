// The stand-in as the video renderer uses it: the frame wanted by the
// playback time, in order and never twice, counts and codec words, refused
// paths that return at once, the answers once the server is gone, and no
// thread of the library left behind.
#include "MediaServerRig.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

using namespace MediaServerTest;
using ZEV::MediaServer::kDisconnected;
using ZEV::MediaServer::kNoFrameReady;
using ZEV::MediaServer::kNothingLoaded;
using ZEV::MediaServer::kSuccess;

namespace {

// The variable exists so that the registration runs during static initialisation, before the tests
// start; GoogleTest takes ownership of the object and deletes it.
auto* const clips = ::testing::AddGlobalTestEnvironment(new Clips);

// Linux keeps one directory per live thread in /proc/self/task, so the entries are counted,
// leaving out "." and ".." by their leading dot. The calling thread is included; 0 means that the
// directory could not be opened.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Splits at white space: "Video: ffv1 (x)" gives "ffv1". Null or empty text gives an empty string.
// A text of one word gives that word back, because the failed second extraction leaves it in
// place.
std::string secondWord(const char* text)
{
    std::istringstream words(text == nullptr ? "" : text);
    std::string word;
    words >> word >> word;
    return word;
}

// A server and a client from one library, with a file already open. The library is declared first,
// so it is destroyed after the two objects it created.
struct Session {
    Library library;
    std::unique_ptr<ZEV::IServer> server;
    std::unique_ptr<ZEV::IClient> client;

    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is recorded and the test body still runs.
    explicit Session(const std::string& path)
    {
        EXPECT_TRUE(library.complete());
        server.reset(library.createServer());
        client.reset(library.createClient());
        EXPECT_EQ(server->getState(), kNothingLoaded);
        EXPECT_EQ(server->openFile(path.c_str(), ZEV::VideoFileInfo::Mono), kSuccess);
    }
    // The client goes before the server. A test may have reset the server itself by then;
    // resetting an empty pointer does nothing.
    ~Session()
    {
        client.reset();
        server.reset();
    }
};

} // namespace

TEST(MediaServer, ExportsOnlyItsEntryPointsAtItsVersion)
{
    Library library;
    ASSERT_TRUE(library.complete());
    EXPECT_EQ(library.version(), 197379);
    // nm lists the dynamic symbols that the library defines, one per line as address, type and
    // name. popen succeeds even when nm cannot run, so the exit status from pclose is checked
    // further down.
    FILE* symbols = popen("nm -D --defined-only '" ZEV_MEDIA_SERVER_SO "'", "r");
    ASSERT_NE(symbols, nullptr);
    std::vector<std::string> names;
    char line[512];
    while (fgets(line, sizeof line, symbols) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        // Type A marks absolute symbols, which are neither functions nor data of the library.
        // Lines with fewer than three fields are skipped too.
        if (fields >> address >> type >> name && type != "A")
            names.push_back(name);
    }
    EXPECT_EQ(pclose(symbols), 0);
    // Sorting makes the comparison independent of the order in which nm prints; upper case sorts
    // before lower case, hence get_ comes last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "ZEV_createMediaClient", "ZEV_createMediaServer",
                                                 "get_MediaServer_Version" }));
}

TEST(MediaServer, TheWantedFrameArrivesExactlyForwardAndBackward)
{
    Session session(Clips::file("index.mkv"));
    // Forward in small and large steps, back across key frames, to the end.
    for (int wanted : { 0, 1, 2, 7, 9, 10, 11, 30, 99, 95, 64, 5, 6, 43, 0, 88 }) {
        // Aims at the middle of the frame's display time, so that rounding to float cannot tip the
        // result into a neighbour. At 25 fps frame 7 is asked for at 7.5 / 25 = 0.3 s.
        double const seconds = (wanted + 0.5) / Clips::kIndexFps;
        session.server->setTransportTime(static_cast<float>(seconds));
        int shown = -1;
        std::int64_t number = -1;
        ASSERT_EQ(readWithin(*session.client, [&](ZEV::VideoFrame& frame) {
                      shown = shownIndex(frame);
                      number = frame.frameNumber;
                      EXPECT_EQ(frame.width, 64);
                      EXPECT_EQ(frame.height, 16);
                  }),
                  kSuccess)
            << "wanted " << wanted;
        // The picture, the number sent with it and the client's own answer must agree; a right
        // picture with a wrong number would otherwise pass.
        EXPECT_EQ(shown, wanted);
        EXPECT_EQ(number, wanted);
        std::int64_t current = -1;
        EXPECT_EQ(session.client->getCurrentFrameNumber(&current), kSuccess);
        EXPECT_EQ(current, wanted);
    }
}

TEST(MediaServer, WantedFrameIsTheFloorOfTimeTimesRate)
{
    Session session(Clips::file("index.mkv"));
    struct Case {
        float seconds;
        int frame; // -1: the frame of the case before, not handed over again
    };
    // The times sit just beside frame limits: 0.039 * 25 = 0.975 is still frame 0, 0.041 * 25 =
    // 1.025 is frame 1, and 1.999 * 25 = 49.975 is 49, where rounding to the nearest would give
    // 50.
    for (auto const& c : { Case { 0.0f, 0 }, Case { 0.039f, -1 }, Case { 0.041f, 1 }, Case { 0.079f, -1 },
                           Case { 0.119f, 2 }, Case { 1.0f, 25 }, Case { 1.999f, 49 }, Case { 3.96f, 99 } }) {
        session.server->setTransportTime(c.seconds);
        int shown = -1;
        int const result
            = readWithin(*session.client, [&](ZEV::VideoFrame& frame) { shown = shownIndex(frame); }, c.frame < 0 ? 200 : 5000);
        // When no new frame is due the read has to run out of time, so those cases get the short
        // limit. The callback must not run either: shown then keeps its -1, which is also the
        // expected value in the table.
        EXPECT_EQ(result, c.frame < 0 ? kNoFrameReady : kSuccess) << c.seconds << " s";
        EXPECT_EQ(shown, c.frame) << c.seconds << " s";
    }
}

TEST(MediaServer, InterFrameAndProResClipsSeekToTheWantedFrame)
{
    struct Case {
        const char* name;
        double fps;
    };
    for (auto const& c : { Case { "h264.mp4", 30.0 }, Case { "prores.mov", 25.0 } }) {
        Session session(Clips::file(c.name));
        // The order jumps both ways. An inter-coded H.264 frame needs earlier data to decode, so
        // going from 8 back to 3 may have to restart before 3 and drop the frames in between. 9 is
        // the last frame of prores.mov.
        for (int wanted : { 0, 8, 3, 9, 1 }) {
            session.server->setTransportTime(static_cast<float>((wanted + 0.5) / c.fps));
            std::int64_t number = -1;
            ASSERT_EQ(readWithin(*session.client, [&](ZEV::VideoFrame& frame) { number = frame.frameNumber; }),
                      kSuccess);
            EXPECT_EQ(number, wanted) << c.name;
        }
    }
}

TEST(MediaServer, AtAFixedTimeEachFrameIsHandedOverOnce)
{
    Session session(Clips::file("index.mkv"));
    // 1.5 * 25 = 37.5, so frame 37 is due.
    session.server->setTransportTime(1.5f);
    int calls = 0;
    ASSERT_EQ(readWithin(*session.client, [&](ZEV::VideoFrame&) { ++calls; }), kSuccess);
    // The decode thread works ahead meanwhile; nothing further is due.
    for (int i = 0; i < 50; ++i) {
        // Both callbacks add to the same counter, so a second delivery shows up there even if the
        // return value were wrong. The loop polls for at least 100 ms.
        EXPECT_EQ(session.client->readFrame([&](ZEV::VideoFrame&) { ++calls; }), kNoFrameReady);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(calls, 1);
    // Moving on delivers in order: the next due frame only.
    session.server->setTransportTime(1.5f + 1.0f / 25.0f);
    int shown = -1;
    ASSERT_EQ(readWithin(*session.client, [&](ZEV::VideoFrame& frame) { shown = shownIndex(frame); }), kSuccess);
    // 1.54 * 25 = 38.5, so frame 38 follows 37 although later ones may already be decoded.
    EXPECT_EQ(shown, 38);
}

TEST(MediaServer, FrameCountsAndCodecWords)
{
    struct Case {
        const char* name;
        std::int64_t frames;
        const char* codec;
        int width, height;
    };
    for (auto const& c : { Case { "index.mkv", 100, "ffv1", 64, 16 }, Case { "h264.mp4", 30, "h264", 320, 180 },
                           Case { "prores.mov", 10, "prores", 320, 180 },
                           Case { "wide.mkv", 1, "ffv1", 3840, 100 } }) {
        Session session(Clips::file(c.name));
        EXPECT_NE(session.server->getState(), kNothingLoaded);
        // The count is asked for before a frame has been read, so it cannot depend on playback
        // having reached the end.
        std::int64_t frames = -1;
        EXPECT_EQ(session.client->getFrameCount(&frames), kSuccess);
        EXPECT_EQ(frames, c.frames) << c.name;
        ZEV::VideoFileInfo info;
        // Zeroed first, so that a codec pointer left unset is caught as null by the ASSERT below,
        // before strncmp would read through it.
        std::memset(&info, 0, sizeof info);
        EXPECT_EQ(session.server->getVideoFileInfo(&info), kSuccess);
        ASSERT_NE(info.codec, nullptr);
        EXPECT_EQ(std::strncmp(info.codec, "Video: ", 7), 0) << info.codec;
        EXPECT_EQ(secondWord(info.codec), c.codec) << info.codec;
        int width = 0, height = 0;
        session.server->setTransportTime(0.0f);
        ASSERT_EQ(readWithin(*session.client, [&](ZEV::VideoFrame& frame) {
                      width = frame.width;
                      height = frame.height;
                  }),
                  kSuccess);
        EXPECT_EQ(width, c.width) << c.name; // fitted inside 3840 x 2160
        EXPECT_EQ(height, c.height) << c.name;
    }
}

TEST(MediaServer, ClientsAnswerDisconnectedOnceTheServerIsGone)
{
    Session session(Clips::file("h264.mp4"));
    // One frame is read first, so the client is known to have worked before its server is
    // destroyed under it.
    ASSERT_EQ(readWithin(*session.client, [](ZEV::VideoFrame&) {}), kSuccess);
    session.server.reset();
    std::int64_t number = 0;
    EXPECT_EQ(session.client->readFrame([](ZEV::VideoFrame&) { ADD_FAILURE() << "a frame after the server went"; }),
              kDisconnected);
    EXPECT_EQ(session.client->getCurrentFrameNumber(&number), kDisconnected);
    int format = ZEV::VideoFileInfo::SideBySide;
    // Unlike the two calls above, this one still reports success without a server.
    EXPECT_EQ(session.client->syncFormat(&format), kSuccess);
}

TEST(MediaServer, PathsThatAreNotRegularVideoFilesAreRefusedAtOnce)
{
    // Opening a FIFO for reading blocks until a writer appears, and none does here, so a plain
    // open would hang.
    std::string const fifo = Clips::file("pipe.mkv");
    (void)unlink(fifo.c_str()); // left by an earlier repetition
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string const folder = Clips::file("folder.mkv");
    ASSERT_TRUE(mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
    std::string const concat = Clips::file("list.mkv");
    // A regular file with a video extension whose content is an FFmpeg concat script naming a good
    // clip: neither the name nor the file type gives it away. The unnamed stream closes at the end
    // of the statement, so the text is on disk before the open.
    std::ofstream(concat) << "ffconcat version 1.0\nfile '" << Clips::file("index.mkv") << "'\n";
    std::string const playlist = Clips::file("playlist.mp4");
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/a.ts\n";

    Library library;
    ASSERT_TRUE(library.complete());
    std::unique_ptr<ZEV::IServer> server(library.createServer());
    // One server takes all the paths in turn, so each refusal must also leave it with nothing
    // loaded for the next.
    for (std::string const& path : { fifo, folder, concat, playlist, std::string("/dev/null"),
                                     std::string("http://127.0.0.1:9/clip.mkv"), std::string("pipe:0"),
                                     Clips::file("missing.mkv") }) {
        auto const start = std::chrono::steady_clock::now();
        EXPECT_NE(server->openFile(path.c_str(), 0), kSuccess) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << path;
        EXPECT_EQ(server->getState(), kNothingLoaded) << path;
    }
}

TEST(MediaServer, NoThreadOfTheLibraryOutlivesItsObjects)
{
    // Taken before the library is loaded, so that threads started by loading it count as well.
    int const before = threadCount();
    {
        Session session(Clips::file("h264.mp4"));
        session.server->setTransportTime(0.5f);
        ASSERT_EQ(readWithin(*session.client, [](ZEV::VideoFrame&) {}), kSuccess);
        // Proves that the library does run threads while a file is open; without this the final
        // comparison could pass for nothing.
        EXPECT_GT(threadCount(), before);
        // Opening another file replaces the decode thread.
        EXPECT_EQ(session.server->openFile(Clips::file("index.mkv").c_str(), 0), kSuccess);
        // No new time is set here; the newly opened file must have a frame due at the current one.
        ASSERT_EQ(readWithin(*session.client, [](ZEV::VideoFrame&) {}), kSuccess);
    }
    EXPECT_EQ(threadCount(), before);
}
