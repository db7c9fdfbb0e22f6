// The asynchronous HTTP client's front ends and the pump's request life
// (netHttp.h).

#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoExec.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "game/online/secretText.h"

namespace {

// Zero and negative settings both become 0. Without the test, -1 would convert to
// 18446744073709551615 and act as an enormous limit.
uint64_t limitOf(int64_t value) {
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

// The result is in performance-counter ticks: at 10,000,000 ticks a second it lies 200,000,000
// ticks ahead. StartRequest sets it, FeedRequest renews it and ExpireRequests compares against it.
int64_t idleDeadline() {
    return perfTicks() + perfFrequency() * kHttpIdleSeconds;
}

// The output file's sink: bytes go to the temporary file as they arrive.
bool writeToFile(void* user, const uint8_t* bytes, uint32_t length) {
    CHttpRequest& r = *static_cast<CHttpRequest*>(user);
    // A short write counts as a failure too. The flag stays on the record, so FinishRequest
    // reports failure even if the response itself looks successful.
    if (fileWrite(r.outSlot, bytes, length) != length) {
        r.writeFailed = true;
        return false;
    }
    r.written += length;
    return true;
}

// Closes the output file; with `keep` the temporary replaces the target.
// True when the target now holds the body.
bool closeOutput(CHttpRequest& r, bool keep) {
    // The file is closed before the rename, and a failed close cancels the rename because the
    // bytes may be incomplete. Resetting the slot keeps a second call from closing it again.
    if (r.outSlot != kNoWriteSlot) {
        if (!fileCloseWrite(r.outSlot))
            keep = false;
        r.outSlot = kNoWriteSlot;
    }
    // An empty path means there is no temporary: none was created, or an earlier call already
    // renamed or removed it. This lets httpRequestDiscard call here again after FinishRequest.
    if (r.tempPath.empty())
        return false;
    if (keep && osRenameFile(r.tempPath, r.http.outputPath)) {
        r.tempPath.clear();
        return true;
    }
    if (keep)
        consoleDebugLogf("http: cannot replace '%s'", r.http.outputPath.c_str());
    osDeleteFile(r.tempPath);
    r.tempPath.clear();
    return false;
}

void doneAdapter(void* user, const uint8_t* body, uint32_t length) {
    // The request record is the user argument of the front ends' adapter.
    CHttpRequest& r = *static_cast<CHttpRequest*>(user);
    if (r.done != nullptr)
        r.done(reinterpret_cast<const char*>(body), length);
}

// Reads the scheme and TLS flag from the record, so the record must outlive the completion. A
// failed request arrives with a null body and counts as unverified, even over https.
void newsAdapter(void* user, const uint8_t* body, uint32_t length) {
    CHttpRequest& r = *static_cast<CHttpRequest*>(user);
    // A finished https request had its certificate verified by the
    // connection layer, or it would have failed to connect.
    const bool verified = r.http.tls != 0 && body != nullptr;
    newsDownloadDone(reinterpret_cast<const char*>(body), static_cast<int>(length), r.scheme.c_str(), verified);
}

// Returns a record the caller owns until it is pushed onto the start queue, or null after logging
// the reason. Completion, progress and user are left for the caller to set.
CHttpRequest* createRequest(const char* url, const char* outputPath, const void* body, size_t length) {
    CHttpRequest* r = new CHttpRequest();
    std::string why;
    if (!httpRequestPrepare(r->http, url, body, length, &why)) {
        consoleDebugLogf("http: no request for '%s': %s", url != nullptr ? url : "", why.c_str());
        delete r;
        return nullptr;
    }
    r->scheme = r->http.tls != 0 ? "https" : "http";
    if (outputPath != nullptr)
        r->http.outputPath = outputPath;
    return r;
}

}  // namespace

// Doesn't take the record out of any queue or out of activeRequests; the caller must have done
// that first. After a successful download the temporary path is already empty, so the target is
// left alone.
void httpRequestDiscard(CHttpRequest* request) {
    if (request == nullptr)
        return;
    closeOutput(*request, false);
    delete request;
}

// True means the request was queued, not that it succeeded; later failures arrive through the
// completion. The caller's user pointer is passed on unchanged.
bool httpRequestUrl(const char* url, const char* outputPath, const void* body, size_t length,
                    HttpCompletionFn completion, HttpProgressFn progress, void* user) {
    CHttpRequest* r = createRequest(url, outputPath, body, length);
    if (r == nullptr)
        return false;
    r->http.completion = completion;
    r->http.progress = progress;
    r->http.user = user;
    // Pushed last, with every field set, because the pump owns the record from here and
    // FinishRequest frees it.
    netClient().requestStart.Push(r);
    return true;
}

bool httpGet(const char* url, const char* outputPath, HttpDoneFn done, HttpProgressFn progress) {
    CHttpRequest* r = createRequest(url, outputPath, nullptr, 0);
    if (r == nullptr)
        return false;
    r->done = done;
    r->http.completion = doneAdapter;
    r->http.progress = progress;
    // doneAdapter finds the caller's function through this pointer, so user has to be the record
    // itself.
    r->http.user = r;
    netClient().requestStart.Push(r);
    return true;
}

bool httpPost(const char* url, const void* body, size_t length, HttpCompletionFn completion, void* user) {
    return httpRequestUrl(url, nullptr, body, length, completion, nullptr, user);
}

bool httpPostBackend(const char* endpoint, HttpDoneFn done, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string form = httpFormatTextV(format, args);
    va_end(args);
    CNetClient& client = netClient();
    CHttpRequest* r = new CHttpRequest();
    std::string why;
    // The outcome is held in a variable so that the form is wiped on both paths before a failure
    // returns.
    const bool prepared = httpBackendRequestPrepare(r->http, client.backendHost, client.backendPort, endpoint, form, &why);
    wipeString(form);   // a log-in form holds a password
    if (!prepared) {
        consoleDebugLogf("http: no backend request for '%s': %s", endpoint != nullptr ? endpoint : "", why.c_str());
        delete r;
        return false;
    }
    r->scheme = "https";
    r->done = done;
    r->http.completion = doneAdapter;
    r->http.user = r;
    client.requestStart.Push(r);
    return true;
}

bool httpGetNews(const char* url) {
    CHttpRequest* r = createRequest(url, nullptr, nullptr, 0);
    if (r == nullptr)
        return false;
    r->news = true;
    r->http.completion = newsAdapter;
    r->http.user = r;
    netClient().requestStart.Push(r);
    return true;
}

// ---------------------------------------------------------------------------
// The pump's step

void CNetClient::PumpHttpRequests() {
    ++log_.httpSteps;
    // 1. At most one start a frame.
    CHttpRequest* request = nullptr;
    // With three requests queued, the third starts on the third call.
    if (requestStart.Pop(request))
        StartRequest(request);
    // 2, 3. Answers come through the pump's events; one that stopped coming
    //    ends the request.
    ExpireRequests();
    // 4. Every finished request.
    while (requestCompletion.Pop(request))
        FinishRequest(request);
}

void CNetClient::StartRequest(CHttpRequest* request) {
    HttpRequest& http = request->http;
    const CNetEndpoints& limits = netEndpoints();
    // The in-memory limit applies first; the download limit replaces it below once the temporary
    // file is open.
    httpResponseReset(http.response, limitOf(limits.bodyLimit));
    if (!http.outputPath.empty()) {
        request->tempPath = http.outputPath + kHttpPartSuffix;
        request->outSlot = fileCreate(request->tempPath.c_str());
        if (request->outSlot == kNoWriteSlot) {
            consoleDebugLogf("http: cannot write '%s'; the body is kept in memory", request->tempPath.c_str());
            // FinishRequest tells file from memory by this path, so clearing it makes the
            // completion receive the body itself.
            request->tempPath.clear();
        } else {
            http.response.core.bodyLimit = limitOf(limits.downloadLimit);
            http.response.bodySink = writeToFile;
            http.response.bodySinkUser = request;
        }
    }
    // The temporary file may already exist here; FinishRequest removes it when it handles the
    // failure.
    if (http.address == 0) {
        consoleDebugLogf("http: cannot resolve '%s'", http.host.c_str());
        requestCompletion.Push(request);
        return;
    }
    const uint16_t id = netSocketConnect(http.address, http.port, true, http.tls != 0,
                                         http.tls != 0 ? http.host.c_str() : nullptr);
    if (id == kNetLocalId) {
        consoleDebugLogf("http: no free connection for '%s'", http.host.c_str());
        requestCompletion.Push(request);
        return;
    }
    request->connection = id;
    request->deadline = idleDeadline();
    // The request isn't in activeRequests yet, so the connection has to be closed here; expiry
    // would not find it.
    if (!httpSendText(id, http.text)) {
        netSocketClose(id, false);
        requestCompletion.Push(request);
        return;
    }
    activeRequests[id] = request;
}

void CNetClient::FeedRequest(uint16_t id, CHttpRequest* request, const uint8_t* bytes, size_t length) {
    HttpRequest& http = request->http;
    // Renewed before parsing, so any bytes count, headers included. A server sending something
    // every 19 seconds is not expired.
    request->deadline = idleDeadline();
    const bool more = httpResponseFeed(http.response, bytes, length);
    uint64_t received = 0;
    uint64_t expected = 0;
    if (http.progress != nullptr && httpResponseProgress(http.response, received, expected))
        http.progress(received, expected);
    if (!more)
        EndRequest(id, request);
}

void CNetClient::ExpireRequests() {
    const int64_t now = perfTicks();
    // Late requests are collected first, so EndRequest can change activeRequests without
    // disturbing the loop over it.
    std::vector<std::pair<uint16_t, CHttpRequest*>> late;
    for (const auto& active : activeRequests)
        if (now >= active.second->deadline)
            late.emplace_back(active.first, active.second);
    for (const auto& [id, request] : late) {
        consoleDebugLogf("http: no answer from '%s' for %d s; the request fails", request->http.host.c_str(),
                         static_cast<int>(kHttpIdleSeconds));
        EndRequest(id, request);
    }
}

void CNetClient::FinishRequest(CHttpRequest* request) {
    HttpRequest& http = request->http;
    httpResponseClosed(http.response);   // a response not done by now was cut short
    bool ok = httpResponseSucceeded(http.response) && !request->writeFailed;
    const bool toFile = !request->tempPath.empty();
    // The rename happens before the completion runs, so the target is in place when the caller
    // gets its path. With ok false this call removes the temporary.
    if (toFile && !closeOutput(*request, ok))
        ok = false;   // the body is not where it was asked to go
    if (!ok) {
        if (http.completion != nullptr)
            http.completion(http.user, nullptr, 0);
    } else if (toFile) {
        // The body is in the target; the completion gets its path.
        if (http.completion != nullptr)
            http.completion(http.user, reinterpret_cast<const uint8_t*>(http.outputPath.c_str()),
                            static_cast<uint32_t>(http.outputPath.size()));
    } else {
        ByteVector& body = http.response.body;
        // Taken before the zero is added: a 5-byte body gives length 5 in a 6-byte buffer.
        const uint32_t length = static_cast<uint32_t>(body.size());
        body.push_back(0);   // read as text; not counted
        if (http.completion != nullptr)
            http.completion(http.user, body.data(), length);
    }
    // Freed after the completion, since the body or path pointer, and the adapters' user pointer,
    // refer into this record. A completion must copy what it wants to keep.
    httpRequestDiscard(request);
}
