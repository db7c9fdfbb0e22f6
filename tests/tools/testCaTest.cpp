// The test certificate authority: what it writes passes and fails
// OpenSSL's own verification (X509_verify_cert with the name and address
// checks of a TLS client) exactly as intended, its keys belong to their
// certificates and only their owner may read them.
#include "tools/testCa/testCa.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testPacks.h"

namespace {

std::string inFolder(const std::string& folder, const char* file) {
    return folder + "/" + file;
}

// The scratch folder is returned even when writing the CA fails, because the ASSERT macros cannot
// be used in a function that returns a value. A failed write is therefore reported here first and
// then shows up again as missing certificates or keys in the caller.
std::string writtenCa(const TestCaOptions& options = TestCaOptions{}) {
    const std::string folder = test_packs::scratchFolder("testCa");
    std::string error;
    EXPECT_TRUE(writeTestCa(folder, options, error)) << error;
    return folder;
}

// Every certificate of a PEM file, in order (the caller frees them).
std::vector<X509*> readCerts(const std::string& path) {
    std::vector<X509*> certs;
    FILE* f = std::fopen(path.c_str(), "r");
    // A file that cannot be opened gives an empty list, so callers check the size before they use
    // the first certificate.
    if (!f)
        return certs;
    // PEM_read_X509 reads one certificate per call and returns null at the end of the file, but
    // also at a block it cannot parse. A damaged second certificate thus only shortens the list,
    // which the length check over kPairs notices.
    while (X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr))
        certs.push_back(c);
    std::fclose(f);
    // The read that ended the loop left an error in OpenSSL's queue. It is dropped here so that a
    // later call does not seem to have failed.
    ERR_clear_error();
    return certs;
}

void freeCerts(std::vector<X509*>& certs) {
    for (X509* c : certs)
        X509_free(c);
    // Emptying the list leaves no dangling pointers behind, so a second call would do nothing.
    certs.clear();
}

// Returns null when the file cannot be opened or holds no readable private key. Otherwise the
// caller owns the key and releases it with EVP_PKEY_free.
EVP_PKEY* readKey(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}

// A TLS client's check of a server chain file: its first certificate,
// the rest as the untrusted chain the server sends, one trusted CA file,
// the server purpose, and a name or an address.
int verify(const std::string& folder, const char* chainFile, const char* trustFile, const char* host,
           const char* ip) {
    std::vector<X509*> chain = readCerts(inFolder(folder, chainFile));
    std::vector<X509*> trusted = readCerts(inFolder(folder, trustFile));
    EXPECT_FALSE(chain.empty()) << chainFile;
    EXPECT_EQ(trusted.size(), 1u) << trustFile;
    // OpenSSL's verification results start at 0 (X509_V_OK), so -1 can only mean that the check
    // never ran because a file gave no certificate.
    int result = -1;
    if (!chain.empty() && !trusted.empty()) {
        X509_STORE* store = X509_STORE_new();
        // The store takes its own reference to the certificate, so freeing the store and later the
        // trusted list are both needed and do not collide.
        X509_STORE_add_cert(store, trusted[0]);
        // The stack holds bare pointers and takes no references. The certificates stay owned by
        // chain, which must outlive the verification. For a server file with two certificates,
        // chain[0] is the one being checked and only chain[1] is pushed.
        STACK_OF(X509)* untrusted = sk_X509_new_null();
        for (size_t i = 1; i < chain.size(); ++i)
            sk_X509_push(untrusted, chain[i]);
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        X509_STORE_CTX_init(ctx, store, chain[0], untrusted);
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
        // A null host or ip leaves that check out. With both null only the chain, the dates and
        // the purpose are judged, as in the TestCaAsAServer row.
        if (host) {
            // Length 0 tells OpenSSL to take the name up to its terminating zero.
            EXPECT_EQ(X509_VERIFY_PARAM_set1_host(param, host, 0), 1);
        }
        if (ip) {
            EXPECT_EQ(X509_VERIFY_PARAM_set1_ip_asc(param, ip), 1);
        }
        const int ok = X509_verify_cert(ctx);
        result = X509_STORE_CTX_get_error(ctx);
        // The return value and the stored error are two reports of one outcome. They must agree,
        // since the callers compare only the error code.
        EXPECT_EQ(ok == 1, result == X509_V_OK);
        // The context goes first because it still refers to the store and the stack. sk_X509_free
        // then releases the stack alone, not the certificates in it.
        X509_STORE_CTX_free(ctx);
        sk_X509_free(untrusted);
        X509_STORE_free(store);
    }
    freeCerts(chain);
    freeCerts(trusted);
    ERR_clear_error();
    return result;
}

// ---------------------------------------------------------------------------

struct VerifyCase {
    // Also used as the last part of the gtest name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    const char* chainFile;
    // Must hold exactly one certificate, as verify() puts only the first one into the store.
    const char* trustFile;
    const char* host;
    const char* ip;
    // The exact X509_V code, so a case that fails for another reason than the intended one does
    // not pass.
    int         expected;
};

// gtest finds this overload by argument type. Without it a failing case would be printed as the
// raw bytes of the struct, which are mostly pointers.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

// Each failing row is meant to have one thing wrong. The expired rows use the right name or
// address, so only the date can fail. An address passed as a host name must not match, because
// names and addresses are separate kinds of entry in a certificate. Where the wrong CA is trusted,
// the chain file brings its own self-signed root, which is found but is not in the store, hence
// SELF_SIGNED_CERT_IN_CHAIN.
const VerifyCase kVerify[] = {
    {"ServerByItsAddress", kTestCaServerCertFile, kTestCaCertFile, nullptr, kTestCaServerAddress, X509_V_OK},
    {"ServerByTheBackendName", kTestCaServerCertFile, kTestCaCertFile, kTestCaServerName, nullptr, X509_V_OK},
    {"ServerByTheLocalName", kTestCaServerCertFile, kTestCaCertFile, kTestCaLocalName, nullptr, X509_V_OK},
    {"ServerByItsNameInCapitals", kTestCaServerCertFile, kTestCaCertFile, "BACKEND.Quorvel.TEST", nullptr,
     X509_V_OK},
    {"ServerByAnotherName", kTestCaServerCertFile, kTestCaCertFile, kTestCaOtherName, nullptr,
     X509_V_ERR_HOSTNAME_MISMATCH},
    {"ServerByASubdomainOfItsName", kTestCaServerCertFile, kTestCaCertFile, "x.backend.quorvel.test", nullptr,
     X509_V_ERR_HOSTNAME_MISMATCH},
    {"ServerByItsAddressWrittenAsAName", kTestCaServerCertFile, kTestCaCertFile, kTestCaServerAddress, nullptr,
     X509_V_ERR_HOSTNAME_MISMATCH},
    {"ServerByAnotherAddress", kTestCaServerCertFile, kTestCaCertFile, nullptr, kTestCaOtherAddress,
     X509_V_ERR_IP_ADDRESS_MISMATCH},
    {"ServerByTheIpv6Loopback", kTestCaServerCertFile, kTestCaCertFile, nullptr, "::1",
     X509_V_ERR_IP_ADDRESS_MISMATCH},
    {"OtherHostByItsName", kTestCaOtherHostCertFile, kTestCaCertFile, kTestCaOtherName, nullptr, X509_V_OK},
    {"OtherHostByItsAddress", kTestCaOtherHostCertFile, kTestCaCertFile, nullptr, kTestCaOtherAddress, X509_V_OK},
    {"OtherHostByTheServersName", kTestCaOtherHostCertFile, kTestCaCertFile, kTestCaServerName, nullptr,
     X509_V_ERR_HOSTNAME_MISMATCH},
    {"OtherHostByTheLocalName", kTestCaOtherHostCertFile, kTestCaCertFile, kTestCaLocalName, nullptr,
     X509_V_ERR_HOSTNAME_MISMATCH},
    {"OtherHostByTheServersAddress", kTestCaOtherHostCertFile, kTestCaCertFile, nullptr, kTestCaServerAddress,
     X509_V_ERR_IP_ADDRESS_MISMATCH},
    {"ExpiredByTheRightAddress", kTestCaExpiredCertFile, kTestCaCertFile, nullptr, kTestCaServerAddress,
     X509_V_ERR_CERT_HAS_EXPIRED},
    {"ExpiredByTheRightName", kTestCaExpiredCertFile, kTestCaCertFile, kTestCaServerName, nullptr,
     X509_V_ERR_CERT_HAS_EXPIRED},
    {"ServerTrustingOnlyTheUnrelatedCa", kTestCaServerCertFile, kTestCaUnrelatedCertFile, nullptr,
     kTestCaServerAddress, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN},
    {"LookAlikeTrustingTheTestCa", kTestCaUnrelatedServerCertFile, kTestCaCertFile, kTestCaServerName, nullptr,
     X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN},
    {"LookAlikeTrustingItsOwnCa", kTestCaUnrelatedServerCertFile, kTestCaUnrelatedCertFile, kTestCaServerName,
     nullptr, X509_V_OK},
    // A CA is no server: its own certificate fails the server purpose.
    {"TestCaAsAServer", kTestCaCertFile, kTestCaCertFile, nullptr, nullptr, X509_V_ERR_INVALID_PURPOSE},
};

class TestCaVerify : public testing::TestWithParam<VerifyCase> {};

TEST_P(TestCaVerify, PassesOrFailsAsIntended) {
    const VerifyCase& c = GetParam();
    // Every case writes its own CA, so none depends on the order of the cases or on files another
    // one left.
    const std::string folder = writtenCa();
    const int result = verify(folder, c.chainFile, c.trustFile, c.host, c.ip);
    EXPECT_EQ(result, c.expected) << "got " << X509_verify_cert_error_string(result) << ", expected "
                                  << X509_verify_cert_error_string(c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TestCaVerify, testing::ValuesIn(kVerify),
                         [](const testing::TestParamInfo<VerifyCase>& info) { return info.param.name; });

// With RSA keys the same certificates pass and fail the same way.
TEST(TestCa, RsaKeysVerifyAlike) {
    TestCaOptions options;
    options.keyKind = TestCaKeyKind::Rsa2048;
    const std::string folder = writtenCa(options);
    EXPECT_EQ(verify(folder, kTestCaServerCertFile, kTestCaCertFile, nullptr, kTestCaServerAddress), X509_V_OK);
    EXPECT_EQ(verify(folder, kTestCaServerCertFile, kTestCaUnrelatedCertFile, nullptr, kTestCaServerAddress),
              X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN);
    EVP_PKEY* key = readKey(inFolder(folder, kTestCaServerKeyFile));
    ASSERT_NE(key, nullptr);
    // Without this check the test would also pass if the option were ignored, since the default EC
    // keys give the same verification results.
    EXPECT_TRUE(EVP_PKEY_is_a(key, "RSA"));
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    EVP_PKEY_free(key);
}

// ---------------------------------------------------------------------------

struct PairCase {
    const char* cert;
    const char* key;
    // A CA file holds just its own self-signed certificate (1), a host file its own certificate
    // followed by the one that issued it (2).
    size_t      chainLength;   // certificates in the file
};

const PairCase kPairs[] = {
    {kTestCaCertFile, kTestCaKeyFile, 1},
    {kTestCaUnrelatedCertFile, kTestCaUnrelatedKeyFile, 1},
    {kTestCaServerCertFile, kTestCaServerKeyFile, 2},
    {kTestCaOtherHostCertFile, kTestCaOtherHostKeyFile, 2},
    {kTestCaExpiredCertFile, kTestCaExpiredKeyFile, 2},
    {kTestCaUnrelatedServerCertFile, kTestCaUnrelatedServerKeyFile, 2},
};

// Every key belongs to its certificate, is readable by its owner only, and
// no two certificates share a serial number or a key.
TEST(TestCa, KeysBelongToTheirCertificatesAndOnlyTheOwnerReadsThem) {
    const std::string folder = writtenCa();
    // Both sets grow over the whole loop, so a value is compared with those of all earlier files.
    // insert().second is false when it was already there.
    std::set<std::string> serials;
    std::set<std::string> keys;
    for (const PairCase& p : kPairs) {
        SCOPED_TRACE(p.cert);
        std::vector<X509*> chain = readCerts(inFolder(folder, p.cert));
        EVP_PKEY* key = readKey(inFolder(folder, p.key));
        ASSERT_EQ(chain.size(), p.chainLength);
        ASSERT_NE(key, nullptr);
        // Only the first certificate is paired with the key. The second one in a host file is the
        // issuer, whose key has its own row.
        EXPECT_EQ(X509_check_private_key(chain[0], key), 1);
        EXPECT_TRUE(EVP_PKEY_is_a(key, "EC"));

        // X509_get0_serialNumber only lends its result, while the BIGNUM made from it and the hex
        // text below are new allocations that must be released here.
        BIGNUM* serialNumber = ASN1_INTEGER_to_BN(X509_get0_serialNumber(chain[0]), nullptr);
        ASSERT_NE(serialNumber, nullptr);
        char* serial = BN_bn2hex(serialNumber);
        BN_free(serialNumber);
        ASSERT_NE(serial, nullptr);
        EXPECT_TRUE(serials.insert(serial).second) << "serial " << serial << " twice";
        OPENSSL_free(serial);

        unsigned char* der = nullptr;
        // Given a null pointer, i2d_PUBKEY allocates the buffer itself and returns its length.
        // That length is needed for the string, because DER may contain zero bytes. The public
        // half is enough to tell two keys apart.
        const int derSize = i2d_PUBKEY(key, &der);
        ASSERT_GT(derSize, 0);
        EXPECT_TRUE(keys.insert(std::string(reinterpret_cast<char*>(der), static_cast<size_t>(derSize))).second);
        OPENSSL_free(der);

        struct stat st;
        ASSERT_EQ(stat(inFolder(folder, p.key).c_str(), &st), 0);
        // The mask drops the file type bits. The mode must be exactly read and write for the
        // owner, so a stricter 0400 would fail as well.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << p.key;
        ASSERT_EQ(stat(inFolder(folder, p.cert).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));

        EVP_PKEY_free(key);
        freeCerts(chain);
    }
    ERR_clear_error();
}

// A second run into the same folder makes new keys, and a key file that
// someone opened to everybody comes back owner-only.
TEST(TestCa, ARunIntoAnUsedFolderMakesNewOwnerOnlyKeys) {
    const std::string folder = writtenCa();
    const std::string keyPath = inFolder(folder, kTestCaServerKeyFile);
    const std::vector<uint8_t> before = test_packs::readFile(keyPath);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(chmod(keyPath.c_str(), 0644), 0);
    std::string error;
    ASSERT_TRUE(writeTestCa(folder, TestCaOptions{}, error)) << error;
    // Different bytes prove that the key was made anew and not kept because the file already
    // existed.
    EXPECT_NE(test_packs::readFile(keyPath), before);
    struct stat st;
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    // Opening an existing file for writing keeps its old mode, so a plain overwrite would still
    // show 0644 here.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The new server certificate must verify against the new CA file, so both have to come from
    // the same run.
    EXPECT_EQ(verify(folder, kTestCaServerCertFile, kTestCaCertFile, nullptr, kTestCaServerAddress), X509_V_OK);
    // Nothing but the files it names is left behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    // Six certificate files and six key files, the pairs of kPairs. A temporary file left over
    // from either run would make it 13.
    EXPECT_EQ(files, 12u);
}

// ---------------------------------------------------------------------------
// The command line

struct ToolCase {
    const char*              name;
    std::vector<std::string> args;        // after the program name; "@" is the scratch folder
    // 0 for success, 1 when the work itself fails, 2 for a command line the tool does not accept.
    int                      exitCode;
    const char*              errorText;   // part of what it says on err
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// The FolderIsAFile row relies on the plain file that the test puts into the scratch folder before
// every run, which stands where the tool needs a folder.
const ToolCase kToolRuns[] = {
    {"WritesIntoAFolder", {"@/ca"}, 0, ""},
    {"WritesRsaKeys", {"--rsa", "@/ca"}, 0, ""},
    {"NoFolder", {}, 2, "usage: testCa"},
    {"UnknownOption", {"--dsa", "@/ca"}, 2, "usage: testCa"},
    {"TwoFolders", {"@/a", "@/b"}, 2, "usage: testCa"},
    {"FolderIsAFile", {"@/file"}, 1, "cannot make the folder"},
};

class TestCaTool : public testing::TestWithParam<ToolCase> {};

std::string readAll(FILE* f) {
    std::string text;
    // The tool left the position at the end of what it wrote, and C requires a repositioning call
    // between writing to a stream and reading from it.
    std::rewind(f);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}

TEST_P(TestCaTool, AnswersItsCommandLine) {
    const ToolCase& c = GetParam();
    const std::string scratch = test_packs::scratchFolder("testCaTool");
    test_packs::writeFile(scratch + "/file", test_packs::bytesOf("a file\n"));
    std::vector<std::string> args{"testCa"};
    // Each argument is copied, as the case is const. "@/ca" becomes the scratch path followed by
    // "/ca".
    for (std::string a : c.args) {
        if (!a.empty() && a[0] == '@')
            a = scratch + a.substr(1);
        args.push_back(a);
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not be changed between here and the
    // end of the tool's run.
    for (std::string& a : args)
        argv.push_back(&a[0]);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    const int code = runTestCaTool(static_cast<int>(argv.size()), argv.data(), out, err);
    const std::string outText = readAll(out);
    const std::string errText = readAll(err);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(code, c.exitCode) << errText;
    EXPECT_NE(errText.find(c.errorText), std::string::npos) << errText;
    if (code == 0) {
        const std::string folder = scratch + "/ca";
        // The whole line is compared, so the order of the files and the slash after the folder are
        // part of the expected output.
        EXPECT_EQ(outText, "testCa: " + folder + "/: testCa.pem testCa.key server.pem server.key otherHost.pem "
                           "otherHost.key expired.pem expired.key unrelatedCa.pem unrelatedCa.key "
                           "unrelatedServer.pem unrelatedServer.key\n");
        EXPECT_EQ(verify(folder, kTestCaServerCertFile, kTestCaCertFile, kTestCaServerName, nullptr), X509_V_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TestCaTool, testing::ValuesIn(kToolRuns),
                         [](const testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

}   // namespace
