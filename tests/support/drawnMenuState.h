#pragma once
// What a drawn menu test leaves in the render layer's run: the fonts and
// textures it loaded, the menus' draw log and the views. Declared after the
// test's `drawn_beams::CRecordedFrames` so that it goes first, while that
// run of the layer is still up.

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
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
