#pragma once
// The global light: the world's one directional light.
//
// The world is lit by a single directional light: a direction, a diffuse
// colour and an ambient colour. The level's "DIR_LIGHT" block sets it when a
// level is read, the game code sets it through `setGlobalLight`, scripts and
// the console through the "dirlight" command, and the graphics layer reads
// it every frame (`globalLightForFrame`).
//
// Two directions are kept. The base direction is the light's resting
// direction (unit length, or zero when it was set to zero); the current
// direction is what is drawn. Setting the light makes both the same. Light
// functions swing the current direction about the base for a while (a
// flash, a sway): each function has an offset vector, a duration, a fade
// start and a period (seconds) and its elapsed time. Once per rendered frame
// `UpdateFunctions` advances every function:
//
//   weight  1 up to the fade start, then falls linearly to 0 at the
//           duration (the fade span is at least 0.1 s)
//   wave    sin(2 pi / period x elapsed)
//   current = normalise(base + offset x wave x weight)
//
// Each live function overwrites the current direction, so the last one in
// the list wins. A function is removed at the first update at which its
// elapsed time has reached its duration; when the last one goes, the current
// direction keeps its last value (near the base when the function faded
// out). This is cosmetic state only: it never feeds the simulation.
//
// "DIR_LIGHT {" block (level reader order 11): member lines "dir x y z",
// "diff r g b" and "amb r g b" (exactly four tokens) up to the line whose
// last token begins with '}'; values not given are direction (0, 0, -1),
// diffuse and ambient (0, 0, 0). Any other member line, or one whose numbers
// do not read, is reported and skipped. A block that the file ends inside is
// reported and changes nothing.
//
// "dirlight" command (not level-bound):
//   dirlight set [/dir x y z] [/diffuse r g b] [/ambient r g b]
//       starts from the current direction and colours, then sets the light
//       (so "dirlight set" alone makes the current direction the base and
//       leaves running functions alone);
//   dirlight fncDir [/fnc] [/dir x y z] [/duration s] [/fadeat s] [/period s]
//       appends a light function (defaults: offset (0, 0, 1), duration 2,
//       fade start 1, period 0.3).
// An option without its values is reported and not taken; an unknown token
// is reported and skipped. A value that is not a finite number, a period
// that is not above 0 (the wave would divide by it), or one so short that
// the wave's angle overflows before the duration ends, is reported and the
// whole line changes nothing. Other sub-commands do nothing.
//
// The one instance is built before `main` and lives for the whole run.
//
// Main thread only.

#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoBaseObject.h"

class CConsoleArgs;
class CScriptFile;

constexpr float kLightFunctionMinFadeSpan  = 0.1f;       // seconds
constexpr float kLightFunctionTwoPi        = 6.28318f;
constexpr float kLightFunctionDefDuration  = 2.0f;
constexpr float kLightFunctionDefFadeStart = 1.0f;
constexpr float kLightFunctionDefPeriod    = 0.3f;

// One swing of the light direction.
struct SLightFunction {
    Vec3  offset    = {0.0f, 0.0f, 1.0f};
    float duration  = kLightFunctionDefDuration;    // seconds
    float fadeStart = kLightFunctionDefFadeStart;   // seconds
    float period    = kLightFunctionDefPeriod;      // seconds, above 0
    float elapsed   = 0.0f;                         // seconds
};

class CGlobalLight : public CBaseObject {
public:
    // Fields, in order.
    std::vector<SLightFunction> functions;                       // in the order added
    Vec3                        currentDirection = {0.0f, 0.0f, -1.0f};   // what is drawn
    Vec3                        baseDirection    = {0.0f, 0.0f, -1.0f};
    Vec3                        diffuseColor     = {0.0f, 0.0f, 0.0f};
    Vec3                        ambientColor     = {0.0f, 0.0f, 0.0f};

    const char* GetTypeName() const override                  { return "_GlobalLight_"; }
    // "Direction" (the base direction, normalised after a change),
    // "DiffuseColor", "AmbientColor".
    void        RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) override;

    // Base = direction normalised (zero stays zero), colours stored,
    // current = base. Running functions go on.
    void        Set(const Vec3& direction, const Vec3& diffuse, const Vec3& ambient);
    // Advances every function by dt seconds (once per rendered frame).
    void        UpdateFunctions(float dt);
    // "fncDir" options from token `first` on; false (nothing added) on a bad value.
    bool        AddFunction(const CConsoleArgs& args, int first);
    // Back to construction: no functions, direction (0, 0, -1), black.
    void        Reset();

    void        NormalizeBase()                               { vec3Normalize(baseDirection); }
};

CGlobalLight& globalLight();
// The game code's way to set the light.
void          setGlobalLight(const Vec3& direction, const Vec3& diffuse, const Vec3& ambient);

// What the graphics layer reads each frame.
struct SGlobalLightFrame {
    Vec3 direction;   // the current direction
    Vec3 diffuse;
    Vec3 ambient;
};
SGlobalLightFrame globalLightForFrame();

// The level reader of the "DIR_LIGHT" block (order 11).
bool          readDirLight(CScriptFile& file);
