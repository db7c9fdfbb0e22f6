#pragma once
// Case and keyboard lighting.
//
// On machines with programmable lights the game tints them in the player's
// team colour, and scripts set, fade ("morph") and pulse them through the
// "alienfx" console command. The lights are reached through the lighting
// device (platform/tavoLightingDevice.h), opened once at start-up when the
// "/lightfx" switch is on. Without a device that opens, lighting stays
// unavailable and everything here does nothing.
//
// The state: whether lighting is available and enabled ("alienfx on" and
// "off"), the brightness (the top byte of every colour sent), the colour
// last sent, a running fade (from, to, frame, length; length 0 = none), a
// running pulse (start and target brightness, frame, length) and the last
// team colour seen in the symbol "TeamColor".
//
// Colour names ignore case: "red", "green", "blue", "yellow", "white",
// "black"; any other name is white. "_ltc_" stands for the last team
// colour (resolved once).
//
// "alienfx" (not level-bound; inert while lighting is unavailable):
//   color <name>             the colour is set and sent at once
//   morph <name> <frames>    a fade from the current colour to the named one
//   pulse <bright> <frames>  a pulse from the current brightness toward
//                            bright (0..255) and back
//   on [frames]              enabled again, then "alienfx morph _ltc_ <frames>"
//   off [frames]             "alienfx morph Black <frames>", then disabled
// color, morph and pulse act only while enabled; frames default to 30. A
// fade or pulse of no frames takes effect at once (a fade sets its colour,
// a pulse leaves the brightness as it is). Anything else, or too few
// tokens, is the console's unknown-argument report.
//
// `lightingFrameUpdate`, once a rendered frame:
//   1. a changed "TeamColor" becomes the last team colour and queues
//      "alienfx morph <colour> 60";
//   2. a running pulse sets brightness = start + (target - start) x w,
//      w = sin(pi x frame / length), so it reaches the target at mid-pulse
//      and is back at the start when the pulse ends;
//   3. a running fade sends from x (1 - t) + to x t, t = frame / length,
//      one step a frame, then the target itself; with no fade running a
//      brightness changed by the pulse is sent with the current colour;
//   4. the device shows what was sent.
//
// `lightingRelease` gives the device back; it runs as a quit step, so
// `quitNow` releases the lights too.
//
// Main thread only.

#include <cstdint>
#include <string>

constexpr int kLightingDefaultFrames   = 30;
constexpr int kLightingTeamColourFrames = 60;

uint32_t lightColourFromName(const char* name);   // 24-bit colour

void     lightingStart();         // opens the device; available when it opens
void     lightingFrameUpdate();   // once a frame
void     lightingRelease();       // gives the device back (once)

struct CLightingState {
    bool        available       = false;
    bool        enabled         = true;
    int         brightness      = 255;
    uint32_t    colour          = 0;      // 24-bit, black
    uint32_t    morphFrom       = 0;
    uint32_t    morphTo         = 0;
    int         morphFrame      = 0;
    int         morphLength     = 0;
    int         pulseStart      = 255;
    int         pulseTarget     = 255;
    int         pulseFrame      = 0;
    int         pulseLength     = 0;
    std::string lastTeamColour;
};
const CLightingState& lightingState();

// Test hook: the start state, nothing available, nothing released.
void lightingResetForTest();
