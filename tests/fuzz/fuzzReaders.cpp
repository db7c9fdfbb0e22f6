/*
 * Pairs reader names with the functions that run them, in one constant table that the three
 * functions below only read. A caller either walks the rows from fuzzReaders() up to
 * fuzzReaderCount(), or picks one by name with findFuzzReader(), then calls the row's run with the
 * input bytes. Looking a row up needs no set-up; running one needs fuzzSetUp() first.
 */
#include "tests/fuzz/fuzzReaders.h"

#include <cstring>

namespace {

// The array takes its length from its rows, so count and lookup follow when a row is added. Keep
// names unique, since the search stops at the first match. All entries share one signature, so a
// name paired with the wrong function still compiles.
const CFuzzReader kReaders[] = {
    {"pack", fuzzPack},
    {"packDirectory", fuzzPackDirectory},
    {"navMesh", fuzzNavMesh},
    {"collisionMesh", fuzzCollisionMesh},
    {"model", fuzzModel},
    {"animation", fuzzAnimation},
    {"animScript", fuzzAnimScript},
    {"pfxLine", fuzzPfxLine},
    {"sampleMap", fuzzSampleMap},
    {"symbolFile", fuzzSymbolFile},
    {"replay", fuzzReplay},
    {"replayInfo", fuzzReplayInfo},
    {"playerCommand", fuzzPlayerCommand},
    {"level", fuzzLevel},
    {"recordScript", fuzzRecordScript},
    {"menuRecords", fuzzMenuRecords},
    {"particleRecords", fuzzParticleRecords},
    {"propertyFile", fuzzPropertyFile},
    {"stateController", fuzzStateController},
    {"menuCmd", fuzzMenuCmd},
    {"menuFile", fuzzMenuFile},
    {"menuAutoSizers", fuzzMenuAutoSizers},
    {"menuTextField", fuzzMenuTextField},
    {"tutorial", fuzzTutorial},
    {"varnDef", fuzzVarnDef},
    {"unitTypeTable", fuzzUnitTypeTable},
    {"unlockCatalogue", fuzzUnlockCatalogue},
    {"projectileEffects", fuzzProjectileEffects},
    {"cosmeticLine", fuzzCosmeticLine},
    {"unitConfigLine", fuzzUnitConfigLine},
    {"remoteLine", fuzzRemoteLine},
    {"netSettings", fuzzNetSettings},
    {"versionAnswer", fuzzVersionAnswer},
    {"gameDataMessage", fuzzGameDataMessage},
    {"replayGameData", fuzzReplayGameData},
    {"shaderContainer", fuzzShaderContainer},
    {"textureDesc", fuzzTextureDesc},
    {"dds", fuzzDds},
    {"soundSample", fuzzSoundSample},
    {"soundDefs", fuzzSoundDefs},
    {"mixerSettings", fuzzMixerSettings},
    {"material", fuzzMaterial},
    {"decalTypes", fuzzDecalTypes},
    {"fontFile", fuzzFontFile},
    {"textLayout", fuzzTextLayout},
    {"localizationTable", fuzzLocalizationTable},
    {"textureSource", fuzzTextureSource},
    {"fontSource", fuzzFontSource},
    {"keyBindings", fuzzKeyBindings},
    {"savedBindings", fuzzSavedBindings},
    {"controllerBindings", fuzzControllerBindings},
    {"httpRequest", fuzzHttpRequest},
    {"patch", fuzzPatch},
    {"netCutter", fuzzNetCutter},
    {"httpResponse", fuzzHttpResponse},
    {"factionAnswer", fuzzFactionAnswer},
    {"oauthRequest", fuzzOauthRequest},
    {"backendReceive", fuzzBackendReceive},
    {"loginAnswer", fuzzLoginAnswer},
    {"accountData", fuzzAccountData},
    {"jsonDocument", fuzzJsonDocument},
    {"textPage", fuzzTextPage},
    {"newsDownload", fuzzNewsDownload},
    {"friendsList", fuzzFriendsList},
    {"socialLines", fuzzSocialLines},
    {"roomList", fuzzRoomList},
    {"roomPilotChoices", fuzzRoomPilotChoices},
    {"matchingAnswers", fuzzMatchingAnswers},
    {"matchingLines", fuzzMatchingLines},
    {"serverList", fuzzServerList},
    {"serverPings", fuzzServerPings},
    {"storeAnswer", fuzzStoreAnswer},
    {"persistedStats", fuzzPersistedStats},
    {"matchRewards", fuzzMatchRewards},
    {"questsFile", fuzzQuestsFile},
    {"purchaseData", fuzzPurchaseData},
    {"walletLines", fuzzWalletLines},
    {"lobbyFrame", fuzzLobbyFrame},
    {"netPump", fuzzNetPump},
    {"gameServerPackets", fuzzGameServerPackets},
    {"relayPacket", fuzzRelayPacket},
};

}  // namespace

// No end marker closes the table, so a walk must be bounded by fuzzReaderCount().
const CFuzzReader* fuzzReaders() { return kReaders; }

// Whole size over row size: three rows of 16 bytes give 48 / 16 = 3. This works on the array
// itself, not on the pointer fuzzReaders() returns.
int fuzzReaderCount() { return static_cast<int>(sizeof kReaders / sizeof kReaders[0]); }

// The match is exact and case-sensitive: "pack" does not find "packDirectory", nor "navmesh"
// "navMesh". The result points into the table, so callers never free it.
const CFuzzReader* findFuzzReader(const char* name) {
    // The loop variable must stay a reference, because its address is returned; a copy's address
    // would dangle.
    for (const CFuzzReader& r : kReaders)
        if (name != nullptr && std::strcmp(r.name, name) == 0) return &r;
    // A null name also ends here, as the test before strcmp rejects it for each row.
    return nullptr;
}
