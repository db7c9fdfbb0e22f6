/*
 * Keeps the game's data and program up to date. A signed version answer is fetched and compared
 * with the local build, data version and file digests; a needed patch and its signature are then
 * downloaded, checked and moved into a pending folder. patchApplyPending applies what lies there,
 * at start-up as well as after a download, so patches left pending by an ended run are taken up by
 * the next. The steps share g_patch, and HTTP callbacks pass control from one to the next. A patch
 * holding a new program ends in a hand-over between processes. Installing, unpacking an appended
 * archive and uninstalling also live here.
 */
#include "game/online/selfPatcher.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoCommandLine.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/core/tavoSignature.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "game/online/netSettings.h"
#include "game/online/patchApply.h"
#include "game/online/patcher.h"
#include "game/online/secretText.h"

namespace {

// A patch is named by its MD5 digest in hexadecimal: 16 bytes at two digits each.
constexpr size_t kPatchNameLength  = 32;
constexpr size_t kSmallFileLimit   = 64 * 1024;
// Nine digits reach at most 999999999, which fits even a 32-bit unsigned long, so the strtoul in
// patchApplyPending cannot overflow.
constexpr size_t kPatchNumberDigits = 9;

// One queued patch. The digest is decoded from the patch name and later compared with the MD5 of
// the downloaded file; the number becomes the file name on disk and so decides the order of
// applying.
struct SPatchDownload {
    uint8_t     digest[kMd5Size] = {};
    std::string number;     // "<n>": the 1-based position in the list
    std::string url;
};

struct PatchState {
    int                         channel = kPatchChannelLive;
    std::string                 product = "Unknown";
    // Set while a version query or a download is under way. With an empty queue,
    // patchStartDownloads returns while this is set instead of going on to the pending patches.
    bool                        checking = false;
    // Set from the first transfer until the queue has been verified and moved or has failed; it
    // stops patchStartDownloads from starting the queue twice.
    bool                        downloading = false;
    // Counts from 0 and names the transfer in progress. It may equal the queue's size once the
    // last transfer is done, so onPatchFile checks it before indexing.
    uint32_t                    index = 0;
    std::vector<SPatchDownload> downloads;
    // An empty override means the real location: osProgramFolder for the folder, processSelfPath
    // for the program.
    std::string                 folderOverride;
    std::string                 programOverride;
    CPatchLog                   log;
};

// The one state behind the functions and HTTP callbacks here. It has no lock, so they must not run
// at the same time.
PatchState g_patch;

std::string dataPath(const char* name) {
    // Plain joining works because patchDataFolder ends a non-empty folder with a slash. An empty
    // folder leaves a path relative to the working directory.
    return patchDataFolder() + name;
}

// A small file whole through the file layer (false: missing or too large).
bool readSmallFile(const std::string& path, std::string& out) {
    out.clear();
    const uint16_t handle = fileOpenRead(path.c_str());
    if (!fileIsValid(handle))
        return false;
    const int64_t size = fileSize(handle);
    // Tested before the resize, so a huge file never causes a huge allocation. The limit is
    // inclusive: 65536 bytes pass, 65537 do not.
    bool ok = size >= 0 && static_cast<uint64_t>(size) <= kSmallFileLimit;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = fileRead(handle, out.data(), out.size()) == out.size();
    }
    fileClose(handle);
    // A short read leaves part of the text in the buffer; clearing it means a false result always
    // comes with an empty string.
    if (!ok) out.clear();
    return ok;
}

bool readPublicKey(std::string& pem) {
    const std::string& key = netSettings().patchKey;
    // readSmallFile succeeds on an empty file, hence the second test: an empty key file counts as
    // no key.
    return !key.empty() && readSmallFile(key, pem) && !pem.empty();
}

bool verifySigned(const std::string& path, const std::string& signaturePath, std::string& error) {
    std::string key;
    // The key is read anew for each check. Without one the answer is false, so a missing key
    // refuses a patch and never waves it through.
    if (!readPublicKey(key)) {
        error = "no patch key";
        return false;
    }
    return signatureVerifyFile(key, path.c_str(), signaturePath.c_str(), error);
}

// 32 hexadecimal digits into 16 bytes.
bool parseDigest(const char* text, uint8_t digest[kMd5Size]) {
    // Reads 32 characters without knowing the text's length, so callers check the length first. On
    // false the digest may be partly written.
    for (size_t i = 0; i < kMd5Size; ++i) {
        int hi = 0;
        int lo = 0;
        if (!hexDigitValue(text[2 * i], &hi) || !hexDigitValue(text[2 * i + 1], &lo))
            return false;
        // The first digit is the high half: "a3" gives hi 10 and lo 3, so 10 * 16 + 3 = 163.
        digest[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

bool isPatchName(const std::string& name) {
    uint8_t digest[kMd5Size];
    // The length test must stay on the left, because parseDigest relies on it.
    return name.size() == kPatchNameLength && parseDigest(name.c_str(), digest);
}

// The blank-separated words of a line.
std::vector<std::string> lineTokens(const std::string& line) {
    // Runs of blanks count as one separator and no empty word is produced: "12  ab cd " gives
    // "12", "ab" and "cd", and the blank at the end stops the loop at the break.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        const size_t end = line.find_first_of(" \t", start);
        out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? line.size() : end;
    }
    return out;
}

// A whole word as a decimal int (false: not a number, or out of range).
bool decimalInt(const std::string& word, int& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // Parsed in a wider type so that the range test can work: 3000000000 is read correctly and
    // then refused, and a number too big for long long is clamped to its limit and refused as
    // well. A sign is accepted.
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.size() <= kPatchNumberDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool authorized() {
    return backendAuthState() == kBackendAuthAuthorized;
}

void signOut() {
    ++g_patch.log.signOuts;
    backendSignout();
}

// The common way out of the patch check. An authorized player goes on to the data load; otherwise
// the log-in screen is queued.
void continueToGame() {
    if (authorized()) {
        ++g_patch.log.dataLoads;
        if (CGameAppBase* app = getGameApp())
            app->LoadData();
    } else {
        ++g_patch.log.loginScreens;
        consoleQueue("menucmd MP_LoadLogin");
    }
}

void removePatchFolder() {
    osRemoveFolderTree(dataPath(kPatchFolder));
}

// --- Version answer -----------------------------------------------------------

}  // namespace

// The first line must hold "<build> <full patch> <data patch>". A second line may be "port <n>",
// and further lines "<version> <patch>" offer a data patch for one local version. With local
// version 118, a line "118 <name>" replaces the general data patch; lines for other versions are
// passed over, and the last match wins. On false, out may be partly filled.
bool patchParseVersionAnswer(const std::string& text, int localVersion, SPatchVersionAnswer& out) {
    out = SPatchVersionAnswer();
    size_t at = 0;
    // Hands out one line per call without its line end, whether "\n" or "\r\n". A line break at
    // the very end of the text does not produce another empty line.
    auto nextLine = [&](std::string& line) {
        if (at >= text.size()) return false;
        const size_t end = text.find('\n', at);
        line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    std::string line;
    if (!nextLine(line)) return false;
    std::vector<std::string> t = lineTokens(line);
    if (t.size() < 3 || !decimalInt(t[0], out.build) || !isPatchName(t[1]) || !isPatchName(t[2]))
        return false;
    out.fullPatch = t[1];
    out.dataPatch = t[2];
    bool first = true;
    while (nextLine(line)) {
        t = lineTokens(line);
        int number = 0;
        // The port counts only directly below the first line. Further down, "port" fails the
        // decimal test in the other branch and is skipped.
        if (first && t.size() >= 2 && t[0] == "port" && decimalInt(t[1], number)) {
            // 0 stands for no usable port, so 70000 or -1 becomes 0 and onVersionAnswer leaves the
            // backend port as it is.
            out.port = number > 0 && number <= 65535 ? number : 0;
        } else if (t.size() >= 2 && decimalInt(t[0], number) && number == localVersion && isPatchName(t[1])) {
            out.dataPatch = t[1];
        }
        first = false;
    }
    return true;
}

namespace {

// -1 means the version file is missing or unusable. It differs from kBuildNumber for any build
// from 0 up, and a "-1 <patch>" line in the version answer would match it.
int localDataVersion() {
    std::string text;
    if (!readSmallFile(dataPath(kPatchVersionFile), text))
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Text behind the number, such as a line break, is allowed here, unlike in decimalInt. The
    // upper bound matters where long has 64 bits, since the result is returned as an int.
    if (end == text.c_str() || value < 0 || value > 0x7fffffff)
        return -1;
    return static_cast<int>(value);
}

std::string versionAddress() {
    std::string address = netSettings().versionService;
    while (!address.empty() && address.back() == '/') address.pop_back();
    // Slashes at the end were removed above, so a service given with or without one leads to the
    // same address. For product "abc" the last part is "abc.version", or "abc.version.canary" on
    // the canary channel.
    address += "/" + g_patch.product + (g_patch.channel == kPatchChannelCanary ? ".version.canary" : ".version");
    return address;
}

// Picks one of the configured hosts at random for each call. Nothing relies on the transport being
// http: what arrives is held against the digest and the signature in patchVerifyAndApply. The
// empty result for no hosts is turned down by patchQueueDownload.
std::string patchAddress(const std::string& name) {
    const std::vector<std::string>& hosts = netSettings().patchHosts;
    if (hosts.empty()) return "";
    // The cast comes before the remainder, because a negative random number would otherwise give a
    // negative index.
    const std::string& host = hosts[static_cast<size_t>(localRand()) % hosts.size()];
    return "http://" + host + (g_patch.channel == kPatchChannelCanary ? "/patches-canary/" : "/patches/") + name;
}

void deleteAnswerFiles() {
    osDeleteFile(dataPath(kPatchAnswerFile));
    osDeleteFile(dataPath(kPatchAnswerFile) + kSignatureSuffix);
}

// Ends a version check whose answer could not be fetched, verified or parsed. The dialog is loaded
// here because no download has opened it yet.
void failStatic() {
    deleteAnswerFiles();
    consoleQueue("loadmenu PatchingDialog.txt");
    patchFail("PatchFailStatic");
}

void onVersionSignature(const char* body, size_t) {
    onVersionAnswer(body != nullptr);
}

// Second link of the query: once the answer is on disk its signature is fetched, and only then
// does onVersionAnswer look at either. A null body is a failed transfer.
void onVersionFile(const char* body, size_t) {
    if (body == nullptr) {
        onVersionAnswer(false);
        return;
    }
    const std::string sig = dataPath(kPatchAnswerFile) + kSignatureSuffix;
    // When httpGet does not take the request, the failure is passed on by hand, so that the check
    // still reaches its end. The other httpGet calls do the same.
    if (!httpGet((versionAddress() + kSignatureSuffix).c_str(), sig.c_str(), onVersionSignature, nullptr))
        onVersionAnswer(false);
}

// --- Downloads ------------------------------------------------------------------

std::string incomingPath(const SPatchDownload& d) {
    return dataPath(kPatchIncomingFolder) + "/" + d.number;
}

void setStatus() {
    char text[64];
    // The index counts from 0 and the player sees it from 1: index 0 of 3 shows " 1 / 3".
    std::snprintf(text, sizeof text, " %u / %zu", g_patch.index + 1, g_patch.downloads.size());
    symSet("patchStatus", text);
    // Each patch's bar starts empty.
    symSetFloat("patchProgress", 0.0f);
    symSetInt("PatchBarDX", 0);
}

void onPatchSignature(const char* body, size_t) {
    onPatchDownloaded(body != nullptr);
}

// The patch file has arrived and its signature is next. The queue is advanced by onPatchDownloaded
// after both, so the index still names the same patch here.
void onPatchFile(const char* body, size_t) {
    if (body == nullptr || g_patch.index >= g_patch.downloads.size()) {
        onPatchDownloaded(false);
        return;
    }
    const SPatchDownload& d = g_patch.downloads[g_patch.index];
    const std::string sig = incomingPath(d) + kSignatureSuffix;
    if (!httpGet((d.url + kSignatureSuffix).c_str(), sig.c_str(), onPatchSignature, nullptr))
        onPatchDownloaded(false);
}

// Needs g_patch.index to be inside the queue. Transfers run one after the other: file, signature,
// then the next patch.
void startDownload() {
    const SPatchDownload& d = g_patch.downloads[g_patch.index];
    if (!httpGet(d.url.c_str(), incomingPath(d).c_str(), onPatchFile, onPatchProgress))
        onPatchDownloaded(false);
}

// --- Applying -------------------------------------------------------------------

struct SPatchListing {
    std::vector<std::string> names;   // every entry of ".patches"
    std::vector<bool>        folders;
};

// Both vectors grow together, so one index finds the name and its folder flag. Entries are only
// collected here; the caller deletes after the listing is finished, not while the folder is being
// walked.
void collectEntry(const char* name, bool isFolder, void* user) {
    auto* listing = static_cast<SPatchListing*>(user);
    listing->names.emplace_back(name);
    listing->folders.push_back(isFolder);
}

struct CReadHandle {
    uint16_t handle;
};

// Reader for readTarHeader: 0 only when the full count was read, so a file that ends inside a
// header is an error.
int readHandle(void* buffer, uint32_t count, void* user) {
    return fileRead(static_cast<CReadHandle*>(user)->handle, buffer, count) == count ? 0 : -1;
}

// The program member of a patch ("quorvel"), whole. False when the patch
// has none (or cannot be walked: the applier has refused it by then).
bool readProgramMember(const std::string& patch, std::vector<uint8_t>& bytes) {
    CReadHandle source{fileOpenRead(patch.c_str())};
    if (!fileIsValid(source.handle))
        return false;
    bool found = false;
    char name[kTarNameSize];
    uint64_t size = 0;
    while (readTarHeader(readHandle, name, &size, &source) == 0) {
        if (std::strcmp(name, kPatchProgramMember) == 0) {
            bytes.resize(static_cast<size_t>(size));
            // After the header the file stands at the member's first byte, so the data can be read
            // directly. An empty member or a short read counts as no program.
            found = size > 0 && fileRead(source.handle, bytes.data(), bytes.size()) == bytes.size();
            break;
        }
        // Skips the data and the padding that fills its last tar block, so that the next read
        // begins on a header.
        if (fileSeek(source.handle, static_cast<int64_t>(size + tarPadding(size)), kFileSeekCurrent) != 0)
            break;
    }
    fileClose(source.handle);
    return found;
}

void deletePatch(const std::string& path) {
    osDeleteFile(path);
    osDeleteFile(path + kSignatureSuffix);
}

// Each started process must be told its channel again; only canary has an argument, and live is
// the default when none is given.
ProcessArgv channelArguments() {
    return g_patch.channel == kPatchChannelCanary ? ProcessArgv{"/canary"} : ProcessArgv{};
}

// The ticket for the next run, in its environment only.
ProcessArgv ticketEnvironment() {
    const char* ticket = backendAuthToken();
    if (ticket == nullptr || ticket[0] == '\0')
        return {};
    return {std::string(kAuthTokenVariable) + "=" + ticket};
}

// Starts a process with the log-in ticket in its environment. The entries are wiped afterwards
// whether or not the start succeeded.
bool startWithTicket(const ProcessArgv& argv) {
    ProcessArgv environment = ticketEnvironment();
    const bool started = processStartWithEnvironment(argv, environment);
    for (std::string& entry : environment)
        wipeString(entry);
    return started;
}


// -1 means the file cannot be opened, which keeps it apart from an empty file with length 0.
int64_t fileLength(const std::string& path) {
    const uint16_t handle = fileOpenRead(path.c_str());
    if (!fileIsValid(handle))
        return -1;
    const int64_t length = fileSize(handle);
    fileClose(handle);
    return length;
}

std::string programFile() {
    return g_patch.programOverride.empty() ? processSelfPath() : g_patch.programOverride;
}

std::string programName(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Starts at the last byte, which weighs most: for the bytes 34 12 the value is first 0x12, then
// 0x1234. Up to 8 bytes fit.
uint64_t readLe(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// Reads count bytes at offset (false: the file is shorter).
bool readAt(uint16_t handle, uint64_t offset, void* buffer, size_t count) {
    return fileSeek(handle, static_cast<int64_t>(offset), kFileSeekStart) == 0 && fileRead(handle, buffer, count) == count;
}

// Where the archive appended to an ELF program starts: behind the furthest
// end of the program headers, the section header table and every section
// and segment. 0 when the file is not a 64-bit little-endian ELF image or
// nothing lies behind its end.
uint64_t overlayStart(const std::string& program) {
    const uint16_t handle = fileOpenRead(program.c_str());
    if (!fileIsValid(handle))
        return 0;
    const int64_t fileLength = fileSize(handle);
    const uint64_t length = fileLength > 0 ? static_cast<uint64_t>(fileLength) : 0;
    uint8_t h[64];
    uint64_t end = 0;
    // Class 2 is 64-bit and data encoding 1 is little-endian. The length test comes first, so the
    // header read cannot run past the end of a short file.
    bool ok = length >= sizeof h && readAt(handle, 0, h, sizeof h) && std::memcmp(h, "\x7f" "ELF", 4) == 0 &&
              h[4] == 2 && h[5] == 1;
    if (ok) {
        const uint64_t phoff = readLe(h + 0x20, 8);
        const uint64_t shoff = readLe(h + 0x28, 8);
        const uint64_t phentsize = readLe(h + 0x36, 2);
        const uint64_t phnum = readLe(h + 0x38, 2);
        const uint64_t shentsize = readLe(h + 0x3A, 2);
        const uint64_t shnum = readLe(h + 0x3C, 2);
        // Every offset and size is checked against the file before use.
        const auto extend = [&](uint64_t offset, uint64_t size) {
            // The offset is tested first, so the subtraction cannot wrap, and the form avoids an
            // offset + size that could overflow. In a file of 1000 bytes, a table at 700 with 4
            // entries of 64 bytes ends at 956 and is accepted; with 5 entries it would end at 1020
            // and the image is refused.
            if (offset > length || size > length - offset) ok = false;
            else end = std::max(end, offset + size);
        };
        end = sizeof h;
        // The loops below read a fixed 0x38 or 0x40 bytes per entry, so smaller entries are
        // refused. Larger ones are fine, since the step is the size given in the header.
        if (phnum > 0) ok = ok && phentsize >= 0x38;
        if (shnum > 0) ok = ok && shentsize >= 0x40;
        // Both factors come from 16-bit fields, so the product cannot overflow 64 bits.
        if (ok && phnum > 0) extend(phoff, phnum * phentsize);
        if (ok && shnum > 0) extend(shoff, shnum * shentsize);
        uint8_t entry[0x40];
        for (uint64_t i = 0; ok && i < phnum; ++i) {
            ok = readAt(handle, phoff + i * phentsize, entry, 0x38);
            if (ok) extend(readLe(entry + 0x08, 8), readLe(entry + 0x20, 8));
        }
        for (uint64_t i = 0; ok && i < shnum; ++i) {
            ok = readAt(handle, shoff + i * shentsize, entry, 0x40);
            if (ok && readLe(entry + 0x04, 4) != 8)   // SHT_NOBITS takes no room in the file
                extend(readLe(entry + 0x18, 8), readLe(entry + 0x20, 8));
        }
    }
    fileClose(handle);
    // If the furthest end is 956 in a file of 1000 bytes, the archive starts at 956. If it is
    // 1000, nothing is appended and the answer is 0.
    return ok && end < length ? end : 0;
}

// One member as found in the first walk: its offset is that of the data, not of the header,
// counted from the start of the program file.
struct SOverlayMember {
    std::string name;
    uint64_t    offset = 0;
    uint64_t    size = 0;
};

struct COverlaySource {
    uint16_t handle;
};

int readOverlay(void* buffer, uint32_t count, void* user) {
    return fileRead(static_cast<COverlaySource*>(user)->handle, buffer, count) == count ? 0 : -1;
}

// Unpacks the archive appended to the program into the folder: every member
// name is checked first, and one that may not be written refuses the
// whole archive. A file that is there already is kept (a patch may have
// changed it since); each missing one is copied through a 1 MiB buffer into
// a temporary beside its target, then renamed into place. `start` is
// where the archive begins (`overlayStart`; 0: none).
void unpackOverlayInto(const std::string& program, uint64_t start, const std::string& folder) {
    if (start == 0)
        return;
    COverlaySource source{fileOpenRead(program.c_str())};
    if (!fileIsValid(source.handle))
        return;
    std::vector<SOverlayMember> members;
    const int64_t fileLengthNow = fileSize(source.handle);
    const uint64_t length = fileLengthNow > 0 ? static_cast<uint64_t>(fileLengthNow) : 0;
    bool ok = fileSeek(source.handle, static_cast<int64_t>(start), kFileSeekStart) == 0;
    // Follows the file position by calculation. With tar's 512-byte blocks and a start at 1000,
    // the first data lies at 1512; a member of 700 bytes takes 324 bytes of padding, so the next
    // header is at 2536.
    uint64_t at = start;
    while (ok) {
        char name[kTarNameSize];
        uint64_t size = 0;
        const int rc = readTarHeader(readOverlay, name, &size, &source);
        // -1 ends the walk without refusing anything: the members gathered so far are unpacked.
        // Other non-zero results are treated as a damaged header.
        if (rc == -1) break;
        const char* problem = rc == 0 ? patchMemberProblem(name) : "a damaged header";
        if (problem != nullptr || std::strchr(name, ':') != nullptr) {
            std::fprintf(stderr, "The archive in the program is refused: member \"%s\": %s\n", name,
                         problem ? problem : "not a file name");
            ok = false;
            break;
        }
        at += kTarBlockSize;
        // The inner minimum keeps the subtraction from wrapping when the position is already
        // behind the end of the file; the room left is then 0 and any member with data is refused.
        if (size > length - std::min(length, at)) {
            std::fprintf(stderr, "The archive in the program is refused: member \"%s\" runs past its end\n", name);
            ok = false;
            break;
        }
        members.push_back({name, at, size});
        at += size + tarPadding(size);
        ok = fileSeek(source.handle, static_cast<int64_t>(at), kFileSeekStart) == 0;
    }
    // No file has been written up to this point, so a refused archive leaves the folder untouched.
    // The buffer is only allocated when there is something to copy.
    std::vector<uint8_t> buffer(ok ? kPatchCopyBuffer : 0);
    for (size_t i = 0; ok && i < members.size(); ++i) {
        const SOverlayMember& m = members[i];
        const std::string target = folder + "/" + m.name;
        if (osPathExists(target))
            continue;
        const std::string temp = target + ".temp.unpack";
        const size_t slash = target.find_last_of('/');
        osMakeFolders(target.substr(0, slash).c_str());
        const int slot = fileCreate(temp.c_str());
        bool written = slot != kNoWriteSlot && fileSeek(source.handle, static_cast<int64_t>(m.offset), kFileSeekStart) == 0 &&
                       copyFileBytes(m.size, slot, source.handle, buffer.data(), buffer.size());
        // The close comes first in the expression, so the slot is released even after a failed
        // copy, and a close that fails counts as a failed write.
        if (slot != kNoWriteSlot) written = fileCloseWrite(slot) && written;
        // A member that fails is reported and the loop goes on with the rest. Its target is still
        // missing, so a later unpacking tries it again.
        if (!written || !osRenameFile(temp, target)) {
            osDeleteFile(temp);
            std::fprintf(stderr, "Cannot unpack %s\n", m.name.c_str());
        }
    }
    fileClose(source.handle);
}

// Copies the running program to target, never over an existing file.
void copyProgramInto(const std::string& program, const std::string& target) {
    if (osPathExists(target) || !osReplaceFile(program, target))
        return;
}

// The program's own archive (`start` from `overlayStart`) unpacked beside
// it, and the program copied there; nothing when none is appended.
void unpackOwnOverlay(const std::string& self, uint64_t start) {
    if (start == 0)
        return;   // nothing appended: nothing to unpack
    const std::string folder = patchDataFolder();
    // Takes off the slash that patchDataFolder put at the end, because unpackOverlayInto adds its
    // own; an empty folder becomes the working directory.
    unpackOverlayInto(self, start, folder.empty() ? "." : folder.substr(0, folder.size() - 1));
    copyProgramInto(self, folder + programName(self));
}

}  // namespace

// --- Start-up -----------------------------------------------------------------------

std::string patchDataFolder() {
    std::string folder = g_patch.folderOverride.empty() ? osProgramFolder() : g_patch.folderOverride;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Order matters: the channel and product must be set before the installation folder is worked out,
// and the archive is unpacked before pending patches are applied over its files. False only means
// that the program file is unknown or unreadable; a failed patch is shown by patchFail instead.
bool patchStartup(const char* product, bool install, int channel) {
    g_patch.channel = channel == kPatchChannelCanary ? kPatchChannelCanary : kPatchChannelLive;
    g_patch.product = product ? product : "Unknown";
    const std::string self = programFile();
    if (self.empty() || !osFileReadable(self.c_str()))
        return false;
    // Only a program that carries an archive installs itself; every other
    // build (a development build among them) runs where it is.
    // The program's headers are read once for both steps.
    const uint64_t overlay = overlayStart(self);
    if (install && overlay != 0)
        patchInstallToAppData(g_patch.product.c_str());
    unpackOwnOverlay(self, overlay);
    patchApplyPending(false);
    return true;
}

// Puts a copy of the program and its archive into the user's installation folder and starts it.
// The osPathInside test also ends the chain: without it the installed copy would install and start
// itself again and again.
void patchInstallToAppData(const char* product) {
    const std::string self = programFile();
    const std::string folder = osInstallationFolder(product, g_patch.channel == kPatchChannelCanary);
    if (folder.empty() || !osMakeFolders(folder.c_str()) || osPathInside(self, folder))
        return;   // no user data folder, or this is the installed program already
    const std::string installed = folder + "/" + programName(self);
    if (!osIsRegularFile(installed) || fileLength(installed) == 0) {
        unpackOverlayInto(self, overlayStart(self), folder);
        copyProgramInto(self, installed);
    }
    // The installed program runs from now on, with this run's arguments.
    patchRelaunchWithArgs(installed);
}

// Unpacks without the install or patch steps of patchStartup. True means the program could be
// read, not that something was unpacked.
bool patchUnpackOverlay() {
    const std::string self = programFile();
    if (self.empty() || !osFileReadable(self.c_str()))
        return false;
    unpackOwnOverlay(self, overlayStart(self));
    return true;
}

// Applies the pending patches in order of their numbers. At start-up restartAllowed is false: the
// "incoming" folder is cleared too, a patch asking for a retry is a failure, and one asking for a
// reload needs no restart. False means that a patch failed or that a restart was asked for, so the
// caller must not go on to the game.
bool patchApplyPending(bool restartAllowed) {
    const std::string folder = dataPath(kPatchFolder);
    if (!osIsFolder(folder.c_str()))
        return true;

    SPatchListing listing;
    osListFolder(folder.c_str(), collectEntry, &listing);
    std::vector<std::pair<unsigned long, std::string>> patches;
    std::vector<std::string> signatures;
    for (size_t i = 0; i < listing.names.size(); ++i) {
        const std::string& name = listing.names[i];
        const std::string path = folder + "/" + name;
        if (listing.folders[i]) {
            // Downloads that were never verified ("incoming") and anything
            // else: a run that ended mid-way left them.
            if (!restartAllowed || name != "incoming")
                osRemoveFolderTree(path);
            continue;
        }
        // Only plain numbers are taken as patches; whatever is neither a number nor a number with
        // the signature suffix is deleted below.
        if (allDigits(name)) {
            patches.emplace_back(std::strtoul(name.c_str(), nullptr, 10), name);
            continue;
        }
        // For a name shorter than the suffix this wraps to a huge value. The size test stands
        // first in the condition, so the value is not used then.
        const size_t suffix = name.size() - std::strlen(kSignatureSuffix);
        if (name.size() > std::strlen(kSignatureSuffix) && name.compare(suffix, std::string::npos, kSignatureSuffix) == 0 &&
            allDigits(name.substr(0, suffix))) {
            signatures.push_back(path);   // goes with its patch; one without a patch goes at the end
            continue;
        }
        osDeleteFile(path);
    }
    // Sorts by the number, not the text: patch 2 comes before patch 10, while as text "10" would
    // come first.
    std::sort(patches.begin(), patches.end());

    std::vector<uint8_t> buffer(kPatchCopyBuffer);
    for (const auto& entry : patches) {
        const std::string path = folder + "/" + entry.second;
        std::string error;
        // Checked here even for patches verified after their download, because files can also be
        // left from an earlier run. A refused patch is deleted and the next one still gets its
        // turn.
        if (!verifySigned(path, path + kSignatureSuffix, error)) {
            std::fprintf(stderr, "patch %s: %s; deleted without applying it\n", entry.second.c_str(), error.c_str());
            ++g_patch.log.refused;
            deletePatch(path);
            continue;
        }
        PatchRestart restart = PatchRestart::none;
        if (!patchApply(path.c_str(), buffer.data(), buffer.size(), &restart, patchDataFolder().c_str())) {
            patchFail("PatchFailApply");
            return false;
        }
        // The patch stays in the folder, so the restarted program finds it and applies it at
        // start-up.
        if (restart == PatchRestart::toRetry) {
            if (!restartAllowed) {
                patchFail("PatchFailApply");
                return false;
            }
            patchRelaunchWithArgs(processSelfPath());
            return false;
        }
        ++g_patch.log.applied;
        std::vector<uint8_t> program;
        // The program has to be read before the patch is deleted. The deletion in turn comes
        // before any restart, so the next run does not apply the same patch again.
        const bool hasProgram = readProgramMember(path, program);
        deletePatch(path);
        if (hasProgram) {
            // The new program is written beside the data under a temporary name and started from
            // there; it then replaces the running file. Patches not reached by this loop stay
            // pending for a later start.
            std::string temporary;
            const std::string data = patchDataFolder();
            if (!osWriteNewProgramFile(data.substr(0, data.size() - 1), "quorvel.patch.", program.data(),
                                       program.size(), temporary) ||
                !patchLaunchReplacement(temporary)) {
                if (!temporary.empty()) osDeleteFile(temporary);
                patchFail("PatchFailApply");
                return false;
            }
            quitNow();
            return true;
        }
        // The patch is already applied and deleted, so the restart only serves to load the changed
        // data. Any patches left are applied by the new run.
        if (restart == PatchRestart::toLoad && restartAllowed) {
            patchRelaunchWithArgs(processSelfPath());
            return false;
        }
    }
    for (const std::string& signature : signatures)
        osDeleteFile(signature);
    // Removed only when empty, so an entry that could not be deleted keeps the folder.
    osRemoveEmptyFolder(folder);
    return true;
}

// Compares the files named in the manifest with their digests; one missing or changed file is
// enough for true. If all listed files match, the data version must still equal kBuildNumber.
bool patchIsUpdateNeeded() {
    std::string manifest;
    if (readSmallFile(dataPath(kPatchManifestFile), manifest)) {
        size_t at = 0;
        while (at < manifest.size()) {
            size_t end = manifest.find('\n', at);
            if (end == std::string::npos) end = manifest.size();
            const std::string line = manifest.substr(at, end - at);
            at = end + 1;
            uint8_t expected[kMd5Size];
            char name[kPatchNameMax + 1] = {};
            // A line is 32 hexadecimal digits, a blank, a star and a name, so 35 characters is the
            // shortest possible. The name becomes a path below the data folder and must pass
            // patchMemberProblem first.
            if (line.size() < kPatchNameLength + 3 || !parseDigest(line.c_str(), expected) ||
                std::sscanf(line.c_str() + kPatchNameLength, " *%100s", name) != 1 || patchMemberProblem(name) != nullptr)
                break;   // the rest is not read; the data version decides
            uint8_t actual[kMd5Size];
            if (!md5File(dataPath(name).c_str(), actual) || std::memcmp(actual, expected, kMd5Size) != 0)
                return true;
        }
    }
    return localDataVersion() != kBuildNumber;
}

// Signs out only when a patch could really be fetched and checked; otherwise the player would lose
// the log-in for an update that cannot come.
void patchSignOutIfUpdateNeeded() {
    std::string key;
    if (netSettings().versionService.empty() || !readPublicKey(key))
        return;   // nothing can be fetched: nothing is pending
    if (patchIsUpdateNeeded())
        signOut();
}

int patchChannel() {
    return g_patch.channel;
}

// The live channel is shown as "Beta".
const char* patchChannelName() {
    return g_patch.channel == kPatchChannelCanary ? "Canary" : "Beta";
}

const char* patchDataFolderPrefix() {
    return "";
}

// --- The version query -----------------------------------------------------------

void patchStartVersionQuery() {
    std::string key;
    if (netSettings().versionService.empty() || !readPublicKey(key)) {
        // No version service or no key to check it with: no patching. With
        // a backend the check is over at once, so the log-in screen comes
        // up until the log-in is authorized; offline the log-in already is,
        // and the log-in watcher starts the data load.
        if (!backendIsOffline())
            finishPatchCheck();
        return;
    }
    ++g_patch.log.versionQueries;
    g_patch.checking = true;
    // Leftovers of an earlier query go first, so that an old answer cannot be taken for the new
    // one.
    deleteAnswerFiles();
    if (!httpGet(versionAddress().c_str(), dataPath(kPatchAnswerFile).c_str(), onVersionFile, nullptr))
        onVersionAnswer(false);
}

// Last link of the query and the place where the update is decided. For a program of build 120, an
// answer of 121 fetches the full patch, 120 fetches the data patch if local files or the data
// version differ, and 119 fetches nothing.
void onVersionAnswer(bool ok) {
    const std::string answer = dataPath(kPatchAnswerFile);
    std::string error;
    std::string text;
    // The signature is checked before a byte of the answer is read.
    if (!ok || !verifySigned(answer, answer + kSignatureSuffix, error) || !readSmallFile(answer, text) ||
        text.empty()) {
        failStatic();
        return;
    }
    // Needed before parsing, since it decides which data patch line of the answer applies.
    const int local = localDataVersion();
    deleteAnswerFiles();
    SPatchVersionAnswer version;
    if (!patchParseVersionAnswer(text, local, version)) {
        failStatic();
        return;
    }
    if (version.port > 0)
        netSetBackendPort(static_cast<uint16_t>(version.port));
    const bool newer = version.build > kBuildNumber;
    const bool dataNeeded = version.build == kBuildNumber && patchIsUpdateNeeded();
    if ((newer || dataNeeded) && netSettings().patchHosts.empty()) {
        // A patch is needed but there is no host to fetch it from.
        patchFail("PatchFailDownload");
        return;
    }
    if (newer) {
        signOut();
        patchQueueDownload(patchAddress(version.fullPatch).c_str(), version.fullPatch.c_str());
        patchStartDownloads();
        return;
    }
    if (dataNeeded) {
        signOut();
        patchQueueDownload(patchAddress(version.dataPatch).c_str(), version.dataPatch.c_str());
        // Still authorized after the sign-out (offline play, where the
        // log-in never changes again): no later patch-check step comes, so
        // the download starts now and the data loads once it is applied.
        if (authorized() && patchDownloadCount() > 0) {
            patchStartDownloads();
            return;
        }
    } else {
        // Nothing to fetch, so the check is over. In the other branch it stays set, because the
        // queued data patch still waits for patchStartDownloads.
        g_patch.checking = false;
    }
    continueToGame();
}

// Only queues; patchStartDownloads does the fetching. An empty address or a name that is not 32
// hexadecimal digits is dropped without a message, so callers that depend on it look at
// patchDownloadCount.
void patchQueueDownload(const char* url, const char* patchName) {
    SPatchDownload d;
    if (url == nullptr || url[0] == '\0' || patchName == nullptr || !isPatchName(patchName))
        return;
    parseDigest(patchName, d.digest);
    d.url = url;
    // Numbers follow the order of queueing, and patchApplyPending later sorts by them.
    d.number = std::to_string(g_patch.downloads.size() + 1);
    g_patch.downloads.push_back(d);
}

void patchStartDownloads() {
    // With nothing to fetch, or a transfer already running, a check in progress is left alone.
    // Outside a check the call goes on to verify and apply, which with an empty queue means the
    // patches already pending.
    if (g_patch.downloads.empty() || g_patch.downloading) {
        if (g_patch.checking)
            return;
        patchVerifyAndApply();
        return;
    }
    g_patch.checking = true;
    g_patch.downloading = true;
    consoleQueue("menucmd MP_LoadLoginBackdrop");
    consoleFlushPending();
    symSet("PatchMessage", "");   // an earlier failure is not this run's
    consoleQueue("loadmenu PatchingDialog.txt");
    consoleFlushPending();
    // Emptied first, because files are named by position and a leftover "1" from an earlier run
    // would share its name with the new one.
    osRemoveFolderTree(dataPath(kPatchIncomingFolder));
    osMakeFolders(dataPath(kPatchIncomingFolder).c_str());
    g_patch.index = 0;
    setStatus();
    startDownload();
}

void onPatchProgress(uint64_t received, uint64_t total) {
    // Without a known total a fixed divisor takes its place, which also avoids dividing by zero.
    // The quotient may then exceed 1.
    const double divisor = total == 0 ? kPatchProgressNoTotal : static_cast<double>(total);
    const float progress = static_cast<float>(static_cast<double>(received) / divisor);
    symSetFloat("patchProgress", progress);
    // Only the bar is limited to its width; patchProgress keeps the raw value. 50 of 200 bytes
    // gives 0.25, a quarter of the bar.
    const float filled = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
    symSetInt("PatchBarDX", static_cast<int>(filled * kPatchBarWidth));
}

// Called once per patch, after its signature or at the first failure. One failed transfer drops
// the whole queue, so later patches are never applied without an earlier one.
void onPatchDownloaded(bool ok) {
    if (!ok) {
        patchFail("PatchFailDownload");
        g_patch.downloads.clear();
        g_patch.downloading = false;
        return;
    }
    ++g_patch.index;
    if (g_patch.index < g_patch.downloads.size()) {
        setStatus();
        startDownload();
        return;
    }
    patchVerifyAndApply();
}

// Works in two passes: every file must match its digest and signature before the first is moved,
// so one bad download keeps the whole set out of the pending folder.
void patchVerifyAndApply() {
    for (const SPatchDownload& d : g_patch.downloads) {
        const std::string path = incomingPath(d);
        uint8_t digest[kMd5Size];
        std::string error;
        if (!md5File(path.c_str(), digest) || std::memcmp(digest, d.digest, kMd5Size) != 0 ||
            !verifySigned(path, path + kSignatureSuffix, error)) {
            patchFail("PatchFailCorrupt");
            g_patch.downloads.clear();
            g_patch.downloading = false;
            return;
        }
    }
    // Verified: each moves beside the pending patches with its signature.
    for (const SPatchDownload& d : g_patch.downloads) {
        const std::string target = dataPath(kPatchFolder) + "/" + d.number;
        // The signature moves first, so a patch never lies in the pending folder without it. If
        // the run ends between the two renames, the lone signature is removed by
        // patchApplyPending.
        if (!osRenameFile(incomingPath(d) + kSignatureSuffix, target + kSignatureSuffix) ||
            !osRenameFile(incomingPath(d), target)) {
            patchFail("PatchFailApply");
            g_patch.downloads.clear();
            g_patch.downloading = false;
            return;
        }
    }
    osRemoveFolderTree(dataPath(kPatchIncomingFolder));
    g_patch.downloading = false;
    g_patch.downloads.clear();
    // False means a failure already shown or a restart under way; in neither case may this run
    // continue to the game.
    if (!patchApplyPending(true))
        return;
    finishPatchCheck();
}

void finishPatchCheck() {
    g_patch.checking = false;
    consoleQueue("clearmenu PatchingDialog.txt");
    continueToGame();
}

// Shows the message key in the menu and deletes the pending folder, so the remaining patches go
// too and the next start does not meet the failed one again. The queue and the downloading flag
// are left to the caller.
void patchFail(const char* message) {
    g_patch.log.lastFailure = message;
    symSet("PatchMessage", message);
    runMenuCmdScript("PatchFailed", 0);
    removePatchFolder();
}

// --- Replacing the program ------------------------------------------------------------

bool patchLaunchReplacement(const std::string& temporaryPath) {
    const std::string self = processSelfPath();
    if (self.empty())
        return false;
    // First step of the hand-over: the new program learns which file to replace and which process
    // to wait for. patchReplaceProgram is the second step, patchDeleteTemporary the third.
    ProcessArgv argv = {temporaryPath, "/patchpath", self, "/patchprocess", std::to_string(osProcessId())};
    for (const std::string& a : channelArguments()) argv.push_back(a);
    return startWithTicket(argv);
}

// Runs in the temporary copy. It waits for the old process, puts itself in the place of the
// target, then starts the target with the order to delete this copy.
bool patchReplaceProgram(int channel, const char* target, int processId) {
    g_patch.channel = channel == kPatchChannelCanary ? kPatchChannelCanary : kPatchChannelLive;
    // The target comes from outside this function, so it is tested before anything is waited for
    // or written.
    if (!patcherMayTouch(channel, target))
        return false;
    const std::string self = processSelfPath();
    if (self.empty())
        return false;
    if (processId > 0)
        osWaitForProcessEnd(processId, kPatcherWaitMs);
    // A copy beside the program file, renamed over it: the program file is
    // never half-written.
    if (!osReplaceFile(self, target))
        return false;
    ProcessArgv argv = {target, "/patchdelete", self, "/patchprocess", std::to_string(osProcessId())};
    for (const std::string& a : channelArguments()) argv.push_back(a);
    if (!startWithTicket(argv))
        return false;
    quitNow();
    return true;
}

// Last step of the hand-over, run by the replaced program. It waits for the temporary copy to end
// before deleting its file; the path must pass the same test as in patchReplaceProgram.
void patchDeleteTemporary(int channel, const char* path, int processId) {
    g_patch.channel = channel == kPatchChannelCanary ? kPatchChannelCanary : kPatchChannelLive;
    if (!patcherMayTouch(channel, path))
        return;
    if (processId > 0)
        osWaitForProcessEnd(processId, kPatcherWaitMs);
    osDeleteFile(path);
}

// Starts the given program with this run's arguments and then quits. When the start fails it
// returns false without quitting, and the caller is still running.
bool patchRelaunchWithArgs(const std::string& program) {
    if (program.empty())
        return false;
    ProcessArgv argv = {program};
    const ProcessArgv& current = processArguments();
    for (size_t i = 1; i < current.size(); ++i) {
        // The password of "/login" has been used by now; it never reaches
        // another command line. A ticket goes in the environment.
        if (strcasecmp(current[i].c_str(), "/login") == 0) {
            // Together with the loop's own step this drops three words, "/login" and the two
            // behind it: for "/login a b /x" at index 1, the next index is 4, which is "/x".
            i += 2;
            continue;
        }
        if (strncasecmp(current[i].c_str(), "-auth_token=", 12) == 0)
            continue;
        argv.push_back(current[i]);
    }
    if (!startWithTicket(argv))
        return false;
    quitNow();
    return true;
}

// --- Uninstall ----------------------------------------------------------------------

void patchStartUninstall() {
    const std::string self = processSelfPath();
    const std::string folder = osInstallationFolder(g_patch.product.c_str(), g_patch.channel == kPatchChannelCanary);
    if (self.empty() || folder.empty())
        return;
    // The uninstall is run by a copy, so the whole program is read into memory first. A short read
    // empties the buffer, and no broken copy is written.
    std::vector<uint8_t> program;
    {
        const uint16_t handle = fileOpenRead(self.c_str());
        if (!fileIsValid(handle)) return;
        const int64_t size = fileSize(handle);
        if (size > 0) {
            program.resize(static_cast<size_t>(size));
            if (fileRead(handle, program.data(), program.size()) != program.size()) program.clear();
        }
        fileClose(handle);
    }
    // The copy is an owner-only file inside the installation (never in the
    // shared temporary folder); the uninstall removes it with the rest.
    std::string copy;
    if (program.empty() || !osWriteNewProgramFile(folder, "uninstall.", program.data(), program.size(), copy))
        return;
    ProcessArgv argv = {copy, "/uninstall", "/patchprocess", std::to_string(osProcessId())};
    for (const std::string& a : channelArguments()) argv.push_back(a);
    // Started without the log-in ticket, as the uninstall has no use for it. If the start fails,
    // the copy is deleted and the game goes on.
    if (!processStart(argv)) {
        osDeleteFile(copy);
        return;
    }
    quitNow();
}

namespace {

struct SUninstallListing {
    std::vector<std::string> files;
};

void collectUninstall(const char* name, bool isFolder, void* user) {
    auto* listing = static_cast<SUninstallListing*>(user);
    (void)isFolder;   // links are listed as what they point at: osDeleteFile tells
    listing->files.emplace_back(name);
}

}  // namespace

// Deletes the installation from the copy started by patchStartUninstall. The folder depends on
// g_patch.channel, which must be set before the call.
bool patchUninstall(const char* product, int processId) {
    // The product becomes one part of a path, so a slash, "." or ".." would lead to another
    // folder.
    if (product == nullptr || product[0] == '\0' || std::strchr(product, '/') != nullptr ||
        std::strcmp(product, ".") == 0 || std::strcmp(product, "..") == 0)
        return false;
    const std::string data = osUserDataFolder();
    const std::string maker = data + "/" + kMakerFolderName;
    const std::string folder = osInstallationFolder(product, g_patch.channel == kPatchChannelCanary);
    // Everything listed in the folder is deleted below, so it must lie inside the maker's folder,
    // and that one inside the user's data folder.
    if (data.empty() || folder.empty() || !osIsFolderPath(folder) || !osPathInside(folder, maker) ||
        !osPathInside(maker, data))
        return false;
    if (processId > 0)
        osWaitForProcessEnd(processId, kPatcherWaitMs);
    SUninstallListing listing;
    if (!osListFolder(folder.c_str(), collectUninstall, &listing))
        return false;
    // The files and links of the installation (a link is removed, never
    // followed); a folder inside it keeps it.
    for (const std::string& name : listing.files)
        osDeleteFile(folder + "/" + name);
    osRemoveEmptyFolder(folder);
    // Goes only when empty, so another product or channel installed beside this one keeps it.
    osRemoveEmptyFolder(maker);
    quitNow();
    return true;
}

// --- Tests ------------------------------------------------------------------------

const CPatchLog& patchLog() {
    return g_patch.log;
}

size_t patchDownloadCount() {
    return g_patch.downloads.size();
}

std::string patchDownloadAddress(size_t index) {
    return index < g_patch.downloads.size() ? g_patch.downloads[index].url : std::string();
}

bool patchCheckRunning() {
    return g_patch.checking;
}

void patchSetDataFolderForTest(const std::string& folder) {
    g_patch.folderOverride = folder;
}

void patchSetProgramFileForTest(const std::string& path) {
    g_patch.programOverride = path;
}

// Puts back every default, which also drops the folder and program overrides; tests set those
// after the reset.
void patchResetForTest() {
    g_patch = PatchState();
}

// --- The "patch" command ------------------------------------------------------------

namespace {

// "patch <address> <name>" only adds to the queue, and "patch end" does nothing. The command word
// counts as a token, so an address with its name makes three.
class CPatchCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (args.tokenCount < 2 || args.ArgIs(1, "end"))
            return;
        if (args.ArgIs(1, "uninstall")) {
            patchStartUninstall();
            return;
        }
        if (args.tokenCount >= 3)
            patchQueueDownload(args.Arg(1), args.Arg(2));
    }
};

// Declared before the registrar, which takes it in its constructor; objects in one source file are
// built in the order they are written.
CPatchCommand     thePatchCommand;
CConsoleRegistrar patchRegistrar(thePatchCommand, "patch", "patch end | uninstall | <address> <patch name>",
                                 ConsoleGate::localOnly);

}  // namespace

// Restarts the running program file with its own arguments. Not knowing that file's path is
// reported apart from a start that failed.
RelaunchResult patchRestartFromInstall() {
    const std::string self = processSelfPath();
    if (self.empty())
        return RelaunchResult::noInstallation;
    return patchRelaunchWithArgs(self) ? RelaunchResult::started : RelaunchResult::notStarted;
}
