// One libFuzzer target: the reader named by QUORVEL_FUZZ_READER at build
// time, fed every input the fuzzer makes.
//
// A reader that sees its contract broken aborts, so the fuzzer keeps the
// input. The program's fatal-error report ends the process with _exit,
// which the fuzzer would not notice: the input that led there is written
// beside the crash files as "fatal-<n>" first (a fatal report on bad data
// is allowed in a few places by design, and is listed, not counted as a
// crash).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TavoEngine/core/tavoFatal.h"
#include "tests/fuzz/fuzzReaders.h"

#ifndef QUORVEL_FUZZ_READER
#error "QUORVEL_FUZZ_READER names the reader of this target"
#endif

namespace {

const CFuzzReader* g_reader      = nullptr;
const uint8_t*     g_input       = nullptr;
size_t             g_inputSize   = 0;
std::string        g_fatalPrefix;

}  // namespace

extern "C" void __real__exit(int status);

// Every _exit of the program's own code comes here (linked with
// --wrap=_exit).
extern "C" void __wrap__exit(int status) {
    if (status == kFatalExitCode && g_input != nullptr && !g_fatalPrefix.empty()) {
        const std::string path = g_fatalPrefix + "fatal-" + std::to_string(::getpid());
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(g_input, 1, g_inputSize, f);
            std::fclose(f);
        }
    }
    __real__exit(status);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    g_reader = findFuzzReader(QUORVEL_FUZZ_READER);
    if (g_reader == nullptr) std::abort();
    // The crash files' folder, as the fuzzer was told (-artifact_prefix=).
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        if (arg.rfind("-artifact_prefix=", 0) == 0) g_fatalPrefix = arg.substr(17);
    }
    fuzzSetUp(QUORVEL_SOURCE_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_input = data;
    g_inputSize = size;
    if (!g_reader->run(data, size)) {
        std::fprintf(stderr, "==fuzz== the %s reader broke its contract\n", g_reader->name);
        std::abort();
    }
    g_input = nullptr;
    return 0;
}
