#include "game/match/simBench.h"

#include <cstdio>

#include "TavoEngine/core/loop/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoSettings.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"

bool simBenchPrepare(CGameApp& app, CGameSettings& settings, const std::string& dataFolder,
                     std::string& error) {
    settings.SetBaseFolder(dataFolder);
    if (!settings.Load()) {
        error = "cannot read the engine configuration from " + settings.BasePackPath();
        return false;
    }
    app.options.soundEnabled = false;
    app.GetVersionString();
    app.LoadData();
    if (gameDataRoot() == nullptr) {
        error = "the game data did not load";
        return false;
    }
    return true;
}

bool simBenchRun(CGameApp& app, const SSimBenchConfig& config, std::vector<uint32_t>& checksums,
                 std::string& error) {
    checksums.clear();
    const std::string line = "loadmap \"" + config.mapName + "\" " + config.loadOptions;
    consoleExecute(line.c_str());
    app.UpdatePendingMapLoad();
    if (!inGame || getCurrentMapName() != config.mapName) {
        error = "the map " + config.mapName + " did not load";
        return false;
    }
    for (int slot = 0; slot < config.computerPlayers && slot < playerCount(); ++slot) {
        if (playerExists(slot))
            app.MakePlayerAI(slot, playerAt(slot)->startPosition);
    }
    if (config.afterLoad)
        config.afterLoad();

    checksums.reserve(config.ticks > 0 ? static_cast<size_t>(config.ticks) : 0);
    for (int tick = 0; tick < config.ticks; ++tick) {
        const uint32_t before = stepCounter;
        app.Frame();
        if (stepCounter == before) {
            char text[64];
            std::snprintf(text, sizeof(text), "frame %d ran no tick", tick + 1);
            error = text;
            return false;
        }
        checksums.push_back(frameDriverState().sendValue);
    }
    return true;
}

bool simBenchWriteChecksums(const std::string& path, const std::vector<uint32_t>& checksums) {
    std::vector<uint8_t> text;
    text.reserve(checksums.size() * 9);
    for (const uint32_t value : checksums) {
        char line[16];
        const int n = std::snprintf(line, sizeof(line), "%08x\n", static_cast<unsigned>(value));
        text.insert(text.end(), line, line + n);
    }
    return writeDiskFileAtomic(path, text);
}

std::string simBenchDefaultOutput() {
    const std::string replay = replayFilePath();
    const std::string extension = ".replay";
    if (replay.size() > extension.size() &&
        replay.compare(replay.size() - extension.size(), extension.size(), extension) == 0)
        return replay.substr(0, replay.size() - extension.size()) + ".simBench.txt";
    osMakeFolders(replayFolder().c_str());
    return replayFolder() + "simBench.txt";
}
