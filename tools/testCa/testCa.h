#pragma once
// The test certificate authority: the certificates and keys the loopback
// TLS peers serve and the tests trust, made fresh each time it runs (no
// private key is ever kept in the source tree).
//
// `writeTestCa` fills one folder (made when missing) with PEM files:
//
//   testCa.pem / .key           the test CA (self-signed, CA:TRUE)
//   server.pem / .key           the server, signed by the test CA, for the
//                               address 127.0.0.1 (an IP subject alternative
//                               name) and the names "localhost" and
//                               "backend.quorvel.test"
//   otherHost.pem / .key        signed by the test CA for another name and
//                               another address (kTestCaOtherName,
//                               kTestCaOtherAddress) and nothing else
//   expired.pem / .key          like the server's, but its time ran out
//                               yesterday
//   unrelatedCa.pem / .key      a second CA that shares nothing with the
//                               test CA
//   unrelatedServer.pem / .key  the server's names and address, signed by
//                               the unrelated CA (a look-alike)
//
// Every server certificate file is a chain: the server's certificate, then
// the CA that signed it, ready for a TLS server context. Every key file is
// written with owner-only rights (0600). Keys are ECDSA P-256, or RSA 2048
// when asked for; certificates are signed with SHA-256. Files already in
// the folder are replaced.
//
// Nothing here throws; a fault gives false and a message.

#include <cstdio>
#include <string>

constexpr const char* kTestCaCertFile             = "testCa.pem";
constexpr const char* kTestCaKeyFile              = "testCa.key";
constexpr const char* kTestCaServerCertFile       = "server.pem";
constexpr const char* kTestCaServerKeyFile        = "server.key";
constexpr const char* kTestCaOtherHostCertFile    = "otherHost.pem";
constexpr const char* kTestCaOtherHostKeyFile     = "otherHost.key";
constexpr const char* kTestCaExpiredCertFile      = "expired.pem";
constexpr const char* kTestCaExpiredKeyFile       = "expired.key";
constexpr const char* kTestCaUnrelatedCertFile    = "unrelatedCa.pem";
constexpr const char* kTestCaUnrelatedKeyFile     = "unrelatedCa.key";
constexpr const char* kTestCaUnrelatedServerCertFile = "unrelatedServer.pem";
constexpr const char* kTestCaUnrelatedServerKeyFile  = "unrelatedServer.key";

constexpr const char* kTestCaServerAddress = "127.0.0.1";
constexpr const char* kTestCaServerName    = "backend.quorvel.test";
constexpr const char* kTestCaLocalName     = "localhost";
constexpr const char* kTestCaOtherName     = "elsewhere.quorvel.test";
constexpr const char* kTestCaOtherAddress  = "127.0.0.2";

enum class TestCaKeyKind { EcP256, Rsa2048 };

struct TestCaOptions {
    TestCaKeyKind keyKind = TestCaKeyKind::EcP256;
};

bool writeTestCa(const std::string& folder, const TestCaOptions& options, std::string& error);

// The command line: "testCa [--rsa] <folder>". 0 when written, 1 on a
// fault, 2 on a usage error; the files written are listed on out.
int  runTestCaTool(int argc, char** argv, FILE* out, FILE* err);
