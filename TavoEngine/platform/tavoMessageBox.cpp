/*
 * Writes each message box to standard error and keeps the latest with a running count until the
 * record is cleared.
 */
#include "TavoEngine/platform/tavoMessageBox.h"

#include <cstdio>

namespace {
COsMessageBoxRecord g_last;
}

void osShowMessageBox(const char* caption, const char* text, MessageBoxIcon icon) {
    // Null becomes "", since a std::string cannot be assigned from null.
    g_last.caption = caption ? caption : "";
    g_last.text = text ? text : "";
    g_last.icon = icon;
    ++g_last.shown;
    std::fprintf(stderr, "%s: %s\n", g_last.caption.c_str(), g_last.text.c_str());
    std::fflush(stderr);
}

const COsMessageBoxRecord& osLastMessageBox() {
    return g_last;
}

void osClearMessageBoxes() {
    g_last = COsMessageBoxRecord();
}
