/*
 * Passes text to and from SDL's clipboard, refusing while the video subsystem is not running. A
 * read empties its output first, so a clipboard without text succeeds with an empty string.
 */
#include "TavoEngine/platform/tavoClipboard.h"

#include <SDL.h>

bool osClipboardAvailable() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool osClipboardSetText(const char* text) {
    if (!text || !osClipboardAvailable())
        return false;
    return SDL_SetClipboardText(text) == 0;
}

bool osClipboardGetText(std::string& out) {
    if (!osClipboardAvailable())
        return false;
    out.clear();
    if (!SDL_HasClipboardText())
        return true;
    char* text = SDL_GetClipboardText();   // "" (never null) when it cannot be read
    if (!text)
        return false;
    out = text;
    SDL_free(text);
    return true;
}
