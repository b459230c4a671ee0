// The FFmpeg installer end to end on the loopback server: what lands in the
// suite's application-support folder, and what must never change there.
#include "loopback_http_server.h"

#include "framework/ffmpeg/FfmpegInstaller.h"
#include "framework/ffmpeg/FfmpegSettings.h"
#include "shell/UserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>

namespace {

using ffmpeg_test::LoopbackHttpServer;

// A folder of this process's own under the temporary folder (test
// processes run side by side); gone when the process ends.
juce::File freshFolder(juce::String const& name)
{
    // The process id keeps test processes apart, the random number keeps apart the folders that
    // one process makes under the same name.
    auto const dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getChildFile(name + "-" + juce::String(::getpid()) + "-"
                                       + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
    // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(dir.createDirectory().wasOk());
    return dir;
}

// Makes the test archives at the first call and returns the same folder from then on. The script
// runs once per process, and the folder is deleted when the static object is destroyed at exit.
juce::File archivesFolder()
{
    struct Archives {
        juce::File dir = freshFolder("ffmpeg-test-archives");
        Archives()
        {
            // The paths stand in single quotes because the command goes through a shell, which
            // would split them at blanks.
            std::string const command = "/usr/bin/python3 '" ZEV_SOURCE_DIR
                                        "/tests/plugin_ffmpeg_download/make_archives.py' '"
                                        + dir.getFullPathName().toStdString() + "'";
            if (std::system(command.c_str()) != 0)
                ADD_FAILURE() << "could not make the archives";
        }
        ~Archives() { (void)dir.deleteRecursively(false); }
    };
    static Archives const archives;
    return archives.dir;
}

// The archive's bytes as a string. The size is passed along because zip data contains zero bytes,
// at which a plain C string would end.
std::string archive(juce::String const& name)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(archivesFolder().getChildFile(name + ".zip").loadFileAsData(data)) << name;
    return { static_cast<char const*>(data.getData()), data.getSize() };
}

juce::String hashOf(juce::String const& name)
{
    // Trimmed so that a line end in the file does not become part of the hash.
    return archivesFolder().getChildFile(name + ".sha256").loadFileAsString().trim();
}

// Every file and folder under root (symbolic links too, not followed) with
// its mode and content.
std::map<std::string, std::string> snapshot(juce::File const& root)
{
    // Sorted by relative path, so two snapshots compare equal whatever order the directory is read
    // in. Times are not recorded: a file rewritten with the same content and mode does not show.
    std::map<std::string, std::string> all;
    // Hidden files are included: the installer's work folder is one.
    for (auto const& entry : juce::RangedDirectoryIterator(root, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no)) {
        auto const file = entry.getFile();
        struct stat info {};
        ::lstat(file.getFullPathName().toRawUTF8(), &info);
        // The mode holds the file type as well as the permissions: a plain file with 0644 gives
        // 33188 (octal 100644). A file turned into a folder or link therefore shows, as does a
        // changed permission.
        std::string value = std::to_string(info.st_mode);
        // Only regular files are read; reading a symbolic link would give its target's content.
        if (S_ISREG(info.st_mode))
            value += ":" + file.loadFileAsString().toStdString();
        all[file.getRelativePathFrom(root).toStdString()] = value;
    }
    return all;
}

// The tests' server speaks plain http on the loopback.
ZEV::FfmpegSource loopback(juce::String url, juce::String hash)
{
    ZEV::FfmpegSource source { std::move(url), std::move(hash) };
    source.rule = ZEV::AddressRule::httpsOrLoopbackHttp;
    return source;
}

bool isExecutable(juce::File const& file)
{
    // lstat looks at the entry itself, so a symbolic link to a program does not count as
    // executable. Only the owner's execute bit is asked for.
    struct stat info {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode)
        && (info.st_mode & S_IXUSR) != 0;
}

// Each test gets a temporary home with a suite folder that already holds a page, so that damage to
// neighbouring files can be seen. The install() helper serves an archive and runs the installer on
// it, and the tests then compare the folders with what they were.
class FfmpegInstall : public testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        home = freshFolder("ffmpeg-home");
        // Must come before applicationSupportFolder(), which takes its path from HOME. The
        // variable is process-wide, and setting it for each test also undoes what
        // NoHomeFolderOrNoSettingsRefusesBeforeAnyRequest leaves behind.
        ASSERT_EQ(::setenv("HOME", home.getFullPathName().toRawUTF8(), 1), 0);
        suite = juce::File(ZEV::applicationSupportFolder());
        ASSERT_TRUE(suite.getChildFile("UI").createDirectory().wasOk());
        ASSERT_TRUE(suite.getChildFile("UI/index.html").replaceWithText("<html>the suite's page</html>"));
    }
    void TearDown() override { (void)home.deleteRecursively(false); }

    // Serves the named archive at /ffmpeg.zip and installs it, checked
    // against hash (the archive's own when empty).
    juce::Result install(juce::String const& name, juce::String hash = {}, LoopbackHttpServer::Answer answer = {})
    {
        // Replaces the body of the given answer: callers can choose status, length and delay, but
        // not the content.
        answer.body = archive(name);
        server.serve("/ffmpeg.zip", answer);
        ZEV::FfmpegInstaller installer(ZEV::applicationSupportFolder(),
                                       loopback(server.url("/ffmpeg.zip"), hash.isEmpty() ? hashOf(name) : hash));
        // Reports are appended, so a test that installs several times clears progress itself if it
        // wants one run's values.
        return installer.install([] { return false; }, [this](double p) { progress.push_back(p); });
    }

    juce::File executable() const { return ZEV::ffmpegExecutableIn(suite.getFullPathName().toStdString()); }

    LoopbackHttpServer server;
    juce::File home, suite;
    std::vector<double> progress;
};

TEST_F(FfmpegInstall, AGoodArchiveInstallsAsFfmpeg32WithOnlyTheProgramExecutable)
{
    auto const result = install("good");
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ(server.requests(), 1);
    juce::File const installed = suite.getChildFile("ffmpeg-3.2");
    EXPECT_TRUE(isExecutable(executable()));
    juce::ChildProcess run;
    // Started from a list of arguments, not a command line, so the blank in the suite's path does
    // no harm.
    ASSERT_TRUE(run.start(juce::StringArray { executable().getFullPathName() }));
    EXPECT_EQ(run.readAllProcessOutput(), "ffmpeg version 3.2\n");
    // Modes in the archive are not applied: the library stays plain.
    EXPECT_FALSE(isExecutable(installed.getChildFile("lib/libavcodec.so.57")));
    // The name is full of characters that a shell would split at or carry out; the file must
    // arrive under exactly this name.
    EXPECT_EQ(installed.getChildFile("share/a file with blanks $(touch x); 'quoted' & more.txt").loadFileAsString(),
              "shell characters");
    // The suite folder holds the page and FFmpeg, nothing left over.
    juce::StringArray names;
    // Looks at the top level only, hidden entries included, so a work folder left behind would be
    // listed.
    for (auto const& f : suite.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(f.getFileName());
    // Sorted with regard to case, where capitals come first: hence UI before ffmpeg-3.2.
    names.sort(false);
    EXPECT_EQ(names.joinIntoString(","), "UI,ffmpeg-3.2");
    EXPECT_EQ(suite.getChildFile("UI/index.html").loadFileAsString(), "<html>the suite's page</html>");
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.front(), 0.0);
    // 1.0 must have been reported, but need not be the last report.
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 1.0) != progress.end());
}

TEST_F(FfmpegInstall, AnArchiveWithoutFolderEntriesAndAnUnknownLengthInstallsToo)
{
    LoopbackHttpServer::Answer noLength;
    noLength.sendLength = false;
    auto const result = install("good_without_folder_entries", {}, noLength);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE(isExecutable(executable()));
    // Without a length the progress is indeterminate throughout.
    ASSERT_FALSE(progress.empty());
    for (double p : progress)
        EXPECT_EQ(p, -1.0);
}

TEST_F(FfmpegInstall, ANewInstallationReplacesABrokenOne)
{
    // create() makes the missing parent folder too. The result is an installation folder without a
    // program in it.
    ASSERT_TRUE(suite.getChildFile("ffmpeg-3.2/old.txt").create().wasOk());
    auto const result = install("good");
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE(isExecutable(executable()));
    // The old file must be gone: the folder is replaced, not unpacked over.
    EXPECT_FALSE(suite.getChildFile("ffmpeg-3.2/old.txt").exists());
}

TEST_F(FfmpegInstall, RefusedArchivesLeaveTheSuiteFolderAsItWas)
{
    // A previous installation must survive a refused archive as well.
    ASSERT_TRUE(suite.getChildFile("ffmpeg-3.2/bin/ffmpeg").create().wasOk());
    ASSERT_TRUE(suite.getChildFile("ffmpeg-3.2/bin/ffmpeg").replaceWithText("previous"));
    struct Case {
        char const* archive;
        char const* message;
    };
    // The last two archives get another message than the rest: what they lack is the program as a
    // file in its expected place.
    Case const cases[] = {
        { "dotdot", ZEV::kErrorBadArchive },
        { "dotdot_top", ZEV::kErrorBadArchive },
        { "absolute", ZEV::kErrorBadArchive },
        { "symlink", ZEV::kErrorBadArchive },
        { "symlink_executable", ZEV::kErrorBadArchive },
        { "second_top_folder", ZEV::kErrorBadArchive },
        { "top_level_file", ZEV::kErrorBadArchive },
        { "empty", ZEV::kErrorBadArchive },
        { "not_a_zip", ZEV::kErrorBadArchive },
        { "no_executable", ZEV::kErrorFileNotFound },
        { "executable_is_folder", ZEV::kErrorFileNotFound },
    };
    // Taken of the whole home and not just the suite folder, so files that land beside the suite
    // show as well. Each case is compared with this one snapshot.
    auto const before = snapshot(home);
    for (auto const& c : cases) {
        progress.clear();
        auto const result = install(c.archive);
        EXPECT_EQ(result.getErrorMessage(), juce::String(c.message)) << c.archive;
        EXPECT_EQ(snapshot(home), before) << c.archive;
    }
    // This path lies outside the home folder, where the snapshots cannot see it.
    EXPECT_FALSE(juce::File("/tmp/ffmpeg-installer-absolute.txt").exists());
    // Each of the eleven cases made exactly one request, so each refusal came after a download and
    // without a second try.
    EXPECT_EQ(server.requests(), static_cast<int>(std::size(cases)));
}

TEST_F(FfmpegInstall, AWrongHashIsRefusedBeforeTheArchiveIsOpened)
{
    auto const before = snapshot(home);
    juce::String wrong = hashOf("good");
    // Changes only the first digit, to 1 if it was 0 and otherwise to 0. The hash keeps its length
    // and so passes the settings check, which refuses a short one with kErrorNotConfigured.
    wrong = (wrong[0] == '0' ? "1" : "0") + wrong.substring(1);
    EXPECT_EQ(install("good", wrong).getErrorMessage(), juce::String(ZEV::kErrorBadChecksum));
    // The traversal archive under the good archive's hash: refused by the hash.
    EXPECT_EQ(install("dotdot", hashOf("good")).getErrorMessage(), juce::String(ZEV::kErrorBadChecksum));
    EXPECT_EQ(snapshot(home), before);
}

TEST_F(FfmpegInstall, AServerErrorOrATruncatedBodyFails)
{
    auto const before = snapshot(home);
    LoopbackHttpServer::Answer notFound;
    // install() still sends the good archive as the body, so the status alone must cause the
    // failure.
    notFound.status = 404;
    EXPECT_EQ(install("good", {}, notFound).getErrorMessage(), juce::String(ZEV::kErrorNoStream));
    // A redirect is not followed.
    LoopbackHttpServer::Answer moved;
    moved.status = 302;
    EXPECT_EQ(install("good", {}, moved).getErrorMessage(), juce::String(ZEV::kErrorNoStream));
    EXPECT_EQ(snapshot(home), before);
}

TEST_F(FfmpegInstall, CancellingDuringTheDownloadLeavesNothingBehind)
{
    auto const before = snapshot(home);
    LoopbackHttpServer::Answer slow;
    // Served directly, since the install() helper would replace this body with an archive. The
    // content is not a zip and does not match the hash, but the cancel must come before either
    // matters.
    slow.body = std::string(256 * 1024, 'x');
    slow.pieceDelayMs = 20; // over five seconds in all
    server.serve("/slow.zip", slow);
    ZEV::FfmpegInstaller installer(ZEV::applicationSupportFolder(), loopback(server.url("/slow.zip"), hashOf("good")));
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    auto const started = juce::Time::getMillisecondCounter();
    auto const result = installer.install([&] { return stop.load(); },
                                          [&](double p) {
                                              // Reports of 0 or less do not count, as && then
                                              // skips the increment. The third positive report
                                              // sets the flag, when part of the body has already
                                              // arrived.
                                              if (p > 0.0 && ++reads == 3)
                                                  stop = true;
                                          });
    EXPECT_EQ(result.getErrorMessage(), juce::String(ZEV::kErrorUserCancelled));
    // Well below the more than five seconds that the full body takes, so the transfer was broken
    // off and not merely reported as cancelled at its end.
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 3000u);
    EXPECT_EQ(snapshot(home), before);
}

TEST_F(FfmpegInstall, NoHomeFolderOrNoSettingsRefusesBeforeAnyRequest)
{
    // A good archive is ready at the address, so that no request can be missing merely for want of
    // something to fetch.
    server.serve("/ffmpeg.zip", { 200, archive("good"), true, 0 });
    juce::String const url = server.url("/ffmpeg.zip");
    juce::String const hash = hashOf("good");
    // Asks for the support folder anew at each call, so the changes of HOME below take effect.
    // check() and install() must refuse with the same message.
    auto refuse = [&](char const* why, char const* expected, ZEV::FfmpegSource source) {
        ZEV::FfmpegInstaller installer(ZEV::applicationSupportFolder(), source);
        EXPECT_EQ(installer.check().getErrorMessage(), juce::String(expected)) << why;
        EXPECT_EQ(installer.install([] { return false; }, [](double) {}).getErrorMessage(), juce::String(expected))
            << why;
    };
    refuse("no address", ZEV::kErrorNotConfigured, loopback("", hash));
    refuse("no hash", ZEV::kErrorNotConfigured, loopback(url, ""));
    // 63 digits instead of 64.
    refuse("a short hash", ZEV::kErrorNotConfigured, loopback(url, hash.substring(1)));
    refuse("plain http off the loopback", ZEV::kErrorNotConfigured, loopback("http://example.com/ffmpeg.zip", hash));
    refuse("another scheme", ZEV::kErrorNotConfigured, loopback("ftp://127.0.0.1/ffmpeg.zip", hash));
    ASSERT_EQ(::setenv("HOME", "", 1), 0);
    refuse("HOME empty", ZEV::kErrorNoHomeFolder, loopback(url, hash));
    // A relative HOME would be taken from the current directory; the last check of this test makes
    // sure that no such folder was created there.
    ASSERT_EQ(::setenv("HOME", "home", 1), 0);
    refuse("HOME relative", ZEV::kErrorNoHomeFolder, loopback(url, hash));
    ASSERT_EQ(::unsetenv("HOME"), 0);
    refuse("HOME unset", ZEV::kErrorNoHomeFolder, loopback(url, hash));
    // Covers all eight refusals above, each of which also called install().
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("home").exists());
}

TEST(FfmpegSettings, TheBuildsDefaultDownloadsNothing)
{
    // No address or hash is configured in this build: the installer refuses.
    ZEV::FfmpegInstaller installer("/nonexistent-home/Library/Application Support/Orvane Ambiora",
                                   ZEV::buildFfmpegSource());
    // Only check() is asked here; install() is not called.
    EXPECT_EQ(installer.check().getErrorMessage(), juce::String(ZEV::kErrorNotConfigured));
}

} // namespace
