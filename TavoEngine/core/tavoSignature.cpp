/*
 * Signs files and checks detached signatures through OpenSSL's EVP interface. Signing and
 * verifying share the same two steps: a PEM text becomes an Ed25519 key, and the file is reduced
 * to its SHA-512 digest. That digest is then handed to plain Ed25519 as the message, so another
 * tool must sign the 64 digest bytes, not the file's contents, to produce a matching signature.
 * OpenSSL objects sit in owning pointers, so early returns release them, while FILE handles are
 * closed by hand.
 */
#include "TavoEngine/core/tavoSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace {

struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

PkeyPtr readKey(const std::string& pem, bool isPrivate, std::string& error) {
    // The BIO reads straight from pem's buffer without copying it, so pem must outlive the BIO.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        error = "out of memory";
        return nullptr;
    }
    PkeyPtr key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                          : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        error = isPrivate ? "not a private key" : "not a public key";
        return nullptr;
    }
    // The PEM readers accept other key types too, such as RSA, so the type is checked separately.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = "not an Ed25519 key";
        return nullptr;
    }
    return key;
}

// Reads at most one piece past the limit before giving up. With a limit of 64, a 65-byte file
// fails, but a 10-byte file succeeds, so the caller must still check for an exact length. On
// false, out may hold partial data.
bool readSmallFile(const char* path, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    uint8_t piece[256];
    size_t got;
    bool ok = true;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        out.insert(out.end(), piece, piece + got);
        if (out.size() > limit) {
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    ok = ok && std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

// Sets no message; callers supply their own. Use digest only after true. An empty file is valid
// and gives the SHA-512 of no bytes.
bool signatureFileDigest(const char* path, uint8_t digest[kSignedDigestSize]) {
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) == 1;
    uint8_t piece[65536];
    size_t got;
    while (ok && (got = std::fread(piece, 1, sizeof piece, file)) > 0)
        ok = EVP_DigestUpdate(ctx.get(), piece, got) == 1;
    ok = ok && std::ferror(file) == 0;
    std::fclose(file);
    unsigned int size = 0;
    return ok && EVP_DigestFinal_ex(ctx.get(), digest, &size) == 1 && size == kSignedDigestSize;
}

bool signatureVerifyDigest(const std::string& publicKeyPem, const uint8_t digest[kSignedDigestSize],
                           const uint8_t* signature, size_t signatureSize, std::string& error) {
    PkeyPtr key = readKey(publicKeyPem, false, error);
    if (!key) return false;
    if (signature == nullptr || signatureSize != kSignatureSize) {
        error = "the signature is not 64 bytes";
        return false;
    }
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // The digest type stays null because Ed25519 does its own hashing and OpenSSL rejects a
    // separate one here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        error = "cannot start the verification";
        return false;
    }
    // A mismatch gives 0 and other failures may give a negative value, so only 1 counts as a
    // match.
    if (EVP_DigestVerify(ctx.get(), signature, signatureSize, digest, kSignedDigestSize) != 1) {
        error = "the signature does not match";
        return false;
    }
    return true;
}

bool signatureVerifyFile(const std::string& publicKeyPem, const char* path, const char* signaturePath,
                         std::string& error) {
    std::vector<uint8_t> signature;
    // Read first, so a missing or oversized signature fails before a large file is hashed.
    if (!readSmallFile(signaturePath, signature, kSignatureSize)) {
        error = "no readable signature";
        return false;
    }
    uint8_t digest[kSignedDigestSize];
    if (!signatureFileDigest(path, digest)) {
        error = "the signed file cannot be read";
        return false;
    }
    return signatureVerifyDigest(publicKeyPem, digest, signature.data(), signature.size(), error);
}

bool signatureMakeKeyPair(std::string& privateKeyPem, std::string& publicKeyPem, std::string& error) {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!raw) {
        error = "cannot make an Ed25519 key";
        return false;
    }
    PkeyPtr key(raw);
    BioPtr priv(BIO_new(BIO_s_mem()));
    BioPtr pub(BIO_new(BIO_s_mem()));
    // The null cipher means the private key PEM is written unencrypted. Both writes must succeed
    // before either output string is changed.
    if (!priv || !pub || PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) {
        error = "cannot write the key";
        return false;
    }
    char* data = nullptr;
    // data points into the BIO's own memory, so the text is copied out while the BIO still lives.
    long size = BIO_get_mem_data(priv.get(), &data);
    privateKeyPem.assign(data, static_cast<size_t>(size));
    size = BIO_get_mem_data(pub.get(), &data);
    publicKeyPem.assign(data, static_cast<size_t>(size));
    return true;
}

bool signatureSignFile(const std::string& privateKeyPem, const char* path, std::vector<uint8_t>& signature,
                       std::string& error) {
    PkeyPtr key = readKey(privateKeyPem, true, error);
    if (!key) return false;
    uint8_t digest[kSignedDigestSize];
    if (!signatureFileDigest(path, digest)) {
        error = "cannot read the file to sign";
        return false;
    }
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // Goes in as the buffer's capacity and comes back as the length written.
    size_t size = kSignatureSize;
    signature.assign(kSignatureSize, 0);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &size, digest, kSignedDigestSize) != 1 || size != kSignatureSize) {
        error = "cannot sign";
        signature.clear();
        return false;
    }
    return true;
}
