// UI replays: which names open which files, the stream's reads, and the
// frames the input frame update takes from it.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "TavoEngine/menus/tavoUiReplay.h"
#include "TavoEngine/util/tavoConsole.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

// Builds replay files in memory, mounts them as pack members and checks what the stream and the
// mouse state make of them. A file is a row of records, each holding four 32-bit values with the
// lowest byte first: two screen fractions, the buttons and the changed buttons. After
// uiReplayOpen, each inputFrameUpdate takes one record and turns the fractions into a cursor
// position. Stream, mouse and screen size are shared state, so the fixture closes and resets them
// around each test.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes the float's exact bits, so infinities and not-a-number values reach the file unchanged.
// For example 0.5f has the bits 3F000000 and is stored as 00 00 00 3F.
void putF32(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putU32(out, bits);
}

// One frame of 16 bytes, the size kUiReplayFrameSize stands for. The order of the four values is
// the file format.
std::string record(float x, float y, uint32_t buttons, uint32_t changed) {
    std::string out;
    putF32(out, x);
    putF32(out, y);
    putU32(out, buttons);
    putU32(out, changed);
    return out;
}

class UiReplay : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        uiReplayClose();
        menuMouseResetForTest();
        // Width and height differ, so a mix-up of the axes shows: 0.25 across and 0.5 down both
        // give 250.
        setScreenSize(1000, 500);
    }
    void TearDown() override {
        uiReplayClose();
        menuMouseResetForTest();
        viewResetForTest();
        ScriptTest::TearDown();
    }
};

TEST_F(UiReplay, NamesAndTheFilesTheyOpen) {
    const std::string frame = record(0.5f, 0.5f, 0, 0);
    // The files differ in length, so the bytes left tell which one was opened: 16, 32 or 48. The
    // x.replay one folder up really exists, so the 0 for "../x" means that the name was refused
    // and not that the file was absent.
    test_packs::mountMembers({{"data/gameScripts/uiReplays/intro.replay", frame},
                              {"data/gameScripts/uiReplays/intro.rec", frame + frame},
                              {"data/gameScripts/uiReplays/menus/intro.replay", frame + frame + frame},
                              {"data/gameScripts/uiReplays/intro", "never"},
                              {"data/gameScripts/x.replay", frame}});
    struct Case {
        const char* name;
        size_t      bytes;   // 0: nothing plays
    } cases[] = {
        {"intro", 16},              // ".replay" added
        {"intro.rec", 32},          // a name with a dot is used as it is
        {"menus/intro", 48},        // a subfolder
        {"../x", 0},
        {"/x", 0},
        {"\\x", 0},
        {"in\ttro", 0},
        {"absent", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uiReplayOpen(c.name, 1);
        EXPECT_EQ(uiReplayBytesLeft(), c.bytes);
        EXPECT_EQ(uiReplayIsPlaying(), c.bytes != 0);
        // The mode is taken over even when nothing plays. A refused or absent name also leaves no
        // bytes of the previous case's stream.
        EXPECT_EQ(uiReplayMode(), 1);
        EXPECT_FALSE(uiReplayIsRecording());
    }
}

TEST_F(UiReplay, FramesDriveTheCursorUntilTheFileEnds) {
    const std::string two = record(0.25f, 0.5f, 1, 1) + record(0.5f, 1.0f, 0, 1);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"32 bytes: two whole frames", two},
        {"40 bytes: two frames and a short tail", two + std::string(8, '\x7f')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_packs::mountMembers({{"data/gameScripts/uiReplays/demo.replay", c.bytes}});
        uiReplayOpen("demo", 1);

        inputFrameUpdate();
        EXPECT_EQ(menuMouse().cursorX, 250.0f);
        EXPECT_EQ(menuMouse().cursorY, 250.0f);
        EXPECT_EQ(menuMouse().buttons, 1u);
        EXPECT_EQ(menuMouse().changedButtons, 1u);
        EXPECT_EQ(mouseButtonMask(), 1u);
        // The replayed buttons go through the same current and previous masks as real ones: 1
        // after 0 in the first frame, then 1 as the previous mask in the second.
        EXPECT_EQ(previousMouseButtonMask(), 0u);

        inputFrameUpdate();
        EXPECT_EQ(menuMouse().cursorX, 500.0f);
        EXPECT_EQ(menuMouse().cursorY, 500.0f);
        EXPECT_EQ(menuMouse().buttons, 0u);
        EXPECT_EQ(previousMouseButtonMask(), 1u);

        // The short tail closes the stream; a whole file ends with its data.
        const bool tail = c.bytes.size() % kUiReplayFrameSize != 0;
        EXPECT_EQ(uiReplayIsPlaying(), tail);
        inputFrameUpdate();
        EXPECT_FALSE(uiReplayIsPlaying());
        EXPECT_EQ(uiReplayHasData(), !tail);

        // The cursor follows the mouse again.
        setMenuMouseX(7);
        inputFrameUpdate();
        EXPECT_EQ(menuMouse().cursorX, 7.0f);
        // The whole file's stream is still open at this point, so it is closed before the next
        // case.
        uiReplayClose();
    }
}

// A fraction off the screen, infinite or not a number puts the cursor on
// the screen's edge (or its corner), never at a number out of range.
TEST_F(UiReplay, FractionsOutsideTheScreenKeepTheCursorOnIt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One table gives both the records and the expected cursor, so each update has to match its
    // own row. On the screen of 1000 by 500, 2.5 would be 2500 and stops at 1000, -0.5 stops at 0,
    // and not-a-number gives 0. The far edge is the full width, not one less.
    const struct {
        const char* name;
        float       x, y;
        float       cursorX, cursorY;
    } cases[] = {
        {"not a number", nan, -nan, 0.0f, 0.0f},
        {"infinite", inf, -inf, 1000.0f, 0.0f},
        {"past the edges", 2.5f, -0.5f, 1000.0f, 0.0f},
        {"on the screen", 0.5f, 0.25f, 500.0f, 125.0f},
    };
    std::string frames;
    for (const auto& c : cases) frames += record(c.x, c.y, 0, 0);
    test_packs::mountMembers({{"data/gameScripts/uiReplays/odd.replay", frames}});
    uiReplayOpen("odd", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inputFrameUpdate();
        EXPECT_EQ(menuMouse().cursorX, c.cursorX);
        EXPECT_EQ(menuMouse().cursorY, c.cursorY);
    }
}

TEST_F(UiReplay, AReadPastTheEndClosesAndLeavesTheBuffer) {
    test_packs::mountMembers({{"data/gameScripts/uiReplays/short.replay", "abcdef"}});
    uiReplayOpen("short", 1);
    char buffer[8] = "-------";
    EXPECT_TRUE(uiReplayRead(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Two bytes, "ef", are left and four are asked for. The read is all or nothing: it copies
    // neither byte, returns false and closes the stream.
    EXPECT_FALSE(uiReplayRead(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_FALSE(uiReplayHasData());
    EXPECT_FALSE(uiReplayRead(buffer, 1)) << "nothing is open";
}

TEST_F(UiReplay, TheRecordRequestLeavesTheStreamAsItIs) {
    test_packs::mountMembers({{"data/gameScripts/uiReplays/demo.replay", record(0.1f, 0.1f, 0, 0)}});
    consoleExecute("gameui replay demo");
    ASSERT_TRUE(uiReplayIsPlaying());
    consoleExecute("gameui record other");
    // Mode 0 asks for a recording. While a replay is open, this call, like the console line before
    // it, leaves the stream, its position and its mode untouched.
    uiReplayOpen("other", 0);
    EXPECT_TRUE(uiReplayIsPlaying());
    EXPECT_EQ(uiReplayBytesLeft(), kUiReplayFrameSize);
    EXPECT_EQ(uiReplayMode(), 1);
    EXPECT_FALSE(uiReplayIsRecording());
}

}  // namespace
