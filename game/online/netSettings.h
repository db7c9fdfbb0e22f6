#pragma once
// The network settings: where the program's online services are.
//
// Which backend, game servers, ping hosts, patch and version services and
// web pages the program talks to is a matter of deployment, not of the
// program: none of those addresses, certificates or keys is built in. They
// form one record, read once at program entry, before the browser log-in's
// web server starts and before the network client's start-up, both of which
// need them (the engine settings and "config.txt" are read much later):
//
//   1. the built-in defaults (below);
//   2. a settings file read from disk: the file the environment variable
//      "QUORVEL_SETTINGS" names, or, without it, "quorvelNet.txt" in the
//      settings store's folder ("$XDG_CONFIG_HOME/OstrelGames/"). A missing
//      file leaves the defaults.
//
// The file is a property file: "Name = value" a line, "//" comments, names
// compared without regard to case:
//
//   Net_BackendHost     host of the backend service; empty: offline play
//   Net_BackendPort     its port (443)
//   Net_ConnectionPort  port of the persistent backend connection (443)
//   Net_TrustedRoots    PEM file of the trusted roots; empty: the system's
//                       trust store
//   Net_VersionService  address of the version service; empty: no check
//   Net_PatchHosts      patch hosts, "host" or "host:port", blank-separated
//   Net_PatchKey        PEM file of the patch-signing public key; empty: no
//                       patching
//   Net_ServerHosts     game-server and ping hosts, blank-separated, in the
//                       order of the server locations
//   Net_WebPages        https address of the maker's pages (store, terms,
//                       log-in); the one built-in address
//   Net_BodyLimit       largest answer body in bytes (16 MiB)
//   Net_DownloadLimit   largest download in bytes (1 GiB)
//
// A line that cannot be used (an unknown name, no value, several values for
// a single one, a number that is not a number) is reported and skipped. A
// port or a limit of 0 or less, or a port above 65535, takes its default,
// with a report. Every report goes to the console debug log and into the
// load's report list.
//
// At program entry the record is handed on: the web-page address to the
// browser layer (`setStoreSiteAddress`, so the store page opens there) and
// the addresses and limits to the network client (`netSetEndpoints`), which
// takes them at its start-up, and the server hosts to the table of server
// locations (serverLocations.h).
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kNetSettingsEnv       = "QUORVEL_SETTINGS";
constexpr const char* kNetSettingsFileName  = "quorvelNet.txt";
constexpr const char* kDefaultWebPages      = "https://store.ostrelgames.com";
constexpr int         kDefaultBackendPort   = 443;
constexpr int64_t     kDefaultBodyLimit     = 16 * 1024 * 1024;
constexpr int64_t     kDefaultDownloadLimit = 1024LL * 1024 * 1024;

struct CNetSettings {
    std::string              backendHost;
    int                      backendPort    = kDefaultBackendPort;
    int                      connectionPort = kDefaultBackendPort;
    std::string              trustedRoots;
    std::string              versionService;
    std::vector<std::string> patchHosts;
    std::string              patchKey;
    std::vector<std::string> serverHosts;
    std::string              webPages       = kDefaultWebPages;
    int64_t                  bodyLimit      = kDefaultBodyLimit;
    int64_t                  downloadLimit  = kDefaultDownloadLimit;
};

// The record the program runs with (the defaults until it is read).
const CNetSettings& netSettings();

// Program entry: reads the record (defaults, then the file) and hands it on.
// Only the first call reads; later calls do nothing.
void netSettingsReadAtEntry();

// The file the program reads: the environment's, or the one in the settings
// store's folder.
std::string netSettingsPath();

// Applies the lines of a settings text to a record; each report is appended
// to `reports` (when given) and written to the console debug log. `name`
// names the text in reports.
void netSettingsApplyText(const char* text, size_t size, const char* name, CNetSettings& settings,
                          std::vector<std::string>* reports = nullptr);
// Reads a file from disk into the record; false when it cannot be opened
// (the record is then unchanged).
bool netSettingsApplyFile(const char* path, CNetSettings& settings,
                          std::vector<std::string>* reports = nullptr);

// The trusted roots the connection layer is started with
// (net/tavoNetSocket.h, `netSocketInit`): the PEM text of the file
// "Net_TrustedRoots" names, every certificate in it. An empty setting gives
// an empty text, which means the system's trust store. False, with the
// reason, when the file cannot be read or is larger than 1 MiB: then no
// root is trusted rather than another set.
bool netReadTrustedRoots(const CNetSettings& settings, std::string& pem, std::string* error = nullptr);

// Tests: back to the defaults, unread (the next entry reads again).
void netSettingsResetForTest();
