/*
 * Keeps two text pages in memory, fills them from data files or backend answers, and lets console
 * commands clear or refresh them. Every fill goes through `textPageParse`, which replaces the
 * digest and lines, marks the page changed and then notifies the game. An update command stores
 * its follow-up and passes the page's digest to the installed source; the answer returns through
 * `textPageUpdateDone`. The pages are told apart by address, so filling a copy of one brings no
 * notification.
 */
#include "TavoEngine/menus/tavoTextPages.h"

#include <cstdint>
#include <cstring>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoInstalled.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

TextPage g_faq;
TextPage g_patchNotes;

// Built on first use, so a source can be installed before this file's own globals exist.
CInstalled<ITextPageSource>& sourceSlot() {
    static CInstalled<ITextPageSource> slot;
    return slot;
}

// The game object's notification of a page that was filled.
void notifyFilled(const TextPage& page) {
    CGameAppBase* app = getGameApp();
    if (app == nullptr) return;
    if (&page == &g_faq)
        app->OnFaqDownloaded();
    else if (&page == &g_patchNotes)
        app->OnPatchNotesDownloaded();
}

enum PageSub : int32_t { kClear, kUpdate };

// The -1 matches neither sub-command, so an unknown word can reach the default branch and its
// usage text.
const CKeywordTable& pageSubCommands() {
    static const CKeywordTable table({{"clear", kClear}, {"update", kUpdate}}, -1);
    return table;
}

constexpr const char* kFaqUsage        = "faq clear | update [menuCommand]";
constexpr const char* kPatchNotesUsage = "patchnotes clear | update [menuCommand]";

// The shared body of "faq" and "patchnotes"; `request` sends the update.
void pageCommand(CConsoleArgs& args, TextPage& page, void (ITextPageSource::*request)(const char*),
                 const char* usage) {
    if (!args.HasArgs(2)) return;
    switch (pageSubCommands().ValueOfName(args.Arg(1))) {
        case kClear:
            textPageClear(page);
            return;
        case kUpdate:
            // Set before the request, so a source that answers within the call finds it; without
            // an argument the earlier follow-up is dropped.
            page.followUp = args.HasArgs(3) ? args.Arg(2) : "";
            (textPageSource().*request)(page.digest);
            return;
        default:
            args.UnknownArg(1, usage);
            return;
    }
}

void faqCommand(CConsoleArgs& args, CBaseObject*) {
    pageCommand(args, g_faq, &ITextPageSource::RequestFaq, kFaqUsage);
}

void patchnotesCommand(CConsoleArgs& args, CBaseObject*) {
    pageCommand(args, g_patchNotes, &ITextPageSource::RequestPatchNotes, kPatchNotesUsage);
}

// Globals in one file are built in order, so each command object exists before its registrar takes
// it.
CFunctionCommand  g_faqRegCommand(faqCommand, false);
CConsoleRegistrar g_faqReg(g_faqRegCommand, "faq", kFaqUsage);
CFunctionCommand  g_patchNotesRegCommand(patchnotesCommand, false);
CConsoleRegistrar g_patchNotesReg(g_patchNotesRegCommand, "patchnotes", kPatchNotesUsage);

}  // namespace

TextPage& faqPage() { return g_faq; }
TextPage& patchNotesPage() { return g_patchNotes; }

void textPageClear(TextPage& page) {
    std::memset(page.digest, 0, sizeof page.digest);
    page.lines.clear();
    page.changed = true;
}

void textPageParse(TextPage& page, CScriptFile& reader) {
    textPageClear(page);
    uint8_t md5[kMd5Size];
    // The digest covers the raw bytes, before any splitting into lines; a negative size counts as
    // none. Sixteen MD5 bytes make 32 digits, which with the terminator fill `digest`.
    md5Bytes(reader.fileData, reader.fileSize > 0 ? static_cast<size_t>(reader.fileSize) : 0, md5);
    digestToHex(md5, kMd5Size, page.digest);
    while (reader.NextRawLine())
        page.lines.push_back(reader.args.GetLine());
    page.changed = true;
    notifyFilled(page);
}

bool textPageLoadFile(TextPage& page, const char* path) {
    CScriptFile reader;
    if (path == nullptr || !reader.Open(path, 0)) return false;
    textPageParse(page, reader);
    return true;
}

void textPageParseText(TextPage& page, const char* text, int length) {
    if (text == nullptr) return;
    CScriptFile reader;
    reader.OpenBuffer(text, length);
    textPageParse(page, reader);
}

void textPageText(const TextPage& page, std::u16string& out) {
    out.clear();
    for (const std::string& line : page.lines) {
        // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        for (char c : line) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        out.push_back(u'\n');
    }
}

bool loadPatchNotesFile() { return textPageLoadFile(g_patchNotes, kPatchNotesFile); }
bool loadFaqFile() { return textPageLoadFile(g_faq, kFaqFile); }

// An empty answer keeps the page as it is, yet the follow-up is still queued. It stays stored
// until the next update sets it.
void textPageUpdateDone(TextPage& page, const char* body, int length) {
    if (body != nullptr && length > 0) textPageParseText(page, body, length);
    if (!page.followUp.empty()) consoleQueue(("menucmd " + page.followUp).c_str());
}

void installTextPageSource(ITextPageSource* source) { sourceSlot().Install(source); }
ITextPageSource& textPageSource() { return sourceSlot().Get(); }

void textPagesResetForTest() {
    g_faq        = TextPage();
    g_patchNotes = TextPage();
}
