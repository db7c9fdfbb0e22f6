// The menus' pages from outside: a FAQ or patch-notes text as the backend
// answers it, and a news page as a download hands it over.

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/menus/tavoNews.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

bool g_ranAnything = false;   // any line ran while a page was read
bool g_offList     = false;   // a line off the news page's vocabulary ran

void noteAnyLine(const CConsoleArgs&) { g_ranAnything = true; }

void noteNewsLine(const CConsoleArgs& args) {
    g_ranAnything = true;
    const char* word = args.Arg(0);
    if (word != nullptr && word[0] == '|') ++word;   // the console's own prefix
    const bool news = word != nullptr && strcasecmp(word, "news") == 0 &&
                      (args.ArgIs(1, "clear") || args.ArgIs(1, "addMsg") || args.ArgIs(1, "addLink"));
    if (!news || consoleCurrentOrigin() != ConsoleOrigin::news) g_offList = true;
}

// A page must never start a download.
class CRefusingDownloader : public INewsDownloader {
public:
    bool Download(const char*) override {
        g_offList = true;
        return false;
    }
};

}  // namespace

// A page text: its lines are the text's lines (none longer than the
// reader's limit, no line ends kept), its digest 32 lower-case digits, its
// wide text one character per byte plus a line end per line, and nothing
// of it runs.
bool fuzzTextPage(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    g_ranAnything = false;
    setConsoleExecuteWatch(noteAnyLine);
    TextPage page;
    page.followUp = "FuzzFollowUp";
    textPageUpdateDone(page, reinterpret_cast<const char*>(data), static_cast<int>(size));
    bool kept = true;
    if (size > 0) {
        if (std::strlen(page.digest) != 32) kept = false;
        for (const char* d = page.digest; *d != '\0'; ++d)
            if (!((*d >= '0' && *d <= '9') || (*d >= 'a' && *d <= 'f'))) kept = false;
    }
    size_t bytes = 0;
    for (const std::string& line : page.lines) {
        if (line.size() > CScriptFile::kLineBufferSize - 1) kept = false;
        if (line.find_first_of("\r\n") != std::string::npos) kept = false;
        bytes += line.size();
    }
    if (bytes > size) kept = false;
    std::u16string text;
    textPageText(page, text);
    if (text.size() != bytes + page.lines.size()) kept = false;
    // Nothing ran; only the follow-up waits, as a local line.
    if (g_ranAnything) kept = false;
    const PendingQueue& queue = consolePendingQueue();
    if (queue.size() != 1 || queue[0]->origin != ConsoleOrigin::local) kept = false;
    setConsoleExecuteWatch(nullptr);
    fuzz::resetConsole();
    return kept;
}

// A news page: byte 0 says how it came (bit 0 https, bit 1 a verified
// certificate), the rest is the body. Only a page from a verified https
// server runs, and then only its news lines, with the news origin; it
// never starts a download.
bool fuzzNewsDownload(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    fuzz::resetConsole();
    newsResetForTest();
    static CRefusingDownloader refusing;
    INewsDownloader* previous = &newsDownloader();
    installNewsDownloader(&refusing);
    g_ranAnything = false;
    g_offList     = false;
    setConsoleExecuteWatch(noteNewsLine);
    const bool https    = (data[0] & 1) != 0;
    const bool verified = (data[0] & 2) != 0;
    newsDownloadDone(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1), https ? "https" : "http",
                     verified);
    for (int tick = 0; tick < 4; ++tick) consoleRunPending(0.25f);
    setConsoleExecuteWatch(nullptr);
    installNewsDownloader(previous);
    const bool kept = !g_offList && (https && verified ? true : !g_ranAnything);
    newsResetForTest();
    fuzz::resetConsole();
    return kept;
}
