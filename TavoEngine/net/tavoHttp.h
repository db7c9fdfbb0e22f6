#pragma once
// One-shot HTTP/1.1: the response reader, the request texts, the URL
// splitter and encoder, and the cached host resolution.
//
// The response reader (`HttpResponse`) is a small table-driven machine fed
// with whatever bytes have arrived, in pieces of any size; it keeps one
// scratch buffer for the header line being read and hands the body to a
// callback (by default: appended to the response's body buffer). It serves
// the one-shot requests and every answer of the persistent backend
// connection, so it reads only what this program's peers send:
//
//   status line   a protocol word, blanks or tabs, a status code of exactly
//                 three digits, a blank or tab and a reason text (a code
//                 followed directly by the line end fails), CR LF or LF;
//   header lines  "name: value", names compared without regard to case; a
//                 value whose line ends in a comma goes on on the next line
//                 (one value); "Transfer-Encoding" is chunked only when its
//                 value is exactly "chunked"; "Content-Length" is decimal
//                 digits only, at most 4,294,967,295 (anything else fails
//                 the response); one line holds at most 64 KiB;
//   body          chunked (hexadecimal sizes without extensions, then "0",
//                 CR LF and one more CR LF: no trailers), or exactly
//                 Content-Length bytes; a response with neither fails, and
//                 one with Content-Length 0 is done at its empty line.
//
// A body is bounded: the limit given to `httpResponseReset` (the caller
// takes it from the settings: the in-memory limit, or the download limit for
// a body that goes to a file) fails a counted body announced above it at
// once and a chunked body as soon as its chunks pass it. A connection that
// closes before the response is done (`httpResponseClosed`) fails it: a body
// cut short is never taken for a whole one.
//
// The reader stops at the end of its response: `httpResponseFeedCounted`
// tells how many bytes it took, so a caller keeps the bytes that follow.
//
// Request texts are built once, byte for byte as the services expect them
// (the User-Agent "Varn;16891;Win32" is part of the wire format): the
// request line names the path only (no query, no fragment), the Host header
// the host without its port.
//
// `urlSplit` cuts an address in place into its eight parts; `urlEncode`
// writes the form encoding of a text and never writes past its buffer.
// `netResolveCached` resolves a host name once per run (non-zero answers
// only).
//
// Main thread only.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using ByteVector = std::vector<uint8_t>;

constexpr const char* kHttpUserAgent        = "Varn;16891;Win32";
constexpr uint64_t    kHttpDefaultBodyLimit = 16ull * 1024 * 1024;   // the settings' default
constexpr uint32_t    kHttpHeaderLineLimit  = 64 * 1024;             // one header line's name and value
constexpr uint32_t    kHttpSendPiece        = 65535;                 // bytes per posted message

// Parser states.
enum : uint8_t {
    kHttpStateHeaders    = 0,
    kHttpStateChunkSize  = 1,
    kHttpStateChunkData  = 2,
    kHttpStateCounted    = 3,
    kHttpStateDone       = 4,
    kHttpStateFailed     = 5,
};

// The machine itself: callbacks, its scratch block and its counters.
struct HttpParserCore {
    // Resizes the scratch block to `size` bytes (0: free it) and answers it.
    void* (*scratchRealloc)(void* user, void* block, uint32_t size)                              = nullptr;
    // Body bytes as they arrive; false stops the response as failed.
    bool  (*bodyData)(void* user, const uint8_t* bytes, uint32_t length)                         = nullptr;
    void  (*header)(void* user, const char* name, uint32_t nameLength,
                    const char* value, uint32_t valueLength)                                     = nullptr;
    void  (*status)(void* user, int32_t code)                                                    = nullptr;
    void*    user          = nullptr;
    uint8_t* scratch       = nullptr;
    int32_t  statusCode    = 0;     // the code being read
    uint8_t  statusDigits  = 0;
    uint8_t  subState      = 0;     // of the header or the chunk machine
    int64_t  contentLength = -1;    // -1: none given; then the bytes left of the body or chunk
    uint8_t  state         = kHttpStateHeaders;
    uint32_t capacity      = 0;     // of the scratch block
    uint32_t nameLength    = 0;
    uint32_t valueLength   = 0;
    bool     chunked       = false;
    uint64_t bodyLimit     = 0;     // 0: none
    uint64_t bodyTotal     = 0;     // body bytes handed on so far
};

// The response reader of one request. Once reset, its machine refers to
// the response itself, so it stays where it is (no copies).
struct HttpResponse {
    HttpParserCore core;
    ByteVector     scratch;       // the current header name followed by its value
    ByteVector     body;
    int32_t        statusCode = 0;  // 0 until the status line is read
    // Where the body goes instead of `body` (an output file), set after the
    // reset; false from it fails the response.
    bool         (*bodySink)(void* user, const uint8_t* bytes, uint32_t length) = nullptr;
    void*          bodySinkUser = nullptr;

    HttpResponse() = default;
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;
};

// A body completion: (user argument, body, length), with (user, null, 0) on
// failure. A body is followed by a zero byte its length does not count.
using HttpCompletionFn = void (*)(void* user, const uint8_t* body, uint32_t length);
// Progress of a counted body: (bytes so far, bytes so far + bytes still expected).
using HttpProgressFn   = void (*)(uint64_t received, uint64_t expected);

// One asynchronous request: what it sends, where, and whom it tells.
struct HttpRequest {
    HttpCompletionFn completion = nullptr;
    HttpProgressFn   progress   = nullptr;
    void*            user       = nullptr;
    std::string      outputPath;        // the file the body goes to; empty: none
    HttpResponse     response;
    ByteVector       text;              // the request, built once
    uint32_t         address = 0;       // IPv4, host order; 0: the host did not resolve
    uint16_t         port    = 0;
    uint8_t          tls     = 0;
    std::string      host;              // the URL's host: Host header and TLS name check
};

// The parts of an address, each a zero-terminated text inside the buffer
// given to `urlSplit` (empty when absent).
struct UrlParts {
    const char* scheme   = "";
    const char* user     = "";
    const char* password = "";
    const char* host     = "";
    const char* port     = "";
    const char* path     = "";   // without its leading '/'
    const char* query    = "";
    const char* fragment = "";
};

// Byte vectors.
void byteVectorAppend(ByteVector& vector, const void* bytes, size_t length);
void byteVectorAppendText(ByteVector& vector, const char* text);
void byteVectorAppendUnsigned(ByteVector& vector, uint64_t number);   // decimal

// Posts the text on the connection as messages of at most 65,535 bytes each
// (raw mode: the bytes as they stand). False when a message could not be
// made (nothing after it is posted).
bool httpSendText(uint16_t connection, const ByteVector& text);
bool httpSendText(uint16_t connection, const void* bytes, size_t length);

// Empties the body, installs the default callbacks (the body goes to `body`
// or the sink, the status to `statusCode`), removes the sink and starts the
// machine afresh with a body limit (0: none).
void httpResponseReset(HttpResponse& response, uint64_t bodyLimit = kHttpDefaultBodyLimit);
// Runs the machine over the bytes; true while the response needs more.
bool httpResponseFeed(HttpResponse& response, const void* bytes, size_t length);
// The same; `consumed` is all of the bytes while more is needed, otherwise
// the bytes up to the response's end (0 when it had already ended).
bool httpResponseFeedCounted(HttpResponse& response, const void* bytes, size_t length, size_t& consumed);
// The connection ended: a response that is not done fails.
void httpResponseClosed(HttpResponse& response);
bool httpResponseFailed(const HttpResponse& response);
bool httpResponseDone(const HttpResponse& response);
// The outcome a completion reports: done, not a status 400 to 599, and a
// body that is not empty.
bool httpResponseSucceeded(const HttpResponse& response);
// While a counted body arrives: the bytes so far and so far + still
// expected (false when the body is chunked or not counted yet).
bool httpResponseProgress(const HttpResponse& response, uint64_t& received, uint64_t& expected);

// Cuts `url` in place in `buffer` (a copy of it). False, with every part
// empty, when the address and its zero do not fit in `bufferSize`; an
// address without "://" gives true with every part empty.
bool   urlSplit(const char* url, char* buffer, size_t bufferSize, UrlParts& parts);
// Letters, digits and "-._~" are copied, every other byte becomes "%XX".
// Writes at most `bufferSize` bytes including the terminating zero; an
// escape that no longer fits is left out and copying goes on with the next
// byte while there is room. Answers the length written.
size_t urlEncode(const char* text, char* buffer, size_t bufferSize);
std::string urlEncode(const char* text);   // the whole encoding, never cut

// The request texts.
void httpAppendGetText(ByteVector& out, const char* path, const char* host);
void httpAppendPostText(ByteVector& out, const char* path, const char* host, const void* body, size_t length);

// A request built from an address, ready to be started: splits the URL
// (any length), takes "http" (port 80) or "https" (443, TLS) in any letter
// case, an explicit port instead of the default, resolves the host with the
// cache and builds the text (POST when `length` is not 0, else GET). False,
// with a reason, for another scheme, no host, or a port that is not 1 to
// 65535; the request is then not to be started.
bool httpRequestPrepare(HttpRequest& request, const char* url, const void* body, size_t length,
                        std::string* why = nullptr);
// A backend form post: HTTPS to `host` on `port`, path "/" + endpoint.
bool httpBackendRequestPrepare(HttpRequest& request, const char* host, uint16_t port, const char* endpoint,
                               const std::string& body, std::string* why = nullptr);
// printf-style text of any length (the backend's form bodies are never cut).
std::string httpFormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string httpFormatTextV(const char* format, va_list args);

// `netResolveHost` behind a cache keyed by the engine name hash of the name
// folded to lower case; only non-zero answers are kept, for the whole run.
uint32_t netResolveCached(const char* host);

// Tests only: an answer placed in the cache (so a test reaches a loopback
// peer under a host name), the resolver behind the cache (null: the real
// one), and an empty cache.
void netResolveSeedForTesting(const char* host, uint32_t address);
void netResolveSetResolverForTesting(uint32_t (*resolver)(const char* host));
void netResolveClearForTesting();
