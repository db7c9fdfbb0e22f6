#pragma once
// Digests: CRC-32, MD5 and SHA-1, for identity and change detection only
// (never for secrecy).
//
//   CRC-32  IEEE 802.3, reflected polynomial 0xEDB88320 (zlib's crc32): the
//           map identifier is the CRC-32 of the map name
//   MD5     RFC 1321: the program file's digest, downloaded data, patch
//           manifests; printed as 32 lower-case hexadecimal digits
//   SHA-1   FIPS 180-1: the store's item keys
//
// All three are the standard algorithms, so the engine computes them with
// the system's libraries: CRC-32 with zlib's crc32, MD5 and SHA-1 with the
// TLS library's EVP digests. What the engine adds is its calling
// conventions, below.
//
// A CRC-32 computation keeps one register: start it at kCrc32Start, feed it
// with crc32Update, and the result is its complement (crc32Bytes does all
// three). The MD5 and SHA-1 contexts live on the caller's stack and own a
// digest context of the TLS library while a computation runs: Init, any
// number of Update calls, Final. Final releases it and leaves the object
// all zeros, so it must be initialised again before reuse. Update only
// reads its bytes (a caller may hash a slice of a text it goes on parsing)
// and accepts any alignment and any split of the input; a length of zero or
// less adds nothing. A context may be copied in the middle of a
// computation; the copy goes on independently. If the TLS library cannot
// give a context (out of memory), Final writes zeros. Nothing is shared, so
// any thread may use its own contexts.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kCrc32Start  = 0xFFFFFFFFu;
constexpr size_t   kMd5Size     = 16;
constexpr size_t   kSha1Size    = 20;

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t length);   // register in, register out
uint32_t crc32Bytes(const void* bytes, size_t length);                  // complete CRC-32 of a block
uint32_t crc32String(const char* text);                                 // of the text without its NUL; null -> 0

struct evp_md_ctx_st;

enum class EDigestKind : uint8_t { md5, sha1 };

// The part the two contexts share: ownership of the TLS library's context.
class CDigestContext {
public:
    CDigestContext() = default;
    CDigestContext(const CDigestContext& other);
    CDigestContext& operator=(const CDigestContext& other);
    ~CDigestContext();

protected:
    void Start(EDigestKind kind);
    void Add(const void* bytes, ptrdiff_t length);
    void Finish(uint8_t* digest, size_t size);

private:
    evp_md_ctx_st* ctx_ = nullptr;   // null before Init and after Final
};

class CMd5 : public CDigestContext {
public:
    void Init();
    void Update(const void* bytes, ptrdiff_t length);
    void Final(uint8_t digest[kMd5Size]);
};

class CSha1 : public CDigestContext {
public:
    void Init();
    void Update(const void* bytes, ptrdiff_t length);
    void Final(uint8_t digest[kSha1Size]);
};

// One-shot forms.
void md5Bytes(const void* bytes, size_t length, uint8_t digest[kMd5Size]);
void sha1Bytes(const void* bytes, size_t length, uint8_t digest[kSha1Size]);

// MD5 of a file read directly from disk (not through the packs), in pieces of
// 4096 bytes. A file that cannot be opened or read gives 16 zero bytes and
// false; an empty file gives the digest of empty input and true.
bool md5File(const char* path, uint8_t digest[kMd5Size]);

// Hexadecimal text of a digest: two digits per byte in digest order, high
// nibble first; lower case unless asked (the patch manifest is upper case).
// `out` receives 2 * count digits and a terminating NUL.
void        digestToHex(const uint8_t* digest, size_t count, char* out, bool upperCase = false);
std::string digestToHex(const uint8_t* digest, size_t count, bool upperCase = false);

// The store's key of an item: bytes 16 to 19 of the SHA-1 of the name's
// bytes, read big-endian (the fifth chaining word). The first form takes a
// zero-terminated name, the second `length` bytes (null: the empty name).
uint32_t storeItemKey(const char* name);
uint32_t storeItemKey(const char* name, size_t length);
