#include "TavoEngine/platform/tavoClipboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "TavoEngine/util/tavoRegistry.h"

namespace {

// With the window system up the engine's clipboard is the desktop's; the
// dummy video driver keeps SDL's own copy, which is enough to see which
// clipboard a text went to.
TEST(Clipboard, UsesTheDesktopWhileAWindowSystemIsUp) {
    clipboardSetText("in-process text", 100);
    ASSERT_FALSE(osClipboardAvailable());

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_TRUE(osClipboardAvailable());

    const std::string long1000(1000, 'd');
    clipboardSetText(long1000.c_str(), long1000.size());
    char* desktop = SDL_GetClipboardText();
    EXPECT_EQ(std::string(desktop), long1000);
    SDL_free(desktop);

    std::string out;
    ASSERT_TRUE(clipboardGetText(out));
    EXPECT_EQ(out, std::string(256, 'd'));

    // Another program put text there.
    SDL_SetClipboardText("from elsewhere");
    ASSERT_TRUE(clipboardGetText(out));
    EXPECT_EQ(out, "from elsewhere");

    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(osClipboardAvailable());
    EXPECT_FALSE(osClipboardSetText("x"));
    ASSERT_TRUE(clipboardGetText(out));
    EXPECT_EQ(out, "in-process text");
}

}  // namespace
