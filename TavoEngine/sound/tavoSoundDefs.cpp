#include "TavoEngine/sound/tavoSoundDefs.h"

#include <cstring>
#include <map>
#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/util/tavoConsoleArgs.h"

namespace {

// Keyed by the lower-case name hash: looked up by hash, never walked.
std::map<uint32_t, std::unique_ptr<SoundRef>>& refs() {
    static std::map<uint32_t, std::unique_ptr<SoundRef>> cache;
    return cache;
}

std::map<uint32_t, CSoundParams>& testDefs() {
    static std::map<uint32_t, CSoundParams> defs;
    return defs;
}

bool isList(const char* text) {
    return std::strpbrk(text, " \t\n") != nullptr;
}

}  // namespace

SoundRef* getSound(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const uint32_t hash = nameHashNoCase(name);
    auto it = refs().find(hash);
    if (it != refs().end()) return it->second.get();
    auto ref      = std::make_unique<SoundRef>();
    ref->name     = name;
    ref->nameHash = hash;
    auto def = testDefs().find(hash);
    if (def != testDefs().end()) ref->params = def->second;
    SoundRef* made = ref.get();
    refs().emplace(hash, std::move(ref));
    return made;
}

SoundRef* getRandomSound(const char* text) {
    if (text == nullptr || !isList(text)) return getSound(text);
    const CConsoleArgs names(text);
    if (names.tokenCount == 0) return nullptr;
    if (names.tokenCount == 1) return getSound(names.Arg(0));
    const int pick = mwcRand() % names.tokenCount;
    return getSound(names.Arg(pick));
}

uint32_t soundNameHash(const char* name) {
    const SoundRef* sound = getSound(name);
    return sound != nullptr ? sound->nameHash : 0;
}

SoundRef* findSoundByHash(uint32_t nameHash) {
    auto it = refs().find(nameHash);
    return it != refs().end() ? it->second.get() : nullptr;
}

void clearSoundRefs() {
    refs().clear();
}

int soundRefCount() {
    return static_cast<int>(refs().size());
}

int soundCategory(const SoundRef& sound) {
    if ((sound.params.flags & kSoundFlagMenu) != 0) return 1;
    if ((sound.params.flags & kSoundFlagAnnouncer) != 0) return 2;
    return 0;
}

void setSoundDefForTest(const char* name, const CSoundParams& params) {
    if (name != nullptr) testDefs()[nameHashNoCase(name)] = params;
}

void soundDefsResetForTest() {
    refs().clear();
    testDefs().clear();
}
