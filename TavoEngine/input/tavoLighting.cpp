/*
 * Keeps one lighting state and turns it into 32-bit colour words for the device. The console
 * command sets the colour or sets up a fade or pulse, and lightingFrameUpdate moves these on one
 * step per call, the pulse first so that a fade step goes out with this frame's brightness.
 * lightingStart has to open the device before that; until then both return without touching the
 * lights. A new team colour goes the way of a typed command, as a queued console line.
 */
#include "TavoEngine/input/tavoLighting.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoLightingDevice.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

CLightingState g_light;
bool           g_opened = false;   // the device opened and is not yet released

struct NamedColour {
    const char* name;
    uint32_t    colour;
};
const NamedColour kColours[] = {
    {"red", 0xFF0000u},    {"green", 0x00FF00u}, {"blue", 0x0000FFu},
    {"yellow", 0xFFFF00u}, {"white", 0xFFFFFFu}, {"black", 0x000000u},
};
constexpr uint32_t kWhite = 0xFFFFFFu;

void sendColour() {
    // Brightness in the top byte, then red, green, blue: red at brightness 255 is 0xFFFF0000. The
    // masks keep either part from spilling into the other.
    const uint32_t word = (static_cast<uint32_t>(g_light.brightness & 0xFF) << 24) | (g_light.colour & 0xFFFFFFu);
    lightingDevice().Light(kAllLightLocations, word);
}

// "_ltc_" is the last team colour; the team colour is not looked up again.
uint32_t resolveColour(const char* name) {
    if (name != nullptr && strcasecmp(name, "_ltc_") == 0)
        return lightColourFromName(g_light.lastTeamColour.c_str());
    return lightColourFromName(name);
}

// HasArgs counts the command word too, so argument i is there only with i + 1 tokens: "alienfx on
// 45" has 3, and argument 2 is 45.
int framesArg(const CConsoleArgs& args, int i) {
    return args.HasArgs(i + 1) ? args.ArgInt(i) : kLightingDefaultFrames;
}

// One byte of a fade step: bytes as fractions of 255, the result times
// 255 truncated.
uint32_t blendByte(uint32_t from, uint32_t to, int shift, float t) {
    // Halfway from 0 to 255 gives 127.5, truncated to 127. The byte goes back to its own position,
    // so the caller can OR the three channels together.
    const float a = static_cast<float>((from >> shift) & 0xFF) / 255.0f;
    const float b = static_cast<float>((to >> shift) & 0xFF) / 255.0f;
    const float v = (a * (1.0f - t) + b * t) * 255.0f;
    const int   byte = std::clamp(static_cast<int>(v), 0, 255);
    return static_cast<uint32_t>(byte) << shift;
}

// Starts from the colour shown now, so a fade begun during another one carries on from where that
// one stands. Nothing is sent here unless frames is 0 or less; that case also ends a running fade,
// which would otherwise overwrite the colour on the next frame.
void startMorph(uint32_t to, int frames) {
    if (frames <= 0) {
        // A fade of no frames would never end anywhere: the colour is set now.
        g_light.morphLength = 0;
        g_light.colour      = to;
        sendColour();
        return;
    }
    g_light.morphFrom   = g_light.colour;
    g_light.morphTo     = to;
    g_light.morphFrame  = 0;
    g_light.morphLength = frames;
}

void startPulse(int target, int frames) {
    if (frames <= 0)
        return;
    // Kept because the pulse swings around this value and its end restores it.
    g_light.pulseStart  = g_light.brightness;
    g_light.pulseTarget = std::clamp(target, 0, 255);
    g_light.pulseFrame  = 0;
    g_light.pulseLength = frames;
}

// Runs "alienfx morph <colour> <frames>" with the running line's origin.
void runMorphLine(const char* colour, int frames) {
    char line[96];
    std::snprintf(line, sizeof(line), "alienfx morph %s %d", colour, frames);
    consoleExecute(line, nullptr, consoleCurrentOrigin());
}

void alienfxCommand(CConsoleArgs& args, CBaseObject*) {
    enum { kColor, kMorph, kPulse, kOn, kOff, kUnknown } sub = kUnknown;
    // The token count needed, with "alienfx" itself included: "color <name>" needs 3.
    int needs = 0;
    if (args.ArgIs(1, "color"))      { sub = kColor; needs = 3; }
    else if (args.ArgIs(1, "morph")) { sub = kMorph; needs = 4; }
    else if (args.ArgIs(1, "pulse")) { sub = kPulse; needs = 4; }
    else if (args.ArgIs(1, "on"))    { sub = kOn;    needs = 2; }
    else if (args.ArgIs(1, "off"))   { sub = kOff;   needs = 2; }
    // Checked before availability, so a mistyped line is reported even on a machine without
    // lights.
    if (sub == kUnknown || !args.HasArgs(needs)) {
        args.UnknownArg(1, "alienfx");
        return;
    }
    if (!g_light.available)
        return;
    switch (sub) {
        case kColor:
            if (!g_light.enabled) return;
            g_light.colour = resolveColour(args.Arg(2));
            sendColour();
            return;
        case kMorph:
            if (!g_light.enabled) return;
            startMorph(resolveColour(args.Arg(2)), args.ArgInt(3));
            return;
        case kPulse:
            if (!g_light.enabled) return;
            startPulse(args.ArgInt(2), args.ArgInt(3));
            return;
        case kOn:
            // Has to come before the morph line, since the morph branch does nothing while
            // disabled.
            g_light.enabled = true;
            runMorphLine("_ltc_", framesArg(args, 2));
            return;
        case kOff:
            // The reverse order of "on": the fade must be set up while morph is still accepted. It
            // then runs on to black after the switch-off, because the frame update tests only
            // available, not enabled.
            runMorphLine("Black", framesArg(args, 2));
            g_light.enabled = false;
            return;
        case kUnknown:
            return;
    }
}

CFunctionCommand  g_alienfxRegCommand(alienfxCommand, false);
CConsoleRegistrar g_alienfxReg(g_alienfxRegCommand, "alienfx",
                               "alienfx color <name> | morph <name> <frames> | pulse <brightness> <frames> | "
                               "on [frames] | off [frames]: the case and keyboard lighting");

// The lights are given back whichever way the program ends.
CQuitStepRegistrar g_releaseLightingStep(lightingRelease);

}  // namespace

uint32_t lightColourFromName(const char* name) {
    if (name == nullptr)
        return kWhite;
    for (const NamedColour& c : kColours)
        if (strcasecmp(name, c.name) == 0)
            return c.colour;
    return kWhite;
}

void lightingStart() {
    if (g_light.available || g_opened)
        return;
    // A failed open leaves both flags false, so a later call tries again.
    if (!lightingDevice().Open())
        return;   // no device: lighting stays unavailable, nothing is reported
    g_opened = true;
    sendColour();   // black at full brightness
    g_light.available = true;
}

void lightingFrameUpdate() {
    if (!g_light.available)
        return;

    std::string team;
    symGet("TeamColor", team);
    if (team != g_light.lastTeamColour) {
        // Stored before the line is queued, so an unchanged symbol queues nothing on the next
        // frame. While lighting is disabled the morph is ignored but the name is still remembered,
        // and a later "alienfx on" fades to it.
        g_light.lastTeamColour = team;
        // The colour name is one token whatever the symbol holds: its value
        // never adds words or commands to the line.
        std::string line = "alienfx morph ";
        consoleAppendToken(line, team.data(), team.size());
        line += " " + std::to_string(kLightingTeamColourFrames);
        consoleQueue(line.c_str(), 0.0f, nullptr, 0);
    }

    // Lets the end of the update tell whether the pulse moved the brightness and a send is due.
    const int brightnessBefore = g_light.brightness;
    if (g_light.pulseLength != 0) {
        if (g_light.pulseFrame < g_light.pulseLength) {
            // From 255 toward 55 over 4 frames, w is 0, 0.707, 1, 0.707 and the brightness 255,
            // 114, 55, 114; the fifth update restores 255.
            const float w = mSin(kPi * static_cast<float>(g_light.pulseFrame) /
                                 static_cast<float>(g_light.pulseLength));
            g_light.brightness = g_light.pulseStart +
                                 static_cast<int>(static_cast<float>(g_light.pulseTarget - g_light.pulseStart) * w);
            ++g_light.pulseFrame;
        } else {
            // Set outright, as the last sine step still lies off the start value.
            g_light.brightness  = g_light.pulseStart;
            g_light.pulseLength = 0;
            g_light.pulseFrame  = 0;
        }
    }

    if (g_light.morphLength != 0) {
        if (g_light.morphFrame < g_light.morphLength) {
            // The casts matter: integer division would give 0 at every step. With a length of 4, t
            // runs 0, 0.25, 0.5, 0.75 and never reaches 1, so the update after that sets the
            // target itself.
            const float t = static_cast<float>(g_light.morphFrame) / static_cast<float>(g_light.morphLength);
            g_light.colour = blendByte(g_light.morphFrom, g_light.morphTo, 16, t) |
                             blendByte(g_light.morphFrom, g_light.morphTo, 8, t) |
                             blendByte(g_light.morphFrom, g_light.morphTo, 0, t);
            ++g_light.morphFrame;
        } else {
            g_light.colour      = g_light.morphTo;
            g_light.morphLength = 0;
            g_light.morphFrame  = 0;
        }
        // A fade sends every frame and carries the current brightness along, so a pulse running
        // beside it needs no send of its own.
        sendColour();
    } else if (g_light.brightness != brightnessBefore) {
        sendColour();
    }

    lightingDevice().Update();
}

void lightingRelease() {
    if (!g_opened)
        return;
    // Cleared first, so a second call, by hand or as the quit step, returns at once and the device
    // is released once per opening.
    g_opened = false;
    g_light.available = false;
    lightingDevice().Release();
}

const CLightingState& lightingState() {
    return g_light;
}

void lightingResetForTest() {
    g_light  = CLightingState();
    g_opened = false;
}
