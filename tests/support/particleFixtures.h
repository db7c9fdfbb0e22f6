#pragma once
// Particle records for tests.
//
// The particle system makes emitters only for names that have a
// "ParticleEmitter" record. `useTestParticleRecords` deletes every live
// emitter and, once per process, loads a database holding one record with
// the default values for every name of tests/fixtures/particles/
// testEffectNames.txt (the effect names the tests and their fixtures ask
// for), so that game code asking for those effects gets emitters.
// `particleRecordLines` builds record-script lines for tests that want
// records of their own (after `particleDefinitionsResetForTest`).

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "tests/support/testPacks.h"

// The template's declarations: Name and whatever keys the records set, with
// their types.
inline std::vector<std::string> particleTemplateLines(const std::vector<std::string>& declarations = {}) {
    std::vector<std::string> lines = {"template ParticleEmitter", "property Name type string, flag keyfield"};
    for (const std::string& d : declarations) lines.push_back("property " + d);
    return lines;
}

// One record: its name and "Key value" settings.
inline void addParticleRecord(std::vector<std::string>& lines, const std::string& name,
                              const std::vector<std::string>& settings = {}) {
    lines.push_back("add ParticleEmitter");
    lines.push_back("set Name \"" + name + "\"");
    for (const std::string& s : settings) lines.push_back("set " + s);
}

inline void useTestParticleRecords() {
    clearParticleEmitters();
    setParticlesEnabled(true);
    if (particleDefinitionsLoaded()) return;
    std::vector<std::string> lines = particleTemplateLines();
    std::istringstream names(test_packs::sourceText("tests/fixtures/particles/testEffectNames.txt"));
    std::string name;
    std::set<std::string> seen;
    while (std::getline(names, name))
        if (name.size() >= 2 && name[0] != '#' && seen.insert(name).second) addParticleRecord(lines, name);
    loadParticleDefinitionsFromLines(lines);
}

// Puts one live particle into slot 0 of an emitter (at rest, long-lived),
// so that a test can see whether something moved the emitter's particles.
inline Particle& seedParticle(CParticleEmitter& e, const Vec3& at) {
    Particle& p = e.particles.at(0);
    p           = Particle();
    p.state     = kParticleAlive;
    p.pos       = at;
    p.lifespan = p.lifeLeft = 100.0f;
    if (e.highWater < 1) e.highWater = 1;
    return p;
}
