#pragma once
// The asynchronous HTTP client: one-shot GET and POST requests that the
// network pump runs (netClient.h), each on a connection of its own.
//
// A front end builds the request at once (TavoEngine/net/tavoHttp.h
// `httpRequestPrepare`: "http" on port 80, "https" on 443 over TLS, an
// explicit port wins, the host resolved through `netResolveCached`) and
// pushes it onto the client's start queue; any other scheme creates
// nothing and its completion is never called. The pump then, each frame:
//   1. starts at most one queued request: a raw-mode connection to its
//      address and port, over the connection layer's verified TLS with the
//      URL's host as the name checked for https; the request text is sent
//      and the request waits among the active ones under its connection.
//      A request whose host did not resolve, or for which no connection is
//      free, completes with failure;
//   2. feeds each raw-data event of that connection to the request's
//      response reader, reporting progress while a counted body arrives;
//      when the response is done or failed, or the connection closes or
//      fails to connect, the connection is closed and the request waits
//      for its completion;
//   3. ends every active request that has gone 20 seconds
//      (`kHttpIdleSeconds`) without a byte of its answer: from its start
//      (a connected host that never answers) or from the last bytes that
//      came (one that stops half-way). Its connection is closed and it
//      completes as a connection cut short does, with failure; a slow
//      download that keeps coming is never cut;
//   4. completes every finished request, once: with the body when the
//      response is whole, its status is not 400 to 599 and its body is not
//      empty; otherwise with failure (null, 0). A body cut short by a
//      closing connection is a failure.
//
// Bodies are bounded. A body kept in memory fails above "Net_BodyLimit".
// A request with an output file writes its body as it arrives into a
// temporary file beside the target ("<target>.part"), bounded by
// "Net_DownloadLimit"; only a successful request renames it over the
// target, a failed one removes it, so an existing target stays exactly as
// it was. The completion of a request with an output file gets the
// target's path as its body (the bytes themselves are in the file). When
// the temporary file cannot be created the request still runs and its
// completion gets the body from memory; nothing is written.
//
// Every body handed to a completion is followed by a zero byte its length
// does not count. Completions run on the main thread inside the pump.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/net/tavoHttp.h"

// A caller's done function: (body, length), (null, 0) on failure.
using HttpDoneFn = void (*)(const char* body, size_t length);

// The client's record of one request.
struct CHttpRequest {
    HttpRequest  http;
    HttpDoneFn   done       = nullptr;   // the front ends' adapter calls it
    bool         news       = false;     // completes through newsDownloadDone
    std::string  scheme;                 // "http" or "https", as the URL wrote it
    uint16_t     connection = 0xFFFF;    // while active
    int64_t      deadline   = 0;         // while active: ended when nothing came by then (performance-counter ticks)
    // The output file: the target, its temporary and the write slot.
    std::string  tempPath;
    int          outSlot    = kNoWriteSlot;
    uint64_t     written    = 0;
    bool         writeFailed = false;
};

constexpr const char* kHttpPartSuffix = ".part";
constexpr int64_t     kHttpIdleSeconds = 20;

// The common worker: GET (length 0) or POST of the address; `outputPath`
// null or empty: the body stays in memory. False when nothing was created.
bool httpRequestUrl(const char* url, const char* outputPath, const void* body, size_t length,
                    HttpCompletionFn completion, HttpProgressFn progress, void* user);
// GET; done(body, length).
bool httpGet(const char* url, const char* outputPath, HttpDoneFn done, HttpProgressFn progress);
// POST of form bytes; completion(user, body, length).
bool httpPost(const char* url, const void* body, size_t length, HttpCompletionFn completion, void* user);
// POST of a printf-style form body (never cut) over HTTPS to the backend
// host on the client's backend port, path "/" + endpoint; done(body, length).
bool httpPostBackend(const char* endpoint, HttpDoneFn done, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// GET of a news page: the body goes to `newsDownloadDone` with the scheme
// the request used and whether its server certificate was verified.
bool httpGetNews(const char* url);

// Frees a request and whatever it still holds (its temporary file is
// removed); for the pump and for tests that drop queued requests.
void httpRequestDiscard(CHttpRequest* request);
