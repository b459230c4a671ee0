// Static files over HTTP with curl as the client: content types, lengths,
// page placeholders, and everything that must not be served.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui_server/UIPeers.h"

using namespace UIPeers;
using testing::HasSubstr;

namespace {

// The template reserves after each word two characters and then its field.
const std::string kPage = "<html><script>var c = {idx:'XXXX', version:'VVVVVVVV', "
                          "server:'" + std::string(40, 'S') + "'};</script></html>\n";

// Both texts stay empty when curl's output holds no complete head, which is what the tests for
// refused requests look for.
struct Response {
    int status = -1; // curl's exit status: 0 for a complete answer, 52 for no answer
    std::string head;
    std::string body;
};

// Each test gets its own fixture, and so a fresh home folder and a fresh server whose instance
// numbers start at 0.
class StaticFiles : public testing::Test {
protected:
    void SetUp() override
    {
        home.addFile("/converter/index.html", kPage);
        home.addFile("/controller/index.html", kPage);
        home.addFile("/index.html", kPage);
        home.addFile("/main.js", "console.log(1);\n");
        home.addFile("/data.json", "{\"a\": 1}\n");
        home.addFile("/style.css", "body {}\n");
        // The length is given because the content starts with a zero byte; as a plain C string it
        // would be empty.
        home.addFile("/icon.ico", std::string("\0\0\1\0", 4));
        home.addFile("/image.svg", "<svg/>\n");
        home.addFile("/empty.js", "");
        // Both lie outside the files added above. The test of traversal and links asks for
        // secret.txt by several routes and must get no byte of it.
        TemporaryHome::writeFile(home.path() + "/Library/secret.txt", "secret\n");
        TemporaryHome::writeFile(home.path() + "/secret.txt", "secret\n");
        server = std::make_unique<TestServer>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // running server.
        ASSERT_TRUE(server->running());
    }

    Response get(const std::string& target, const std::vector<std::string>& extra = {})
    {
        // --path-as-is sends "/../" as written; curl would otherwise collapse it and the traversal
        // targets would never reach the server. Its limit of 5 seconds is below the 6 given to
        // runCommand, so a stalled transfer ends with curl's own exit status.
        std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-i", "--path-as-is", "--max-time", "5"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("http://127.0.0.1:" + std::to_string(server->port) + target);
        const CommandResult done = runCommand(argv, 6000ms);
        const std::string& all = done.output;
        Response r;
        r.status = done.status;
        // With -i the head and the body come in one output, parted by the first blank line. The
        // head keeps that blank line, so a comparison of the whole head covers its end too.
        const auto blank = all.find("\r\n\r\n");
        if (blank != std::string::npos) {
            r.head = all.substr(0, blank + 4);
            r.body = all.substr(blank + 4);
        }
        return r;
    }

    // Declared before the server, so it is destroyed after it and the folder outlives the server.
    TemporaryHome home;
    std::unique_ptr<TestServer> server;
};

// A field with the quotes around it.
std::string field(const std::string& page, const std::string& word, std::size_t offset, std::size_t width)
{
    // The offset is the word's length plus two, for example 3 + 2 = 5 for "idx". Starting one
    // character earlier and taking two more includes both quotes: width 4 gives the six characters
    // "'0003'".
    const auto at = page.find(word);
    return at == std::string::npos ? "" : page.substr(at + offset - 1, width + 2);
}

} // namespace

TEST_F(StaticFiles, PageOfAnExistingInstanceIsFilledInPlace)
{
    // Instance 3 exists only because four plug-ins are registered, and they stay connected while
    // the page is requested.
    PluginPeer c0(server->port), c1(server->port), c2(server->port), c3(server->port);
    for (PluginPeer* c : {&c0, &c1, &c2, &c3})
        ASSERT_GE(c->registerFor(0), 0);
    const Response r = get("/converter/index.html?idx=0003");
    ASSERT_EQ(r.status, 0);
    // No other site may frame the page (its own WebSocket would carry the
    // right Origin), and the connection ends after it.
    EXPECT_EQ(r.head, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nAccept-Ranges: bytes\r\n"
                      "X-Frame-Options: DENY\r\nX-Content-Type-Options: nosniff\r\n"
                      "Content-Security-Policy: frame-ancestors 'none'\r\n"
                      "Connection: close\r\nContent-Length: " + std::to_string(kPage.size()) + "\r\n\r\n");
    // The fields are overwritten and never resized, so the body keeps the template's length and
    // the Content-Length above holds.
    ASSERT_EQ(r.body.size(), kPage.size());
    EXPECT_EQ(field(r.body, "idx", 5, 4), "'0003'");
    EXPECT_EQ(field(r.body, "version", 9, 8), "'   3.3.3'");
    const std::string address = "ws://127.0.0.1:" + std::to_string(server->port);
    // The address is padded on the right, unlike the version: a port of five digits gives 20
    // characters and 20 spaces.
    EXPECT_EQ(field(r.body, "server", 8, 40), "'" + address + std::string(40 - address.size(), ' ') + "'");
    EXPECT_EQ(r.body.substr(r.body.size() - 8), "</html>\n"); // nothing else changed
}

TEST_F(StaticFiles, PageWithoutIdxGetsOneNewInstanceUntilSomethingAttaches)
{
    EXPECT_EQ(field(get("/controller/index.html").body, "idx", 5, 4), "'0000'");
    // Reloads do not use up numbers while nothing attaches to the instance.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(field(get("/controller/index.html").body, "idx", 5, 4), "'0000'");
    // Its state lasts only while the page's own connection is open (any
    // connection that closes drops states nobody is attached to): a page
    // that attaches meanwhile makes the next request take a new number.
    TcpPeer loading(server->port);
    // Sent by hand because get returns only after curl has exited, and its connection would be
    // closed before a page could attach.
    loading.send("GET /controller/index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port) +
                 "\r\n\r\n");
    // Once the head is here, the server has handled the request and instance 0 exists for the
    // upgrade below.
    ASSERT_TRUE(loading.receiveHead());
    PagePeer page(server->port);
    ASSERT_TRUE(page.upgrade("/controller/ws?ui=1&idx=0", server->port));
    // Without this wait, loading could close before the page is attached; instance 0 would be
    // dropped and the next request could get "0000" again.
    ASSERT_TRUE(page.receiveRecord()); // attached: the replay arrives
    loading.close();
    EXPECT_EQ(field(get("/controller/index.html").body, "idx", 5, 4), "'0001'");
    // Any other page object fills the number for no kind: 65535, cut to 4.
    EXPECT_EQ(field(get("/index.html").body, "idx", 5, 4), "'6553'");
}

TEST_F(StaticFiles, PageNamingNoInstanceIsNotServed)
{
    // No plug-in has registered, so 7 names no instance, and "abc" is no number. Unlike a missing
    // idx, neither leads to a new instance.
    for (const char* target : {"/converter/index.html?idx=0007", "/converter/index.html?idx=abc"}) {
        const Response r = get(target);
        EXPECT_EQ(r.status, 52) << target; // empty reply
        EXPECT_TRUE(r.head.empty() && r.body.empty()) << target;
    }
}

TEST_F(StaticFiles, ContentTypesFollowTheTarget)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/main.js", "application/javascript"}, {"/data.json", "application/json"},
        {"/style.css", "text/css"},             {"/icon.ico", "image/x-icon"},
        {"/image.svg", "image/svg+xml"},
    };
    for (const auto& c : cases) {
        const Response r = get(c.first);
        ASSERT_EQ(r.status, 0) << c.first;
        EXPECT_THAT(r.head, HasSubstr(std::string("Content-Type: ") + c.second + "; charset=UTF-8\r\n")) << c.first;
        EXPECT_THAT(r.head, HasSubstr("X-Frame-Options: DENY\r\n")) << c.first;
        // Served with the type given, never sniffed into a script or a page.
        EXPECT_THAT(r.head, HasSubstr("X-Content-Type-Options: nosniff\r\n")) << c.first;
        EXPECT_THAT(r.head, HasSubstr("Content-Security-Policy: frame-ancestors 'none'\r\n")) << c.first;
        EXPECT_THAT(r.head, testing::Not(HasSubstr("keep-alive"))) << c.first;
    }
    const Response js = get("/main.js");
    // The 15 visible characters and the line end make 16 bytes.
    EXPECT_THAT(js.head, HasSubstr("Content-Length: 16\r\n"));
    EXPECT_EQ(js.body, "console.log(1);\n");
}

TEST_F(StaticFiles, LargeFileArrivesWhole)
{
    // Every 97th byte gets a letter that depends on its position, for example 't' at 97, since 97
    // % 26 is 19. A lost, repeated or swapped piece then changes the text, which it might not
    // among equal letters.
    std::string big(300000, 'a');
    for (std::size_t i = 0; i < big.size(); i += 97)
        big[i] = static_cast<char>('a' + i % 26);
    home.addFile("/bundle.js", big);
    const std::string out = home.path() + "/out.bin";
    ChildProcess curl({"/usr/bin/curl", "-s", "--max-time", "5", "-o", out,
                       "http://127.0.0.1:" + std::to_string(server->port) + "/bundle.js"}, true);
    // curl exits with 0 only when it has received as many bytes as Content-Length announced.
    ASSERT_EQ(curl.wait(6000ms), 0);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), big);
}

TEST_F(StaticFiles, MissingFoldersTraversalAndLinksOutGetNoByte)
{
    // The link's own path lies inside the served folder, so a check of the target's text alone
    // would let it through.
    ASSERT_EQ(::symlink((home.path() + "/secret.txt").c_str(), (home.uiFolder() + "/link.js").c_str()), 0);
    // This folder's path begins with the whole path of the UI folder. A prefix comparison that
    // ignores the "/" after it would take x.js for a served file.
    TemporaryHome::makeFolders(home.uiFolder() + "-other");
    TemporaryHome::writeFile(home.uiFolder() + "-other/x.js", "x");
    // "%2e%2e" is ".." in percent encoding and must lead nowhere, decoded or not.
    const char* targets[] = {"/nothing.js", "/converter", "/converter/", "/empty.js", "/../secret.txt",
                             "/../../../secret.txt", "/converter/../../secret.txt", "/link.js",
                             "/%2e%2e/secret.txt", "/../UI-other/x.js"};
    std::vector<Response> responses;
    testing::internal::CaptureStdout(); // (failures print to it too: check after)
    for (const char* target : targets)
        responses.push_back(get(target));
    const std::string out = testing::internal::GetCapturedStdout();
    for (std::size_t i = 0; i < responses.size(); ++i) {
        EXPECT_EQ(responses[i].status, 52) << targets[i];
        EXPECT_TRUE(responses[i].head.empty() && responses[i].body.empty()) << targets[i];
    }
    std::size_t notFound = 0;
    for (auto at = out.find("Resource Not Found\n"); at != std::string::npos; at = out.find("Resource Not Found\n", at + 1))
        ++notFound;
    // One message for each target shows that every request reached the server and was turned down
    // there, not lost on the way.
    EXPECT_EQ(notFound, responses.size());
}

TEST_F(StaticFiles, RequestNamingAnotherHostIsRefused)
{
    // A Host given with -H replaces the one curl would send.
    const Response r = get("/main.js", {"-H", "Host: example.com"});
    EXPECT_EQ(r.status, 52);
    // A name with nothing after the colon makes curl leave the header out altogether.
    const Response noHost = get("/main.js", {"-H", "Host:"});
    EXPECT_EQ(noHost.status, 52);
    // The same option with a local name succeeds, so the refusals above come from the host and not
    // from the added option.
    const Response local = get("/main.js", {"-H", "Host: localhost:" + std::to_string(server->port)});
    EXPECT_EQ(local.status, 0);
}

TEST(StaticFilesWithoutHome, NothingIsServed)
{
    TemporaryHome home;
    // The file exists, so the empty reply below comes from the missing HOME and not from a missing
    // file.
    home.addFile("/main.js", "x\n");
    ::unsetenv("HOME");
    TestServer server;
    // The server has to start without HOME as well; only the request for a file goes unanswered.
    ASSERT_TRUE(server.running());
    ChildProcess curl({"/usr/bin/curl", "-s", "--max-time", "5",
                       "http://127.0.0.1:" + std::to_string(server.port) + "/main.js"}, true);
    EXPECT_EQ(curl.wait(6000ms), 52);
}
