#pragma once
// The mock backend for one test: the test certificate authority written
// into the test's scratch folder, and the mock's options pointing at the
// server certificate it issued. Header only.

#include <filesystem>
#include <string>

#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

// Writes the authority into `scratch` and fills the options' certificate
// and key; false with the reason when the authority cannot be written.
inline bool mockOptionsWithTestCa(const std::filesystem::path& scratch, SMockBackendOptions& options,
                                  std::string& error) {
    if (!writeTestCa(scratch.string(), TestCaOptions{}, error)) return false;
    options.certChain = (scratch / kTestCaServerCertFile).string();
    options.certKey = (scratch / kTestCaServerKeyFile).string();
    return true;
}
