// The file server's request reader: whole, partial and malformed requests,
// the paths it lets through to the folder, and form fields.
#include "tools/httpFileServer/httpRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds fixed byte strings, request targets and form bodies to the parsing functions and compares
// what they return and fill in with the expected results. Whole requests go to parseHttpRequest, a
// request's target to httpTargetPath and a body to httpFormField; each is called directly, without
// a socket or a folder on disk. Every table row starts from fresh output objects, so no row
// depends on the one before, and the row's name or text appears in the trace of a failure.
TEST(HttpRequest, ReadsWholePartialAndMalformedRequests) {
    struct Case {
        const char* name;
        std::string bytes;
        HttpParse   result;
        const char* method;     // whole requests
        const char* target;
        const char* body;
        bool        keepAlive;
        // Only the pipelined row gives a number. There get is 40 bytes, get + get is 80, and the
        // parser has to report 40, the place where the second request begins.
        size_t      size;       // 0: all the bytes
    };
    const std::string get = "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Content-Length 6 matches the six bytes of the body. The row that cuts two bytes off leaves
    // "time", four of six, so the head is whole and only the body makes that request incomplete.
    const std::string post = "POST /ping HTTP/1.1\r\nContent-Length: 6\r\n\r\ntime=1";
    // Rows whose bytes hold a NUL give std::string a length, since a bare literal would end at the
    // first NUL: "GET /\0" with 6 keeps the five characters and the NUL. Incomplete is expected
    // where more bytes could still make a request; 20000 letters without a line end are malformed
    // all the same, so waiting for more has an end.
    const Case cases[] = {
        {"a GET", get, HttpParse::complete, "GET", "/a.txt", "", true, 0},
        {"LF line ends", "GET /a HTTP/1.1\nHost: x\n\n", HttpParse::complete, "GET", "/a", "", true, 0},
        {"a POST with its body", post, HttpParse::complete, "POST", "/ping", "time=1", true, 0},
        {"a pipelined second request is left", get + get, HttpParse::complete, "GET", "/a.txt", "", true, get.size()},
        {"Connection: close", "GET / HTTP/1.1\r\nConnection: Keep-Alive, Close\r\n\r\n", HttpParse::complete, "GET", "/", "", false, 0},
        {"HTTP/1.0 closes", "GET / HTTP/1.0\r\n\r\n", HttpParse::complete, "GET", "/", "", false, 0},
        {"HTTP/1.0 keep-alive", "GET / HTTP/1.0\r\nconnection: keep-alive\r\n\r\n", HttpParse::complete, "GET", "/", "", true, 0},
        {"two equal lengths", "POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", HttpParse::complete, "POST", "/p", "x", true, 0},

        {"nothing yet", "", HttpParse::incomplete, "", "", "", true, 0},
        {"half a request line", "GET /a.t", HttpParse::incomplete, "", "", "", true, 0},
        {"head without its empty line", "GET / HTTP/1.1\r\nHost: x\r\n", HttpParse::incomplete, "", "", "", true, 0},
        {"body not all here", post.substr(0, post.size() - 2), HttpParse::incomplete, "", "", "", true, 0},

        {"binary garbage", std::string("\x16\x03\x01\x02\x00\x01\r\n\r\n", 10), HttpParse::malformed, "", "", "", true, 0},
        {"NUL before the head ends", std::string("GET /\0", 6), HttpParse::malformed, "", "", "", true, 0},
        {"an empty line first", "\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"two words", "GET /\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"four words", "GET / x HTTP/1.1\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"lower-case method", "get / HTTP/1.1\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"unknown version", "GET / HTTP/2.0\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"tab in the target", "GET /a\tb HTTP/1.1\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"header without a colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"blank in a header name", "GET / HTTP/1.1\r\nHo st: x\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"lone CR", "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"control in a value", "GET / HTTP/1.1\r\nA: \x01\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"length with a sign", "POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"length past the limit", "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"length that overflows", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxx", HttpParse::malformed, "", "", "", true, 0},
        {"a chunked request", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HttpParse::malformed, "", "", "", true, 0},
        {"head past the limit", "GET /" + std::string(20000, 'a'), HttpParse::malformed, "", "", "", true, 0},
        {"too many header lines", [] {
             std::string s = "GET / HTTP/1.1\r\n";
             // Each line is valid by itself and the whole request is only 624 bytes, so it is the
             // number of lines, 101, that has to be refused and not the size of the head.
             for (int i = 0; i < 101; ++i) s += "A: b\r\n";
             return s + "\r\n";
         }(), HttpParse::malformed, "", "", "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SHttpRequest request;
        std::string error;
        const HttpParse r = parseHttpRequest(c.bytes.data(), c.bytes.size(), request, error);
        // ASSERT ends the whole test at the first wrong result, because the field checks below
        // mean nothing once the result differs; the parser's error text goes into the message.
        ASSERT_EQ(r, c.result) << error;
        if (r == HttpParse::malformed) {
            EXPECT_FALSE(error.empty());
        }
        // An incomplete or malformed row has empty strings and true in its other columns only to
        // fill them; the request's fields are compared after a complete parse alone.
        if (r != HttpParse::complete) continue;
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.keepAlive, c.keepAlive);
        EXPECT_EQ(request.size, c.size == 0 ? c.bytes.size() : c.size);
    }
}

TEST(HttpRequest, HeadersAreFoundWithoutRegardToCase) {
    // The value has three blanks in front and a blank and a tab behind. They are cut off, while
    // the blank inside "spaced out" stays.
    const std::string bytes = "GET / HTTP/1.1\r\nX-Thing:   spaced out \t\r\nhost: h\r\n\r\n";
    SHttpRequest request;
    std::string error;
    ASSERT_EQ(parseHttpRequest(bytes.data(), bytes.size(), request, error), HttpParse::complete);
    // A header that is not there gives null, as Content-Length does below, so the pointer is
    // asserted before it is read.
    ASSERT_NE(request.Header("x-thing"), nullptr);
    EXPECT_EQ(*request.Header("x-thing"), "spaced out");
    ASSERT_NE(request.Header("HOST"), nullptr);
    EXPECT_EQ(*request.Header("HOST"), "h");
    EXPECT_EQ(request.Header("Content-Length"), nullptr);
}

TEST(HttpRequest, TargetsStayInsideTheFolder) {
    struct Case {
        const char* name;
        const char* target;
        const char* path;   // null: refused
    };
    // The checks have to hold for the decoded text: /%2e%2E/x becomes /../x and /%2fetc/passwd
    // becomes //etc/passwd, and both are refused like their plain forms. Dots count only as a
    // whole segment, so a..b passes.
    const Case cases[] = {
        {"a file", "/version.txt", "version.txt"},
        {"a file in a folder", "/patches/ab12", "patches/ab12"},
        {"a query is dropped", "/a.txt?x=1", "a.txt"},
        {"an escaped blank", "/a%20b.txt", "a b.txt"},
        {"dots inside a name", "/a..b", "a..b"},
        {"dot-dot", "/../x", nullptr},
        {"dot-dot inside", "/a/../../x", nullptr},
        {"escaped dot-dot", "/%2e%2E/x", nullptr},
        {"escaped slash to dot-dot", "/a%2f..%2fx", nullptr},
        {"a dot", "/./x", nullptr},
        {"absolute path", "//etc/passwd", nullptr},
        {"escaped absolute path", "/%2fetc/passwd", nullptr},
        {"absolute form", "http://127.0.0.1/x", nullptr},
        {"asterisk form", "*", nullptr},
        {"empty segment", "/a//b", nullptr},
        {"trailing slash", "/a/", nullptr},
        {"the folder itself", "/", nullptr},
        {"escaped NUL", "/a%00.txt", nullptr},
        {"escaped line end", "/a%0d%0a.txt", nullptr},
        {"escaped DEL", "/a%7f", nullptr},
        {"backslash", "/..\\x", nullptr},
        {"cut escape", "/a%2", nullptr},
        {"bad escape", "/a%zz", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path, error;
        const bool ok = httpTargetPath(c.target, path, error);
        EXPECT_EQ(ok, c.path != nullptr) << path;
        if (c.path != nullptr) {
            EXPECT_EQ(path, c.path);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// The name has to match from the start of a field up to its equals sign: times=1&time=2 gives 2,
// and xtime=1 gives nothing. A field with an empty value is found, a bare word without the sign is
// not.
TEST(HttpRequest, FormFields) {
    struct Case {
        const char* body;
        const char* value;   // null: no field "time"
    };
    const Case cases[] = {
        {"time=123456789012", "123456789012"},
        {"a=1&time=5&b=2", "5"},
        {"times=1&time=2", "2"},
        {"time=", ""},
        {"xtime=1", nullptr},
        {"time", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string value;
        EXPECT_EQ(httpFormField(c.body, "time", value), c.value != nullptr);
        if (c.value != nullptr) {
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
