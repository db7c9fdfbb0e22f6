// The test certificate authority: keys, certificates and the files.

#include "tools/testCa/testCa.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/platform/tavoTlsServer.h"

namespace {

// Each deleter passes the object to the OpenSSL free function of its type, so an early return from
// any step below still releases what was made up to then.
struct KeyFree  { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
struct BioFree  { void operator()(BIO* p) const { BIO_free(p); } };
using KeyPtr  = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr  = std::unique_ptr<BIO, BioFree>;

constexpr long kHour = 3600;
constexpr long kDay  = 24 * kHour;

// Replaces error with what was being done, followed by the detail of tlsTakeErrors in brackets
// when there is one. The result is false in every case, so bool functions can end with "return
// fail(...)"; makeCert returns a pointer and therefore calls it on a line of its own.
bool fail(std::string& error, const std::string& what) {
    error = what;
    const std::string detail = tlsTakeErrors();
    if (!detail.empty())
        error += " (" + detail + ")";
    return false;
}

// Gives null when OpenSSL cannot make the key; issue() tests for that before the key is used. Any
// kind other than Rsa2048 gets a P-256 key.
KeyPtr makeKey(TestCaKeyKind kind) {
    if (kind == TestCaKeyKind::Rsa2048)
        return KeyPtr(EVP_RSA_gen(2048));
    return KeyPtr(EVP_EC_gen("P-256"));
}

// What one certificate says about its subject.
struct CertSpec {
    std::string commonName;
    bool        isCa          = false;
    std::string altNames;                  // "IP:...,DNS:..."; empty for a CA
    // The default start lies one hour back, so a verifier whose clock runs a little behind this
    // machine does not find the certificate not yet valid.
    long        notBeforeSecs = -kHour;    // from now
    long        notAfterSecs  = 825 * kDay;
};

// Builds one extension from OpenSSL's configuration text, where a leading "critical," sets the
// critical flag. Values such as "hash" and "keyid:always" are worked out from the certificates
// held in ctx, so those must already contain what the value refers to.
bool addExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value, std::string& error) {
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, ctx, nid, value);
    if (!ext)
        return fail(error, std::string("cannot make the extension ") + OBJ_nid2sn(nid) + " = " + value);
    // X509_add_ext stores a copy, at the end of the list for position -1, so ext is still owned
    // here and is freed whether or not the call succeeded.
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return added || fail(error, std::string("cannot add the extension ") + OBJ_nid2sn(nid));
}

// A certificate for subjectKey, signed by issuerKey under issuerCert (both
// null: self-signed).
CertPtr makeCert(const CertSpec& spec, EVP_PKEY* subjectKey, X509* issuerCert, EVP_PKEY* issuerKey,
                 std::string& error) {
    CertPtr cert(X509_new());
    if (!cert) {
        fail(error, "cannot make a certificate");
        return nullptr;
    }
    X509* c = cert.get();
    // Extensions are only allowed in version 3 certificates, and each certificate made here
    // carries several.
    X509_set_version(c, X509_VERSION_3);

    // A random positive serial of 127 bits: certificates of one issuer
    // never share one.
    BIGNUM* bn = BN_new();
    // Stays null if the random number or its conversion fails, which the single serialSet test
    // then catches. Both free calls accept null, and the certificate keeps its own copy of the
    // serial, so the cleanup is the same on every path.
    ASN1_INTEGER* serial = nullptr;
    if (bn && BN_rand(bn, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1)
        serial = BN_to_ASN1_INTEGER(bn, nullptr);
    BN_free(bn);
    const bool serialSet = serial && X509_set_serialNumber(c, serial) == 1;
    ASN1_INTEGER_free(serial);
    if (!serialSet) {
        fail(error, "cannot make a serial number");
        return nullptr;
    }

    // This points into the certificate, so the entries go straight into its subject and name must
    // not be freed.
    X509_NAME* name = X509_get_subject_name(c);
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Quorvel tests"), -1, -1, 0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1,
                                   0) != 1) {
        fail(error, "cannot name the certificate " + spec.commonName);
        return nullptr;
    }
    // When self-signed, the certificate is its own issuer and the issuer name is copied from its
    // own subject. The subject entries must therefore be in place before this step.
    X509* issuer = issuerCert ? issuerCert : c;
    EVP_PKEY* signer = issuerKey ? issuerKey : subjectKey;
    // The two times are offsets in seconds from now, so -3600 means an hour ago. The public key
    // has to be set before the extensions, because the subject key identifier is a hash of it.
    if (X509_set_issuer_name(c, X509_get_subject_name(issuer)) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(c), spec.notBeforeSecs) ||
        !X509_gmtime_adj(X509_getm_notAfter(c), spec.notAfterSecs) || X509_set_pubkey(c, subjectKey) != 1) {
        fail(error, "cannot fill the certificate " + spec.commonName);
        return nullptr;
    }

    // The context only borrows issuer and c, and no configuration database is attached, so
    // extension values cannot refer to configuration sections.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, c, nullptr, nullptr, 0);
    // Decides the key usage of a server certificate: RSA key exchange in older TLS encrypts a
    // secret to the server's key, which needs keyEncipherment, while an EC key only signs here.
    const bool rsa = EVP_PKEY_is_a(subjectKey, "RSA");
    // The && chain stops at the first extension that fails, so error keeps the message about that
    // one.
    bool ok = addExtension(c, &ctx, NID_subject_key_identifier, "hash", error);
    // Verifiers accept a certificate as an issuer only with CA:TRUE and, where key usage is
    // present, keyCertSign. The other branch denies both and limits the key to TLS servers.
    if (spec.isCa) {
        ok = ok && addExtension(c, &ctx, NID_basic_constraints, "critical,CA:TRUE", error) &&
             addExtension(c, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign", error);
    } else {
        ok = ok && addExtension(c, &ctx, NID_basic_constraints, "critical,CA:FALSE", error) &&
             addExtension(c, &ctx, NID_key_usage,
                          rsa ? "critical,digitalSignature,keyEncipherment" : "critical,digitalSignature", error) &&
             addExtension(c, &ctx, NID_ext_key_usage, "serverAuth", error) &&
             addExtension(c, &ctx, NID_subject_alt_name, spec.altNames.c_str(), error);
    }
    // Copies the issuer's subject key identifier, and "always" turns a missing one into a failure.
    // For a self-signed certificate the issuer is c itself, so this must come after the subject
    // key identifier was added above.
    ok = ok && addExtension(c, &ctx, NID_authority_key_identifier, "keyid:always", error);
    if (!ok)
        return nullptr;
    // Signing comes last because the signature covers all the fields and extensions; a change
    // after it would make the certificate invalid. The call returns the signature's length, hence
    // the test for a positive number.
    if (X509_sign(c, signer, EVP_sha256()) <= 0) {
        fail(error, "cannot sign the certificate " + spec.commonName);
        return nullptr;
    }
    return cert;
}

// Writes the certificates one after another in the order of the vector, which writePair relies on
// to put the issued certificate first.
bool pemOfCerts(const std::vector<X509*>& certs, std::string& text, std::string& error) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return fail(error, "cannot make a memory buffer");
    for (X509* cert : certs)
        if (PEM_write_bio_X509(bio.get(), cert) != 1)
            return fail(error, "cannot write a certificate as PEM");
    char* data = nullptr;
    // data points into the BIO's own buffer, which has no terminating zero and goes away with bio,
    // so the text is copied by length before returning.
    const long size = BIO_get_mem_data(bio.get(), &data);
    text.assign(data, static_cast<size_t>(size));
    return true;
}

// The null cipher and password arguments leave the key unencrypted in the PEM text.
bool pemOfKey(EVP_PKEY* key, std::string& text, std::string& error) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return fail(error, "cannot make a memory buffer");
    if (PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return fail(error, "cannot write a key as PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    text.assign(data, static_cast<size_t>(size));
    // Wipes the BIO's copy of the private key before its memory is released. The copy in text is
    // left to the caller, and writePair wipes that one.
    OPENSSL_cleanse(data, static_cast<size_t>(size));
    return true;
}

bool writePublicFile(const std::string& path, const std::string& text, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose flushes what is still buffered, so a full disk may show only here. It runs even after
    // a short write, so the file is closed on both paths.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// One issued certificate (with the issuer's certificate behind it, for a
// server) and its key.
struct Issued {
    KeyPtr  key;
    CertPtr cert;
};

// Makes a fresh key for each certificate, then the certificate itself. A null issuer gives a
// self-signed one; otherwise the issuer must already have been issued, since its certificate and
// key are read here.
bool issue(const CertSpec& spec, TestCaKeyKind kind, const Issued* issuer, Issued& out, std::string& error) {
    out.key = makeKey(kind);
    if (!out.key)
        return fail(error, "cannot make a key for " + spec.commonName);
    out.cert = makeCert(spec, out.key.get(), issuer ? issuer->cert.get() : nullptr,
                        issuer ? issuer->key.get() : nullptr, error);
    return out.cert != nullptr;
}

// With an issuer the certificate file holds two certificates, the issued one first and its issuer
// second, the order in which a TLS server sends its chain. The two self-signed authorities pass
// null and get a file with one. The chain only borrows its pointers.
bool writePair(const std::string& folder, const char* certFile, const char* keyFile, const Issued& issued,
               const Issued* issuer, std::string& error) {
    std::vector<X509*> chain{issued.cert.get()};
    if (issuer)
        chain.push_back(issuer->cert.get());
    std::string certText, keyText;
    if (!pemOfCerts(chain, certText, error) || !pemOfKey(issued.key.get(), keyText, error))
        return false;
    const std::string keyPath = folder + "/" + keyFile;
    const bool keyWritten = osWriteOwnerOnlyFile(keyPath.c_str(), keyText.data(), keyText.size(), error);
    // Wipes the key text before the result of the write is looked at, so it is cleared on failure
    // too. A failed key write also skips the certificate of that pair.
    OPENSSL_cleanse(&keyText[0], keyText.size());
    return keyWritten && writePublicFile(folder + "/" + certFile, certText, error);
}

}   // namespace

bool writeTestCa(const std::string& folder, const TestCaOptions& options, std::string& error) {
    error.clear();
    // Empties this thread's OpenSSL error queue, so entries left by earlier calls do not mix with
    // those of this run.
    ERR_clear_error();
    if (folder.empty()) {
        error = "no folder named";
        return false;
    }
    if (!osMakeFolders(folder.c_str())) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    const TestCaKeyKind kind = options.keyKind;
    const std::string serverNames = std::string("IP:") + kTestCaServerAddress + ",DNS:" + kTestCaLocalName +
                                    ",DNS:" + kTestCaServerName;

    CertSpec caSpec;
    caSpec.commonName = "Quorvel Test CA";
    caSpec.isCa = true;
    // 3650 days are 315,360,000 seconds, which still fits where long has 32 bits.
    caSpec.notAfterSecs = 3650 * kDay;

    CertSpec unrelatedSpec = caSpec;
    unrelatedSpec.commonName = "Quorvel Unrelated Test CA";

    CertSpec serverSpec;
    serverSpec.commonName = kTestCaServerName;
    serverSpec.altNames = serverNames;

    CertSpec otherSpec;
    otherSpec.commonName = kTestCaOtherName;
    otherSpec.altNames = std::string("IP:") + kTestCaOtherAddress + ",DNS:" + kTestCaOtherName;

    // Copied from the server's spec once its names are set, so only the dates differ: valid from
    // 30 days ago until yesterday, a window of 29 days that has passed.
    CertSpec expiredSpec = serverSpec;
    expiredSpec.notBeforeSecs = -30 * kDay;
    expiredSpec.notAfterSecs = -1 * kDay;

    // All six are made in memory before the first file is written, so a failure while issuing
    // leaves no certificate or key files behind. ca and unrelated must come before the
    // certificates they sign. lookAlike takes the same spec as server but is signed by unrelated,
    // so its names match and only its issuer is wrong.
    Issued ca, unrelated, server, other, expired, lookAlike;
    return issue(caSpec, kind, nullptr, ca, error) &&
           issue(unrelatedSpec, kind, nullptr, unrelated, error) &&
           issue(serverSpec, kind, &ca, server, error) &&
           issue(otherSpec, kind, &ca, other, error) &&
           issue(expiredSpec, kind, &ca, expired, error) &&
           issue(serverSpec, kind, &unrelated, lookAlike, error) &&
           writePair(folder, kTestCaCertFile, kTestCaKeyFile, ca, nullptr, error) &&
           writePair(folder, kTestCaUnrelatedCertFile, kTestCaUnrelatedKeyFile, unrelated, nullptr, error) &&
           writePair(folder, kTestCaServerCertFile, kTestCaServerKeyFile, server, &ca, error) &&
           writePair(folder, kTestCaOtherHostCertFile, kTestCaOtherHostKeyFile, other, &ca, error) &&
           writePair(folder, kTestCaExpiredCertFile, kTestCaExpiredKeyFile, expired, &ca, error) &&
           writePair(folder, kTestCaUnrelatedServerCertFile, kTestCaUnrelatedServerKeyFile, lookAlike, &unrelated,
                     error);
}

// Returns 2 for a wrong command line, 1 when writing fails and 0 on success.
int runTestCaTool(int argc, char** argv, FILE* out, FILE* err) {
    TestCaOptions options;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rsa") {
            options.keyKind = TestCaKeyKind::Rsa2048;
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            // An unknown option, an empty argument or a second folder ends here. Clearing the
            // folder leads to the usage message below: for "testCa a b", a is taken first and b
            // then clears it.
            folder.clear();
            break;
        }
    }
    if (folder.empty()) {
        std::fprintf(err, "usage: testCa [--rsa] <folder>\n");
        return 2;
    }
    std::string error;
    if (!writeTestCa(folder, options, error)) {
        std::fprintf(err, "testCa: %s\n", error.c_str());
        return 1;
    }
    std::string files;
    for (const char* file : {kTestCaCertFile, kTestCaKeyFile, kTestCaServerCertFile, kTestCaServerKeyFile,
                             kTestCaOtherHostCertFile, kTestCaOtherHostKeyFile, kTestCaExpiredCertFile,
                             kTestCaExpiredKeyFile, kTestCaUnrelatedCertFile, kTestCaUnrelatedKeyFile,
                             kTestCaUnrelatedServerCertFile, kTestCaUnrelatedServerKeyFile})
        files += std::string(files.empty() ? "" : " ") + file;
    std::fprintf(out, "testCa: %s/: %s\n", folder.c_str(), files.c_str());
    return 0;
}
