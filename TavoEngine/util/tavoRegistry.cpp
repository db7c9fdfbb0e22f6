/*
 * Passes small values to the settings store and text to the clipboard, and starts desktop programs
 * for web pages and folders. Each way of opening a page ends in openUrl, which builds the argument
 * vector through browserArguments and starts nothing when that comes back empty. Folders take a
 * separate path with their own checks. The fallback clipboard text, the browser command and the
 * store site live in function-local statics without a lock.
 */
#include "TavoEngine/util/tavoRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoFatalDesktop.h"
#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoClipboard.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoPendingCmd.h"

void registryWrite(const char* keyPath, const char* valueName, const void* data, uint32_t length) {
    if (!keyPath || !valueName || !data) return;
    // With length 0 the data must be NUL-terminated text. An empty string is written by passing
    // "", since a null pointer has already been turned away.
    if (length > 0)
        kvStore().WriteBinary(keyPath, valueName, data, length);
    else
        kvStore().WriteString(keyPath, valueName, static_cast<const char*>(data));
}

int registryRead(const char* keyPath, const char* valueName, void* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    char* out = static_cast<char*>(buffer);
    // Done before the key and name are checked, so the buffer is a valid empty string on every
    // later failure.
    out[0] = '\0';
    if (!keyPath || !valueName) return 0;
    SKvValue v;
    if (!kvStore().Read(keyPath, valueName, v)) return 0;
    // A string is read with its terminator, as it was stored.
    size_t bytes = v.data.size() + (v.type == EKvType::String ? 1 : 0);
    // The string "abc" counts as 4 bytes: a buffer of 4 takes it and the result is 3, while a
    // buffer of 3 gives 0 and stays empty.
    if (bytes > size || bytes == 0) return 0;   // does not fit: not there
    std::memcpy(out, v.data.data(), v.data.size());
    // This index is inside the buffer because the terminator was counted in the size check. Binary
    // values get no terminator.
    if (v.type == EKvType::String) out[v.data.size()] = '\0';
    // A 16-byte binary value gives 15. A one-byte binary value and an empty string both give 0,
    // which callers cannot tell from a missing value.
    return static_cast<int>(bytes) - 1;
}

bool registryReadString(const char* keyPath, const char* valueName, std::string& out) {
    if (!keyPath || !valueName) return false;
    return kvStore().ReadString(keyPath, valueName, out);
}

void registryWriteDword(const char* keyPath, const char* valueName, uint32_t value) {
    if (!keyPath || !valueName) return;
    kvStore().WriteDword(keyPath, valueName, value);
}

bool registryReadDword(const char* keyPath, const char* valueName, uint32_t& out) {
    if (!keyPath || !valueName) return false;
    return kvStore().ReadDword(keyPath, valueName, out);
}

namespace {

std::string& clipboardText() {
    static std::string text;
    return text;
}

struct BrowserState {
    ProcessArgv command;     // empty until first use or set
    std::string storeSite;   // "" = none
};

BrowserState& browser() {
    static BrowserState b;
    return b;
}

// The desktop's opener, found on the search path; its usual place when the
// search finds nothing (starting it then fails, silently).
std::string desktopOpener() {
    const std::string found = osFindProgram("xdg-open");
    return found.empty() ? std::string("/usr/bin/xdg-open") : found;
}

bool hasControlCharacter(const char* text) {
    // Read as unsigned, because with a signed char the bytes of UTF-8 text from 0x80 up would be
    // negative and count as control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7f)
            return true;
    }
    return false;
}

// Letters, digits and "-._~" stay; every other byte becomes "%XX".
void appendPercentEncoded(std::string& out, const char* bytes, size_t length) {
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        // isalnum needs a value in the unsigned char range, and the shift below needs one to give
        // a table index from 0 to 15.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: '+' is 0x2B and becomes "%2B".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

}  // namespace

void clipboardSetText(const char* text, size_t length) {
    if (!text) return;
    // strnlen stops at length, so the text needs no terminator of its own; the copy supplies the
    // one that c_str() hands on.
    const std::string copy(text, strnlen(text, length));
    // Asked on each call, so text kept in the in-process buffer is not carried over when the
    // desktop clipboard becomes available later.
    if (osClipboardAvailable())
        osClipboardSetText(copy.c_str());   // refused: the clipboard keeps what it had
    else
        clipboardText() = copy;
}

bool clipboardGetText(std::string& out) {
    if (osClipboardAvailable()) {
        std::string text;
        // Reading into a local string leaves the caller's text untouched on failure.
        if (!osClipboardGetText(text))
            return false;
        // The limit counts bytes, not characters.
        out.assign(text, 0, std::min(text.size(), kClipboardReadMax));
        return true;
    }
    const std::string& text = clipboardText();
    out.assign(text, 0, std::min(text.size(), kClipboardReadMax));
    return true;
}

void setBrowserCommand(const ProcessArgv& command) {
    browser().command = command;
}

const ProcessArgv& browserCommand() {
    BrowserState& b = browser();
    // The opener is looked up on first need and then kept, until setBrowserCommand replaces it.
    // The returned reference is to that stored command, so a later set changes what it shows.
    if (b.command.empty() || b.command[0].empty())
        b.command = {desktopOpener()};
    return b.command;
}

bool isWebAddress(const char* address) {
    if (!address || hasControlCharacter(address))
        return false;
    const char* rest = nullptr;
    if (startsWithNoCase(address, "http://"))
        rest = address + 7;
    else if (startsWithNoCase(address, "https://"))
        rest = address + 8;
    return rest && rest[0] != '\0' && rest[0] != '/';
}

ProcessArgv browserArguments(const char* address) {
    if (!isWebAddress(address))
        return ProcessArgv();
    // A copy, so the stored command keeps its placeholder for the next address.
    ProcessArgv argv = browserCommand();
    // The program itself (element 0) is never rewritten.
    for (size_t i = 1; i < argv.size(); ++i) {
        const size_t at = argv[i].find(kBrowserPlaceholder);
        if (at != std::string::npos) {
            // Returning at once matters, as the address may itself contain "%1", for example in
            // "%12", and must not be searched again.
            argv[i].replace(at, std::strlen(kBrowserPlaceholder), address);
            return argv;
        }
    }
    argv.push_back(address);
    return argv;
}

bool openUrl(const char* address) {
    const ProcessArgv argv = browserArguments(address);
    return !argv.empty() && processStart(argv);
}

bool openPurchasePage(const char* address) {
    // Queued before the address is checked, so the dialog is shown even when openUrl refuses the
    // address.
    consoleQueue(kPurchaseDialogLine, 0.0f);
    return openUrl(address);
}

bool openStorePage(bool sandbox, const char* token, size_t length) {
    std::string address = storeSiteAddress();
    if (address.empty())
        return false;
    consoleQueue(kPurchaseDialogLine, 0.0f);
    address += "/store.html?jwt=";
    // Encoding keeps the token within its own query field: a '&' in it becomes "%26" instead of
    // starting another field. A null token leaves the field empty.
    if (token)
        appendPercentEncoded(address, token, length);
    if (sandbox)
        address += "&sandbox=1";
    return openUrl(address.c_str());
}

void setStoreSiteAddress(const char* address) {
    browser().storeSite = address ? address : "";
}

std::string storeSiteAddress() {
    return browser().storeSite;
}

bool openFolderInExplorer(const char* relativePath) {
    if (!relativePath || hasControlCharacter(relativePath))
        return false;
    std::string path(relativePath);
    // Must come before the tests below, which know only '/': a path such as "..\x" becomes "../x"
    // and is then caught as a parent step.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path[0] == '/')
        return false;
    if (pathHasParentStep(path))
        return false;
    const std::string current = osCurrentFolder();
    if (current.empty())
        return false;
    // An empty path stands for the current folder itself, which still has to pass the checks
    // below.
    const std::string folder = path.empty() ? current : current + "/" + path;
    if (!osIsFolderPath(folder))
        return false;

    const std::string roots[] = {
        osProgramFolder(),
        osInstallationFolder(kProductName, false),
        osInstallationFolder(kProductName, true),
    };
    bool inside = false;
    // A root that came back empty is passed over, so an unavailable folder never counts as a
    // match.
    for (const std::string& root : roots)
        inside = inside || (!root.empty() && osPathInside(folder, root));
    if (!inside)
        return false;
    // The opener is looked up directly, so a command set with setBrowserCommand does not affect
    // folders.
    return processStart({desktopOpener(), folder});
}

namespace {

// "<folder>/.." written out: the folder above, with a trailing '/'.
std::string parentFolderOf(std::string folder) {
    // Trailing slashes go first, or the cut would only remove an empty last part: "/opt/game/"
    // becomes "/opt/game" and then "/opt/". A single "/" is kept and is its own parent.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    // A bare name has no part to cut, so "game" becomes "game/../"; an empty name stays empty and
    // tells the caller there is no folder.
    if (slash == std::string::npos)
        return folder.empty() ? std::string() : folder + "/../";
    return folder.substr(0, slash + 1);
}

}  // namespace

std::string debugRootPath() {
    const std::string beside = parentFolderOf(osProgramFolder());
    // The prefix already ends in '/', so the replay folder's name is appended directly for the
    // write test.
    if (!beside.empty() && osCanWriteBelow(beside + ".debug/replay"))
        return beside;
    const std::string user = osInstallationFolder(kProductName, false);
    if (!user.empty())
        return user + "/";
    // Neither can be used: the folder beside the program all the same, so
    // that the failure to write is seen there.
    return beside.empty() ? std::string("../") : beside;
}

bool isInMatchmakingGroup() {
    return lobbyState().InMatchmakingGroup();
}

void stringFromInt(std::string& out, int value) {
    // The longest 32-bit value, "-2147483648", takes 11 characters and a terminator, so 16 bytes
    // are enough.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    out = buffer;
}

namespace {

// The fatal report's help pages open through the browser here
// (core/tavoFatalDesktop.h).
struct SOpenUrlInstaller {
    // The object exists only for this constructor, which runs during static initialisation and
    // hands openUrl to the fatal report code.
    SOpenUrlInstaller() { setFatalOpenUrl(openUrl); }
} g_openUrlInstaller;

}  // namespace

bool pathHasParentStep(const std::string& path) {
    size_t start = 0;
    // The bound is inclusive so that an empty last part is also looked at; after the last part
    // start is size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Compares the whole part, so "a/../b" is caught but "a..b" and "..." are not.
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}
