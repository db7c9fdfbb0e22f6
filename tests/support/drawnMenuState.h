#pragma once
// What a drawn menu test leaves in the render layer's run: the fonts and
// textures it loaded, the menus' draw log and the views. Declared after the
// test's `drawn_beams::CRecordedFrames` so that it goes first, while that
// run of the layer is still up.

#include <string>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuText.h"

struct CDrawnMenuState {
    CDrawnMenuState() = default;
    CDrawnMenuState(const CDrawnMenuState&) = delete;
    CDrawnMenuState& operator=(const CDrawnMenuState&) = delete;
    ~CDrawnMenuState() {
        setMenuDrawLogging(false);
        destroyFonts();
        clearTextureCache();
        viewResetForTest();
    }
};

// The texts of one drawn frame of the loaded menus, '|' after each run.
inline std::string drawnMenuTexts() {
    setMenuDrawLogging(true);
    drawMenus();
    std::string drawn;
    for (const MenuTextRun& run : menuDrawLog().runs) {
        for (const char16_t c : run.text) drawn.push_back(static_cast<char>(c));
        drawn.push_back('|');
    }
    setMenuDrawLogging(false);
    return drawn;
}
