/*
 * Builds HTTP request texts from addresses or form bodies, cuts them into socket messages and
 * parses the answers as their bytes arrive. httpResponseReset has to come first, since it ties the
 * machine's callbacks to the response; the feed calls then drive parserRun until the state is done
 * or failed, and httpResponseClosed settles a response whose connection ended. On the request
 * side, httpRequestPrepare takes the address through urlSplit, the port check and the host cache
 * before it writes the text. The host cache and the resolver hook are shared by the whole process,
 * while the other changing state lives in the caller's objects.
 */
#include "TavoEngine/net/tavoHttp.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoNetSocket.h"

// ---------------------------------------------------------------- byte vectors

void byteVectorAppend(ByteVector& vector, const void* bytes, size_t length) {
    // An empty piece may come with a null pointer, as an empty vector's data() can, so it never
    // reaches the pointer arithmetic. For other lengths the bytes must not lie inside the vector
    // itself, because insert may move its storage while copying.
    if (length == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    vector.insert(vector.end(), p, p + length);
}

void byteVectorAppendText(ByteVector& vector, const char* text) {
    if (text != nullptr) byteVectorAppend(vector, text, std::strlen(text));
}

void byteVectorAppendUnsigned(ByteVector& vector, uint64_t number) {
    // The largest 64-bit number has 20 digits, so with the terminating zero it fits and n is the
    // full length.
    char digits[24];
    const int n = std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(number));
    byteVectorAppend(vector, digits, static_cast<size_t>(n));
}

// ---------------------------------------------------------------- sending

bool httpSendText(uint16_t connection, const void* bytes, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        // A message's length is 16 bits wide, which is why the piece is capped before the cast. A
        // text of 70,000 bytes goes out as 65,535 and then 4,465; an empty text posts nothing and
        // still answers true.
        const uint16_t piece = static_cast<uint16_t>(std::min<size_t>(length, kHttpSendPiece));
        NetMessage* m = netSocketNewMessage(connection, piece);
        // Pieces posted before this point stay posted, so after false the peer may receive the
        // front of the text.
        if (m == nullptr) return false;
        std::memcpy(m->data, p, piece);
        netSocketPost(m);
        p += piece;
        length -= piece;
    }
    return true;
}

bool httpSendText(uint16_t connection, const ByteVector& text) {
    return httpSendText(connection, text.data(), text.size());
}

// ---------------------------------------------------------------- the machine

namespace {

// Header machine byte classes.
enum : uint8_t { kHcOther, kHcTab, kHcLf, kHcCr, kHcBlank, kHcComma, kHcColon, kHcCount };

// Header machine actions.
enum : uint8_t { kHaNone, kHaDigit, kHaCodeEnd, kHaName, kHaValue, kHaHeaderDone, kHaEnd, kHaError };

// One cell of the table below: the row is the current sub-state, the column the class of the byte.
// The action runs first, and the machine moves to `next` when it succeeded.
struct HeaderStep {
    uint8_t next;
    uint8_t action;
};

// The cell for a byte that is not allowed. Its `next` is not used, because the error action
// returns before the sub-state is changed.
constexpr HeaderStep E = {0, kHaError};

// Sub-states: 0 protocol word, 1 status code, 2 reason text, 3 CR after the
// status line, 4 line start / header name, 5 CR at line start, 6 before the
// value, 7 value, 8 after a comma, 9 CR after a comma, 10 CR in a value.
constexpr HeaderStep kHeaderTable[11][kHcCount] = {
    //  other              tab                LF                    CR            blank              comma              colon
    {{0, kHaNone},   {1, kHaNone},    E,                    E,            {1, kHaNone},    {0, kHaNone},    {0, kHaNone}},
    {{1, kHaDigit},  {2, kHaCodeEnd}, E,                    E,            {2, kHaCodeEnd}, {1, kHaDigit},   {1, kHaDigit}},
    {{2, kHaNone},   {2, kHaNone},    {4, kHaNone},         {3, kHaNone}, {2, kHaNone},    {2, kHaNone},    {2, kHaNone}},
    {E,              E,               {4, kHaNone},         E,            E,               E,               E},
    {{4, kHaName},   E,               {0, kHaEnd},          {5, kHaNone}, E,               E,               {6, kHaNone}},
    {E,              E,               {0, kHaEnd},          E,            E,               E,               E},
    {{7, kHaValue},  {6, kHaNone},    E,                    E,            {6, kHaNone},    {7, kHaValue},   {7, kHaValue}},
    {{7, kHaValue},  {7, kHaValue},   {4, kHaHeaderDone},   {10, kHaNone},{7, kHaValue},   {8, kHaValue},   {7, kHaValue}},
    {{7, kHaValue},  {8, kHaValue},   {6, kHaNone},         {9, kHaNone}, {8, kHaValue},   {8, kHaValue},   {7, kHaValue}},
    {E,              E,               {6, kHaNone},         E,            E,               E,               E},
    {E,              E,               {4, kHaHeaderDone},   E,            E,               E,               E},
};

// Digits have no class of their own. They count as other bytes, and the digit action checks them
// itself while the status code is read.
uint8_t headerClass(uint8_t byte) {
    switch (byte) {
        case '\t': return kHcTab;
        case '\n': return kHcLf;
        case '\r': return kHcCr;
        case ' ':  return kHcBlank;
        case ',':  return kHcComma;
        case ':':  return kHcColon;
        default:   return kHcOther;
    }
}

// Chunk machine byte classes.
enum : uint8_t { kCcOther, kCcLf, kCcCr, kCcHex };

// `digit` is written for hexadecimal bytes and left alone for the rest, so the caller gives it a
// starting value.
uint8_t chunkClass(uint8_t byte, int& digit) {
    if (byte >= '0' && byte <= '9') { digit = byte - '0'; return kCcHex; }
    if (byte >= 'a' && byte <= 'f') { digit = byte - 'a' + 10; return kCcHex; }
    if (byte >= 'A' && byte <= 'F') { digit = byte - 'A' + 10; return kCcHex; }
    if (byte == '\n') return kCcLf;
    if (byte == '\r') return kCcCr;
    return kCcOther;
}

constexpr uint64_t kMaxLength = 0xFFFFFFFFull;   // Content-Length and chunk sizes: 32 bits

void freeScratch(HttpParserCore& p) {
    // Nothing is called when no block is held, so this may run again on every feed that follows
    // the end of a response.
    if (p.scratchRealloc != nullptr && (p.scratch != nullptr || p.capacity != 0))
        p.scratchRealloc(p.user, p.scratch, 0);
    p.scratch = nullptr;
    p.capacity = 0;
}

// Room for one more scratch byte; false when the line grew past its limit.
bool growScratch(HttpParserCore& p) {
    // The name and its value share one block, so both count towards the limit, together with the
    // byte about to be written.
    const uint32_t need = p.nameLength + p.valueLength + 1;
    if (need > kHttpHeaderLineLimit) return false;
    if (p.capacity >= need && p.scratch != nullptr) return true;
    // Growing by half keeps the number of reallocations low on long lines: the block goes 64, 96,
    // 144 and so on, capped at the line limit. The cap never falls below `need`, which was checked
    // against the same limit above.
    uint32_t grown = std::max<uint32_t>(p.capacity * 3 / 2, std::max<uint32_t>(need, 64));
    grown = std::min(grown, kHttpHeaderLineLimit);
    // The callback has to keep the old contents, since the line read so far lies in them. Without
    // a callback this fails, and with it the response, at the first byte of a header name.
    void* block = p.scratchRealloc != nullptr ? p.scratchRealloc(p.user, p.scratch, grown) : nullptr;
    if (block == nullptr) return false;
    p.scratch = static_cast<uint8_t*>(block);
    p.capacity = grown;
    return true;
}

// The scratch text has no terminating zero, so the lengths are compared first. The comparison is
// exact; names match in any letter case because they were folded to lower case when stored.
bool sameText(const uint8_t* a, uint32_t length, const char* b) {
    return length == std::strlen(b) && std::memcmp(a, b, length) == 0;
}

// One header line ends; false when its value is not acceptable.
bool headerDone(HttpParserCore& p) {
    const uint8_t* name = p.scratch;
    // The value starts where the name ends. For "Host: a" the block holds "hosta", with a name
    // length of 4 and a value length of 1.
    const uint8_t* value = p.scratch + p.nameLength;
    bool ok = true;
    if (sameText(name, p.nameLength, "transfer-encoding")) {
        p.chunked = sameText(value, p.valueLength, "chunked");
    } else if (sameText(name, p.nameLength, "content-length")) {
        uint64_t n = 0;
        ok = p.valueLength > 0;
        for (uint32_t i = 0; ok && i < p.valueLength; ++i) {
            if (value[i] < '0' || value[i] > '9') ok = false;
            else n = n * 10 + static_cast<uint64_t>(value[i] - '0');
            // Checked after each digit, so n stays below ten times the limit plus ten and cannot
            // wrap. "4294967295" passes, while "4294967296" stops at its last digit. A blank
            // behind the number fails too, since the table keeps blanks inside a value.
            if (n > kMaxLength) ok = false;
        }
        if (ok) p.contentLength = static_cast<int64_t>(n);
    }
    // The callback sees accepted lines only. Its pointers lead into the scratch block, which the
    // next line overwrites, so it has to copy whatever it wants to keep.
    if (ok && p.header != nullptr)
        p.header(p.user, reinterpret_cast<const char*>(name), p.nameLength, reinterpret_cast<const char*>(value),
                 p.valueLength);
    // The lengths go back to zero but the block stays, so the next line reuses the room already
    // made.
    p.nameLength = 0;
    p.valueLength = 0;
    return ok;
}

void fail(HttpParserCore& p) { p.state = kHttpStateFailed; }

// The header machine's error: the status is reported once its code was
// read whole (before that it stays 0), and the response fails.
void headerError(HttpParserCore& p) {
    if (p.subState >= 2 && p.status != nullptr) p.status(p.user, p.statusCode);
    fail(p);
}

void endOfHeaders(HttpParserCore& p) {
    // The header and chunk machines share this field, and the chunk machine has to begin at its
    // sub-state 0.
    p.subState = 0;
    // Chunked is asked first and so wins over a Content-Length in the same response. The length
    // field then serves as the size of the current chunk.
    if (p.chunked) {
        p.contentLength = 0;
        p.state = kHttpStateChunkSize;
    } else if (p.contentLength == 0) {
        p.state = kHttpStateDone;
    } else if (p.contentLength > 0) {
        // The announced length is judged before any body byte is handed on, so a body that is too
        // long leaves nothing in the buffer or the sink.
        p.state = (p.bodyLimit != 0 && static_cast<uint64_t>(p.contentLength) > p.bodyLimit) ? kHttpStateFailed
                                                                                                  : kHttpStateCounted;
    } else {
        p.state = kHttpStateFailed;   // neither chunked nor counted
    }
}

// One byte of the header machine.
void headerByte(HttpParserCore& p, uint8_t byte) {
    const HeaderStep step = kHeaderTable[p.subState][headerClass(byte)];
    switch (step.action) {
        case kHaNone:
            break;
        case kHaDigit:
            // A fourth digit fails here, and a code with fewer than three fails at the blank
            // behind it. "200 " gives 2, 20, 200 and passes.
            if (byte < '0' || byte > '9' || p.statusDigits >= 3) {
                headerError(p);
                return;
            }
            p.statusCode = p.statusCode * 10 + (byte - '0');
            ++p.statusDigits;
            break;
        case kHaCodeEnd:
            if (p.statusDigits != 3) {
                headerError(p);
                return;
            }
            break;
        case kHaName:
        case kHaValue:
            // Room is made before every stored byte. The block may move while growing, so no
            // pointer into it is held from one byte to the next.
            if (!growScratch(p)) {
                headerError(p);
                return;
            }
            if (step.action == kHaName) {
                // Adding 32 turns an ASCII capital into its small letter. A name can grow only
                // while the value is still empty, which the table ensures by storing name bytes in
                // sub-state 4 alone.
                p.scratch[p.nameLength++] = static_cast<uint8_t>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
            } else {
                p.scratch[p.nameLength + p.valueLength++] = byte;
            }
            break;
        case kHaHeaderDone:
            if (!headerDone(p)) {
                headerError(p);
                return;
            }
            break;
        case kHaEnd:
            // The status is told at the empty line, after all the headers, and not when the code
            // is read. Until then the response's statusCode is still 0.
            if (p.status != nullptr) p.status(p.user, p.statusCode);
            endOfHeaders(p);
            return;
        default:
            headerError(p);
            return;
    }
    // Moved on last, because headerError decides by the sub-state in which the failing byte
    // arrived.
    p.subState = step.next;
}

// One byte of the chunk machine; true when it stops.
bool chunkByte(HttpParserCore& p, uint8_t byte) {
    int digit = 0;
    const uint8_t c = chunkClass(byte, digit);
    bool stop = false;
    bool error = false;
    switch (p.subState) {
        case 0:
            if (c == kCcHex) { p.contentLength = digit; p.subState = 1; }
            else error = true;
            break;
        case 1:
            if (c == kCcCr) {
                p.subState = 2;
            } else if (c == kCcHex) {
                // "1A" gives 1 and then 1 * 16 + 10 = 26. The limit is checked after every digit,
                // long before 64 bits could overflow.
                p.contentLength = p.contentLength * 16 + digit;
                if (static_cast<uint64_t>(p.contentLength) > kMaxLength) error = true;
            } else {
                error = true;
            }
            break;
        case 2:
            // A size above 0 stops here so that the data can be read. A size of 0 goes on, since
            // the closing CR LF has to be read before the response is done.
            if (c == kCcLf) { p.subState = 3; stop = p.contentLength > 0; }
            else error = true;
            break;
        case 3:
            if (c == kCcCr) p.subState = 4;
            else error = true;
            break;
        case 4:
            // Reached behind data as well as behind the last chunk. The length tells them apart: 0
            // ends the body, anything else leads on to the next size.
            if (c == kCcLf) { p.subState = 0; stop = p.contentLength == 0; }
            else error = true;
            break;
        default:
            error = true;
            break;
    }
    if (error) {
        p.contentLength = -1;
        return true;
    }
    return stop;
}

bool handBody(HttpParserCore& p, const uint8_t* bytes, uint32_t length) {
    // Counted before the bytes are handed over, so the total includes a piece that is then
    // refused. Without a callback the bytes are counted and dropped.
    p.bodyTotal += length;
    if (p.bodyLimit != 0 && p.bodyTotal > p.bodyLimit) return false;
    return p.bodyData == nullptr || p.bodyData(p.user, bytes, length);
}

// Runs the machine; answers the bytes consumed.
size_t parserRun(HttpParserCore& p, const uint8_t* bytes, size_t length) {
    size_t at = 0;
    for (;;) {
        // Asked before the check for used-up input, so the byte that ends a response also frees
        // the scratch block in the same call. A feed after the end returns 0.
        if (p.state == kHttpStateDone || p.state == kHttpStateFailed) {
            freeScratch(p);
            return at;
        }
        if (at == length) return at;
        switch (p.state) {
            case kHttpStateHeaders:
                headerByte(p, bytes[at++]);
                break;
            case kHttpStateChunkSize:
                if (chunkByte(p, bytes[at++])) {
                    if (p.contentLength < 0) {
                        fail(p);
                    } else if (p.contentLength == 0) {
                        p.state = kHttpStateDone;
                    } else if (p.bodyLimit != 0 && p.bodyTotal + static_cast<uint64_t>(p.contentLength) > p.bodyLimit) {
                        // The size line alone decides. With a limit of 100 and 80 bytes received,
                        // a chunk announced as 30 fails before its data is read.
                        fail(p);
                    } else {
                        p.state = kHttpStateChunkData;
                    }
                }
                break;
            case kHttpStateChunkData:
            case kHttpStateCounted: {
                // At most what is left of the body or chunk, so bytes of a following response stay
                // untouched. The cast loses nothing, because lengths are limited to 32 bits when
                // they are parsed.
                const uint32_t take = static_cast<uint32_t>(
                    std::min<uint64_t>(static_cast<uint64_t>(p.contentLength), length - at));
                if (!handBody(p, bytes + at, take)) {
                    // The refused piece still counts as consumed.
                    at += take;
                    fail(p);
                    break;
                }
                at += take;
                p.contentLength -= take;
                if (p.contentLength == 0) {
                    if (p.state == kHttpStateCounted) {
                        p.state = kHttpStateDone;
                    } else {
                        // The sub-state is still 3 from the size line, so the next bytes must be
                        // CR and LF. Any length other than 0 would do; with 0 left here, that LF
                        // would be taken for the end of the body.
                        p.contentLength = 1;   // the CR LF behind the chunk, then the next size
                        p.state = kHttpStateChunkSize;
                    }
                }
                break;
            }
            default:
                fail(p);
                break;
        }
    }
}

// The response's own callbacks.
void* responseScratch(void* user, void* /*block*/, uint32_t size) {
    HttpResponse& r = *static_cast<HttpResponse*>(user);
    if (size == 0) {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        ByteVector().swap(r.scratch);
        return nullptr;
    }
    // resize keeps the bytes already stored, as growScratch needs.
    r.scratch.resize(size);
    return r.scratch.data();
}

bool responseBody(void* user, const uint8_t* bytes, uint32_t length) {
    HttpResponse& r = *static_cast<HttpResponse*>(user);
    if (r.bodySink != nullptr) return r.bodySink(r.bodySinkUser, bytes, length);
    byteVectorAppend(r.body, bytes, length);
    return true;
}

void responseHeader(void*, const char*, uint32_t, const char*, uint32_t) {}

void responseStatus(void* user, int32_t code) { static_cast<HttpResponse*>(user)->statusCode = code; }

}  // namespace

void httpResponseReset(HttpResponse& response, uint64_t bodyLimit) {
    ByteVector().swap(response.body);
    ByteVector().swap(response.scratch);
    // The fresh core drops the old scratch pointer, whose memory was released just above, and sets
    // the length back to -1, meaning none given.
    response.core = HttpParserCore();
    response.core.scratchRealloc = responseScratch;
    response.core.bodyData = responseBody;
    response.core.header = responseHeader;
    response.core.status = responseStatus;
    response.core.user = &response;
    response.core.bodyLimit = bodyLimit;
    response.statusCode = 0;
    response.bodySink = nullptr;
    response.bodySinkUser = nullptr;
}

bool httpResponseFeedCounted(HttpResponse& response, const void* bytes, size_t length, size_t& consumed) {
    consumed = parserRun(response.core, static_cast<const uint8_t*>(bytes), length);
    const uint8_t s = response.core.state;
    return s != kHttpStateDone && s != kHttpStateFailed;
}

bool httpResponseFeed(HttpResponse& response, const void* bytes, size_t length) {
    size_t consumed = 0;
    return httpResponseFeedCounted(response, bytes, length, consumed);
}

void httpResponseClosed(HttpResponse& response) {
    // A finished response stays done when its connection closes, so closing after success does no
    // harm to the result.
    if (response.core.state != kHttpStateDone) response.core.state = kHttpStateFailed;
    freeScratch(response.core);
}

bool httpResponseFailed(const HttpResponse& response) { return response.core.state == kHttpStateFailed; }

bool httpResponseDone(const HttpResponse& response) { return response.core.state == kHttpStateDone; }

bool httpResponseSucceeded(const HttpResponse& response) {
    // Integer division gives the class of the status: 404 becomes 4. Codes such as 302 pass when a
    // body came with them. The total is used rather than the body buffer, which stays empty when a
    // sink takes the bytes.
    const int kind = response.statusCode / 100;
    return httpResponseDone(response) && kind != 4 && kind != 5 && response.core.bodyTotal > 0;
}

bool httpResponseProgress(const HttpResponse& response, uint64_t& received, uint64_t& expected) {
    const HttpParserCore& p = response.core;
    if (p.chunked || (p.state != kHttpStateCounted && p.state != kHttpStateDone) || p.contentLength < 0) return false;
    received = p.bodyTotal;
    // The bytes left shrink as the total grows, so the sum stays at the announced length: 30
    // received and 70 left give 100.
    expected = p.bodyTotal + (p.state == kHttpStateCounted ? static_cast<uint64_t>(p.contentLength) : 0);
    return expected > 0;
}

// ---------------------------------------------------------------- URLs

bool urlSplit(const char* url, char* buffer, size_t bufferSize, UrlParts& parts) {
    parts = UrlParts();
    if (url == nullptr || buffer == nullptr || bufferSize == 0) return false;
    const size_t n = std::strlen(url);
    if (n + 1 > bufferSize) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, url, n + 1);
    char* mark = std::strstr(buffer, "://");
    if (mark == nullptr) return true;
    *mark = '\0';
    parts.scheme = buffer;
    char* authority = mark + 3;
    // The path is cut off before '@' and ':' are looked for, so those characters in a path are not
    // taken for a user or a port.
    char* slash = std::strchr(authority, '/');
    if (slash != nullptr) {
        *slash = '\0';
        char* path = slash + 1;
        // The fragment goes before the query, so a '?' behind the '#' remains part of the
        // fragment. "a?b#c" gives path "a", query "b" and fragment "c".
        if (char* hash = std::strchr(path, '#')) {
            *hash = '\0';
            parts.fragment = hash + 1;
        }
        if (char* question = std::strchr(path, '?')) {
            *question = '\0';
            parts.query = question + 1;
        }
        parts.path = path;
    }
    char* host = authority;
    // The user part is removed before the port is looked for; otherwise the colon in
    // "user:password@host:8080" would be taken for the one before the port.
    if (char* at = std::strchr(authority, '@')) {
        *at = '\0';
        host = at + 1;
        parts.user = authority;
        if (char* colon = std::strchr(authority, ':')) {
            *colon = '\0';
            parts.password = colon + 1;
        }
    }
    if (char* colon = std::strchr(host, ':')) {
        *colon = '\0';
        parts.port = colon + 1;
    }
    parts.host = host;
    return true;
}

namespace {

// Plain ASCII ranges instead of isalnum, whose answer depends on the locale.
bool urlKeeps(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

size_t urlEncode(const char* text, char* buffer, size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) return 0;
    size_t at = 0;
    const size_t room = bufferSize - 1;   // the terminating zero
    // Read as unsigned bytes, so that the shift below gives an index from 0 to 15 for bytes above
    // 127 too: 0xE9 becomes "%E9". A null text counts as empty.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
         *p != 0 && at < room; ++p) {
        if (urlKeeps(*p)) {
            // With a buffer of 4 there is room for 3: "a&b" stores 'a', skips the '&' whose escape
            // needs 3 bytes where 2 are left, and then stores 'b', giving "ab".
            buffer[at++] = static_cast<char>(*p);
        } else if (room - at >= 3) {
            buffer[at++] = '%';
            buffer[at++] = kHexDigits[*p >> 4];
            buffer[at++] = kHexDigits[*p & 15];
        }
    }
    buffer[at] = '\0';
    return at;
}

std::string urlEncode(const char* text) {
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    // Three bytes for each input byte is the worst case, plus the terminating zero, so the bounded
    // version never has to leave anything out. The resize then trims the text to its real length.
    std::string out(n * 3 + 1, '\0');
    out.resize(urlEncode(text, &out[0], out.size()));
    return out;
}

// ---------------------------------------------------------------- request texts

void httpAppendGetText(ByteVector& out, const char* path, const char* host) {
    // The slash is written here because UrlParts and the backend endpoints give the path without
    // it.
    byteVectorAppendText(out, "GET /");
    byteVectorAppendText(out, path);
    byteVectorAppendText(out, " HTTP/1.1\r\nContent-Length: 0\r\nHost: ");
    byteVectorAppendText(out, host);
    byteVectorAppendText(out, "\r\nUser-Agent: ");
    byteVectorAppendText(out, kHttpUserAgent);
    byteVectorAppendText(out, "\r\n\r\n");
}

void httpAppendPostText(ByteVector& out, const char* path, const char* host, const void* body, size_t length) {
    byteVectorAppendText(out, "POST /");
    byteVectorAppendText(out, path);
    byteVectorAppendText(out, " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: ");
    // The length has to match the bytes appended after the empty line, since the receiver finds
    // the end of the body by it.
    byteVectorAppendUnsigned(out, length);
    byteVectorAppendText(out, "\r\nHost: ");
    byteVectorAppendText(out, host);
    byteVectorAppendText(out, "\r\nUser-Agent: ");
    byteVectorAppendText(out, kHttpUserAgent);
    byteVectorAppendText(out, "\r\n\r\n");
    byteVectorAppend(out, body, length);
}

namespace {

bool parsePort(const char* text, uint16_t& port) {
    // Five digits at most keep the value under 100,000, so the sum cannot overflow. `port` is
    // written only on success, which leaves the caller's default in place otherwise.
    if (text[0] == '\0' || std::strlen(text) > 5) return false;
    unsigned value = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

void setWhy(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
}

}  // namespace

bool httpRequestPrepare(HttpRequest& request, const char* url, const void* body, size_t length, std::string* why) {
    const size_t n = url != nullptr ? std::strlen(url) : 0;
    // Holds the copy that urlSplit cuts up. The parts point into it and end with this function, so
    // whatever the request keeps is copied into its own strings.
    std::vector<char> buffer(n + 1);
    UrlParts parts;
    if (!urlSplit(url != nullptr ? url : "", buffer.data(), buffer.size(), parts)) {
        setWhy(why, "no address");
        return false;
    }
    bool tls = false;
    uint16_t port = 80;
    // An address without "://" has an empty scheme and is turned down here, as is a null address,
    // which is split as an empty text.
    if (strcasecmp(parts.scheme, "https") == 0) {
        tls = true;
        port = 443;
    } else if (strcasecmp(parts.scheme, "http") != 0) {
        setWhy(why, std::string("unsupported scheme '") + parts.scheme + "'");
        return false;
    }
    if (parts.host[0] == '\0') {
        setWhy(why, "no host");
        return false;
    }
    if (parts.port[0] != '\0' && !parsePort(parts.port, port)) {
        setWhy(why, std::string("bad port '") + parts.port + "'");
        return false;
    }
    // The request is first changed here, after the last check, so a failed call leaves it as it
    // was.
    request.host = parts.host;
    request.port = port;
    request.tls = tls ? 1 : 0;
    // A host that does not resolve leaves 0 here and the function still answers true, so true does
    // not mean that there is an address to connect to.
    request.address = netResolveCached(parts.host);
    request.text.clear();
    if (length > 0)
        httpAppendPostText(request.text, parts.path, parts.host, body, length);
    else
        httpAppendGetText(request.text, parts.path, parts.host);
    return true;
}

bool httpBackendRequestPrepare(HttpRequest& request, const char* host, uint16_t port, const char* endpoint,
                               const std::string& body, std::string* why) {
    if (host == nullptr || host[0] == '\0') {
        setWhy(why, "no backend host");
        return false;
    }
    if (port == 0) {
        setWhy(why, "no backend port");
        return false;
    }
    request.host = host;
    request.port = port;
    request.tls = 1;
    request.address = netResolveCached(host);
    request.text.clear();
    // Always a POST, even with an empty body, unlike httpRequestPrepare, which turns to GET then.
    httpAppendPostText(request.text, endpoint != nullptr ? endpoint : "", host, body.data(), body.size());
    return true;
}

std::string httpFormatTextV(const char* format, va_list args) {
    va_list copy;
    // The first pass measures and uses up its argument list, so it works on a copy and leaves
    // `args` for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    // The extra byte takes the terminating zero that vsnprintf writes; the resize below removes it
    // from the text.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string httpFormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = httpFormatTextV(format, args);
    va_end(args);
    return out;
}

// ---------------------------------------------------------------- resolution

namespace {

// The name is kept beside the address because two names can share a hash; comparing it stops one
// host from getting the other's address.
struct ResolvedHost {
    std::string name;      // folded to lower case
    uint32_t    address;
};

std::unordered_map<uint32_t, ResolvedHost>& resolveCache() {
    // Built on first use, so a lookup made while other static objects are still being set up finds
    // a ready map.
    static std::unordered_map<uint32_t, ResolvedHost> cache;
    return cache;
}

uint32_t (*g_resolver)(const char*) = nullptr;

std::string folded(const char* host) {
    std::string out(host);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace

uint32_t netResolveCached(const char* host) {
    if (host == nullptr || host[0] == '\0') return 0;
    const std::string name = folded(host);
    const uint32_t key = nameHashNoCase(host);
    auto& cache = resolveCache();
    const auto found = cache.find(key);
    if (found != cache.end() && found->second.name == name) return found->second.address;
    // Also reached by a name whose hash is held by another, which is therefore resolved again on
    // each call. A zero answer is not stored either, so a host that failed once is tried again
    // next time.
    const uint32_t address = g_resolver != nullptr ? g_resolver(host) : netResolveHost(host);
    // A name whose hash another name holds is answered, not cached over it.
    if (address != 0 && found == cache.end()) cache.emplace(key, ResolvedHost{name, address});
    return address;
}

void netResolveSeedForTesting(const char* host, uint32_t address) {
    if (host == nullptr) return;
    // Replaces whatever holds this hash, unlike a normal lookup. A seeded 0 is kept and answered
    // as it stands, without asking the resolver.
    resolveCache()[nameHashNoCase(host)] = ResolvedHost{folded(host), address};
}

// Names already in the cache keep their answers, so a new resolver is asked about them only after
// the cache has been cleared.
void netResolveSetResolverForTesting(uint32_t (*resolver)(const char* host)) { g_resolver = resolver; }

void netResolveClearForTesting() { resolveCache().clear(); }
