// The HTTP response reader fed known answers whole, byte by byte and in
// pieces; the address splitter and encoder; the request texts; the
// resolution cache; and the send of a long text over a loopback connection.
#include "TavoEngine/net/tavoHttp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"

namespace {

// Checks the HTTP client from parsing to sending, mostly with fixed texts in place of a server.
// One table of answers runs through the reader twice, whole and one byte at a time, and check
// compares both results with the same row, so the outcome may not depend on how the bytes arrive.
// A reader is reset first, then fed until it returns false, and told of a closed connection only
// while it still wants bytes. Request and resolver tests seed or replace the shared resolution
// cache and clear it afterwards, and only the last test opens real sockets, on loopback.
std::string bodyText(const HttpResponse& r) { return std::string(r.body.begin(), r.body.end()); }

// Done and succeeded are different things here. A 200 with no body and a 404 with one are both
// done but count as failures for the completion, while a 302 with a body succeeds.
enum class Outcome {
    body,      // done, and a completion gets the body
    empty,     // done with an empty body or a failing status: the completion fails
    failed,    // the reader failed
};

// The status is checked for failures too. It is 0 when the status line is bad or the connection
// closes before the headers end, and 200 when a good status line is followed by a bad header or
// body. The body of a failed row is not compared and only notes what had arrived.
struct ResponseCase {
    const char* name;
    std::string text;
    bool        closeAtEnd;   // the connection closes after the text
    Outcome     outcome;
    std::string body;
    int         status;
};

// Returns a std::string, so the rows can append their chunks to it with a plus sign.
std::string chunkedHead() { return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"; }

// Built once and shared by both feeding tests. Header names match in any letter case, but the
// value "chunked" only in lower case: "Chunked" with a length of 5 is read as a counted body and
// gives the raw bytes "5\r\nhe", and without a length it fails. A body needs a length or chunks,
// since reading until the connection closes is not supported.
const std::vector<ResponseCase>& responseCases() {
    // Chunk sizes are hexadecimal: "A" and "b" are 10 and 11, together the 21 bytes expected. The
    // sizes that must fail sit just past 32 bits: 100000000 in hexadecimal and 4294967296 in
    // decimal are both 2 to the power of 32. Leading zeros do not count towards that limit, so a
    // long run of zeros ending in 5 is still 5. A chunk extension or a trailer fails the response.
    static const std::vector<ResponseCase> cases = {
        {"CountedBody", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, Outcome::body, "hello", 200},
        {"ReasonOfSeveralWords", "HTTP/1.1 200 All is fine\r\nContent-Length: 2\r\n\r\nok", false, Outcome::body, "ok", 200},
        {"TabsAndBareLineFeeds", "HTTP/1.1\t201\tCreated\nContent-Length:\t2\n\nok", false, Outcome::body, "ok", 201},
        {"ZeroLengthIsEmpty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, Outcome::empty, "", 200},
        {"CodeThenLineEnd", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello", false, Outcome::failed, "", 0},
        {"OneChunk", chunkedHead() + "5\r\nhello\r\n0\r\n\r\n", false, Outcome::body, "hello", 200},
        {"ChunksWithHexSizes", chunkedHead() + "A\r\n0123456789\r\nb\r\nabcdefghijk\r\n0\r\n\r\n", false,
         Outcome::body, "0123456789abcdefghijk", 200},
        {"ChunkExtension", chunkedHead() + "5;x=1\r\nhello\r\n0\r\n\r\n", false, Outcome::failed, "", 200},
        {"ChunkTrailer", chunkedHead() + "5\r\nhello\r\n0\r\nX-Sum: 1\r\n\r\n", false, Outcome::failed, "hello", 200},
        {"ChunkSizeBeyond32Bits", chunkedHead() + "100000000\r\n", false, Outcome::failed, "", 200},
        {"OnlyTheLastChunk", chunkedHead() + "0\r\n\r\n", false, Outcome::empty, "", 200},
        {"NamesInAnyCase", "HTTP/1.1 200 OK\r\ncOnTeNt-LENGTH: 5\r\n\r\nhello", false, Outcome::body, "hello", 200},
        {"TransferEncodingInAnyCase", "HTTP/1.1 200 OK\r\nTRANSFER-encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         false, Outcome::body, "ok", 200},
        {"CapitalChunkedIsNotChunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nContent-Length: 5\r\n\r\n5\r\nhe",
         false, Outcome::body, "5\r\nhe", 200},
        {"CapitalChunkedWithoutLength", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         false, Outcome::failed, "", 200},
        {"NoLengthNoChunks", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nwhatever", false, Outcome::failed, "", 200},
        {"ValueContinuedAfterComma", "HTTP/1.1 200 OK\r\nX-List: a,\r\n b\r\nContent-Length: 2\r\n\r\nok", false,
         Outcome::body, "ok", 200},
        {"CodeWithLetter", "HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\nok", false, Outcome::failed, "", 0},
        {"FourDigitCode", "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", false, Outcome::failed, "", 0},
        {"TwoDigitCode", "HTTP/1.1 20 OK\r\nContent-Length: 2\r\n\r\nok", false, Outcome::failed, "", 0},
        {"LengthWithLetter", "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\nhello world!", false, Outcome::failed, "", 200},
        {"LengthBeyond32Bits", "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\nx", false, Outcome::failed, "", 200},
        {"LengthWithLeadingZeros", "HTTP/1.1 200 OK\r\nContent-Length: 000000000000000000000000000005\r\n\r\nhello",
         false, Outcome::body, "hello", 200},
        {"LengthOfManyDigits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999999\r\n\r\nhello",
         false, Outcome::failed, "", 200},
        {"LengthSigned", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx", false, Outcome::failed, "", 200},
        {"EmptyValue", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", false, Outcome::failed, "", 200},
        {"CountedBodyCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true, Outcome::failed, "hel", 200},
        {"ChunkedWithoutLastChunk", chunkedHead() + "5\r\nhello\r\n", true, Outcome::failed, "hello", 200},
        {"ChunkCutShort", chunkedHead() + "5\r\nhel", true, Outcome::failed, "hel", 200},
        {"ClosedInTheHeaders", "HTTP/1.1 200 OK\r\nContent-Le", true, Outcome::failed, "", 0},
        {"ClosedBeforeAnything", "", true, Outcome::failed, "", 0},
        {"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", false, Outcome::empty,
         "not found", 404},
        {"ServerError", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", false, Outcome::empty, "busy", 503},
        {"Redirect", "HTTP/1.1 302 Found\r\nContent-Length: 2\r\n\r\nok", false, Outcome::body, "ok", 302},
        {"HeaderLineTooLong", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(70000, 'a') + "\r\nContent-Length: 2\r\n\r\nok",
         false, Outcome::failed, "", 200},
        {"SpaceInHeaderName", "HTTP/1.1 200 OK\r\nContent Length: 2\r\n\r\nok", false, Outcome::failed, "", 200},
    };
    return cases;
}

void check(const ResponseCase& c, const HttpResponse& r, bool needsMore, const char* how) {
    SCOPED_TRACE(std::string(c.name) + " fed " + how);
    // Each row has to end its response, by its last byte or by the close. A reader still waiting
    // for more is an error, whatever the outcome.
    EXPECT_FALSE(needsMore);
    switch (c.outcome) {
        case Outcome::body:
            EXPECT_TRUE(httpResponseSucceeded(r));
            EXPECT_EQ(bodyText(r), c.body);
            break;
        case Outcome::empty:
            // The response ended properly, and its body is kept and compared, even though it does
            // not count as a success.
            EXPECT_TRUE(httpResponseDone(r));
            EXPECT_FALSE(httpResponseSucceeded(r));
            EXPECT_EQ(bodyText(r), c.body);
            break;
        case Outcome::failed:
            EXPECT_TRUE(httpResponseFailed(r));
            EXPECT_FALSE(httpResponseSucceeded(r));
            break;
    }
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_TRUE(r.scratch.empty());   // freed once the response ends
}

TEST(HttpResponseTest, KnownAnswersFedWhole) {
    for (const ResponseCase& c : responseCases()) {
        HttpResponse r;
        httpResponseReset(r);
        bool more = httpResponseFeed(r, c.text.data(), c.text.size());
        // The close is reported only to a reader that still wants bytes. A response that has
        // already ended or failed must show that result by itself.
        if (more && c.closeAtEnd) {
            httpResponseClosed(r);
            more = false;
        }
        check(c, r, more, "whole");
    }
}

TEST(HttpResponseTest, KnownAnswersFedByteByByte) {
    for (const ResponseCase& c : responseCases()) {
        HttpResponse r;
        httpResponseReset(r);
        bool more = true;
        // Splits the text at every possible place, also between a carriage return and its line
        // feed. The loop stops at the first false, so bytes after a failure are not fed. For an
        // empty text it does not run at all, and the close below then ends the response.
        for (size_t i = 0; i < c.text.size() && more; ++i) more = httpResponseFeed(r, &c.text[i], 1);
        if (more && c.closeAtEnd) {
            httpResponseClosed(r);
            more = false;
        }
        check(c, r, more, "byte by byte");
    }
}

TEST(HttpResponseTest, ContinuedValueIsOneHeader) {
    // Static because the lambda below captures nothing and could not reach an ordinary local. It
    // is cleared first, since it would keep its entries if the test ran again in the same process.
    static std::vector<std::pair<std::string, std::string>> seen;
    seen.clear();
    HttpResponse r;
    httpResponseReset(r);
    // Name and value come with their lengths, and the strings are built from those, not from a
    // closing zero.
    r.core.header = [](void*, const char* name, uint32_t nameLength, const char* value, uint32_t valueLength) {
        seen.emplace_back(std::string(name, nameLength), std::string(value, valueLength));
    };
    const std::string text = "HTTP/1.1 200 OK\r\nX-List: a,\r\n\tb, c\r\nContent-Length: 1\r\n\r\nx";
    EXPECT_FALSE(httpResponseFeed(r, text.data(), text.size()));
    // Two headers and not three: the line that starts with a tab continues the value before it.
    // Its leading tab is dropped, so "a," and "b, c" join to "a,b, c". The names arrive in lower
    // case.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "x-list");
    EXPECT_EQ(seen[0].second, "a,b, c");
    EXPECT_EQ(seen[1].first, "content-length");
    EXPECT_EQ(seen[1].second, "1");
}

TEST(HttpResponseTest, StopsAtTheEndOfItsResponse) {
    const std::string first = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none";
    const std::string second = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\ntwo\r\n0\r\n\r\n";
    // Two responses and some other text in one stream, as on a connection that is used again. The
    // reader must not take a byte past its own response.
    const std::string stream = first + second + "CON rest\n";
    HttpResponse r;
    httpResponseReset(r);
    size_t consumed = 0;
    EXPECT_FALSE(httpResponseFeedCounted(r, stream.data(), stream.size(), consumed));
    // The first response is 41 bytes long, 38 of head and 3 of body, and the count has to be
    // exactly that. The caller uses it to find where the next response starts.
    EXPECT_EQ(consumed, first.size());
    EXPECT_EQ(bodyText(r), "one");
    // The same object reads the second response. The reset has to drop the first body, or the
    // result would be "onetwo".
    httpResponseReset(r);
    EXPECT_FALSE(httpResponseFeedCounted(r, stream.data() + first.size(), stream.size() - first.size(), consumed));
    EXPECT_EQ(consumed, second.size());
    EXPECT_EQ(bodyText(r), "two");
    // An ended response takes nothing more.
    EXPECT_FALSE(httpResponseFeedCounted(r, "x", 1, consumed));
    // The count is set to 0 as well, so a caller that adds it to its position does not move on.
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(bodyText(r), "two");
}

TEST(HttpResponseTest, PiecesOfEverySizeGiveTheSameBody) {
    std::string body;
    for (int i = 0; i < 3000; ++i) body.push_back(static_cast<char>('a' + i % 26));
    const std::string counted = "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body;
    std::string chunked = chunkedHead();
    for (size_t at = 0; at < body.size(); at += 700) {
        const std::string piece = body.substr(at, 700);
        char size[16];
        std::snprintf(size, sizeof(size), "%zX\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    for (const std::string* text : std::vector<const std::string*>{&counted, &chunked}) {
        // 699 and 701 lie just beside the chunk size, so the cuts drift through data, line ends
        // and size lines. 4096 is longer than either text and feeds it in one go.
        for (size_t piece : {2u, 3u, 7u, 64u, 699u, 701u, 4096u}) {
            HttpResponse r;
            httpResponseReset(r);
            bool more = true;
            for (size_t at = 0; at < text->size() && more; at += piece)
                more = httpResponseFeed(r, text->data() + at, std::min(piece, text->size() - at));
            EXPECT_FALSE(more) << piece;
            EXPECT_TRUE(httpResponseSucceeded(r)) << piece;
            EXPECT_EQ(bodyText(r), body) << piece;
        }
    }
}

// A limit of 0 means no limit, and a body of exactly the limit still passes. A counted body that
// is too long fails on its header, before a body byte arrives. Chunks fail when their sum passes
// the limit: 2 and 3 are over 4. The last row announces 16777217 bytes, one more than 16 MiB,
// which the default limit refuses.
TEST(HttpResponseTest, BodyLimit) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t    limit;
        bool        fails;
    };
    const Case cases[] = {
        {"CountedAtTheLimit", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", 4, false},
        {"CountedAboveFailsAtItsHead", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 4, true},
        {"ChunksAtTheLimit", chunkedHead() + "2\r\nab\r\n2\r\ncd\r\n0\r\n\r\n", 4, false},
        {"ChunksPassingIt", chunkedHead() + "2\r\nab\r\n3\r\ncde\r\n0\r\n\r\n", 4, true},
        {"NoLimit", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde", 0, false},
        {"DefaultLimitAbove", "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n", kHttpDefaultBodyLimit, true},
    };
    for (const Case& c : cases) {
        HttpResponse r;
        httpResponseReset(r, c.limit);
        // False in every row, since each text either completes its response or makes it fail.
        EXPECT_FALSE(httpResponseFeed(r, c.text.data(), c.text.size())) << c.name;
        EXPECT_EQ(httpResponseFailed(r), c.fails) << c.name;
        // Even a failed response may not have stored more than the limit. The row without a limit
        // uses its own body length, 5.
        EXPECT_LE(r.body.size(), c.limit == 0 ? 5u : c.limit) << c.name;
    }
}

// A body that goes elsewhere (a file): the sink gets every byte, the body
// buffer none, and a sink that fails (a full disk) fails the response.
TEST(HttpResponseTest, BodySink) {
    struct Sink {
        std::string got;
        size_t      room;
    };
    auto write = [](void* user, const uint8_t* bytes, uint32_t length) {
        Sink& s = *static_cast<Sink*>(user);
        // Takes a piece whole or not at all. Returning false is how the sink reports that it is
        // full.
        if (s.got.size() + length > s.room) return false;
        s.got.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    };
    const std::string text = chunkedHead() + "3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        size_t      room;
        bool        fails;
        const char* got;
    };
    const Case cases[] = {
        {"AllFits", 100, false, "abcdefg"},
        {"FullInTheSecondChunk", 5, true, "abcde"},
    };
    for (const Case& c : cases) {
        HttpResponse r;
        httpResponseReset(r);
        Sink sink{std::string(), c.room};
        r.bodySink = write;
        r.bodySinkUser = &sink;
        // Fed byte by byte, so the sink fills up exactly: with room for 5 it takes "abcde" and
        // refuses the "f". In larger pieces "defg" could arrive at once and be refused as a whole,
        // which would leave only "abc".
        for (size_t i = 0; i < text.size() && httpResponseFeed(r, &text[i], 1); ++i) {
        }
        EXPECT_EQ(httpResponseFailed(r), c.fails) << c.name;
        EXPECT_EQ(httpResponseSucceeded(r), !c.fails) << c.name;   // the body counts, though not kept here
        EXPECT_EQ(sink.got, c.got) << c.name;
        EXPECT_TRUE(r.body.empty()) << c.name;
    }
}

TEST(HttpResponseTest, ProgressOfACountedBody) {
    HttpResponse r;
    httpResponseReset(r);
    uint64_t received = 0, expected = 0;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
    // True, because the head alone does not finish the response. The length is known from here on,
    // so progress starts at 0 of 10 before any body byte.
    EXPECT_TRUE(httpResponseFeed(r, head.data(), head.size()));
    EXPECT_TRUE(httpResponseProgress(r, received, expected));
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(expected, 10u);
    EXPECT_TRUE(httpResponseFeed(r, "abcd", 4));
    EXPECT_TRUE(httpResponseProgress(r, received, expected));
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(expected, 10u);

    HttpResponse c;
    httpResponseReset(c);
    const std::string chunked = chunkedHead() + "4\r\nab";
    EXPECT_TRUE(httpResponseFeed(c, chunked.data(), chunked.size()));
    // Chunks do not announce a total, so there is no progress to report even though two body bytes
    // have arrived.
    EXPECT_FALSE(httpResponseProgress(c, received, expected));
}

// ---------------------------------------------------------------- URLs

TEST(UrlTest, EncodeKnownTexts) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"a b", "a%20b"},
        {"x&y=z", "x%26y%3Dz"},
        {"~-._AZaz09", "~-._AZaz09"},
        {"\xE9t\xE9", "%E9t%E9"},
        {"100%", "100%25"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        EXPECT_EQ(urlEncode(c.text, buffer, sizeof(buffer)), std::strlen(c.encoded)) << c.text;
        EXPECT_STREQ(buffer, c.encoded) << c.text;
        EXPECT_EQ(urlEncode(c.text), c.encoded);
    }
}

// An escape is written whole or left out, and what follows it may still fit. With 4 bytes for "ab
// c", the space would need three characters and is skipped, but the "c" still goes in, giving
// "abc". "a%20b" needs 6 bytes, five characters and the zero.
TEST(UrlTest, EncodeStopsAtAFullBuffer) {
    struct Case {
        const char* name;
        const char* text;
        size_t      size;
        const char* encoded;
    };
    const Case cases[] = {
        {"ExactFit", "a b", 6, "a%20b"},
        {"EscapeLeftOutThenLetter", "ab c", 4, "abc"},
        {"EscapeLeftOutAtTheEnd", "abc ", 5, "abc"},
        {"RoomForTheZeroOnly", "abc", 1, ""},
        {"Cut", "abcdef", 4, "abc"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // A known filling, so the loop at the end can show that no byte from the given size
        // onwards was written.
        std::memset(buffer, '#', sizeof(buffer));
        const size_t n = urlEncode(c.text, buffer, c.size);
        EXPECT_STREQ(buffer, c.encoded) << c.name;
        EXPECT_EQ(n, std::strlen(c.encoded)) << c.name;
        for (size_t i = c.size; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], '#') << c.name << " byte " << i;
    }
    char untouched = '#';
    // With a size of 0 there is no room even for the closing zero, so the buffer must stay
    // untouched.
    EXPECT_EQ(urlEncode("abc", &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

// The path comes without its leading slash, and absent parts are empty strings. A "?" after the
// "#" belongs to the fragment. An address without a scheme still returns true but with all parts
// empty, so a caller has to look at the host and not only at the result.
TEST(UrlTest, SplitKnownAddresses) {
    struct Case {
        const char* url;
        const char* parts[8];   // scheme, user, password, host, port, path, query, fragment
    };
    const Case cases[] = {
        {"https://u:pw@backend.quorvel.test:8443/a/b?x=1&y=2#frag",
         {"https", "u", "pw", "backend.quorvel.test", "8443", "a/b", "x=1&y=2", "frag"}},
        {"http://127.0.0.1/version.txt", {"http", "", "", "127.0.0.1", "", "version.txt", "", ""}},
        {"http://host", {"http", "", "", "host", "", "", "", ""}},
        {"http://host/", {"http", "", "", "host", "", "", "", ""}},
        {"http://u@host:80/p", {"http", "u", "", "host", "80", "p", "", ""}},
        {"http://host/p#f?x", {"http", "", "", "host", "", "p", "", "f?x"}},
        {"host/path", {"", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        char buffer[128];
        UrlParts p;
        ASSERT_TRUE(urlSplit(c.url, buffer, sizeof(buffer), p)) << c.url;
        const char* got[8] = {p.scheme, p.user, p.password, p.host, p.port, p.path, p.query, p.fragment};
        for (int i = 0; i < 8; ++i) EXPECT_STREQ(got[i], c.parts[i]) << c.url << " part " << i;
    }
}

TEST(UrlTest, SplitRefusesAnAddressLongerThanItsBuffer) {
    char buffer[16];
    UrlParts p;
    EXPECT_TRUE(urlSplit("http://h/123456", buffer, sizeof(buffer), p));   // 15 characters and the zero
    EXPECT_STREQ(p.path, "123456");
    // One character more leaves no room for the zero. The parts are emptied as well, so the host
    // "h" and the path of the successful split above do not linger.
    EXPECT_FALSE(urlSplit("http://h/1234567", buffer, sizeof(buffer), p));
    EXPECT_STREQ(p.host, "");
    EXPECT_STREQ(p.path, "");
}

// ---------------------------------------------------------------- request texts

class HttpRequestTextTest : public testing::Test {
protected:
    void SetUp() override {
        netResolveClearForTesting();
        netResolveSeedForTesting("backend.quorvel.test", 0x7F000001u);
        netResolveSeedForTesting("127.0.0.1", 0x7F000001u);
    }
    void TearDown() override { netResolveClearForTesting(); }
    static std::string text(const HttpRequest& r) { return std::string(r.text.begin(), r.text.end()); }
};

TEST_F(HttpRequestTextTest, GetAndPostAreByteExact) {
    HttpRequest get;
    // A null body makes a GET, and a given one makes a POST with a content type. The fragment
    // "#top" is not sent, and the Host line carries no port even though 8443 is not the default
    // one.
    ASSERT_TRUE(httpRequestPrepare(get, "https://backend.quorvel.test:8443/a/b?q=1#top", nullptr, 0));
    EXPECT_EQ(text(get),
              "GET /a/b HTTP/1.1\r\nContent-Length: 0\r\nHost: backend.quorvel.test\r\n"
              "User-Agent: Varn;16891;Win32\r\n\r\n");
    EXPECT_EQ(get.port, 8443);
    EXPECT_EQ(get.tls, 1);
    EXPECT_EQ(get.address, 0x7F000001u);
    EXPECT_EQ(get.host, "backend.quorvel.test");

    HttpRequest post;
    ASSERT_TRUE(httpRequestPrepare(post, "http://127.0.0.1/ping", "time=12", 7));
    EXPECT_EQ(text(post),
              "POST /ping HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"
              "Host: 127.0.0.1\r\nUser-Agent: Varn;16891;Win32\r\n\r\ntime=12");
    EXPECT_EQ(post.port, 80);
    EXPECT_EQ(post.tls, 0);
}

// The scheme, in any letter case, decides on TLS and on the default port, 80 or 443. A port in the
// address replaces only the port: https on port 1 still uses TLS. Ports 0, 65536 and "80a" are
// refused, as are an empty host, a missing scheme and other schemes.
TEST_F(HttpRequestTextTest, SchemesAndPorts) {
    struct Case {
        const char* url;
        bool        made;
        uint16_t    port;
        uint8_t     tls;
    };
    const Case cases[] = {
        {"http://127.0.0.1/x", true, 80, 0},
        {"HTTPS://127.0.0.1/x", true, 443, 1},
        {"Http://127.0.0.1:8080/x", true, 8080, 0},
        {"https://127.0.0.1:1/x", true, 1, 1},
        {"ftp://127.0.0.1/x", false, 0, 0},
        {"file:///etc/passwd", false, 0, 0},
        {"127.0.0.1/x", false, 0, 0},
        {"http:///x", false, 0, 0},
        {"http://127.0.0.1:0/x", false, 0, 0},
        {"http://127.0.0.1:65536/x", false, 0, 0},
        {"http://127.0.0.1:80a/x", false, 0, 0},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        std::string why;
        EXPECT_EQ(httpRequestPrepare(r, c.url, nullptr, 0, &why), c.made) << c.url;
        if (!c.made) {
            EXPECT_FALSE(why.empty()) << c.url;
            // Port and TLS flag are not compared for a refused address; only the reason has to be
            // filled in.
            continue;
        }
        EXPECT_EQ(r.port, c.port) << c.url;
        EXPECT_EQ(r.tls, c.tls) << c.url;
    }
}

TEST_F(HttpRequestTextTest, LongAddressesAndBodiesAreSentWhole) {
    const std::string path(3000, 'p');
    HttpRequest get;
    ASSERT_TRUE(httpRequestPrepare(get, ("http://127.0.0.1/" + path + "?q").c_str(), nullptr, 0));
    // "GET /" and the path make 3005 characters and " HTTP/1.1" another 9, so the comparison stops
    // right before the line end.
    EXPECT_EQ(text(get).substr(0, 3005 + 9), "GET /" + path + " HTTP/1.1");

    const std::string field(1500, 'v');
    const std::string body = httpFormatText("name=%s&n=%d", field.c_str(), 7);
    // "name=" is 5 characters, the field 1500 and "&n=7" 4, together the 1509 that Content-Length
    // has to state below.
    EXPECT_EQ(body.size(), 5 + 1500 + 4u);
    HttpRequest post;
    // Takes host, port and path apart from each other. The path is given without its slash, and
    // the request is sent with TLS.
    ASSERT_TRUE(httpBackendRequestPrepare(post, "backend.quorvel.test", 443, "login", body));
    const std::string t = text(post);
    EXPECT_EQ(t.compare(0, 17, "POST /login HTTP/"), 0);
    EXPECT_NE(t.find("\r\nContent-Length: 1509\r\nHost: backend.quorvel.test\r\n"), std::string::npos);
    // Compares the end of the request with the whole body, so a body cut short or followed by
    // extra bytes shows.
    EXPECT_EQ(t.substr(t.size() - body.size()), body);
    EXPECT_EQ(post.tls, 1);
    EXPECT_EQ(post.port, 443);
}

// ---------------------------------------------------------------- resolution

int g_resolverCalls = 0;
// What countingResolver answers next; 0 stands for a failed lookup. Both values live outside the
// function because it receives nothing but the name, and each test sets them before use.
uint32_t g_resolverAnswer = 0;

// Gives the same answer for any name, so an address that differs from the current answer must have
// come from the cache.
uint32_t countingResolver(const char*) {
    ++g_resolverCalls;
    return g_resolverAnswer;
}

TEST(NetResolveCachedTest, CachesOnlyNonZeroAnswers) {
    netResolveClearForTesting();
    netResolveSetResolverForTesting(countingResolver);
    g_resolverCalls = 0;
    g_resolverAnswer = 0;
    EXPECT_EQ(netResolveCached("patch.quorvel.test"), 0u);
    EXPECT_EQ(netResolveCached("patch.quorvel.test"), 0u);
    EXPECT_EQ(g_resolverCalls, 2);   // a failure is asked again
    // The first non-zero answer is stored on the third call. The answer is then changed to
    // 0x7F000002, but the same name in other letter case still gets 0x7F000001 and the count stays
    // at 3.
    g_resolverAnswer = 0x7F000001u;
    EXPECT_EQ(netResolveCached("patch.quorvel.test"), 0x7F000001u);
    g_resolverAnswer = 0x7F000002u;
    EXPECT_EQ(netResolveCached("PATCH.Quorvel.test"), 0x7F000001u);   // the name folded: the same entry
    EXPECT_EQ(g_resolverCalls, 3);
    netResolveSeedForTesting("backend.quorvel.test", 0x7F000001u);
    EXPECT_EQ(netResolveCached("backend.quorvel.test"), 0x7F000001u);
    EXPECT_EQ(g_resolverCalls, 3);
    // The resolver would answer 0x7F000002 at this point, so the 0 shows that an empty name does
    // not get its answer.
    EXPECT_EQ(netResolveCached(""), 0u);
    netResolveSetResolverForTesting(nullptr);
    netResolveClearForTesting();
}

// Two names of one engine name hash: the second is not answered with the
// first one's address.
TEST(NetResolveCachedTest, NamesSharingAHashKeepTheirOwnAddresses) {
    const char* first = "aXaXcXqX.test";
    const char* second = "aXpXaXaX.test";
    // The test proves nothing unless the two hashes really are equal, so this is asserted first.
    // If the hash function changes, a new pair of names is needed.
    ASSERT_EQ(nameHashNoCase(first), nameHashNoCase(second));
    netResolveClearForTesting();
    netResolveSetResolverForTesting(countingResolver);
    g_resolverCalls = 0;
    // Differs from the address seeded for the first name. An entry found by hash alone would give
    // the second name 0x7F000001 with no resolver call; the expected result is 0x7F000002 and
    // exactly one call.
    g_resolverAnswer = 0x7F000002u;
    netResolveSeedForTesting(first, 0x7F000001u);
    EXPECT_EQ(netResolveCached(second), 0x7F000002u);
    EXPECT_EQ(netResolveCached(first), 0x7F000001u);
    EXPECT_EQ(g_resolverCalls, 1);
    netResolveSetResolverForTesting(nullptr);
    netResolveClearForTesting();
}

// ---------------------------------------------------------------- sending

TEST(HttpSendTextTest, LongTextArrivesWholeAndInOrder) {
    ASSERT_TRUE(netSocketInit(4, 0, nullptr, nullptr, nullptr));
    CTcpListener listener;
    // Port 0 lets the system pick a free port, and listener.Port() tells the connect below which
    // one it was.
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    const uint16_t id = netSocketConnect(0x7F000001u, listener.Port(), true, false);
    ASSERT_NE(id, kNetLocalId);
    std::string text;
    // The values repeat only every 251 bytes, because 7 and 251 share no factor. A block lost,
    // doubled or swapped at a power-of-two size therefore shifts the pattern and shows in the
    // comparison.
    for (int i = 0; i < 150000; ++i) text.push_back(static_cast<char>(i * 7 % 251));
    // Accepts all 150000 bytes before the other side has accepted the connection or read anything.
    ASSERT_TRUE(httpSendText(id, text.data(), text.size()));

    CTcpConnection peer;
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a stalled transfer into a failed size check in place of an endless loop.
    // Each pass first empties the socket layer's messages and frees them, as the caller has to do.
    while (got.size() < text.size() && std::chrono::steady_clock::now() < deadline) {
        while (NetMessage* e = netSocketPoll()) netSocketFree(e);
        if (!peer.IsOpen()) {
            listener.Accept(peer);
            // There is nothing to wait on or read from until the connection has been accepted.
            continue;
        }
        SSocketWait w;
        w.fd = peer.fd();
        w.wantRead = true;
        // The wait is kept short so that the loop soon gets back to polling the sending side.
        socketWait(&w, 1, 5);
        char buffer[65536];
        size_t n = 0;
        while (peer.Read(buffer, sizeof(buffer), n) == SocketIo::ok) got.append(buffer, n);
    }
    EXPECT_EQ(got.size(), text.size());
    // Compares inside EXPECT_TRUE so that a mismatch does not print both long texts; the size
    // check before it gives the useful number.
    EXPECT_TRUE(got == text);
    netSocketClose(id, false);
    netSocketShutdown();
}

}  // namespace
