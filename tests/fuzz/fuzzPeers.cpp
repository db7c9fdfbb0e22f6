// The loopback peers' readers of what clients send them.
#include <cstring>
#include <string>

#include "tests/fuzz/fuzzReaders.h"
#include "tools/httpFileServer/httpRequest.h"

namespace {

// A path the file server would open: relative, no empty, "." or ".."
// segment, no control character or backslash.
bool staysInside(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return false;
    return true;
}

}  // namespace

// The bytes as one connection's input: every request in them read in turn,
// as the server does, with its limits kept and its paths inside the folder.
bool fuzzHttpRequest(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    SHttpLimits limits;
    limits.maxHead = 2048;   // small limits, so the fuzzer reaches them
    limits.maxHeaders = 16;
    limits.maxBody = 4096;
    size_t at = 0;
    for (int n = 0; n < 64 && at < size; ++n) {
        SHttpRequest request;
        std::string error;
        const HttpParse r = parseHttpRequest(bytes + at, size - at, request, error, limits);
        if (r == HttpParse::malformed) return !error.empty();
        if (r == HttpParse::incomplete) return true;
        if (request.size == 0 || request.size > size - at || request.body.size() > limits.maxBody ||
            request.headers.size() > limits.maxHeaders || request.method.empty() || request.target.empty())
            return false;
        std::string path;
        if (httpTargetPath(request.target, path, error) && !staysInside(path)) return false;
        std::string value;
        if (httpFormField(request.body, "time", value) && value.size() > request.body.size()) return false;
        at += request.size;
    }
    return true;
}
