#pragma once
// The FAQ page and the patch-notes page: two pages of plain text that the
// front end's text panes show (`_DrawFAQ`, `_DrawPatchNotes`,
// tavoLocalizedText.h).
//
// Each page has a default text in the data tree, read when the game data
// are loaded (`loadPatchNotesFile`, then `loadFaqFile`), and can be
// replaced by a newer text from the backend: "faq update" and "patchnotes
// update" send the digest of the text the page holds, and the backend
// answers with a new text only when it has a different one.
//
//   TextPage            digest  32 lower-case hexadecimal digits of the MD5
//                               of the page's whole text ("" when clear)
//                       lines   the text's lines in order, without line
//                               ends, every line kept: empty lines and
//                               comment lines too (the script reader's raw
//                               lines, so a line longer than its limit is
//                               cut where the reader cuts it)
//                       changed set whenever the page is cleared or
//                               filled; a pane that has laid the text out
//                               clears it
//                       followUp  the menu command "update" remembered,
//                               queued as "menucmd <it>" once the answer
//                               is in ("" for none); "clear" keeps it
//
// A page's text is only ever shown: no line of it runs as a console line.
//
// Commands (sub-commands in any letter case):
//   faq clear                  empties the FAQ page
//   faq update [menuCommand]   asks the backend for a newer FAQ
//   patchnotes clear | update [menuCommand]   the same for the patch notes
// Neither is on any remote origin's allow-list.
//
// The backend is the game's: the game installs an `ITextPageSource` that
// sends the requests and hands each answer back to `textPageUpdateDone`.
// Without one (engine tests, tools) "update" sends nothing and no answer
// comes.
//
// Main thread only.

#include <string>
#include <vector>

class CScriptFile;

struct TextPage {
    char                     digest[33] = {};
    std::vector<std::string> lines;
    bool                     changed    = false;
    std::string              followUp;
};

constexpr const char* kFaqFile        = "data/gameScripts/faq.txt";
constexpr const char* kPatchNotesFile = "data/gameScripts/patchNotes.txt";

TextPage& faqPage();
TextPage& patchNotesPage();

void textPageClear(TextPage& page);
// Clears the page, keeps the digest of the reader's whole text and every
// line of it, sets `changed`, then tells the game (OnFaqDownloaded or
// OnPatchNotesDownloaded).
void textPageParse(TextPage& page, CScriptFile& reader);
// False, the page unchanged, when the file cannot be opened.
bool textPageLoadFile(TextPage& page, const char* path);
// A text held in memory (`length` bytes); a null text does nothing.
void textPageParseText(TextPage& page, const char* text, int length);
// The lines, each followed by "\n", one character per byte.
void textPageText(const TextPage& page, std::u16string& out);

bool loadPatchNotesFile();
bool loadFaqFile();

// The answer of an update of that page: a text that is not empty replaces
// the page; then the page's follow-up menu command, if any, is queued.
void textPageUpdateDone(TextPage& page, const char* body, int length);

// What the game answers: the backend's requests for a newer page text
// ("hash" is the page's digest, "" for a clear page). The answer goes to
// `textPageUpdateDone` with the page's own object.
class ITextPageSource {
public:
    virtual ~ITextPageSource() = default;
    virtual void RequestFaq(const char* /*hash*/) {}
    virtual void RequestPatchNotes(const char* /*hash*/) {}
};

void            installTextPageSource(ITextPageSource* source);   // null: none
ITextPageSource& textPageSource();

// Tests: both pages clear, nothing changed, no follow-ups.
void textPagesResetForTest();
