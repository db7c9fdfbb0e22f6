/*
 * Turns the lines of a settings text into one settings record through a table that maps each name
 * to a record member. At program entry the path is chosen, the file is read whole and split into
 * lines, and each line is checked and stored in a local record. The finished record then replaces
 * the shared one and is handed to the browser layer, the network endpoints and the server
 * locations. The trusted roots are read separately, on request, from the file the record names.
 */
#include "game/online/netSettings.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "game/online/serverLocations.h"

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr int64_t kMaxSettingsFileSize = 1024 * 1024;

enum class Kind { text, list, port, size };

// The kind decides which member pointer is followed, and `applyLine` follows it without a null
// check. A new row must therefore fill the pointer that matches its kind.
struct SettingRow {
    const char* name;
    Kind        kind;
    // Where the value goes (exactly one applies, by kind).
    std::string CNetSettings::*              text;
    std::vector<std::string> CNetSettings::* list;
    int CNetSettings::*                      port;
    int64_t CNetSettings::*                  size;
};

const SettingRow kRows[] = {
    {"Net_BackendHost", Kind::text, &CNetSettings::backendHost, nullptr, nullptr, nullptr},
    {"Net_BackendPort", Kind::port, nullptr, nullptr, &CNetSettings::backendPort, nullptr},
    {"Net_ConnectionPort", Kind::port, nullptr, nullptr, &CNetSettings::connectionPort, nullptr},
    {"Net_TrustedRoots", Kind::text, &CNetSettings::trustedRoots, nullptr, nullptr, nullptr},
    {"Net_VersionService", Kind::text, &CNetSettings::versionService, nullptr, nullptr, nullptr},
    {"Net_PatchHosts", Kind::list, nullptr, &CNetSettings::patchHosts, nullptr, nullptr},
    {"Net_PatchKey", Kind::text, &CNetSettings::patchKey, nullptr, nullptr, nullptr},
    {"Net_ServerHosts", Kind::list, nullptr, &CNetSettings::serverHosts, nullptr, nullptr},
    {"Net_WebPages", Kind::text, &CNetSettings::webPages, nullptr, nullptr, nullptr},
    {"Net_BodyLimit", Kind::size, nullptr, nullptr, nullptr, &CNetSettings::bodyLimit},
    {"Net_DownloadLimit", Kind::size, nullptr, nullptr, nullptr, &CNetSettings::downloadLimit},
};

// The flag records that the entry read was attempted, not that a file was found.
struct SettingsState {
    CNetSettings settings;
    bool         read = false;
};

SettingsState g_settings;

void report(std::vector<std::string>* reports, const std::string& text) {
    consoleDebugLogf("%s", text.c_str());
    if (reports != nullptr)
        reports->push_back(text);
}

// A whole decimal number (an optional sign, then digits only).
bool parseWhole(const char* text, int64_t& out) {
    if (text == nullptr || text[0] == '\0')
        return false;
    // `strtoll` reports overflow through errno but leaves it alone on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The end pointer must reach the terminator: "443" passes, while "443x" stops at the x and is
    // refused.
    if (errno != 0 || end == text || *end != '\0')
        return false;
    out = value;
    return true;
}

// Applies one line. A skipped line leaves its setting as an earlier line or the defaults left it,
// and when a name appears twice the later usable line wins.
void applyLine(const CConsoleArgs& line, const std::string& where, CNetSettings& settings,
               std::vector<std::string>* reports) {
    const char* name = line.Arg(0);
    const SettingRow* row = nullptr;
    for (const SettingRow& r : kRows)
        if (strcasecmp(r.name, name) == 0)
            row = &r;
    if (row == nullptr) {
        report(reports, where + ": unknown setting '" + name + "', line skipped");
        return;
    }
    // The count includes the name itself, so 2 means a name and one value.
    if (line.tokenCount < 2) {
        report(reports, where + ": " + row->name + " without a value, line skipped");
        return;
    }
    if (row->kind != Kind::list && line.tokenCount > 2) {
        report(reports, where + ": " + row->name + " takes one value, line skipped");
        return;
    }
    // A fresh record supplies the fallbacks, so an out-of-range number returns to the built-in
    // default and not to the value of an earlier line.
    const CNetSettings defaults;
    switch (row->kind) {
    case Kind::text:
        settings.*(row->text) = line.Arg(1);
        break;
    case Kind::list: {
        std::vector<std::string>& list = settings.*(row->list);
        // A later list line replaces the earlier list instead of adding to it. Within one line,
        // the values "a b" (quoted) and c give three entries.
        list.clear();
        // A quoted value may hold several blank-separated entries too.
        for (int i = 1; i < line.tokenCount; ++i) {
            CConsoleArgs words(line.Arg(i));
            for (int w = 0; w < words.tokenCount; ++w)
                list.emplace_back(words.Arg(w));
        }
        break;
    }
    case Kind::port: {
        int64_t value = 0;
        if (!parseWhole(line.Arg(1), value)) {
            report(reports, where + ": " + row->name + " is not a number, line skipped");
            return;
        }
        // The range is checked on the 64-bit value before it is narrowed to int; 4294967739 could
        // otherwise wrap to 443 and pass as a port. With 8080 set earlier, a line with 70000
        // stores 443, whereas a line with "abc" keeps 8080.
        if (value <= 0 || value > 65535) {
            report(reports, where + ": " + row->name + " " + line.Arg(1) + " is no port, the default " +
                                std::to_string(defaults.*(row->port)) + " is used");
            value = defaults.*(row->port);
        }
        settings.*(row->port) = static_cast<int>(value);
        break;
    }
    case Kind::size: {
        int64_t value = 0;
        if (!parseWhole(line.Arg(1), value)) {
            report(reports, where + ": " + row->name + " is not a number, line skipped");
            return;
        }
        if (value <= 0) {
            report(reports, where + ": " + row->name + " " + line.Arg(1) + " is not above 0, the default " +
                                std::to_string(defaults.*(row->size)) + " is used");
            value = defaults.*(row->size);
        }
        settings.*(row->size) = value;
        break;
    }
    }
}

// Both the entry read and the test reset go through here, so the receivers are given the same
// values as the shared record.
void handOn(const CNetSettings& settings) {
    setStoreSiteAddress(settings.webPages.c_str());
    CNetEndpoints endpoints;
    endpoints.backendHost    = settings.backendHost;
    endpoints.backendPort    = settings.backendPort;
    endpoints.connectionPort = settings.connectionPort;
    endpoints.trustedRoots   = settings.trustedRoots;
    endpoints.bodyLimit      = settings.bodyLimit;
    endpoints.downloadLimit  = settings.downloadLimit;
    netSetEndpoints(endpoints);
    serverLocationsBuild(settings.serverHosts);
}

}  // namespace

// The reference stays valid for the whole run, but the entry read and the test reset change the
// record behind it.
const CNetSettings& netSettings() {
    return g_settings.settings;
}

std::string netSettingsPath() {
    const char* named = std::getenv(kNetSettingsEnv);
    // An empty variable counts as unset. A named file that cannot be opened does not lead back to
    // the store's folder; the defaults then stay.
    if (named != nullptr && named[0] != '\0')
        return named;
    return kvStoreDefaultFolder() + "/" + kNetSettingsFileName;
}

void netSettingsApplyText(const char* text, size_t size, const char* name, CNetSettings& settings,
                          std::vector<std::string>* reports) {
    if (text == nullptr || size == 0)
        return;
    CScriptFile file;
    // The length is passed as an int; text that comes from a file fits because of the 1 MiB limit.
    file.OpenBuffer(text, static_cast<int>(size));
    // The separators are set before the first line is split, since `applyLine` expects the value,
    // not an equals sign, right after the name.
    file.args.splitOnComma  = true;
    file.args.splitOnEquals = true;
    const std::string fileName = name != nullptr ? name : "(settings)";
    while (file.NextLine())
        applyLine(file.args, fileName + " line " + std::to_string(file.lineNumber), settings, reports);
}

bool netSettingsApplyFile(const char* path, CNetSettings& settings, std::vector<std::string>* reports) {
    if (path == nullptr || path[0] == '\0')
        return false;
    const uint16_t handle = fileOpenRead(path);
    if (!fileIsValid(handle))
        return false;
    const int64_t size = fileSize(handle);
    // The size is checked before the buffer is allocated. Exactly 1048576 bytes is still accepted,
    // and an empty file counts as read and changes nothing.
    if (size < 0 || size > kMaxSettingsFileSize) {
        fileClose(handle);
        report(reports, std::string(path) + ": not a settings file (size), ignored");
        return false;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    const size_t got = size > 0 ? fileRead(handle, bytes.data(), bytes.size()) : 0;
    fileClose(handle);
    // Drops the zero filler behind the bytes actually read, so it is not parsed as text.
    bytes.resize(got);
    netSettingsApplyText(bytes.data(), bytes.size(), path, settings, reports);
    return true;
}

void netSettingsReadAtEntry() {
    if (g_settings.read)
        return;
    // Set before the read, so a missing file is not tried again by a later call.
    g_settings.read = true;
    CNetSettings settings;
    const std::string path = netSettingsPath();
    // The result is not needed: on failure the local record still holds the defaults, which are
    // handed on all the same.
    netSettingsApplyFile(path.c_str(), settings);
    g_settings.settings = settings;
    handOn(g_settings.settings);
}

// The text is empty both for "use the system's store" and after a failure, so callers must tell
// them apart by the result or the error. The error is written only on failure;
// `CNetClient::Startup` relies on that by passing in an empty string and testing it afterwards.
bool netReadTrustedRoots(const CNetSettings& settings, std::string& pem, std::string* error) {
    pem.clear();
    if (settings.trustedRoots.empty())
        return true;
    const char* path = settings.trustedRoots.c_str();
    const uint16_t handle = fileOpenRead(path);
    if (!fileIsValid(handle)) {
        if (error) *error = settings.trustedRoots + ": the trusted roots cannot be read";
        return false;
    }
    const int64_t size = fileSize(handle);
    // A size of 0 is refused here, because an empty text returned with true would select the
    // system's trust store although a file was named.
    if (size <= 0 || size > kMaxSettingsFileSize) {
        fileClose(handle);
        if (error) *error = settings.trustedRoots + ": not a file of trusted roots (size)";
        return false;
    }
    pem.assign(static_cast<size_t>(size), '\0');
    const size_t got = fileRead(handle, pem.data(), pem.size());
    fileClose(handle);
    // A partial read is discarded whole, since the cut could fall inside a certificate or drop
    // later ones.
    if (got != pem.size()) {
        pem.clear();
        if (error) *error = settings.trustedRoots + ": the trusted roots could not be read whole";
        return false;
    }
    return true;
}

void netSettingsResetForTest() {
    g_settings = SettingsState();
    // Hands the defaults on as well, so the receivers do not keep the addresses of the previous
    // test.
    handOn(g_settings.settings);
}
