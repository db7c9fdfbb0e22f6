/*
 * Keeps named floats in one map keyed by the hash of the name, and lets the "floatsym" console
 * command write them. The name forms hash and call the key forms, so both reach the same entries;
 * names with equal hashes share one.
 */
#include "TavoEngine/menus/tavoFloatSymbols.h"

#include <cstdlib>
#include <map>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

std::map<uint32_t, float>& table() {
    static std::map<uint32_t, float> symbols;
    return symbols;
}

float argValue(const CConsoleArgs& args, int i) {
    // Text that is not a number reads as 0, as atof defines it.
    return static_cast<float>(std::atof(args.Arg(i)));
}

// The value plus delta, limited: the minimum first, then the maximum.
void modify(const char* name, float delta, float minimum, float maximum) {
    // The 0 stands when the lookup fails, so a missing symbol starts from zero. Adding 0.3 to 0.9
    // with limits 0 and 1 stores 1.
    float v = 0.0f;
    floatSymGet(name, v);
    v += delta;
    if (minimum > v)
        v = minimum;
    else if (v > maximum)
        v = maximum;
    floatSymSet(name, v);
}

void floatsymCommand(CConsoleArgs& args, CBaseObject*) {
    // Each branch asks HasArgs for one more than the highest index it reads. A known sub-command
    // with too few arguments therefore ends in UnknownArg.
    if (args.ArgIs(1, "set") && args.HasArgs(4)) {
        floatSymSet(args.Arg(2), argValue(args, 3));
    } else if (args.ArgIs(1, "setConcat2") && args.HasArgs(5)) {
        const std::string name = std::string(args.Arg(2)) + args.Arg(3);
        floatSymSet(name.c_str(), argValue(args, 4));
    } else if (args.ArgIs(1, "mod") && args.HasArgs(6)) {
        modify(args.Arg(2), argValue(args, 3), argValue(args, 4), argValue(args, 5));
    } else if (args.ArgIs(1, "scaledMod") && args.HasArgs(7)) {
        modify(args.Arg(2), argValue(args, 3) * argValue(args, 4), argValue(args, 5), argValue(args, 6));
    } else {
        args.UnknownArg(1);
    }
}

CFunctionCommand  g_floatsymRegCommand(floatsymCommand, false);
// Must stay below the command object it refers to: objects in one file are constructed in order of
// definition.
CConsoleRegistrar g_floatsymReg(g_floatsymRegCommand, "floatsym",
                                "floatsym set <name> <v>|setConcat2 <a> <b> <v>|mod <name> <d> <min> <max>|"
                                "scaledMod <name> <d> <scale> <min> <max>");

}  // namespace

void floatSymSet(const char* name, float value) {
    if (name != nullptr)
        floatSymSet(nameHashNoCase(name), value);
}

void floatSymSet(uint32_t key, float value) {
    table()[key] = value;
}

bool floatSymGet(const char* name, float& out) {
    return name != nullptr && floatSymGet(nameHashNoCase(name), out);
}

bool floatSymGet(uint32_t key, float& out) {
    const auto found = table().find(key);
    if (found == table().end())
        return false;
    out = found->second;
    return true;
}

void floatSymResetForTest() {
    table().clear();
}
