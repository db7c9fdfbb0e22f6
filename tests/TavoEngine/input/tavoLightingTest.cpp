// The case and keyboard lighting over a recording fake device: colours and
// their words, fades, pulses, the on/off switch, the team colour, and a
// device that does not open leaving everything inert.

#include "TavoEngine/input/tavoLighting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoLightingDevice.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/fakeLightingDevice.h"

namespace {

// Packs brightness into the top byte, then red, green and blue, so word(255, 255, 0, 0) is
// 0xFFFF0000. Keep each argument within 0 to 255: a larger or negative value would spill into the
// neighbouring bytes.
constexpr uint32_t word(int brightness, int r, int g, int b) {
    return (static_cast<uint32_t>(brightness) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// The lighting state outlives a test, so it is reset both before and after each one; the fake's
// records start fresh because each test gets its own fixture object.
class Lighting : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        lightingResetForTest();
    }
    void TearDown() override {
        lightingResetForTest();
        ScriptTest::TearDown();
    }

    // Opens the fake device and forgets the start-up word.
    void start() {
        // A failed ASSERT_TRUE returns from start() alone, so the test body would still run, with
        // the start-up word left in sent.
        lightingStart();
        ASSERT_TRUE(lightingState().available);
        lights.sent.clear();
    }
    // Keeps the colour words and drops the location masks; tests that care about the mask read
    // lights.sent directly.
    std::vector<uint32_t> words() const {
        std::vector<uint32_t> out;
        for (const auto& s : lights.sent) out.push_back(s.word);
        return out;
    }
    // Runs n frames; the words sent in each frame, in order.
    std::vector<uint32_t> frames(int n) {
        // Clearing first means words sent by earlier commands are not counted, just those sent by
        // these n updates.
        lights.sent.clear();
        for (int i = 0; i < n; ++i) lightingFrameUpdate();
        return words();
    }

    // Constructing the fake is what installs it: the fixture never calls setLightingDevice, yet
    // lightingStart opens this object. The reset in SetUp runs later and leaves it installed.
    CFakeLightingDevice lights;
};

TEST(LightColour, NamesIgnoreCaseAndAnyOtherIsWhite) {
    // The last three rows share one fallback: an unknown name, an empty one and a null pointer
    // each give white, not black and not a failure.
    const struct {
        const char* name;
        uint32_t    colour;
    } cases[] = {
        {"red", 0xFF0000}, {"GREEN", 0x00FF00}, {"Blue", 0x0000FF}, {"yellow", 0xFFFF00},
        {"white", 0xFFFFFF}, {"Black", 0x000000}, {"purple", 0xFFFFFF}, {"", 0xFFFFFF},
        {nullptr, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        EXPECT_EQ(lightColourFromName(c.name), c.colour);
    }
}

TEST_F(Lighting, StartSendsBlackAtFullBrightnessToEveryLocation) {
    lightingStart();
    EXPECT_TRUE(lightingState().available);
    ASSERT_EQ(lights.sent.size(), 1u);
    // The mask is spelled out here, the low 27 bits set, which pins its value; the colour test
    // below compares with the named constant instead.
    EXPECT_EQ(lights.sent[0].mask, 0x07FFFFFFu);
    EXPECT_EQ(lights.sent[0].word, word(255, 0, 0, 0));
    // A second start with the device already open must not reach Open again.
    lightingStart();
    EXPECT_EQ(lights.opened, 1) << "opened once";
}

TEST_F(Lighting, ColorSendsTheNamedColourAtOnce) {
    start();
    const struct {
        const char* line;
        uint32_t    sent;
    } cases[] = {
        {"alienfx color red", word(255, 255, 0, 0)},
        {"ALIENFX COLOR Yellow", word(255, 255, 255, 0)},
        {"alienfx color mauve", word(255, 255, 255, 255)},   // unknown names light white
        {"alienfx color black", word(255, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        lights.sent.clear();
        // No frame is run after the command, so the single word must come from the command itself
        // and not from the next update.
        consoleExecute(c.line);
        ASSERT_EQ(lights.sent.size(), 1u);
        EXPECT_EQ(lights.sent[0].mask, kAllLightLocations);
        EXPECT_EQ(lights.sent[0].word, c.sent);
    }
}

TEST_F(Lighting, MorphFadesFrameByFrameThenSendsTheTarget) {
    start();
    consoleExecute("alienfx color red");
    consoleExecute("alienfx morph blue 4");
    // A fade of 4 frames takes five updates because both ends are sent. Channels are truncated: at
    // t = 0.25 red is 255 x 0.75 = 191.25, sent as 191, and blue is 63.75, sent as 63.
    EXPECT_EQ(frames(5), (std::vector<uint32_t>{word(255, 255, 0, 0),     // t = 0
                                                word(255, 191, 0, 63),    // t = 0.25
                                                word(255, 127, 0, 127),   // t = 0.5
                                                word(255, 63, 0, 191),    // t = 0.75
                                                word(255, 0, 0, 255)}));
    EXPECT_EQ(lightingState().morphLength, 0) << "the fade has ended";
    EXPECT_TRUE(frames(3).empty()) << "nothing more is sent";
    // frames() clears the sent words but not this counter, so it adds up over both calls. Update
    // is therefore called on the three quiet frames too.
    EXPECT_EQ(lights.updates, 5 + 3) << "the device shows each frame";
}

TEST_F(Lighting, AFadeOfNoFramesSetsItsColourAtOnce) {
    start();
    // words() is read with no frame run, so a zero count has to be handled in the command, without
    // leaving a fade pending.
    consoleExecute("alienfx morph green 0");
    EXPECT_EQ(words(), std::vector<uint32_t>{word(255, 0, 255, 0)});
    EXPECT_EQ(lightingState().morphLength, 0);
}

TEST_F(Lighting, OffFadesToBlackAndStopsColoursUntilOn) {
    start();
    consoleExecute("alienfx color red");
    consoleExecute("alienfx off");
    EXPECT_FALSE(lightingState().enabled);
    EXPECT_EQ(lightingState().morphLength, 30) << "30 frames without a count";
    // Thirty steps plus the starting colour make 31 words; the first repeats the red already
    // showing.
    const std::vector<uint32_t> fade = frames(31);
    ASSERT_EQ(fade.size(), 31u);
    EXPECT_EQ(fade.front(), word(255, 255, 0, 0));
    EXPECT_EQ(fade.back(), word(255, 0, 0, 0));

    lights.sent.clear();
    // Six frames outlast the 4-frame fade and pulse, so one that had started despite the switch
    // would show up as sent words or a changed state.
    for (const char* line : {"alienfx color red", "alienfx morph blue 4", "alienfx pulse 10 4"}) {
        SCOPED_TRACE(line);
        consoleExecute(line);
        EXPECT_TRUE(frames(6).empty());
        EXPECT_EQ(lightingState().colour, 0u);
        EXPECT_EQ(lightingState().brightness, 255);
    }

    symSet("TeamColor", "green");
    lightingFrameUpdate();   // seen while off: its fade is queued and refused
    consoleFlushPending();
    EXPECT_EQ(lightingState().morphLength, 0);

    consoleExecute("alienfx on 2");
    EXPECT_TRUE(lightingState().enabled);
    // The name seen while off was remembered although its fade was refused. From black to green
    // over 2 frames the green channel goes 0, 127 (127.5 truncated), 255.
    EXPECT_EQ(frames(3), (std::vector<uint32_t>{word(255, 0, 0, 0), word(255, 0, 127, 0), word(255, 0, 255, 0)}))
        << "on fades to the last team colour";
}

TEST_F(Lighting, ANewTeamColourStartsASixtyFrameFade) {
    start();
    symSet("TeamColor", "red");
    lightingFrameUpdate();
    EXPECT_EQ(lightingState().lastTeamColour, "red");
    // The update just queues the fade as a console line, with no delay and local origin. Nothing
    // fades until consoleFlushPending runs it, so the tests flush before they look at the morph
    // state.
    EXPECT_EQ(script_test::pendingLines(),
              (std::vector<script_test::Pending>{{"alienfx morph red 60", 0.0f, ConsoleOrigin::local}}));
    consoleFlushPending();
    frames(61);
    EXPECT_EQ(lightingState().colour, 0xFF0000u);

    symSet("TeamColor", "blue");
    lightingFrameUpdate();
    consoleFlushPending();
    EXPECT_EQ(lightingState().morphLength, 60);
    EXPECT_EQ(lightingState().morphTo, 0x0000FFu);
    // The symbol still reads blue, which matches the last team colour, so the comparison stops a
    // new 60-frame fade from starting on each update.
    lightingFrameUpdate();
    EXPECT_TRUE(script_test::pendingLines().empty()) << "an unchanged colour queues nothing";

    // "on" goes back to the last team colour from wherever the light is.
    consoleExecute("alienfx color yellow");
    consoleExecute("alienfx on");
    // The fade to blue had barely begun when yellow was set, so starting from yellow shows that
    // "color" replaced it. Without a count "on" takes 30 frames, not the 60 of a team change.
    EXPECT_EQ(lightingState().morphFrom, 0xFFFF00u);
    EXPECT_EQ(lightingState().morphTo, 0x0000FFu);
    EXPECT_EQ(lightingState().morphLength, 30);
}

TEST_F(Lighting, ATeamColourIsOneTokenOfTheQueuedLine) {
    start();
    symSet("TeamColor", "red; exit");
    lightingFrameUpdate();
    const auto pending = script_test::pendingLines();
    ASSERT_EQ(pending.size(), 1u);
    // Unquoted, the space would split the name in two and "exit" would land where the frame count
    // belongs.
    EXPECT_EQ(pending[0].text, "alienfx morph \"red; exit\" 60");
    consoleFlushPending();
    EXPECT_EQ(lightingState().morphTo, 0xFFFFFFu) << "not a colour name: white";
}

TEST_F(Lighting, APulsePeaksAtMidPulseAndEndsAtTheStartBrightness) {
    start();
    consoleExecute("alienfx color red");
    consoleExecute("alienfx pulse 55 10");
    std::vector<int> brightness;
    lights.sent.clear();
    // Eleven updates cover f = 0 to 10. The product is truncated before it is added: at f = 1 it
    // is -200 x 0.309 = -61.8, cut to -61, giving 194 and not 193.
    for (int i = 0; i < 11; ++i) {
        lightingFrameUpdate();
        brightness.push_back(lightingState().brightness);
    }
    // 255 + (55 - 255) x sin(pi x f / 10), truncated toward zero.
    EXPECT_EQ(brightness, (std::vector<int>{255, 194, 138, 94, 65, 55, 65, 94, 138, 194, 255}));
    EXPECT_EQ(lightingState().pulseLength, 0);
    // Each change is sent in the current colour; the unchanged first frame is not.
    ASSERT_EQ(lights.sent.size(), 10u);
    // Frame 0 sends nothing, so index 4 belongs to f = 5, the peak of the pulse.
    EXPECT_EQ(lights.sent[4].word, word(55, 255, 0, 0));
    EXPECT_EQ(lights.sent.back().word, word(255, 255, 0, 0));
}

TEST_F(Lighting, APulseBrightnessIsHeldToOneByte) {
    start();
    consoleExecute("alienfx pulse 900 2");
    // The limit is applied when the command is read, before a frame runs. The second pulse
    // replaces the one still pending.
    EXPECT_EQ(lightingState().pulseTarget, 255);
    consoleExecute("alienfx pulse -4 2");
    EXPECT_EQ(lightingState().pulseTarget, 0);
}

TEST_F(Lighting, MalformedLinesAreReportedAndChangeNothing) {
    start();
    // The rows cover a missing sub-command, an unknown one, and each known one short of an
    // argument. The sent list is not cleared between them, so a stray word would fail the later
    // rows as well.
    for (const char* line : {"alienfx", "alienfx blink", "alienfx color", "alienfx morph red", "alienfx pulse 10"}) {
        SCOPED_TRACE(line);
        clearConsoleReports();
        consoleExecute(line);
        EXPECT_EQ(consoleReportCount(), 1);
        EXPECT_TRUE(lights.sent.empty());
        EXPECT_EQ(lightingState().morphLength, 0);
        EXPECT_EQ(lightingState().pulseLength, 0);
    }
}

TEST_F(Lighting, ADeviceThatDoesNotOpenLeavesEverythingInert) {
    // Built after the fixture's own fake, this one takes its place as the installed device, and
    // its Open reports failure.
    CFakeLightingDevice closed(false);
    lightingStart();
    EXPECT_FALSE(lightingState().available);
    symSet("TeamColor", "red");
    for (const char* line : {"alienfx color red", "alienfx morph blue 4", "alienfx pulse 10 4", "alienfx off",
                             "alienfx on"})
        consoleExecute(line);
    for (int i = 0; i < 10; ++i) lightingFrameUpdate();
    EXPECT_TRUE(closed.sent.empty());
    EXPECT_EQ(closed.updates, 0);
    // The team colour was set before the frames ran, so an empty queue shows that the symbol is
    // not acted on without a device.
    EXPECT_TRUE(script_test::pendingLines().empty());
    EXPECT_EQ(lightingState().colour, 0u);
    EXPECT_EQ(lightingState().morphLength, 0);
    // Release must reach the device just when Open succeeded.
    lightingRelease();
    EXPECT_EQ(closed.released, 0) << "nothing to give back";
}

TEST_F(Lighting, TheInstalledDeviceIsTheNullOneUnlessATestInstallsOne) {
    // A null pointer selects the built-in device, whose Open returns false.
    setLightingDevice(nullptr);
    EXPECT_FALSE(lightingDevice().Open());
    lightingStart();
    EXPECT_FALSE(lightingState().available);
    // Puts the fixture's fake back before TearDown runs its resets.
    setLightingDevice(&lights);
}

TEST_F(Lighting, ReleaseGivesTheDeviceBackOnce) {
    start();
    lightingRelease();
    lightingRelease();
    EXPECT_EQ(lights.released, 1);
    EXPECT_FALSE(lightingState().available);
    lightingFrameUpdate();
    // start() runs no frame, so zero means the update after the release did not touch the device.
    EXPECT_EQ(lights.updates, 0);
}

TEST_F(Lighting, QuitNowReleasesTheLights) {
    // The threadsafe style starts the test program again for the child and runs this test from its
    // beginning, fixture included. The device, the permission to quit and the exit itself stay in
    // that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Releasing final : ILightingDevice {
                bool Open() override { return true; }
                void Light(uint32_t, uint32_t) override {}
                void Update() override {}
                // EXPECT_EXIT matches its pattern against the child's stderr, so the release has
                // to announce itself there.
                void Release() override { std::fputs("lights released\n", stderr); }
            } device;
            quit_guard::allow();
            setLightingDevice(&device);
            lightingStart();
            quitNow();
        },
        testing::ExitedWithCode(0), "lights released");
}

}  // namespace
