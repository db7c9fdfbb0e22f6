#pragma once
// The readers of outside data, as the fuzz targets and the fixture test
// drive them.
//
// Packs, maps, replays and scripts reach the program from patches, shared
// files and peers, so every reader of them must take any bytes at all: it
// refuses what is damaged, with a message, and never crashes, hangs or
// lets a value escape its checks. Each entry below feeds one input to one
// real reader the way the program gets such data: a binary file through a
// scratch file or a pack mounted from the scratch folder, a text file
// (with the files it includes) through a pack, a network record as the
// message loop hands it over, a console line with its remote origin.
//
// An entry answers true when the reader kept its contract, false when the
// entry saw it broken (a remote line ran a command off its origin's list, a
// height map answered a height that is not finite, a decoded record that
// does not encode back to its bytes...). A crash, a hang or a sanitizer
// report is a broken contract as well; the fuzz targets leave those to
// the fuzzer.
//
// Inputs of the text readers may hold several files: the input up to the
// first line "@@ <path>" is the reader's main file, and each such line
// starts one more file, named "data/" + <path> in the pack
// ("@@ levels/SimpleProps.lvl" is "data/levels/SimpleProps.lvl").
//
// Everything an entry writes goes below "fuzz-scratch-<pid>/" in the
// folder the process started in (a build folder), or in the folder the
// environment variable QUORVEL_FUZZ_SCRATCH names; never into the sources.
// The game's own data tree is packed once into that folder and mounted
// first, so a file the input names that the data tree holds is the game's
// own (records, physics tables, prefabs, navigation settings).
//
// Main thread only; one process drives one reader at a time.

#include <cstddef>
#include <cstdint>
#include <string>

using FuzzReaderFn = bool (*)(const uint8_t* data, size_t size);

struct CFuzzReader {
    const char*  name;     // the fuzz target's name and the fixture folder's name
    FuzzReaderFn run;
};

// Every reader, in a fixed order.
const CFuzzReader* fuzzReaders();
int                fuzzReaderCount();
const CFuzzReader* findFuzzReader(const char* name);   // null when none is named so

// Once per process, before the first entry: the scratch folder (made the
// working folder), the packed data tree, quiet defaults. The source tree's
// root is where "data/" is read from.
void               fuzzSetUp(const char* sourceRoot);
const std::string& fuzzScratchFolder();

// The entries (the same functions as the table's).
bool fuzzPack(const uint8_t* data, size_t size);
bool fuzzPackDirectory(const uint8_t* data, size_t size);
bool fuzzNavMesh(const uint8_t* data, size_t size);
bool fuzzCollisionMesh(const uint8_t* data, size_t size);
bool fuzzModel(const uint8_t* data, size_t size);        // ".amf" through the model cache
bool fuzzAnimation(const uint8_t* data, size_t size);    // ".aaf" through the animation cache, played
bool fuzzAnimScript(const uint8_t* data, size_t size);   // an animation script, started and run
bool fuzzPfxLine(const uint8_t* data, size_t size);      // "pfx" lines on a rigged placed object
bool fuzzSampleMap(const uint8_t* data, size_t size);
bool fuzzSymbolFile(const uint8_t* data, size_t size);
bool fuzzReplay(const uint8_t* data, size_t size);
bool fuzzReplayInfo(const uint8_t* data, size_t size);
bool fuzzPlayerCommand(const uint8_t* data, size_t size);
bool fuzzLevel(const uint8_t* data, size_t size);
bool fuzzRecordScript(const uint8_t* data, size_t size);
bool fuzzMenuRecords(const uint8_t* data, size_t size);     // a MenuObject record file, every record built
bool fuzzParticleRecords(const uint8_t* data, size_t size);
bool fuzzPropertyFile(const uint8_t* data, size_t size);
bool fuzzStateController(const uint8_t* data, size_t size);
bool fuzzMenuCmd(const uint8_t* data, size_t size);
bool fuzzMenuFile(const uint8_t* data, size_t size);        // a menu file loaded, updated and unloaded
bool fuzzMenuAutoSizers(const uint8_t* data, size_t size);  // the auto-sizer file read and applied
bool fuzzMenuTextField(const uint8_t* data, size_t size);   // typed and pasted text in a text field
bool fuzzTutorial(const uint8_t* data, size_t size);
bool fuzzVarnDef(const uint8_t* data, size_t size);
bool fuzzUnitTypeTable(const uint8_t* data, size_t size);
bool fuzzUnlockCatalogue(const uint8_t* data, size_t size);
bool fuzzProjectileEffects(const uint8_t* data, size_t size);
bool fuzzCosmeticLine(const uint8_t* data, size_t size);
bool fuzzUnitConfigLine(const uint8_t* data, size_t size);   // a unit's configuration lines
bool fuzzRemoteLine(const uint8_t* data, size_t size);
bool fuzzNetSettings(const uint8_t* data, size_t size);
bool fuzzVersionAnswer(const uint8_t* data, size_t size);     // the version service's answer
bool fuzzGameDataMessage(const uint8_t* data, size_t size);
bool fuzzReplayGameData(const uint8_t* data, size_t size);   // block A of a replay: the game data it recorded
bool fuzzShaderContainer(const uint8_t* data, size_t size);
bool fuzzTextureDesc(const uint8_t* data, size_t size);
bool fuzzDds(const uint8_t* data, size_t size);          // DDS texture files
bool fuzzSoundSample(const uint8_t* data, size_t size);   // RIFF WAVE and Ogg Vorbis sample files
bool fuzzSoundDefs(const uint8_t* data, size_t size);     // the sound definition file and its samples
bool fuzzMixerSettings(const uint8_t* data, size_t size);   // the mixer's settings file
bool fuzzMaterial(const uint8_t* data, size_t size);        // a material file, read, reloaded and bound
bool fuzzDecalTypes(const uint8_t* data, size_t size);      // the decal types file, its decals placed and drawn
bool fuzzFontFile(const uint8_t* data, size_t size);        // ".fnt" font files and their pages
bool fuzzTextLayout(const uint8_t* data, size_t size);      // marked-up texts measured and wrapped
bool fuzzLocalizationTable(const uint8_t* data, size_t size);   // a localisation table file into the table
bool fuzzTextureSource(const uint8_t* data, size_t size);   // the texture generator's descriptions
bool fuzzFontSource(const uint8_t* data, size_t size);      // the font generator's descriptions
bool fuzzKeyBindings(const uint8_t* data, size_t size);     // the key binding files
bool fuzzSavedBindings(const uint8_t* data, size_t size);   // the saved key bindings (JSON)
bool fuzzControllerBindings(const uint8_t* data, size_t size);   // the controller bindings and their includes
bool fuzzHttpRequest(const uint8_t* data, size_t size);       // what a client sends the HTTP file server peer
bool fuzzPatch(const uint8_t* data, size_t size);             // a patch archive applied to a scratch installation
bool fuzzHttpResponse(const uint8_t* data, size_t size);      // an HTTP answer, whole and in pieces
bool fuzzFactionAnswer(const uint8_t* data, size_t size);     // the faction-creation answer into the player's notice
bool fuzzOauthRequest(const uint8_t* data, size_t size);      // the browser log-in server's paths and queries
bool fuzzBackendReceive(const uint8_t* data, size_t size);    // the backend connection's stream, in pieces
bool fuzzNetCutter(const uint8_t* data, size_t size);         // a peer's byte stream through the receive ring's cutters
bool fuzzLoginAnswer(const uint8_t* data, size_t size);       // a log-in answer and its follow-up posts
bool fuzzAccountData(const uint8_t* data, size_t size);       // the account's loadouts and settings (JSON) into symbols
bool fuzzJsonDocument(const uint8_t* data, size_t size);      // a backend's JSON answer built into a document
bool fuzzTextPage(const uint8_t* data, size_t size);          // a FAQ or patch-notes text from the backend
bool fuzzNewsDownload(const uint8_t* data, size_t size);      // a downloaded news page's lines
bool fuzzFriendsList(const uint8_t* data, size_t size);       // the friends list answer
bool fuzzSocialLines(const uint8_t* data, size_t size);       // friends and party lines the backend pushes
bool fuzzRoomList(const uint8_t* data, size_t size);          // the room list answer into the lists and their pages
bool fuzzRoomPilotChoices(const uint8_t* data, size_t size);  // the room's pilot choices split into pilot and item
bool fuzzMatchingAnswers(const uint8_t* data, size_t size);   // the match-making queue's answers
bool fuzzMatchingLines(const uint8_t* data, size_t size);     // "matching" lines the backend pushes
bool fuzzServerList(const uint8_t* data, size_t size);        // the server list answer and the ping run over it
bool fuzzServerPings(const uint8_t* data, size_t size);       // the backend's ping judgement into the location symbols
bool fuzzStoreAnswer(const uint8_t* data, size_t size);       // the store answer and each of its category readers
bool fuzzPersistedStats(const uint8_t* data, size_t size);    // the lifetime stats of a "wallet" line
bool fuzzMatchRewards(const uint8_t* data, size_t size);      // a match's rewards of a "wallet" line
bool fuzzQuestsFile(const uint8_t* data, size_t size);        // a quests text listed, shown and evaluated
bool fuzzPurchaseData(const uint8_t* data, size_t size);      // a payment provider's purchase-data answer
bool fuzzWalletLines(const uint8_t* data, size_t size);       // "wallet" lines the backend sends
bool fuzzLobbyFrame(const uint8_t* data, size_t size);        // a game server's lines read by the lobby's frame
bool fuzzNetPump(const uint8_t* data, size_t size);           // server and local packets through the network pump's handler table
bool fuzzGameServerPackets(const uint8_t* data, size_t size); // the game server's packets of every handled type, in any match state
bool fuzzRelayPacket(const uint8_t* data, size_t size);       // what clients send the lockstep relay peer, through its packet handling
