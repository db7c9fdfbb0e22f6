/*
 * Computes CRC-32 through zlib and MD5 and SHA-1 through OpenSSL, for whole blocks, files and data
 * arriving in pieces. Piecewise hashing runs Init, then Update as often as needed, then Final,
 * which frees the context, so another digest needs a new Init. A digest that fails comes out as
 * zeros instead of raising an error. On top of these sit the hex text form and a 32-bit key made
 * from a name's SHA-1.
 */
#include "TavoEngine/core/tavoDigest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

// The TLS library's digest, fetched once: an implicit fetch on every Init
// would cost more than hashing a short name.
const EVP_MD* digestOf(EDigestKind kind) {
    // If the fetch fails, the built-in method object stands in. The pointer is kept until the
    // program ends and is not freed.
    static const EVP_MD* const md5 = [] {
        const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return md != nullptr ? md : EVP_md5();
    }();
    static const EVP_MD* const sha1 = [] {
        const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        return md != nullptr ? md : EVP_sha1();
    }();
    return kind == EDigestKind::md5 ? md5 : sha1;
}

inline uint32_t loadBe32(const uint8_t* p) {
    // Each byte is widened before shifting, so a top byte of 0x80 or more does not reach the sign
    // bit of an int. The bytes 12 34 56 78 (hex) give 0x12345678.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// zlib takes at most 4 GiB - 1 bytes per call in its older interface; the
// size_t form takes any length.
uint32_t zlibCrc(uint32_t crc, const void* bytes, size_t length) {
    // zlib answers a null buffer with its start value, which would lose the running CRC, so an
    // empty piece returns early.
    if (length == 0) return crc;
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), length));
}

// One whole block: nothing to split, no context to keep.
void digestBytes(EDigestKind kind, const void* bytes, size_t length, uint8_t* digest, size_t size) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int  got = 0;
    // Empty input may come with a null pointer, so a valid one is passed instead. The size check
    // keeps memcpy from running when the algorithm's digest length differs from the caller's
    // buffer.
    if (EVP_Digest(length != 0 ? bytes : "", length, out, &got, digestOf(kind), nullptr) == 1 && got == size)
        std::memcpy(digest, out, size);
    else
        std::memset(digest, 0, size);
}

}  // namespace

// ---------------------------------------------------------------- CRC-32
//
// The engine's register is the complement of zlib's running value.

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t length) {
    // A register starting at 0xFFFFFFFF becomes zlib's start value 0. After the last piece, its
    // complement equals what crc32Bytes gives for the whole data.
    return ~zlibCrc(~crc, bytes, length);
}

uint32_t crc32Bytes(const void* bytes, size_t length) {
    return zlibCrc(0, bytes, length);
}

uint32_t crc32String(const char* text) {
    return text ? crc32Bytes(text, std::strlen(text)) : 0;
}

// ---------------------------------------------------------------- contexts

CDigestContext::CDigestContext(const CDigestContext& other) {
    *this = other;
}

// Copies the running state, so both contexts can go on separately from the same point. An idle
// source makes this one idle too, and a failed copy does the same, after which Finish gives zeros.
CDigestContext& CDigestContext::operator=(const CDigestContext& other) {
    if (this == &other) return *this;
    if (other.ctx_ == nullptr) {
        EVP_MD_CTX_free(ctx_);
        ctx_ = nullptr;
        return *this;
    }
    if (ctx_ == nullptr) ctx_ = EVP_MD_CTX_new();
    if (ctx_ != nullptr && EVP_MD_CTX_copy_ex(ctx_, other.ctx_) != 1) {
        EVP_MD_CTX_free(ctx_);
        ctx_ = nullptr;
    }
    return *this;
}

CDigestContext::~CDigestContext() {
    EVP_MD_CTX_free(ctx_);
}

// An existing context is reused, so starting again in the middle of a digest discards what was
// added so far.
void CDigestContext::Start(EDigestKind kind) {
    if (ctx_ == nullptr) ctx_ = EVP_MD_CTX_new();
    if (ctx_ != nullptr && EVP_DigestInit_ex(ctx_, digestOf(kind), nullptr) != 1) {
        EVP_MD_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

void CDigestContext::Add(const void* bytes, ptrdiff_t length) {
    // Without a context, that is after Finish or a failed Start, the data is ignored.
    if (length <= 0 || ctx_ == nullptr) return;
    EVP_DigestUpdate(ctx_, bytes, static_cast<size_t>(length));
}

void CDigestContext::Finish(uint8_t* digest, size_t size) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int  got = 0;
    if (ctx_ != nullptr && EVP_DigestFinal_ex(ctx_, out, &got) == 1 && got == size)
        std::memcpy(digest, out, size);
    else
        std::memset(digest, 0, size);
    // Freed on failure too. A second Finish without a Start in between therefore gives zeros.
    EVP_MD_CTX_free(ctx_);
    ctx_ = nullptr;
}

void CMd5::Init()                                   { Start(EDigestKind::md5); }
void CMd5::Update(const void* bytes, ptrdiff_t n)   { Add(bytes, n); }
void CMd5::Final(uint8_t digest[kMd5Size])          { Finish(digest, kMd5Size); }

void CSha1::Init()                                  { Start(EDigestKind::sha1); }
void CSha1::Update(const void* bytes, ptrdiff_t n)  { Add(bytes, n); }
void CSha1::Final(uint8_t digest[kSha1Size])        { Finish(digest, kSha1Size); }

// ---------------------------------------------------------------- helpers

void md5Bytes(const void* bytes, size_t length, uint8_t digest[kMd5Size]) {
    digestBytes(EDigestKind::md5, bytes, length, digest, kMd5Size);
}

void sha1Bytes(const void* bytes, size_t length, uint8_t digest[kSha1Size]) {
    digestBytes(EDigestKind::sha1, bytes, length, digest, kSha1Size);
}

bool md5File(const char* path, uint8_t digest[kMd5Size]) {
    // Cleared first, so each early return leaves zeros in the caller's buffer.
    std::memset(digest, 0, kMd5Size);
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;

    CMd5 md5;
    md5.Init();
    uint8_t piece[4096];
    size_t got;
    // A short read ends the loop. A file of exactly 4096 bytes takes a second read that returns 0,
    // and Update ignores the empty piece.
    do {
        got = std::fread(piece, 1, sizeof piece, file);
        md5.Update(piece, static_cast<ptrdiff_t>(got));
    } while (got == sizeof piece);
    // A read error (for example a folder, or a failing disk) must not pass
    // for the digest of the bytes read so far: it reads as unreadable.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return false;
    md5.Final(digest);
    return true;
}

// The caller's buffer must hold 2 * count + 1 characters. The high half of each byte comes first:
// 0xA7 becomes "a7".
void digestToHex(const uint8_t* digest, size_t count, char* out, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[2 * count] = '\0';
}

std::string digestToHex(const uint8_t* digest, size_t count, bool upperCase) {
    std::string text(2 * count, '\0');
    digestToHex(digest, count, &text[0], upperCase);   // writes the NUL into the string's own terminator
    return text;
}

uint32_t storeItemKey(const char* name) {
    return storeItemKey(name, name ? std::strlen(name) : 0);
}

// Uses the last four of SHA-1's 20 bytes, bytes 16 to 19, as a big-endian number. A null name
// gives the key of the empty name, whatever length was passed. Different names can share a key, as
// 32 bits cannot tell all names apart.
uint32_t storeItemKey(const char* name, size_t length) {
    uint8_t digest[kSha1Size];
    sha1Bytes(name ? name : "", name ? length : 0, digest);
    return loadBe32(digest + 16);
}
