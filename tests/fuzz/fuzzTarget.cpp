// One libFuzzer target: the reader named by QUORVEL_FUZZ_READER at build
// time, fed every input the fuzzer makes.
//
// A reader that sees its contract broken aborts, so the fuzzer keeps the
// input. Two ends of the program pass the fuzzer by: the fatal-error
// report (_exit) and the "exit" command of local data (the quit steps,
// then _Exit). The input that led to either is written beside the crash
// files first, as "fatal-<pid>" or "exit-<pid>": both are allowed by
// design on data (a few fatal reports, and "exit" in our own scripts), so
// they are listed, not counted as crashes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoQuit.h"
#include "tests/fuzz/fuzzReaders.h"

#ifndef QUORVEL_FUZZ_READER
#error "QUORVEL_FUZZ_READER names the reader of this target"
#endif

namespace {

const CFuzzReader* g_reader      = nullptr;
const uint8_t*     g_input       = nullptr;
size_t             g_inputSize   = 0;
std::string        g_fatalPrefix;

void saveInput(const char* kind) {
    if (g_input == nullptr || g_fatalPrefix.empty()) return;
    const std::string path = g_fatalPrefix + kind + "-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(g_input, 1, g_inputSize, f);
        std::fclose(f);
    }
}

void onQuit() { saveInput("exit"); }

}  // namespace

extern "C" void __real__exit(int status);

// Every _exit of the program's own code comes here (linked with
// --wrap=_exit).
extern "C" void __wrap__exit(int status) {
    if (status == kFatalExitCode) saveInput("fatal");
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
    registerQuitStep(onQuit);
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
