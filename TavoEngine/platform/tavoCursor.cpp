/*
 * Records each visibility request whether or not a window exists; SDL is called only while its
 * video subsystem runs.
 */
#include "TavoEngine/platform/tavoCursor.h"

#include <SDL.h>

namespace {

COsCursorLog g_cursor;

}  // namespace

void osShowCursor(bool shown) {
    ++g_cursor.changes;
    g_cursor.shown = shown;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

const COsCursorLog& osCursorLog() {
    return g_cursor;
}

void osCursorResetForTest() {
    g_cursor = COsCursorLog();
}
