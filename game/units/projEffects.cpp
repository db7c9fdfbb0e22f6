/*
 * Loads the projectile effect table and answers lookups in it by index. The load clears the table,
 * sizes it from the value map and then reads the script file; a block whose name the map holds
 * goes to the block parser, which reads on from the same script up to the closing brace. Lookups
 * hand out references into the table, so none may be kept across a reload or a reset.
 */
#include "game/units/projEffects.h"

#include <strings.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

std::vector<CProjEffectDef>& table() {
    static std::vector<CProjEffectDef> effects;
    return effects;
}

// The index of a value-map name, compared without regard to case; -1 when
// the map does not hold it.
int indexOfName(const CValueMap& names, const char* name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

void loadProjectileEffects() {
    std::vector<CProjEffectDef>& effects = table();
    effects.clear();
    const CValueMap* names = recordGetValueMap(kProjEffectValueMap, false);
    if (names == nullptr)
        return;
    // Sized before the file is opened: if the file can't be read, the entries still exist with
    // their default values, so they have no sounds, no particles and no spin.
    effects.resize(names->size());

    CScriptFile file;
    if (!file.Open(kProjectileEffectsFile, 0))
        return;
    file.args.splitOnEquals = true;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (args.HasArgs(2) && args.EndsWithOpenBrace()) {
            const int index = indexOfName(*names, args.Arg(1));
            if (index >= 0)
                parseProjEffectBlock(index, file);
            else
                args.UnknownArg(1);   // not read: its lines follow one by one
            continue;
        }
        args.UnknownArg(0);
    }
}

void parseProjEffectBlock(int index, CScriptFile& reader) {
    std::vector<CProjEffectDef>& effects = table();
    if (index < 0 || static_cast<size_t>(index) >= effects.size())
        return;
    CProjEffectDef& def = effects[static_cast<size_t>(index)];
    // A reference to the reader's own arguments, so it shows the new line after each NextLine.
    const CConsoleArgs& args = reader.args;
    while (reader.NextLine()) {
        // Tested before the argument count: a line with just the brace would be skipped below, and
        // the loop would read on into the next block.
        if (args.EndsWithCloseBrace())
            return;
        if (!args.HasArgs(2))
            continue;
        if (args.ArgIs(0, "targetImpactSound")) {
            def.targetImpactSound = args.Arg(1);
        } else if (args.ArgIs(0, "envImpactSound")) {
            def.envImpactSound = args.Arg(1);
        } else if (args.ArgIs(0, "terminationParticles")) {
            def.terminationParticles = args.Arg(1);
        } else if (args.ArgIs(0, "impactParticles")) {
            for (int i = 1; i < args.tokenCount; ++i)
                def.impactParticles.emplace_back(args.Arg(i));
        } else if (args.ArgIs(0, "impactSpawn")) {
            for (int i = 1; i < args.tokenCount; ++i)
                def.impactSpawn.emplace_back(args.Arg(i));
        } else if (args.ArgIs(0, "spin")) {
            def.spin = args.ArgFloat(1);
        } else if (args.ArgIs(0, "decal")) {
            def.decal = nameHashNoCase(args.Arg(1));
        } else {
            args.UnknownArg(0);
        }
    }
}

const CProjEffectDef& projEffectAt(int index) {
    const std::vector<CProjEffectDef>& effects = table();
    if (index >= 0 && static_cast<size_t>(index) < effects.size())
        return effects[static_cast<size_t>(index)];
    // Entry 1 needs a table of two or more. With a single entry, index 5 fails both tests and gets
    // the silent definition.
    if (static_cast<size_t>(kProjEffectDefault) < effects.size())
        return effects[kProjEffectDefault];
    static const CProjEffectDef silent;
    return silent;
}

int projEffectCount() {
    return static_cast<int>(table().size());
}

uint32_t defaultBlastDecalType() {
    static const uint32_t type = nameHashNoCase(kDefaultBlastDecal);
    return type;
}

void projEffectsResetForTest() {
    table().clear();
}
