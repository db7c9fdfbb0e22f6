/*
 * Turns the menus' state and draw log into a text report and writes it to the named file.
 * drawnReportBeginFrame switches draw logging on, and drawnReportEndFrame builds the report,
 * switches logging off and decides whether a write is due. That decision compares the report with
 * the last one written, both without the frame line, and looks at the time since then. With an
 * empty path both calls do nothing.
 */
#include "TavoEngine/menus/tavoDrawnReport.h"

#include <cmath>
#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoProgramFolders.h"

namespace {

constexpr int64_t kQuietWriteMs = 250;   // unchanged reports: at most four a second

struct SReportState {
    std::string path;
    std::string lastBody;      // the last report written, without its frame line
    // -1 until a first report has been written.
    int64_t     lastWriteMs = -1;
};

SReportState& state() {
    static SReportState s;
    return s;
}

int pixel(float v) { return static_cast<int>(std::lround(v)); }

void appendItems(std::string& out, const CMenuItem* item) {
    // A hidden item takes its whole subtree with it. An item that merely fails the pointer test
    // below is left out, but its children are still visited.
    if (item == nullptr || isItemHidden(item)) return;
    const float* r = item->mouseRect;
    if (item->MouseInteract && !item->WheelZone && !item->mouseDisabled && !isItemDisabled(item) && r[2] > r[0] &&
        r[3] > r[1]) {
        // Four ints of up to 11 characters, with blanks and line break, need at most 50 bytes
        // including the terminator. The name is added separately, so its length does not matter.
        char line[64];
        std::snprintf(line, sizeof line, " %d %d %d %d\n", pixel(r[0]), pixel(r[1]), pixel(r[2]), pixel(r[3]));
        out += "item " + item->Name + line;
    }
    for (const CMenuItem* child : item->children) appendItems(out, child);
}

// A run's text as one line: 8-bit codes as they are, anything that could
// end or split the line as a blank.
std::string lineText(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out.push_back(c < 0x20 || c == 0x7F || c > 0xFF ? ' ' : static_cast<char>(c));
    return out;
}

bool writeWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    const int slot = fileOpenWrite(temporary.c_str(), "wb");
    if (slot == kNoWriteSlot) return false;
    const bool written = fileWrite(slot, text.data(), text.size()) == text.size();
    // The close comes first in the test so that the slot is released even after a short write. A
    // failure up to here leaves the previous report in place, since only the rename replaces it.
    if (!fileCloseWrite(slot) || !written) return false;
    return osRenameFile(temporary, path);
}

}  // namespace

void drawnReportSetFile(const char* path) {
    SReportState& s = state();
    s.path = path != nullptr ? path : "";
    // Forgetting the last report makes the next frame write to the new file even if the menus have
    // not changed.
    s.lastBody.clear();
    s.lastWriteMs = -1;
}

bool drawnReportOn() { return !state().path.empty(); }

std::string drawnReportText(unsigned frame, const CMenuDrawLog& log) {
    std::string out = "frame " + std::to_string(frame) + "\n";
    const CMenuItem* focused = getFocusedMenuItem();
    out += "focus " + (focused != nullptr && !focused->Name.empty() ? focused->Name : std::string("-")) + "\n";
    // Whether the next menu update takes the pointer (tavoGameUi.h: no
    // ignore time, no skip frames, no asynchronous wait, mouse mode).
    const GameUiState& ui = gameUi();
    const bool input = ui.ignoreInputTime <= 0.0f && ui.skipFrames == 0 && !isAsyncWaitActive() &&
                       inputUsingMouseKeyboard();
    out += std::string("input ") + (input ? "1" : "0") + "\n";
    for (const CMenuItem* root : menuList()) appendItems(out, root);
    for (const MenuTextRun& run : log.runs) {
        if (run.noColour || run.text.empty()) continue;
        out += "text " + (run.item != nullptr && !run.item->Name.empty() ? run.item->Name : std::string("-")) + " " + std::to_string(pixel(run.x)) + " " +
               std::to_string(pixel(run.y)) + " " + lineText(run.text) + "\n";
    }
    return out;
}

void drawnReportBeginFrame() {
    if (drawnReportOn()) setMenuDrawLogging(true);
}

void drawnReportEndFrame() {
    SReportState& s = state();
    if (s.path.empty()) return;
    const std::string report = drawnReportText(frameCounter, menuDrawLog());
    setMenuDrawLogging(false);
    // The frame number differs from frame to frame, so comparing it would make each report look
    // changed. The first line break is always there, because the report begins with the frame
    // line.
    const std::string body = report.substr(report.find('\n') + 1);
    const int64_t now = static_cast<int64_t>(perfSeconds() * 1000.0);
    // After a write at 1000 ms, an unchanged report is skipped at 1200 and written at 1250; a
    // changed one goes out at once.
    if (body == s.lastBody && s.lastWriteMs >= 0 && now - s.lastWriteMs < kQuietWriteMs) return;
    // After a failed write the remembered body and time stay as they were, so the failure does not
    // count as a report written.
    if (!writeWhole(s.path, report)) return;
    s.lastBody = body;
    s.lastWriteMs = now;
}
