#pragma once
// The HTTP/1.1 request reader of the loopback file server.
//
// Whatever arrives on a peer's port is outside input: the reader takes any
// bytes at all, checks every length against its limits before it keeps
// anything, and answers one of three things for the bytes received so far
// on a connection: not yet a whole request, one whole request (and how
// many bytes it took, so pipelined requests follow), or malformed (with the
// reason). It is the peer's own reader, kept apart from the client's.
//
// Accepted: a request line "METHOD SP target SP HTTP/1.x", header lines
// "name: value", an empty line, and a body of exactly Content-Length bytes.
// Lines end in CRLF or a bare LF. Refused as malformed: a head longer than
// `maxHead` or with more than `maxHeaders` lines, a method that is not
// upper-case letters, a target with blanks or control characters, any other
// version, a header name that is not a token, a value with control
// characters, a folded header line, a Content-Length that is not decimal
// digits, is above `maxBody` or is given twice with different values, and
// any Transfer-Encoding (the peer reads no chunked requests).
//
// `httpTargetPath` turns a request target into a path relative to the
// served folder, or refuses it: only the origin form ("/a/b.txt", an
// optional query after '?' is dropped) is taken; after %XX decoding no
// segment may be empty, "." or "..", and no byte may be a control
// character, a backslash or a NUL, so no target reaches outside the folder.
//
// `httpFormField` reads one field of a form body ("a=1&time=123").

#include <cstddef>
#include <string>
#include <vector>

struct SHttpHeader {
    std::string name;    // as sent
    std::string value;   // blanks around it removed
};

struct SHttpRequest {
    std::string              method;
    std::string              target;
    std::string              version;      // "HTTP/1.1" or "HTTP/1.0"
    std::vector<SHttpHeader> headers;
    std::string              body;
    bool                     keepAlive = true;   // false: the client asked to close
    size_t                   size      = 0;      // bytes the whole request took

    const std::string* Header(const char* name) const;   // case-insensitive; null when absent
};

struct SHttpLimits {
    size_t maxHead    = 16384;
    size_t maxHeaders = 100;
    size_t maxBody    = 65536;
};

enum class HttpParse { incomplete, complete, malformed };

HttpParse parseHttpRequest(const char* data, size_t size, SHttpRequest& out, std::string& error,
                           const SHttpLimits& limits = SHttpLimits());

bool httpTargetPath(const std::string& target, std::string& relative, std::string& error);

bool httpFormField(const std::string& body, const char* name, std::string& value);
