// Which addresses a download or upload may go to: what is checked must be
// the host libcurl connects to, and plain http only ever reaches this
// machine, and only where a test asks for it.
#include "loopback_http_server.h"

#include "framework/ffmpeg/FfmpegInstaller.h"
#include "framework/transfer/TransferAddress.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using ZEV::AddressRule;
using ZEV::isAcceptedTransferAddress;

TEST(TransferAddress, Table)
{
    struct Case {
        char const* url;
        bool release;  // under httpsOnly
        bool loopback; // under httpsOrLoopbackHttp
    };
    Case const cases[] = {
        { "https://downloads.example.org/ffmpeg-3.2.zip", true, true },
        { "https://downloads.example.org:8443/a%20b.zip?v=3", true, true },
        { "https://192.0.2.7/ffmpeg.zip", true, true },
        { "https://[2001:db8::7]:443/ffmpeg.zip", true, true },
        { "https://downloads.example.org/user@example.org/ffmpeg.zip", true, true }, // '@' in the path
        { "http://127.0.0.1:8080/ffmpeg.zip", false, true },
        { "http://localhost/ffmpeg.zip", false, true },
        { "http://[::1]:8080/ffmpeg.zip", false, true },
        { "http://127.0.0.1/a@127.0.0.2/ffmpeg.zip", false, true },
        { "http://127.0.0.1?x=@127.0.0.2", false, true },
        // User information: libcurl connects to what follows the '@'.
        { "http://localhost:1@127.0.0.2:18081/good.zip", false, false },
        { "http://127.0.0.1@127.0.0.2/good.zip", false, false },
        { "http://127.0.0.1:80@evil.example.org/", false, false },
        { "https://user:secret@downloads.example.org/ffmpeg.zip", false, false },
        { "https://downloads.example.org@evil.example.org/", false, false },
        // Backslashes are read as '/' by some parsers and not by others.
        { "http://127.0.0.1\\@127.0.0.2/good.zip", false, false },
        { "http://127.0.0.2\\127.0.0.1/good.zip", false, false },
        { "https://downloads.example.org\\@evil.example.org/", false, false },
        // Percent-escapes in the host part.
        { "http://127.0.0.1%40127.0.0.2/good.zip", false, false },
        { "http://%31%32%37.0.0.1/good.zip", false, false },
        { "https://[fe80::1%25eth0]/ffmpeg.zip", false, false },
        // A fragment, blanks and control characters.
        { "http://127.0.0.2#@127.0.0.1/good.zip", false, false },
        { "http://127.0.0.1 @127.0.0.2/good.zip", false, false },
        { " http://127.0.0.1/good.zip", false, false },
        { "http://127.0.0.1\t/good.zip", false, false },
        // IPv6 literals: only [::1] is the loopback, and only bracketed.
        { "http://[::ffff:127.0.0.2]/good.zip", false, false },
        { "http://[::2]/good.zip", false, false },
        { "http://::1/good.zip", false, false },
        { "https://[2001:db8::7/ffmpeg.zip", false, false },
        // Ports.
        { "http://127.0.0.1:/good.zip", false, false },
        { "http://127.0.0.1:0/good.zip", false, false },
        { "http://127.0.0.1:65536/good.zip", false, false },
        { "http://127.0.0.1:80:81/good.zip", false, false },
        { "http://127.0.0.1:8o/good.zip", false, false },
        // Other hosts, spellings and schemes.
        { "http://downloads.example.org/ffmpeg-3.2.zip", false, false },
        { "http://127.0.0.1.example.org/ffmpeg.zip", false, false },
        { "http://127.0.0.2/ffmpeg.zip", false, false },
        { "http://2130706433/ffmpeg.zip", false, false },
        { "HTTP://127.0.0.1/ffmpeg.zip", false, false },
        { "http:/127.0.0.1/ffmpeg.zip", false, false },
        { "http:///127.0.0.1/ffmpeg.zip", false, false },
        { "file:///tmp/ffmpeg.zip", false, false },
        { "ftp://127.0.0.1/ffmpeg.zip", false, false },
        { "https://", false, false },
        { "", false, false },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(isAcceptedTransferAddress(juce::String::fromUTF8(c.url), AddressRule::httpsOnly), c.release) << c.url;
        EXPECT_EQ(isAcceptedTransferAddress(juce::String::fromUTF8(c.url), AddressRule::httpsOrLoopbackHttp),
                  c.loopback)
            << c.url;
    }
    EXPECT_FALSE(isAcceptedTransferAddress(juce::CharPointer_UTF8("https://d\xc3\xb6wnloads.example.org/"),
                                           AddressRule::httpsOnly));
}

class TransferAddressInstall : public testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("transfer-address-" + juce::String(::getpid()), "", false);
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }
    void TearDown() override { (void)folder.deleteRecursively(false); }

    juce::Result install(ZEV::FfmpegSource const& source)
    {
        ZEV::FfmpegInstaller installer(folder.getFullPathName().toStdString(), source);
        return installer.install([] { return false; }, [](double) {});
    }

    juce::File folder;
    juce::String const hash = juce::String::repeatedString("0", 64);
};

TEST_F(TransferAddressInstall, UserInformationDoesNotLeadToAnotherLoopbackAddress)
{
    // A server on 127.0.0.2 that the address really leads to.
    ffmpeg_test::LoopbackHttpServer elsewhere("127.0.0.2");
    ASSERT_TRUE(elsewhere.isListening()) << "127.0.0.2 cannot be bound here";
    elsewhere.serve("/good.zip", { 200, "PK", true, 0 });
    juce::String const port = elsewhere.url("").fromLastOccurrenceOf(":", false, false);
    ZEV::FfmpegSource source { "http://localhost:1@127.0.0.2:" + port + "/good.zip", hash };
    source.rule = AddressRule::httpsOrLoopbackHttp;
    EXPECT_EQ(install(source).getErrorMessage(), juce::String(ZEV::kErrorNotConfigured));
    EXPECT_EQ(elsewhere.requests(), 0);
}

TEST_F(TransferAddressInstall, TheReleaseRuleRefusesPlainHttpToTheLoopback)
{
    ffmpeg_test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.serve("/ffmpeg.zip", { 200, "PK", true, 0 });
    ZEV::FfmpegSource const release { server.url("/ffmpeg.zip"), hash };
    EXPECT_EQ(release.rule, AddressRule::httpsOnly);
    EXPECT_EQ(install(release).getErrorMessage(), juce::String(ZEV::kErrorNotConfigured));
    EXPECT_FALSE(isAcceptedTransferAddress("http://127.0.0.1", AddressRule::httpsOnly));
    EXPECT_FALSE(isAcceptedTransferAddress("http://127.0.0.1/", AddressRule::httpsOnly));
    EXPECT_EQ(ZEV::buildFfmpegSource().rule, AddressRule::httpsOnly);
    EXPECT_EQ(server.requests(), 0);
}

} // namespace
