// The pieces of a request: target parsing, content types, placeholders.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "shell/HttpRequest.h"
#include "shell/PagePlaceholders.h"
#include "shell/PathParser.h"

using namespace ZEV::UI;

// Pins the exact results of the pieces that turn a request's text into an answer: splitting the
// target, choosing a content type, filling page placeholders, and parsing the request with its
// headers. Each test calls these functions directly on fixed text, so no server or socket is
// involved and the order of the tests does not matter. Lengths are passed explicitly, which lets
// the tests use buffers without a closing zero and cut a request short.
TEST(PathParser, SplitsObjectFileAndQuery)
{
    struct Case {
        const char* target;
        const char* object;
        const char* file;
        std::map<std::string, std::string> query;
    };
    // Parsing stops at the first empty part: "//x/y?a=1" has an empty object and "/a/?k=1" an
    // empty file, so neither reaches its query. "/?ui=0&idx=3" has no second "/", so everything
    // after the first one becomes the object.
    const Case cases[] = {
        {"/converter/index.html?idx=0003", "converter", "index.html", {{"idx", "0003"}}},
        {"/register/cpp?ui=0&idx=65535", "register", "cpp", {{"ui", "0"}, {"idx", "65535"}}},
        {"/?ui=0&idx=3", "?ui=0&idx=3", "", {}},
        {"//x/y?a=1", "", "", {}},
        {"/", "", "", {}},
        {"", "", "", {}},
        {"x/y?a=1", "", "", {}},
        {"/main.js", "main.js", "", {}},
        {"/converter/", "converter", "", {}},
        {"/a/b/c=1&d=2", "a", "b", {{"c", "1"}, {"d", "2"}}},    // "/" also opens the query
        {"/a/b?k=", "a", "b", {}},                               // trailing empty value: not stored
        {"/a/b?k=&m=2", "a", "b", {{"k", ""}, {"m", "2"}}},      // empty value before "&": stored
        {"/a/b?k=1=2&m=3", "a", "b", {}},                        // second "=": stop
        {"/a/b?k=1&=2&m=3", "a", "b", {{"k", "1"}}},             // "&" without a key: stop, keep
        {"/a/b?k=1&k=2", "a", "b", {{"k", "2"}}},
        {"/a/?k=1", "a", "", {}},
    };
    for (const Case& c : cases) {
        PathParser p;
        // An entry from earlier use must be gone after parse, even when the new target has no
        // query.
        p.query["stale"] = "x";
        p.parse(c.target, std::strlen(c.target));
        EXPECT_EQ(p.object, c.object) << c.target;
        EXPECT_EQ(p.file, c.file) << c.target;
        const std::map<std::string, std::string> query(p.query.begin(), p.query.end());
        EXPECT_EQ(query, c.query) << c.target;
    }
}

TEST(ContentType, FirstMatchInTableOrderOverTheWholeTarget)
{
    // "/data.json" also contains ".js", so the JSON entry has to be tried before the JS one.
    EXPECT_STREQ(contentTypeFor("/data.json"), kContentJSON);
    EXPECT_STREQ(contentTypeFor("/main.js"), kContentJS);
    EXPECT_STREQ(contentTypeFor("/a.css"), kContentCSS);
    EXPECT_STREQ(contentTypeFor("/favicon.ico"), kContentICO);
    EXPECT_STREQ(contentTypeFor("/logo.svg"), kContentSVG);
    EXPECT_STREQ(contentTypeFor("/index.html"), kContentHTML);
    EXPECT_STREQ(contentTypeFor("/index.html?x=a.js"), kContentJS); // the query counts too
}

TEST(PagePlaceholders, FieldsAreWrittenInPlaceAndStayInsideThePage)
{
    // Each word is followed by two characters, then its field.
    std::string page = "idx:'XXXX' version:'VVVVVVVV' server:'" + std::string(40, 'S') + "' idx again";
    fillPagePlaceholders(&page[0], page.size(), 3, "3.3.3", "127.0.0.1:22222");
    EXPECT_EQ(page, "idx:'0003' version:'   3.3.3' server:'ws://127.0.0.1:22222" + std::string(20, ' ') +
                        "' idx again");

    // A long version is written whole; numbers above 9999 keep four characters.
    std::string other = "version:'VVVVVVVVVV' idx:'XXXX'";
    fillPagePlaceholders(&other[0], other.size(), 65535, "10.20.300", "x");
    // Nine characters of version cover nine of the ten V's. The page has no "server", and a
    // missing word is simply skipped.
    EXPECT_EQ(other, "version:'10.20.300V' idx:'6553'");

    // Words at the very end: the fields are cut at the page's end.
    char tail[] = {'-', 'i', 'd', 'x', ':', '\'', 'X', 'X'};
    // The field starts at index 6 of 8, so only "12" of "1234" fits.
    fillPagePlaceholders(tail, sizeof tail, 1234, "3.3.3", "x");
    EXPECT_EQ(std::string(tail, sizeof tail), "-idx:'12");
    char justWord[] = {'s', 'e', 'r', 'v', 'e', 'r'};
    fillPagePlaceholders(justWord, sizeof justWord, 1, "3.3.3", "x");
    EXPECT_EQ(std::string(justWord, sizeof justWord), "server");
}

TEST(HttpRequest, HeadersAreFoundByNameWhateverTheirCase)
{
    const std::string text = "GET /a/b?x=1 HTTP/1.1\r\nhost: 127.0.0.1:5\r\nORIGIN: http://a\r\nX: 1\r\nx: 2\r\n\r\n";
    HttpRequest request;
    ASSERT_EQ(parseHttpRequest(text.data(), text.size(), request), static_cast<int>(text.size()));
    EXPECT_EQ(request.methodText(), "GET");
    EXPECT_EQ(request.target(), "/a/b?x=1");
    EXPECT_EQ(request.header("Host"), "127.0.0.1:5");
    EXPECT_EQ(request.header("Origin"), "http://a");
    int count = 0;
    // "X" and "x" count as one name: the first value is returned and the count tells of the
    // second.
    EXPECT_EQ(request.header("X", &count), "1");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(request.header("Missing", &count), "");
    EXPECT_EQ(count, 0);

    // Without the final line end the headers are incomplete, which gives -2; -1 stands for a
    // request that is refused outright.
    EXPECT_EQ(parseHttpRequest(text.data(), text.size() - 2, request), -2);
    const std::string bad = "GET\x01 / HTTP/1.1\r\n\r\n";
    EXPECT_EQ(parseHttpRequest(bad.data(), bad.size(), request), -1);
    std::string many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 26; ++i)
        many += "H" + std::to_string(i) + ": v\r\n";
    many += "\r\n";
    EXPECT_EQ(parseHttpRequest(many.data(), many.size(), request), -1); // 25 header slots
}
