/*
 * Keeps the one directional light: a base direction, a current direction swung about it, and two
 * colours. The level block and the console command parse into local values and pass them to Set,
 * which makes the normalised direction both base and current. Functions added from the console
 * then move only the current direction as UpdateFunctions ages them, and leave the list when their
 * duration is over. A frame gets a copy that holds the current direction, swing included.
 */
#include "TavoEngine/world/tavoGlobalLight.h"

#include <cmath>
#include <cstdlib>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevel.h"

namespace {

const Vec3 kDefaultDirection = {0.0f, 0.0f, -1.0f};
const Vec3 kBlack            = {0.0f, 0.0f, 0.0f};

// Token i as a finite number; reports and answers false otherwise.
bool argNumber(const CConsoleArgs& args, int i, float& out) {
    const char* text = args.Arg(i);
    if (text == nullptr || text[0] == '\0') {
        args.UnknownArg(i, "expecting a number");
        return false;
    }
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // The whole token must read and be finite: "12x" stops at the x, while "nan" and "1e50" read
    // but are not finite.
    if (end == text || *end != '\0' || !std::isfinite(value)) {
        args.UnknownArg(i, "expecting a number");
        return false;
    }
    out = value;
    return true;
}

bool argVec3(const CConsoleArgs& args, int i, Vec3& out) {
    Vec3 v;
    if (!argNumber(args, i, v.x) || !argNumber(args, i + 1, v.y) || !argNumber(args, i + 2, v.z))
        return false;
    // Written only once all three numbers have read, so a failure leaves the caller's vector as it
    // was.
    out = v;
    return true;
}

// An option at token i that needs `count` values: true when they are all
// there, else the argument report for the first missing one.
bool hasValues(const CConsoleArgs& args, int i, int count) {
    // For /dir at token 2 the three values end at token 5, so the line needs 2 + 3 + 1 = 6 tokens.
    if (args.HasArgs(i + count + 1))
        return true;
    args.ValidArg(args.tokenCount);
    return false;
}

void dirlightSet(CGlobalLight& light, const CConsoleArgs& args) {
    // Options left out keep what the light has now. The direction comes from the current one, so a
    // set without /dir during a swing makes the swung direction the new base.
    Vec3 direction = light.currentDirection;
    Vec3 diffuse   = light.diffuseColor;
    Vec3 ambient   = light.ambientColor;
    for (int i = 2; i < args.tokenCount;) {
        Vec3* target = nullptr;
        if (args.ArgIs(i, "/dir"))
            target = &direction;
        else if (args.ArgIs(i, "/diffuse"))
            target = &diffuse;
        else if (args.ArgIs(i, "/ambient"))
            target = &ambient;
        if (target == nullptr) {
            args.UnknownArg(i);
            ++i;
            continue;
        }
        if (!hasValues(args, i, 3))
            break;   // what is left is this option's incomplete values
        // A number that does not read drops the whole command, options already read included;
        // values missing at the end still let the earlier options reach Set.
        if (!argVec3(args, i + 1, *target))
            return;
        i += 4;
    }
    light.Set(direction, diffuse, ambient);
}

void dirlightCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2))
        return;
    if (args.ArgIs(1, "set"))
        dirlightSet(globalLight(), args);
    else if (args.ArgIs(1, "fncDir"))
        globalLight().AddFunction(args, 2);
}

CFunctionCommand  g_dirlightRegCommand(dirlightCommand, false);
CConsoleRegistrar g_dirlightReg(g_dirlightRegCommand, "dirlight",
                                "dirlight set [/dir x y z] [/diffuse r g b] [/ambient r g b] | "
                                "dirlight fncDir [/dir x y z] [/duration s] [/fadeat s] [/period s]");

CLevelSectionRegistrar g_dirLightSection(kLevelSectionDirLight, readDirLight);

// The null is in place before any global's constructor runs, so another file's static initialiser
// can call globalLight first and the light made then is kept.
CGlobalLight* g_light = nullptr;

// The light exists before `main` runs.
struct SBuildGlobalLight {
    SBuildGlobalLight() { globalLight(); }
} g_buildGlobalLight;

}  // namespace

// ---------------------------------------------------------------------------

void CGlobalLight::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    propertyAdd(table, keywords, kPropVec3, &baseDirection, "Direction",
                new CPropertyMethodListener<CGlobalLight>(this, &CGlobalLight::NormalizeBase));
    propertyAdd(table, keywords, kPropVec3, &diffuseColor, "DiffuseColor");
    propertyAdd(table, keywords, kPropVec3, &ambientColor, "AmbientColor");
}

// Running functions stay in the list: their next update overwrites the current direction, swinging
// about the new base.
void CGlobalLight::Set(const Vec3& direction, const Vec3& diffuse, const Vec3& ambient) {
    baseDirection = vec3Normalized(direction);
    diffuseColor  = diffuse;
    ambientColor  = ambient;
    currentDirection = baseDirection;
}

void CGlobalLight::UpdateFunctions(float dt) {
    if (functions.empty())
        return;
    Vec3 current = currentDirection;
    for (size_t i = 0; i < functions.size();) {
        SLightFunction& f = functions[i];
        f.elapsed += dt;
        if (f.elapsed >= f.duration) {
            functions.erase(functions.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The floor keeps the division below away from zero when the fade starts at or just before
        // the end.
        float span = f.duration - f.fadeStart;
        if (span < kLightFunctionMinFadeSpan)
            span = kLightFunctionMinFadeSpan;
        float weight = 1.0f;
        if (f.elapsed > f.fadeStart) {
            // With duration 10, fadeStart 6, period 4 and elapsed 9, the weight is 1 - 3 / 4 =
            // 0.25 and the angle 4.5 pi, whose sine is 1, so a quarter of the offset is added.
            weight = 1.0f - (f.elapsed - f.fadeStart) / span;
            weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
        }
        const float wave = mSin(kLightFunctionTwoPi / f.period * f.elapsed);
        // Starts from the base, so swings do not pile up from one update to the next; with several
        // functions running, the last in the list sets the direction.
        current = baseDirection + f.offset * (wave * weight);
        ++i;
    }
    vec3Normalize(current);
    currentDirection = current;
}

// Fills a local function and appends it only after the checks at the end, so a refused line leaves
// the list alone. Options left out keep the struct's initial values; values missing at the end
// stop the parsing, not the adding.
bool CGlobalLight::AddFunction(const CConsoleArgs& args, int first) {
    SLightFunction f;
    for (int i = first; i < args.tokenCount;) {
        float* value = nullptr;
        if (args.ArgIs(i, "/fnc")) {
            ++i;
            continue;
        }
        if (args.ArgIs(i, "/dir")) {
            if (!hasValues(args, i, 3))
                break;
            if (!argVec3(args, i + 1, f.offset))
                return false;
            i += 4;
            continue;
        }
        if (args.ArgIs(i, "/duration"))
            value = &f.duration;
        else if (args.ArgIs(i, "/fadeat"))
            value = &f.fadeStart;
        else if (args.ArgIs(i, "/period"))
            value = &f.period;
        if (value == nullptr) {
            args.UnknownArg(i);
            ++i;
            continue;
        }
        if (!hasValues(args, i, 1))
            break;
        if (!argNumber(args, i + 1, *value))
            return false;
        i += 2;
    }
    // The period divides in the wave's angle, so zero must not get through; the negated test would
    // refuse a NaN as well.
    if (!(f.period > 0.0f)) {
        parserError(args, "dirlight: the period must be above 0");
        return false;
    }
    // A period so short that the wave's angle overflows within the
    // function's life would make the direction NaN, and it would stay so.
    if (!std::isfinite(kLightFunctionTwoPi / f.period * f.duration)) {
        parserError(args, "dirlight: the period is too short for the duration");
        return false;
    }
    f.elapsed = 0.0f;
    functions.push_back(f);
    return true;
}

// The functions must go too, or the next update would swing the default direction.
void CGlobalLight::Reset() {
    functions.clear();
    currentDirection = kDefaultDirection;
    baseDirection    = kDefaultDirection;
    diffuseColor     = kBlack;
    ambientColor     = kBlack;
}

// ---------------------------------------------------------------------------

CGlobalLight& globalLight() {
    if (g_light == nullptr)
        g_light = new CGlobalLight();   // lives for the whole run
    return *g_light;
}

void setGlobalLight(const Vec3& direction, const Vec3& diffuse, const Vec3& ambient) {
    globalLight().Set(direction, diffuse, ambient);
}

SGlobalLightFrame globalLightForFrame() {
    const CGlobalLight& light = globalLight();
    return {light.currentDirection, light.diffuseColor, light.ambientColor};
}

// False means the head line does not open a DIR_LIGHT block, and no further line has been read.
// Once the head fits the answer is true, even if the block never closes.
bool readDirLight(CScriptFile& file) {
    const CConsoleArgs& head = file.args;
    if (!head.ArgIs(0, "DIR_LIGHT") || !head.HasArgs(2) || !head.EndsWithOpenBrace())
        return false;
    // Keys the block leaves out get these defaults, not the light's earlier values.
    Vec3 direction = kDefaultDirection;
    Vec3 diffuse   = kBlack;
    Vec3 ambient   = kBlack;
    bool closed    = false;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (args.EndsWithCloseBrace()) {
            closed = true;
            break;
        }
        Vec3* target = nullptr;
        if (args.NumArgsIs(4)) {
            if (args.ArgIs(0, "dir"))
                target = &direction;
            else if (args.ArgIs(0, "diff"))
                target = &diffuse;
            else if (args.ArgIs(0, "amb"))
                target = &ambient;
        }
        if (target == nullptr) {
            args.UnknownArg(0, "expecting dir, diff or amb and three numbers");
            continue;
        }
        argVec3(args, 1, *target);   // a value that does not read is reported; the line is skipped
    }
    if (!closed) {
        parserError(file.args, "DIR_LIGHT block not closed; the light is unchanged");
        return true;
    }
    globalLight().Set(direction, diffuse, ambient);
    return true;
}
