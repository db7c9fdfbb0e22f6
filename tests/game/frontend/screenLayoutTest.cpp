// The layout of every shipped screen, at 1280 x 720 and 1920 x 1080: each
// screen is put up with the shipped data through the menus' own loading
// (its menu files, their load scripts, the texts of the shipped string
// table) and drawn once by the menu draw on the null renderer; the menu
// draw log then tells where each item drew its own quad and each text run,
// with the run's width as its font measures it. A screen fails, naming it
// and its items, when
//   - two items of the screen overlap, neither inside the other (one an
//     ancestor of the other) and neither marked `OverlapMeant` in the menu
//     data (a backdrop, a badge);
//   - a text is wider than the draw area its item gives it;
//   - an item lies (partly) off the screen.
// A screen shown over another screen (a dialog over the home screen) is
// checked on its own items: it covers what lies below it.
//
// Findings that are known and not mended yet are listed, each with why, in
// tests/fixtures/screenLayout/expectedFindings.txt; a listed finding that
// no longer shows fails too, so that the list only shrinks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/shippedDataTest.h"
#include "tests/support/shippedScreens.h"

namespace {

namespace fs = std::filesystem;

using shipped_screens::SScreen;

const struct {
    int width, height;
} kSizes[] = {{1280, 720}, {1920, 1080}};

constexpr float kSlack = 1.0f;   // pixels a rounding may give

struct SBox {
    const CMenuItem* item;
    float left, top, right, bottom;
};

// An item by the names of its parent and itself, as the findings name it.
std::string itemName(const CMenuItem* item) {
    if (item == nullptr) return "(no item)";
    return item->parent != nullptr ? item->parent->Name + "/" + item->Name : item->Name;
}

bool inside(const CMenuItem* item, const CMenuItem* outer) {
    for (const CMenuItem* at = item; at != nullptr; at = at->parent)
        if (at == outer) return true;
    return false;
}

// The item or one it lies in is marked `OverlapMeant` in its record.
bool meantToOverlap(const CMenuItem* item) {
    for (const CMenuItem* at = item; at != nullptr; at = at->parent) {
        const CBaseType* field = at->record != nullptr ? at->record->FindPropertyByName("OverlapMeant") : nullptr;
        const auto* flag = dynamic_cast<const CBoolType*>(field);
        if (flag != nullptr && flag->value != 0) return true;
    }
    return false;
}

const CMenuItem* rootOf(const CMenuItem* item) {
    while (item != nullptr && item->parent != nullptr) item = item->parent;
    return item;
}

class ScreenLayout : public CShippedTextsTest {
protected:
    // The findings of one screen at one size, each "<what> <items>".
    std::vector<std::string> Check(const SScreen& screen, int width, int height) {
        const std::set<const CMenuItem*> belowRoots = shipped_screens::showScreen(screen, width, height);
        // Lines of screens that a player reaches with more set up (a drawer
        // over a craft) may report here; the layout is what is checked.
        clearConsoleReports();

        setMenuDrawLogging(true);
        drawMenus();
        const CMenuDrawLog log = menuDrawLog();
        setMenuDrawLogging(false);

        const auto checked = [&](const CMenuItem* item) {
            return item != nullptr && belowRoots.count(rootOf(item)) == 0;
        };
        std::vector<SBox> boxes;
        for (const MenuItemPlaced& placed : log.items)
            if (checked(placed.item)) boxes.push_back({placed.item, placed.left, placed.top, placed.right, placed.bottom});
        std::set<std::string> findings;
        for (const MenuTextRun& run : log.runs) {
            if (run.noColour || run.text.empty() || !checked(run.item)) continue;   // shadow copies
            boxes.push_back({run.item, run.x, run.y, run.x + run.width, run.y + run.height});
            if (run.boxWidth > 0.0f && run.width > run.boxWidth + kSlack)
                findings.insert("text wider than its box: " + itemName(run.item));
        }
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        for (const SBox& b : boxes) {
            if (b.right - b.left <= kSlack || b.bottom - b.top <= kSlack) continue;
            if (b.left < -kSlack || b.top < -kSlack || b.right > w + kSlack || b.bottom > h + kSlack)
                findings.insert("off screen: " + itemName(b.item));
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const SBox& a = boxes[i];
                const SBox& b = boxes[j];
                if (a.item == b.item || inside(a.item, b.item) || inside(b.item, a.item)) continue;
                if (meantToOverlap(a.item) || meantToOverlap(b.item)) continue;
                const float across = std::min(a.right, b.right) - std::max(a.left, b.left);
                const float down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                if (across <= kSlack || down <= kSlack) continue;
                std::string first = itemName(a.item), second = itemName(b.item);
                if (second < first) std::swap(first, second);
                findings.insert("overlap: " + first + " and " + second);
            }
        }
        return {findings.begin(), findings.end()};
    }
};

// The known findings: "<width>x<height> <screen>: <finding>" a line; '#'
// starts a comment.
std::set<std::string> expectedFindings() {
    std::set<std::string> expected;
    std::ifstream in(fs::path(QUORVEL_SOURCE_DIR) / "tests/fixtures/screenLayout/expectedFindings.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) expected.insert(line);
    }
    return expected;
}

TEST_F(ScreenLayout, EveryScreenFitsWithoutUnmeantOverlaps) {
    drawn_beams::CRecordedFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.Start());
    const CDrawnMenuState drawnState;
    const std::set<std::string> expected = expectedFindings();
    std::set<std::string> seen;
    for (const auto& size : kSizes) {
        for (const SScreen& screen : shipped_screens::screens()) {
            const std::string prefix =
                std::to_string(size.width) + "x" + std::to_string(size.height) + " " + screen.name + ": ";
            for (const std::string& finding : Check(screen, size.width, size.height)) {
                seen.insert(prefix + finding);
                EXPECT_TRUE(expected.count(prefix + finding)) << prefix << finding;
            }
        }
    }
    for (const std::string& finding : expected)
        EXPECT_TRUE(seen.count(finding)) << "listed as expected but no longer found: " << finding;
    setScreenSize(1280, 720);
}

}  // namespace
