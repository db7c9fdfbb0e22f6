#pragma once
// The program's window for a benchmark case: the null one, or a desktop
// window with the OpenGL back end, at 640 x 360 and quality "Medium". The
// render layer starts again on it, so nothing made on the earlier one is
// kept: the map is cleared and the caches of models, materials and
// textures emptied first (a map load makes them again).

#include <string>

#include "TavoEngine/app/tavoGameWindow.h"
#include "bench/benchCheck.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "game/match/gameApp.h"

inline bool openBenchWindow(bool desktop, std::string& error) {
    theGameApp().ClearMap(true);
    destroyGameWindow();
    modelCacheResetForTest();
    clearMaterialCache();
    coreMaterialCacheResetForTest();
    clearTextureCache();
    setGameWindowForceNull(!desktop);
    if (desktop && (!benchPrivateDisplay() || !gameWindowDisplayAvailable())) {
        error = "no display: run the bench under xvfb-run -a (or on a desktop)";
        return false;
    }
    if (createGameWindow(theGameApp()) != 0 || gameWindowIsNull() == desktop) {
        error = "the window did not open";
        return false;
    }
    int quality = 0;
    if (!findGraphicsQuality("Medium", quality)) {
        error = "no quality \"Medium\"";
        return false;
    }
    resetGraphics(640, 360, quality, 0);
    if (!graphicsStarted()) {
        error = "no render layer: frames are not drawn";
        return false;
    }
    return true;
}
