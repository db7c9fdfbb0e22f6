#pragma once
// Detached Ed25519 signatures of files: what the patcher checks before it
// reads a version answer or applies a patch, and what the signing tool
// (tools/patchSign) makes.
//
// A file's signature covers the file's SHA-512 digest (64 bytes), so a
// file of any size is read once, in pieces, and never held whole. The
// signature file "<file>.sig" holds the 64 signature bytes and nothing
// else. Keys are PEM texts as OpenSSL 3 writes them: the public key
// "PUBLIC KEY" (SubjectPublicKeyInfo), the private key "PRIVATE KEY"
// (PKCS #8); a key of any other type is refused.
//
// Verification answers true only when the key is an Ed25519 public key,
// the signature is exactly 64 bytes and it matches; every other case
// (missing file, short read, wrong key type) is false with a message.
//
// No state; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t      kSignatureSize      = 64;
constexpr size_t      kSignedDigestSize   = 64;   // SHA-512
constexpr const char* kSignatureSuffix    = ".sig";

// The SHA-512 digest of a file's bytes (false: the file cannot be read whole).
bool signatureFileDigest(const char* path, uint8_t digest[kSignedDigestSize]);

bool signatureVerifyDigest(const std::string& publicKeyPem, const uint8_t digest[kSignedDigestSize],
                           const uint8_t* signature, size_t signatureSize, std::string& error);
// The file against the signature file beside it ("<path>.sig") or named.
bool signatureVerifyFile(const std::string& publicKeyPem, const char* path, const char* signaturePath,
                         std::string& error);

// Signing side (the signing tool and the tests).
bool signatureMakeKeyPair(std::string& privateKeyPem, std::string& publicKeyPem, std::string& error);
bool signatureSignFile(const std::string& privateKeyPem, const char* path, std::vector<uint8_t>& signature,
                       std::string& error);
