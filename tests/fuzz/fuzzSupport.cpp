/*
 * Prepares the process for fuzz runs and turns raw input bytes into mounted files, console lines
 * or little-endian numbers. fuzzSetUp has to run first: it fills the one Scratch record, from
 * which the mounting calls take their pack paths, and it mounts the data tree as the base pack. An
 * input meant as files goes through splitMembers, then mountMembers, which packs the pieces and
 * hands them to mountPackBytes; unmountInput goes back to the base pack alone. Pushed lines go to
 * the console queue instead, and resetConsole clears what they leave there and in the symbols.
 */
#include "tests/fuzz/fuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/support/testGameApp.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
    std::string folder;     // "<start folder>/fuzz-scratch-<pid>"
    std::string basePack;   // the packed data tree
    std::string inputPack;  // the pack of the current input
    bool        ready = false;
};

// The record is built on first use, which comes before fuzzSetUp registers removeScratch. Exit
// handlers run in reverse order, so the folder name still exists when removeScratch reads it.
Scratch& scratch() {
    static Scratch s;
    return s;
}

void removeScratch() {
    std::error_code ignored;
    if (!scratch().folder.empty()) fs::remove_all(scratch().folder, ignored);
}

}  // namespace

void fuzzSetUp(const char* sourceRoot) {
    Scratch& s = scratch();
    if (s.ready) return;
    s.ready = true;

    // QUORVEL_FUZZ_SCRATCH may name a faster place (a memory file system):
    // the readers rewrite their files for every input.
    const char* place = std::getenv("QUORVEL_FUZZ_SCRATCH");
    const fs::path start = (place != nullptr && *place) ? fs::path(place) : fs::current_path();
    s.folder = (start / ("fuzz-scratch-" + std::to_string(::getpid()))).string();
    std::error_code ignored;
    // Process ids are reused, so a folder of the same name may remain from an earlier run.
    fs::remove_all(s.folder, ignored);
    // Replays live in "<working folder>/../.debug/replay/": the working
    // folder is one level down so that they land in the scratch folder.
    fs::create_directories(fs::path(s.folder) / "work");
    // From here on relative paths resolve against the work folder, sourceRoot included.
    fs::current_path(fs::path(s.folder) / "work");
    std::atexit(removeScratch);

    // Nothing a reader runs may start a program or open a help page.
    processSetRecording(true, false);
    ::setenv(kNoHelpPagesSwitch, "1", 1);
    setFileEnableTavoFS(true);
    setConsoleDebugLog(false);
    // An application that answers every slot neutrally and places the
    // engine's own objects, for the lines and levels that reach it.
    if (getGameApp() == nullptr) new CTestGameApp();

    s.basePack  = s.folder + "/base.tpk";
    s.inputPack = s.folder + "/input.tpk";
    std::vector<CPackSource> sources;
    std::string error;
    const std::vector<std::string> excludes = {"CMakeLists.txt", "src"};
    if (!packSourcesFromFolder(sourceRoot, {"data"}, excludes, sources, error)) {
        std::fprintf(stderr, "fuzz: the data tree cannot be read: %s\n", error.c_str());
        std::abort();
    }
    std::vector<uint8_t> bytes;
    if (!buildPack(sources, bytes, error) || !fuzz::writeScratchFile(s.basePack, bytes.data(), bytes.size()) ||
        !mountPack(s.basePack.c_str())) {
        std::fprintf(stderr, "fuzz: the data pack cannot be made: %s\n", error.c_str());
        std::abort();
    }
}

const std::string& fuzzScratchFolder() { return scratch().folder; }

namespace fuzz {

std::string scratchPath(const char* name) { return scratch().folder + "/" + name; }

bool writeScratchFile(const std::string& path, const uint8_t* data, size_t size) {
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty input still leaves an empty file, without a call to fwrite.
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose comes first so that the file is closed even after a short write; its own failure
    // counts too, as buffered bytes may only be written then.
    return std::fclose(f) == 0 && ok;
}

// With mainPath "m.txt", the input "a\n@@ x.txt\nb\n" gives "m.txt" holding "a\n" and "data/x.txt"
// holding "b\n". The main file is present even when the input is empty.
std::vector<CPackSource> splitMembers(const uint8_t* data, size_t size, const char* mainPath) {
    std::vector<CPackSource> members;
    members.push_back({mainPath, {}});
    bool keep = true;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + pos, '\n', size - pos));
        // The newline belongs to its line; a last line without one runs to the end of the input.
        const size_t next = end ? static_cast<size_t>(end - data) + 1 : size;
        if (next - pos >= 3 && std::memcmp(data + pos, "@@ ", 3) == 0) {
            std::string path(reinterpret_cast<const char*>(data + pos + 3), next - pos - 3);
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r' || path.back() == ' '))
                path.pop_back();
            // After a refused path, lines are skipped until the next accepted one, so they don't
            // run into the file before it.
            keep = !path.empty() && isSafeMemberPath(path.c_str());
            if (keep) members.push_back({"data/" + path, {}});
        } else if (keep) {
            members.back().bytes.insert(members.back().bytes.end(), data + pos, data + next);
        }
        pos = next;
    }
    return members;
}

bool mountMembers(const std::vector<CPackSource>& members) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!buildPack(members, bytes, error)) {
        // The previous input's pack must not stay mounted when this one cannot be built.
        unmountInput();
        return false;
    }
    return mountPackBytes(bytes.data(), bytes.size());
}

bool mountPackBytes(const uint8_t* data, size_t size) {
    Scratch& s = scratch();
    if (!writeScratchFile(s.inputPack, data, size)) {
        unmountInput();
        return false;
    }
    // Mounting a pack of the same name replaces the previous input's pack
    // in its place (after the data pack), or drops it when refused.
    return mountPack(s.inputPack.c_str());
}

void unmountInput() {
    unmountAllPacks();
    mountPack(scratch().basePack.c_str());
}

void queuePushedLines(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    // The end position itself counts as a line start: "a\n" queues "a" and then an empty line, and
    // an empty input queues one empty line.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        consoleQueueRaw(text.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
}

void resetConsole() {
    consoleCancelAll();
    // Run before the resets below, so that symbols or reports this run leaves are cleared as well.
    consoleRunPending(0.0f);
    symTableReset();
    clearConsoleReports();
    processClearStartLog();
}

void runBackendLines(const uint8_t* data, size_t size) {
    queuePushedLines(data, size);
    // Several runs give lines queued by an earlier run their turn, over two seconds of console
    // time.
    for (int tick = 0; tick < 8; ++tick) consoleRunPending(0.25f);
}

uint8_t CInputCursor::U8() {
    if (pos_ >= size_) return 0;
    return data_[pos_++];
}

uint16_t CInputCursor::U16() {
    // The low byte is read in its own statement because the operands of | have no fixed order.
    // Bytes 34 12 give 0x1234; a lone 34 gives 0x0034.
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
}

uint32_t CInputCursor::U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
}

float CInputCursor::F32() {
    const uint32_t bits = U32();
    float f;
    // The bits are copied unchanged, so NaN and infinities can come out; bytes 00 00 80 3F give
    // 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace fuzz
