/*
 * Turns the bytes received so far into a request, or into a verdict that more are needed or that
 * they are malformed. parseHttpRequest keeps no state between calls: it finds the end of the head,
 * splits it into lines, checks the request line and headers, and takes the body by Content-Length.
 * Its caller must pass the buffer from the request's first byte each time and remove `size` bytes
 * after a complete one. httpTargetPath and httpFormField then work on the parsed target and body,
 * independently of each other.
 */
#include "tools/httpFileServer/httpRequest.h"

#include <cstring>

namespace {

bool isTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 maps upper case letters onto lower case, so one range test covers both.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    // strchr also finds the string's terminating NUL, hence the separate test for 0.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// Bytes from 0x80 up are not controls, so UTF-8 text passes; callers cast to unsigned char so that
// such bytes do not turn negative and fall below 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool equalNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Folds ASCII letters only, so the result does not depend on the locale.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Whether a comma-separated header value holds the token (case-insensitive).
bool listHolds(const std::string& value, const char* token) {
    size_t start = 0;
    // For "keep-alive, Upgrade" the pieces are "keep-alive" and, after trimming, "Upgrade". Whole
    // pieces are compared, so "closed" does not count as "close".
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        size_t a = start, b = end;
        while (a < b && (value[a] == ' ' || value[a] == '\t')) ++a;
        while (b > a && (value[b - 1] == ' ' || value[b - 1] == '\t')) --b;
        if (equalNoCase(value.substr(a, b - a), token)) return true;
        start = end + 1;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the head into lines (CRLF or LF); false when a line holds a lone CR.
bool splitLines(const char* data, size_t size, std::vector<std::string>& lines) {
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') continue;
        size_t end = i;
        // Removes a single CR, so a line ending in CR CR LF still holds one and is refused below.
        // Bytes after the last LF are not returned, which is why the caller passes a head that
        // ends in LF.
        if (end > start && data[end - 1] == '\r') --end;
        lines.emplace_back(data + start, end - start);
        if (lines.back().find('\r') != std::string::npos) return false;
        start = i + 1;
    }
    return true;
}

bool parseRequestLine(const std::string& line, SHttpRequest& out, std::string& error) {
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
    // Exactly two spaces are allowed: "GET  / HTTP/1.1" has three and fails.
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos) {
        error = "request line is not three words";
        return false;
    }
    out.method = line.substr(0, sp1);
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    out.version = line.substr(sp2 + 1);
    // Other upper case words up to 16 letters pass, so PUT parses here and is later answered 405
    // rather than 400.
    if (out.method.empty() || out.method.size() > 16) {
        error = "bad method";
        return false;
    }
    for (char c : out.method)
        if (c < 'A' || c > 'Z') {
            error = "bad method";
            return false;
        }
    if (out.target.empty()) {
        error = "empty target";
        return false;
    }
    for (char c : out.target)
        if (isControl(static_cast<unsigned char>(c)) || c == ' ') {
            error = "control character in target";
            return false;
        }
    if (out.version != "HTTP/1.1" && out.version != "HTTP/1.0") {
        error = "unknown version";
        return false;
    }
    return true;
}

}  // namespace

// Gives the first header of that name. The pointer goes into `headers` and is valid only while
// that vector is unchanged.
const std::string* SHttpRequest::Header(const char* name) const {
    for (const SHttpHeader& h : headers)
        if (equalNoCase(h.name, name)) return &h.value;
    return nullptr;
}

HttpParse parseHttpRequest(const char* data, size_t size, SHttpRequest& out, std::string& error,
                           const SHttpLimits& limits) {
    out = SHttpRequest();
    error.clear();
    if (size == 0 || data == nullptr) return HttpParse::incomplete;

    // The end of the head: the first empty line, looked for only inside the
    // limit.
    const size_t look = size < limits.maxHead ? size : limits.maxHead;
    // 0 can stand for "not found" because an empty line is recognised only behind an earlier LF,
    // so a real end is at least 2.
    size_t headEnd = 0;   // one past the empty line's LF
    for (size_t i = 0; i < look; ++i) {
        if (data[i] != '\n') continue;
        if (i >= 1 && data[i - 1] == '\n') { headEnd = i + 1; break; }
        // For "GET / HTTP/1.1" followed by two CRLF pairs, the last LF is at index 17 and headEnd
        // becomes 18.
        if (i >= 2 && data[i - 1] == '\r' && data[i - 2] == '\n') { headEnd = i + 1; break; }
    }
    if (headEnd == 0) {
        // A leading empty line before the request line is not taken either:
        // it would only be found above, never as a request.
        if (size >= limits.maxHead) {
            error = "head longer than " + std::to_string(limits.maxHead) + " bytes";
            return HttpParse::malformed;
        }
        // What came so far must still be able to start a request.
        for (size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            // Refused at once instead of waiting for the end of a head that could never be valid.
            if (c == 0) {
                error = "NUL byte in head";
                return HttpParse::malformed;
            }
        }
        return HttpParse::incomplete;
    }

    std::vector<std::string> lines;
    if (!splitLines(data, headEnd, lines)) {
        error = "lone CR in head";
        return HttpParse::malformed;
    }
    // lines: request line, headers..., the empty line.
    if (lines.size() < 2 || lines[0].empty()) {
        error = "no request line";
        return HttpParse::malformed;
    }
    // The 2 are the request line and the empty line; the size check above keeps the subtraction
    // from wrapping.
    if (lines.size() - 2 > limits.maxHeaders) {
        error = "more than " + std::to_string(limits.maxHeaders) + " header lines";
        return HttpParse::malformed;
    }
    if (!parseRequestLine(lines[0], out, error)) return HttpParse::malformed;

    bool haveLength = false;
    size_t length = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        // line[0] exists: the head ends at its first empty line, so no header line in between is
        // empty.
        if (line[0] == ' ' || line[0] == '\t') {
            error = "folded header line";
            return HttpParse::malformed;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            error = "header line without a name";
            return HttpParse::malformed;
        }
        SHttpHeader h;
        h.name = line.substr(0, colon);
        // This also refuses a space before the colon, as in "Host : x".
        for (char c : h.name)
            if (!isTokenChar(static_cast<unsigned char>(c))) {
                error = "bad header name";
                return HttpParse::malformed;
            }
        size_t a = colon + 1, b = line.size();
        while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
        while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
        h.value = line.substr(a, b - a);
        for (char c : h.value)
            if (isControl(static_cast<unsigned char>(c)) && c != '\t') {
                error = "control character in header value";
                return HttpParse::malformed;
            }
        // Bodies are measured by Content-Length alone. A chunked body let through here would have
        // its bytes taken for the next request.
        if (equalNoCase(h.name, "Transfer-Encoding")) {
            error = "request with Transfer-Encoding";
            return HttpParse::malformed;
        }
        if (equalNoCase(h.name, "Content-Length")) {
            // Twelve digits stay below 10^12, so the sum below cannot overflow a 64-bit size_t.
            // Leading zeros count towards the twelve.
            if (h.value.empty() || h.value.size() > 12) {
                error = "bad Content-Length";
                return HttpParse::malformed;
            }
            size_t value = 0;
            for (char c : h.value) {
                if (c < '0' || c > '9') {
                    error = "bad Content-Length";
                    return HttpParse::malformed;
                }
                value = value * 10 + static_cast<size_t>(c - '0');
            }
            if (value > limits.maxBody) {
                error = "body longer than " + std::to_string(limits.maxBody) + " bytes";
                return HttpParse::malformed;
            }
            // Repeating the same value is accepted; two different ones would leave the body's end
            // ambiguous.
            if (haveLength && value != length) {
                error = "two different Content-Length values";
                return HttpParse::malformed;
            }
            haveLength = true;
            length = value;
        }
        out.headers.push_back(std::move(h));
    }

    // headEnd never exceeds size, so the subtraction cannot wrap. With a head of 60 bytes, a
    // length of 10 and 65 bytes received, 5 < 10 means waiting.
    if (size - headEnd < length) {
        // The head is whole; wait for the body (its length is known to be
        // within the limit).
        const std::string method = out.method;
        // Headers parsed so far are discarded so that no half-filled request gets out; only the
        // method survives.
        out = SHttpRequest();
        out.method = method;
        return HttpParse::incomplete;
    }
    out.body.assign(data + headEnd, length);
    // Counts head and body together. Bytes beyond it belong to the next request and are left to
    // the caller.
    out.size = headEnd + length;

    const std::string* connection = out.Header("Connection");
    // The versions have opposite defaults: 1.0 closes unless "keep-alive" is listed, 1.1 stays
    // open unless "close" is.
    if (out.version == "HTTP/1.0")
        out.keepAlive = connection != nullptr && listHolds(*connection, "keep-alive");
    else
        out.keepAlive = connection == nullptr || !listHolds(*connection, "close");
    return HttpParse::complete;
}

bool httpTargetPath(const std::string& target, std::string& relative, std::string& error) {
    relative.clear();
    if (target.empty() || target[0] != '/') {
        error = "target is not a path";
        return false;
    }
    const size_t query = target.find('?');
    // Without a '?' the position is npos and substr takes the whole target.
    const std::string raw = target.substr(0, query);
    std::string decoded;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // Both digits must be present: in "/a%2" the '%' is at 2 and 2 + 2 reaches the size 4,
            // so it is cut. "/a%20" passes and gives 2 * 16 + 0 = 32, a space.
            if (i + 2 >= raw.size()) {
                error = "cut %-escape";
                return false;
            }
            const int hi = hexValue(raw[i + 1]);
            const int lo = hexValue(raw[i + 2]);
            if (hi < 0 || lo < 0) {
                error = "bad %-escape";
                return false;
            }
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so %00 and %5C are refused like the plain characters.
        if (isControl(static_cast<unsigned char>(c)) || c == '\\') {
            error = "control character or backslash in path";
            return false;
        }
        decoded.push_back(c);
    }
    // decoded starts with '/': every segment behind it must be a name.
    size_t start = 1;
    if (decoded.size() == 1) {
        error = "no file named";
        return false;
    }
    // Segments are cut from the decoded text, so "/a%2F..%2Fb" is seen as a, .. and b and refused.
    // Decoding happens once only: %252e becomes the literal text %2e.
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        const std::string segment = decoded.substr(start, end - start);
        // A trailing slash ends up here too, as "/a/" leaves an empty last segment. For "//x" the
        // relative path would start with a slash, and joining that to a folder would replace the
        // folder.
        if (segment.empty()) {
            error = start == 1 ? "absolute path" : "empty path segment";
            return false;
        }
        if (segment == "." || segment == "..") {
            error = "dot segment";
            return false;
        }
        start = end + 1;
    }
    relative = decoded.substr(1);
    return true;
}

bool httpFormField(const std::string& body, const char* name, std::string& value) {
    const size_t nameLength = std::strlen(name);
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        // The length test guarantees that the '=' position lies inside this field. In
        // "a=1&time=42" the field starts at 4, '=' is at 8 and the value is the 2 bytes from 9.
        if (end - start > nameLength && body.compare(start, nameLength, name) == 0 && body[start + nameLength] == '=') {
            // The value is returned raw, without decoding %-escapes or '+', and may be empty. The
            // first field of that name wins.
            value = body.substr(start + nameLength + 1, end - start - nameLength - 1);
            return true;
        }
        start = end + 1;
    }
    return false;
}
