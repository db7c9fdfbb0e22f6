// The game's readers: the network settings file, replays with their information files, player
// command records from the network, tutorial step scripts and craft
// definitions with the server's overrides, the unit type and unlock
// catalogues, the projectile effects, and the flair and pet effect lines of
// unlock items.

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <cstring>
#include <memory>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/mapLoad.h"
#include "game/match/matchClock.h"
#include "game/match/playerCommand.h"
#include "game/match/replayInfo.h"
#include "game/match/replayStream.h"
#include "game/match/tutorial.h"
#include "game/online/netSettings.h"
#include "game/online/selfPatcher.h"
#include "game/player/player.h"
#include "game/player/playerNet.h"
#include "game/player/follower.h"
#include "game/player/playerCosmetics.h"
#include "game/player/varnDef.h"
#include "game/match/matchState.h"
#include "game/units/projEffects.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// Player slots a match of the size of the shipped maps has.
constexpr int kFuzzPlayers = 6;

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

// Whatever reached a player's queue from outside is a record every client
// can run; an automatic move's speed factor is a share of the stick.
static bool queuedCommandsAreSound() {
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayerCommandQueue& queue = playerAt(slot)->commandQueue;
        for (int i = 0; i < queue.Count(); ++i) {
            const CPlayerCommand& command = queue.At(i);
            if (!receivedCommandIsSound(command)) return false;
            if ((command.type == kCmdAutoMove || command.type == kCmdAutoMoveDrop) &&
                !(command.value >= 0.0f && command.value <= 1.0f))
                return false;
        }
    }
    return true;
}

bool fuzzReplay(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    // The replay as a map load finds it: "loadmap replay000" plays
    // "<debug root>.debug/replay/replay000.replay" (in the scratch folder).
    if (!fuzz::writeScratchFile(replayFolder() + "replay000.replay", data, size)) return true;
    ensurePlayerCount(kFuzzPlayers - 1);
    symJournalClear();
    symJournalAdd(nameHash("P_Kudos"));
    symJournalAdd(nameHash("_Arg1_"));

    char name[kMapNameBufferSize] = "replay000";
    uint32_t flags = 0;
    float preGameSeconds = 0.0f;
    startMapSession(name, flags, preGameSeconds);
    bool kept = std::memchr(name, 0, sizeof name) != nullptr;
    startPreGame(preGameSeconds);
    // Every tick reads its records to the players' queues until the
    // replay ends (a damaged one ends early).
    for (int tick = 0; tick < 100000 && replayIsPlaying(); ++tick) readReplayCommands();
    replayClose();
    if (!queuedCommandsAreSound()) kept = false;
    symRestoreJournal();
    destroyAllPlayers();
    symJournalClear();
    fuzz::resetConsole();
    return kept;
}

bool fuzzReplayInfo(const uint8_t* data, size_t size) {
    CReplayInfo info;
    bool kept = true;
    if (parseReplayInfo(reinterpret_cast<const char*>(data), size, info)) {
        // What the reader takes is what the writer could have written (an
        // empty map name stands for a match without one).
        if ((!info.mapName.empty() && !isSafeReplayMapName(info.mapName)) || !printable(info.localTime))
            kept = false;
        for (const auto& line : info.settings)
            if (!printable(line.first) || !printable(line.second) || line.second.size() > kReplayInfoMaxValue)
                kept = false;
        for (const auto& player : info.players)
            for (const auto& line : player)
                if (!printable(line.second) || line.second.size() > kReplayInfoMaxPlayerValue) kept = false;
    }
    // The same bytes from a file.
    const std::string path = fuzz::scratchPath("match.replayInfo");
    if (fuzz::writeScratchFile(path, data, size)) {
        CReplayInfo fromFile;
        const bool read = readReplayInfo(path.c_str(), fromFile);
        if (read != parseReplayInfo(reinterpret_cast<const char*>(data), size, info)) kept = false;
    }
    return kept;
}

bool fuzzPlayerCommand(const uint8_t* data, size_t size) {
    bool kept = true;
    // One record on its own: what decodes encodes back to the same bytes.
    CPlayerCommand command;
    if (decodePlayerCommand(data, size, command)) {
        uint8_t out[kPlayerCommandMaxWire] = {};
        const size_t n = encodePlayerCommand(command, out, sizeof out);
        if (n != size || std::memcmp(out, data, size) != 0) kept = false;
    }
    CPlayerCommandWire wire;
    wire.length = static_cast<uint16_t>(std::min<size_t>(size, kPlayerCommandMaxWire));
    if (wire.length) std::memcpy(wire.bytes, data, wire.length);
    CPlayerCommand fromWire;
    if (fromWire.Decode(wire)) {
        CPlayerCommandWire back;
        if (!fromWire.Encode(back) || back.length != wire.length ||
            std::memcmp(back.bytes, wire.bytes, wire.length) != 0)
            kept = false;
    }

    // The messages as the message loop hands them over.
    ensurePlayerCount(kFuzzPlayers - 1);
    onNetPlayerCommand(data, size);
    onNetMarker20(data, size);
    onNetMarker26(data, size);
    if (size > 0) {
        // The same bytes behind each message type byte.
        std::string message(reinterpret_cast<const char*>(data), size);
        for (uint8_t type : {kNetMsgPlayerCommand, kNetMsgPlayerDropped, kNetMsgConcede}) {
            message[0] = static_cast<char>(type);
            const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
            onNetPlayerCommand(bytes, message.size());
            onNetMarker20(bytes, message.size());
            onNetMarker26(bytes, message.size());
        }
        message[0] = static_cast<char>(kNetMsgPlayerCommand);
        queueReplayedCommand(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    }
    if (!queuedCommandsAreSound()) kept = false;
    destroyAllPlayers();
    resetReceivedCommandTick();
    return kept;
}

bool fuzzTutorial(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    tutorialReset();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/gameScripts/Tutorial/fuzz.txt"))) return true;
    bool kept = true;
    if (tutorialLoad("fuzz")) {
        // The bounds a script cannot pass.
        if (tutorialStepCount() > kTutorialMaxSteps) kept = false;
        for (int i = 0; i < tutorialStepCount(); ++i) {
            const CTutorialStep* step = tutorialStep(i);
            if (step == nullptr) { kept = false; continue; }
            if (step->showLines.size() > static_cast<size_t>(kTutorialMaxLines) ||
                step->clearLines.size() > static_cast<size_t>(kTutorialMaxLines) ||
                step->requiredSteps.size() + step->excludedSteps.size() > 2u * kTutorialMaxConditions)
                kept = false;
            for (int s : step->requiredSteps)
                if (s < 0 || s >= tutorialStepCount()) kept = false;
            for (int s : step->excludedSteps)
                if (s < 0 || s >= tutorialStepCount()) kept = false;
            for (int e : step->requiredEvents)
                if (e < 0 || e >= kTutorialEventBits) kept = false;
            for (int e : step->forbiddenEvents)
                if (e < 0 || e >= kTutorialEventBits) kept = false;
        }
    }
    tutorialReset();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzVarnDef(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    gameDataClear();
    std::vector<CPackSource> members = fuzz::splitMembers(data, size, "data/gameScripts/Varns/fuzz.txt");
    // A member "@@ gameData.txt" is the server's game data, whose table 0
    // overrides the craft's fields.
    for (const CPackSource& m : members)
        if (strcasecmp(m.path.c_str(), "data/gameData.txt") == 0)
            gameDataParseText(reinterpret_cast<const char*>(m.bytes.data()), m.bytes.size());
    bool kept = true;
    if (fuzz::mountMembers(members)) {
        CVarnDef def;
        if (def.Load("Varns/fuzz.txt")) {
            // Whatever the file and the overrides say, no divisor ends at 0
            // or below.
            auto safe = [](float v) { return std::isfinite(v) && v > 0.0f; };
            const float divisors[] = {
                def.CameraTransitionTimeToAir, def.CameraTransitionTimeToGnd,
                def.TransportLinearDampCalcNominalHP, def.HealBeamEnergyUseNominalHP,
                def.HealAreaEnergyUseNominalHP, def.AirProjFireRate, def.GndProjFireRate,
                def.RespawnAnimSpeed, def.SafeCameraTransitionTimeToAir(), def.SafeCameraTransitionTimeToGnd(),
                def.SafeTransportLinearDampCalcNominalHP(), def.SafeHealBeamEnergyUseNominalHP(),
                def.SafeHealAreaEnergyUseNominalHP(), def.SafeAirProjFireRate(), def.SafeGndProjFireRate(),
                def.SafeRespawnAnimSpeed()};
            for (float v : divisors)
                if (!safe(v)) kept = false;
            for (int level = 0; level <= 16; ++level)
                if (!safe(def.SafeLvlRespawnTimeMult(level))) kept = false;
            for (float v : def.LvlRespawnTimeMult)
                if (!safe(v)) kept = false;
        }
    }
    gameDataClear();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzUnitTypeTable(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    std::vector<CPackSource> members =
        fuzz::splitMembers(data, size, "data/gameScripts/varnUnitTypeInfo.txt");
    bool kept = true;
    if (fuzz::mountMembers(members)) {
        loadUnitTypeTable();
        // Every stored type is found again by its own name and index, and
        // its derived rates and prices are numbers.
        for (int id = 0; id < unitTypeCount(); ++id) {
            const CUnitTypeInfo* type = unitTypeByIndex(id);
            if (type == nullptr) { kept = false; continue; }
            if (!std::isfinite(type->groundDamageRate) || !std::isfinite(type->airDamageRate) ||
                !std::isfinite(type->bestDamageRate) || !std::isfinite(type->GetBuildTime()))
                kept = false;
            (void)type->GetCost();
            (void)type->GetSaleCost(true);
            (void)unitTypeIdByName(type->name.c_str());
        }
        int total = 0;
        std::vector<int> list;
        collectAIAssaultTypes(20, total, list);
        collectAISecureTypes(20, total, list);
        collectAICaptureTypes(20, total, list);
        for (int id : list)
            if (unitTypeByIndex(id) == nullptr) kept = false;
    }
    unitTypeTableResetForTest();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzUnlockCatalogue(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    std::vector<CPackSource> members =
        fuzz::splitMembers(data, size, "data/gameScripts/varnUnlockInfo.txt");
    bool kept = true;
    if (fuzz::mountMembers(members)) {
        loadUnlockCatalogue();
        for (int i = 0; i < unlockCatalogueCount(); ++i) {
            const CUnlockInfo* item = unlockByIndex(i);
            if (item == nullptr) { kept = false; continue; }
            // The first item of a name is what a lookup by that name finds.
            const CUnlockInfo* found = unlockByNameAndKind(item->name.c_str(), item->kind);
            if (found == nullptr) kept = false;
            char text[64];
            item->RequirementText(text, sizeof text);
            if (std::memchr(text, 0, sizeof text) == nullptr) kept = false;
            (void)item->GetProperty(0, "");
        }
        UnlockList list;
        for (int kind = -1; kind < 12; ++kind) collectUnlocksOfKind(kind, list);
    }
    unlockCatalogueResetForTest();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzProjectileEffects(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    std::vector<CPackSource> members = fuzz::splitMembers(data, size, kProjectileEffectsFile);
    bool kept = true;
    if (fuzz::mountMembers(members)) {
        static const char* const kNames[] = {
            "None",          "Default",       "TankShell",       "TurretShell",          "ChainGunTurretShell",
            "FlakTurretShell", "ArmorCarShell", "LightInf",      "Missile",              "Rocket",
            "InfRocket",     "QuorvelMissle", "QuorvelBomb",     "QuorvelUnitBomb",      "QuorvelUnitBombJuly4th",
            "QuorvelUnitBombHalloween", "QuorvelSwordProj", "ShotDownMissile", "AegisShotDownMissile", "Artillery"};
        CValueMap* names = recordGetValueMap(kProjEffectValueMap, true);
        names->assign(std::begin(kNames), std::end(kNames));
        loadProjectileEffects();
        // One entry per name, and any index, in the table or not, answers
        // an entry.
        if (projEffectCount() != static_cast<int>(names->size())) kept = false;
        const CProjEffectDef& fallback = projEffectAt(kProjEffectDefault);
        for (int index = -2; index < projEffectCount() + 2; ++index) {
            const bool inTable = index >= 0 && index < projEffectCount();
            if (!inTable && &projEffectAt(index) != &fallback) kept = false;
        }
    }
    projEffectsResetForTest();
    recordScriptReset();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzCosmeticLine(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    // The main file holds one effect line per line; "@@" members can add
    // materials and, as text descriptions (".amfdesc", ".aafdesc"), models
    // and animations for the pets to find.
    std::vector<CPackSource> members = fuzz::splitMembers(data, size, "data/fuzz/effects.txt");
    for (CPackSource& m : members) {
        const bool model = m.path.size() > 8 && m.path.compare(m.path.size() - 8, 8, ".amfdesc") == 0;
        const bool anim  = m.path.size() > 8 && m.path.compare(m.path.size() - 8, 8, ".aafdesc") == 0;
        if (!model && !anim) continue;
        const std::string text(m.bytes.begin(), m.bytes.end());
        std::vector<uint8_t> bytes;
        std::string error;
        if (model ? amfWriteFromText(text, bytes, error) : aafWriteFromText(text, bytes, error)) {
            m.path.resize(m.path.size() - 4);
            m.bytes = std::move(bytes);
        }
    }
    bool kept = true;
    if (fuzz::mountMembers(members)) {
        const std::vector<uint8_t>& text = members.front().bytes;
        CPlayerCosmetics                        cosmetics;
        std::vector<std::unique_ptr<CFollower>> pets;
        const Vec3 craft = {1.0f, 2.0f, 3.0f};
        size_t lines = 0;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\n') continue;
            const std::string line(text.begin() + static_cast<long>(start), text.begin() + static_cast<long>(i));
            start = i + 1;
            ++lines;
            applyCosmeticLine(cosmetics, pets, lines % 2 == 0 ? 1 : 0, lines % 3 == 0 ? nullptr : &craft,
                              line.c_str());
        }
        if (cosmetics.shotColorCount < 0 || cosmetics.shotColorCount > kShotColorSlots) kept = false;
        if (pets.size() > lines) kept = false;
        for (const auto& pet : pets)
            if (pet->model == nullptr || pet->instance == nullptr || pet->materials.empty()) kept = false;
        pets.clear();
    }
    modelCacheResetForTest();
    animationCacheResetForTest();
    clearMaterialCache();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzUnitConfigLine(const uint8_t* data, size_t size) {
    // The lines a map or a "spawn" command gives a unit, one per input line,
    // applied in order to a unit built without a record. Whatever they say,
    // the unit's owner stays one of the eight slots its lists are kept by,
    // its order is an order or -1, and its counter is credited once.
    fuzz::resetConsole();
    bool kept = true;
    {
        CUnit unit(nullptr, matIdentity(), nullptr);
        size_t start = 0;
        for (size_t i = 0; i <= size; ++i) {
            if (i < size && data[i] != '\n') continue;
            CConsoleArgs args(std::string(reinterpret_cast<const char*>(data) + start, i - start));
            start = i + 1;
            unit.ApplyConfigCommand(&args);
            if (unit.TeamID < 0 || unit.TeamID > 7) kept = false;
            if (unit.order < -1 || unit.order > 5) kept = false;
        }
        GameMode = kGameModeSurvival;
        unit.CreditCounterSymbol();
        if (unit.counterSymbol != 0) kept = false;
        GameMode = kGameModeFreeForAll;
        unit.mount = nullptr;
    }
    fuzz::resetConsole();
    return kept;
}

namespace {

// The server tuning record keeps its guards whatever the text said: the
// divisor rows above 0, the buffering rows not below 0.
bool tuningRecordIsSound() {
    const CServerTuning& tuning = serverTuning();
    for (int row = 0; row < kTuningRowCount; ++row) {
        const int64_t value = tuning.Int64(static_cast<ETuningRow>(row));
        switch (kServerTuningRows[row].guard) {
        case ETuningGuard::positive:    if (value <= 0) return false; break;
        case ETuningGuard::notNegative: if (value < 0) return false; break;
        case ETuningGuard::none:        break;
        }
    }
    return true;
}

}  // namespace

bool fuzzGameDataMessage(const uint8_t* data, size_t size) {
    // A whole game-server message 23: the type byte, then the server's game
    // data text. Whatever arrives, the tables hold only whole rows, every
    // lookup answers, the tuning record keeps its guards, and the kept text
    // is the message's text or, when refused, what was kept before.
    serverGameDataResetForTest();
    onNetGameData(data, size);
    bool kept = true;
    for (int table = 0; table < kGameDataTableCount; ++table) {
        if (gameDataTableName(table) == nullptr) kept = false;
        const CGameDataTable& t = gameDataTable(table);
        if (t.rows.size() != t.rowKeys.size()) kept = false;
    }
    for (const CGameDataPair& pair : gameDataPairs()) (void)pair.value.size();
    int value = 0;
    (void)gameDataInt(value, nameHashNoCase("maxPowerMult"));
    if (!tuningRecordIsSound()) kept = false;
    const std::string& text = gameDataKeptText();
    if (size >= 1 && size - 1 <= kGameDataMaxText) {
        if (text.size() != size - 1 || std::memcmp(text.data(), data + 1, text.size()) != 0) kept = false;
    } else if (!text.empty()) {
        kept = false;
    }
    serverGameDataResetForTest();
    return kept;
}

bool fuzzReplayGameData(const uint8_t* data, size_t size) {
    // Block A of a replay as the fuzzer writes it (raw length, compressed
    // length, compressed bytes; the replay scrambles it on disk), inside an
    // otherwise sound replay. A replay whose game data is damaged is
    // refused whole and leaves the game data as it was; one that plays has
    // the recorded text, exactly its raw length, as the kept text.
    static const std::string sound = [] {
        // A replay of no game data and no ticks, from the recorder itself.
        serverGameDataResetForTest();
        char name[kReplayNameBuffer] = "arena";
        uint32_t flags = 0;
        float pre = 0.0f;
        std::string bytes;
        if (replayBegin(flags, false, name, sizeof name, pre, "")) {
            replayWriteTickEnd();
            bytes = replayLastGameBytes();
            replayClose();
        }
        return bytes;
    }();
    constexpr size_t kHeader = 9;                 // network byte, version, magic
    constexpr size_t kEmptyBlock = 4 + 8;         // two lengths and zlib's form of nothing
    if (sound.size() < kHeader + kEmptyBlock) return true;
    std::string file = sound.substr(0, kHeader);
    uint8_t counter = kReplayScrambleGameData;
    for (size_t i = 0; i < size; ++i) file.push_back(static_cast<char>(data[i] ^ counter++));
    file += sound.substr(kHeader + kEmptyBlock);
    if (!fuzz::writeScratchFile(replayFolder() + "replay001.replay", reinterpret_cast<const uint8_t*>(file.data()), file.size())) return true;

    serverGameDataResetForTest();
    const std::string before = "Units Cost\nScout 7\n";
    gameDataParseText(before.data(), before.size());
    char name[kReplayNameBuffer] = "replay001";
    uint32_t flags = 0;
    float pre = 0.0f;
    const bool plays = replayBegin(flags, true, name, sizeof name, pre, "");
    bool kept = true;
    const size_t raw = size >= 2 ? static_cast<size_t>(data[0] | (data[1] << 8)) : 0;
    if (plays) {
        if (raw != 0 && gameDataKeptText().size() != raw) kept = false;
        if (raw == 0 && !gameDataKeptText().empty()) kept = false;
    } else if (gameDataKeptText() != before) {
        kept = false;
    }
    if (!tuningRecordIsSound()) kept = false;
    replayClose();
    serverGameDataResetForTest();
    return kept;
}

// The version service's answer: whatever it holds, a parsed answer names
// two patches of 32 hexadecimal digits (never a path) and a port that is a
// port or none.
bool fuzzVersionAnswer(const uint8_t* data, size_t size) {
    SPatchVersionAnswer answer;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!patchParseVersionAnswer(text, 16890, answer))
        return true;
    auto isName = [](const std::string& name) {
        return name.size() == 32 && name.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    };
    return isName(answer.fullPatch) && isName(answer.dataPatch) && answer.port >= 0 && answer.port <= 65535;
}

// The network settings file: whatever it holds, every port stays a port
// and every limit stays above 0.
bool fuzzNetSettings(const uint8_t* data, size_t size) {
    CNetSettings settings;
    netSettingsApplyText(reinterpret_cast<const char*>(data), size, "fuzz", settings);
    auto isPort = [](int port) { return port > 0 && port <= 65535; };
    return isPort(settings.backendPort) && isPort(settings.connectionPort) && settings.bodyLimit > 0 &&
           settings.downloadLimit > 0;
}
