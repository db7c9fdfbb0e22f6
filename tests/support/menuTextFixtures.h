#pragma once
// Menu text drawn for a test: the null render layer with the frame log, a
// 1920 x 1080 screen record (so screen pixels equal canvas pixels and the
// line spacing is 2), the shadow offset 1, and the test font mounted under
// every id's file name: glyphs 10 pixels apart at scale 1, lines 20 high,
// a blank 12 wide. The menu draw log is on, so each text run and box piece
// can be read back with its position, text, colour, alpha and budget.
//
// `CMenuTextTest` is the fixture; `TextBlock` gives a block for a fixture
// item with a 200 x 40 box at scale 1, white text, alpha 1, no flags.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoNews.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/fontFixtures.h"

namespace menu_text {

constexpr float kGlyph = 10.0f;   // pen advance of a glyph at scale 1
constexpr float kLine  = 20.0f;   // line height at scale 1
constexpr float kBlank = 12.0f;

// Every font id's file carries the test font's glyphs and some punctuation.
inline test_packs::Members fontMembers() {
    using namespace font_fixtures;
    const std::string codes = std::string(kUpper) + kLower + "0123456789<>_,.:-!?";
    test_packs::Members members;
    for (int id = 0; id < kFontIdCount; ++id) {
        const char* file = fontFileName(id);
        if (file != nullptr && id != kFontFallback)
            members.push_back({std::string("data/obj/fonts/") + file,
                               fontText(page(0, "test_0.dds"), codesOf(codes.c_str()))});
    }
    return members;
}

class CMenuTextTest : public testing::Test {
protected:
    void SetUp() override {
        frames_.Start();
        clearTextureCache();
        quadBatchResetForTest();
        initTextTags();
        ASSERT_NO_FATAL_FAILURE(font_fixtures::mountFontFixture(fontMembers()));
        setScreenSize(1920, 1080);
        ResetState();
        setMenuDrawLogging(true);
        setClockHost(nullptr);            // never paused
        setClockTimeSource(&time_);
        clockInit();
        clockTick();                      // a first frame of no time
        item_ = new CMenuItem(nullptr, "NoSuchRecord", 0, 0, 0);
    }
    void TearDown() override {
        delete item_;
        setMenuDrawLogging(false);
        ResetState();
        setClockTimeSource(nullptr);
        resetClockForTest();
        destroyFonts();
        quadBatchResetForTest();
        frames_.Stop();
        clearTextureCache();
        unmountAllPacks();
        viewResetForTest();
    }
    static void ResetState() {
        symTableReset();
        floatSymResetForTest();
        localizationResetForTest();
        localizedTextResetForTest();
        chatLogResetForTest();
        textPagesResetForTest();
        newsResetForTest();
        menuFocusReset();
        localizationTable().language = 0;
    }

    MenuTextBlock TextBlock(const char* text = "") {
        MenuTextBlock b;
        b.item   = item_;
        b.width  = 200.0f;
        b.height = 40.0f;
        b.font   = kFontGunner;
        b.SetText(text);
        return b;
    }

    // One frame of the given length (the typewriter reads it).
    void Frame(double seconds) {
        time_.AdvanceSeconds(seconds);
        clockTick();
    }

    static const CMenuDrawLog& Log() { return menuDrawLog(); }
    static void ClearLog() { setMenuDrawLogging(true); }
    // The runs drawn in the text colour (not the shadow or outline copies).
    static std::vector<MenuTextRun> TextRuns() {
        std::vector<MenuTextRun> out;
        for (const MenuTextRun& run : Log().runs)
            if (!run.noColour) out.push_back(run);
        return out;
    }
    static std::string Narrow(const std::u16string& text) {
        std::string out;
        for (char16_t c : text) out.push_back(static_cast<char>(c));
        return out;
    }

    CMenuItem* item_ = nullptr;

private:
    drawn_beams::CRecordedFrames frames_;
    CManualTimeSource            time_;
};

}  // namespace menu_text
