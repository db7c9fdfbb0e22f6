// The game's sound data: the console lines the sound definitions run are
// presentation commands only, every sound the game's code and data ask for
// has its sample among the generated files, and the mixer settings use the
// keys the mixer reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/sound/tavoSoundSample.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The commands a sound may run when it plays: what changes only what is
// seen and heard (camera shake and rumble, post effects, particles,
// decals, props, animations, sounds, lighting, log lines). Anything that
// changes the match, the menus, bindings or files is not among them.
const std::set<std::string>& presentationCommands() {
    static const std::set<std::string> names = [] {
        std::set<std::string> s;
        for (const char* n : {"camShake", "rumble", "gfx", "pfx", "decals", "mdlProp", "anim", "addAnim",
                              "addUIAnim", "stopAnim", "playSound", "playSoundForPlayer", "announce", "music",
                              "alienfx", "echo", "log"})
            s.insert(lower(n));
        return s;
    }();
    return names;
}

struct TriggerLine {
    std::string where;     // file:line
    std::string command;   // the console line the sound runs
};

// Every "TriggerCmd" of a definition text, read as the game reads it.
std::vector<TriggerLine> triggerLines(const std::string& text, const std::string& file) {
    std::vector<TriggerLine> out;
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    while (script.NextLine()) {
        if (script.args.ArgIs(0, "TriggerCmd") && script.args.HasArgs(2))
            out.push_back({file + ":" + std::to_string(script.lineNumber), script.args.Arg(1)});
    }
    return out;
}

// "" when the line runs a presentation command, else why not.
std::string refusal(const std::string& line) {
    CConsoleArgs args(line);
    if (!args.HasArgs(1)) return "empty command";
    const std::string word = lower(args.Arg(0));
    if (presentationCommands().count(word) == 0) return "\"" + std::string(args.Arg(0)) + "\" is not a presentation command";
    return "";
}

fs::path generatedSounds() {
    return fs::path(QUORVEL_BINARY_DIR) / "generated" / "data" / "sounds";
}

// What the definition file gives a name: the sample files it may play and
// its flags (inherited ones included).
struct Definitions {
    std::map<std::string, std::vector<std::string>> waves;   // by lower-case name
    std::map<std::string, std::set<std::string>>    flags;   // lower-case flag names

    explicit Definitions(const std::string& text) {
        CScriptFile script;
        script.OpenBuffer(text.data(), static_cast<int>(text.size()));
        while (script.NextLine()) {
            if (!script.args.ArgIs(0, "audio") || !script.args.HasArgs(3)) continue;
            const std::string name = script.args.Arg(1);
            std::vector<std::string> files = {name};
            std::set<std::string> own;
            bool inAssets = false;
            while (script.NextLine() && !(script.args.EndsWithCloseBrace() && !inAssets)) {
                if (script.args.ArgIs(0, "assets")) {
                    inAssets = true;
                    files.clear();
                } else if (inAssets && script.args.EndsWithCloseBrace()) {
                    inAssets = false;
                } else if (inAssets && script.args.ArgIs(0, "wave") && script.args.HasArgs(2)) {
                    files.push_back(script.args.Arg(1));
                } else if (script.args.ArgIs(0, "inherit") && script.args.HasArgs(2)) {
                    const auto parent = flags.find(lower(script.args.Arg(1)));
                    if (parent != flags.end()) own.insert(parent->second.begin(), parent->second.end());
                } else if (script.args.ArgIs(0, "Flag") && script.args.HasArgs(2)) {
                    own.insert(lower(script.args.Arg(1)));
                }
            }
            waves[lower(name)] = files;
            flags[lower(name)] = own;
        }
    }

    // The files a play of the name may load: its definition's, else the
    // name itself.
    std::vector<std::string> FilesOf(const std::string& name) const {
        const auto it = waves.find(lower(name));
        return it != waves.end() ? it->second : std::vector<std::string>{name};
    }

    bool HasFlag(const std::string& name, const char* flag) const {
        const auto it = flags.find(lower(name));
        return it != flags.end() && it->second.count(lower(flag)) != 0;
    }
};

// A sample loads when the file exists, or for a ".wav" name the ".ogg"
// beside it.
bool sampleExists(const std::string& file) {
    const fs::path dir = generatedSounds() / "WAV";
    if (fs::exists(dir / file)) return true;
    if (file.size() > 4 && lower(file.substr(file.size() - 4)) == ".wav")
        return fs::exists(dir / (file.substr(0, file.size() - 3) + "ogg"));
    return false;
}

// The values of "key = value" lines whose key is one of `keys` (or ends in
// "Sounds"), split at commas and blanks.
std::vector<std::string> soundValues(const std::string& text, const std::set<std::string>& keys) {
    std::vector<std::string> out;
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    while (script.NextLine()) {
        const CConsoleArgs& a = script.args;
        if (!a.HasArgs(3) || std::string(a.Arg(1)) != "=") continue;
        const std::string key = a.Arg(0);
        const bool named = keys.count(key) != 0 ||
                           (key.size() > 6 && key.compare(key.size() - 6, 6, "Sounds") == 0) ||
                           key.find("Sounds_") != std::string::npos;
        if (!named) continue;
        for (int i = 2; i < a.tokenCount; ++i)
            out.push_back(a.Arg(i));
    }
    return out;
}

// The second token of every line whose first token is one of `keys`.
std::vector<std::string> secondTokens(const std::string& text, const std::set<std::string>& keys, int at = 1) {
    std::vector<std::string> out;
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    while (script.NextLine()) {
        for (const std::string& key : keys) {
            if (script.args.ArgIs(at - 1, key.c_str()) && script.args.HasArgs(at + 1)) {
                CConsoleArgs list(script.args.Arg(at));
                for (int i = 0; i < list.tokenCount; ++i)
                    out.push_back(list.Arg(i));
            }
        }
    }
    return out;
}


// What the console lines of a text make heard: sounds ("playSound <name>",
// "playSoundForPlayer <player> <name>", "announce <name>") and music tracks
// ("music start|toggle <track>"). A line counts on its own and through
// every token that is itself a console line (the quoted lines of state
// controllers, menu scripts and trigger commands).
struct Heard {
    std::vector<std::string> sounds;
    std::vector<std::string> announced;   // also in `sounds`
    std::vector<std::string> tracks;

    void Line(const std::string& line) {
        CConsoleArgs a(line);
        if (a.ArgIs(0, "playSound") && a.HasArgs(2)) {
            sounds.push_back(a.Arg(1));
        } else if (a.ArgIs(0, "playSoundForPlayer") && a.HasArgs(3)) {
            sounds.push_back(a.Arg(2));
        } else if (a.ArgIs(0, "announce") && a.HasArgs(2)) {
            sounds.push_back(a.Arg(1));
            announced.push_back(a.Arg(1));
        } else if (a.ArgIs(0, "music") && (a.ArgIs(1, "start") || a.ArgIs(1, "toggle")) && a.HasArgs(3)) {
            tracks.push_back(a.Arg(2));
        }
    }

    void Text(const std::string& text) {
        CScriptFile script;
        script.OpenBuffer(text.data(), static_cast<int>(text.size()));
        while (script.NextLine()) {
            Line(script.args.rawLine);
            for (int i = 0; i < script.args.tokenCount; ++i)
                if (std::string(script.args.Arg(i)).find(' ') != std::string::npos) Line(script.args.Arg(i));
        }
    }
};

// The names the game's code asks for in string literals: the sound calls,
// the refusal and announcement helpers, constants named like sounds, the
// default destroy sound, and console lines built in code.
std::vector<std::string> soundNamesInCode(const std::string& code) {
    static const std::regex patterns[] = {
        std::regex(R"((?:getSound|getRandomSound|playNamedSoundAt|Announce)\(\s*"([^"]+)\")"),
        std::regex(R"(refuse\(\s*\w+\s*,\s*"([^"]+)\")"),
        std::regex(R"(\bk\w*Sound\w*\s*=\s*"([^"]+)\")"),
        std::regex(R"(DestroySounds\"?\s*[=,]\s*"([^"]+)\")"),
        std::regex(R"("(?:playSound|announce) ([$\w.]+)["\s])"),
        std::regex(R"("playSoundForPlayer %d ([$\w.]+)["\s])"),
    };
    std::vector<std::string> out;
    for (const std::regex& pattern : patterns)
        for (std::sregex_iterator it(code.begin(), code.end(), pattern), end; it != end; ++it)
            out.push_back((*it)[1].str());
    return out;
}

// "sym init|set <name> <value>" of the console scripts, for names given as
// "$<name>".
std::map<std::string, std::string> scriptSymbols() {
    std::map<std::string, std::string> out;
    const fs::path folder = fs::path(QUORVEL_SOURCE_DIR) / "data" / "gameScripts" / "console";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string text = test_packs::readTextFile(entry.path());
        CScriptFile script;
        script.OpenBuffer(text.data(), static_cast<int>(text.size()));
        while (script.NextLine()) {
            const CConsoleArgs& a = script.args;
            if (a.ArgIs(0, "sym") && (a.ArgIs(1, "init") || a.ArgIs(1, "set")) && a.HasArgs(4))
                out.emplace(a.Arg(2), a.Arg(3));
        }
    }
    return out;
}

// Every file of the data tree with one of the extensions.
std::vector<fs::path> dataFiles(const std::set<std::string>& extensions) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "data"))
        if (entry.is_regular_file() && extensions.count(entry.path().extension().string()))
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(SoundData, TheCommandCheckRefusesWhatIsNotPresentation) {
    struct Case { const char* line; bool allowed; };
    const Case cases[] = {
        {"camShake 40 0.3 0.5", true},
        {"CAMSHAKE 1 1 1", true},
        {"gfx lerp blur 0.6 0 1.5", true},
        {"pfx worldspawn Sparks", true},
        {"exec cheats.txt", false},
        {"loadmap Arena.lvl", false},
        {"sym set C_BINDING 3", false},
        {"inputBinding clear", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.line).empty(), c.allowed) << c.line;

    const std::string fixture =
        "audio Boom {\n"
        "    TriggerCmd \"camShake 10 1 1\"   // shakes\n"
        "    // TriggerCmd \"exec hidden.txt\"\n"
        "    triggercmd \"exec cheats.txt\"\n"
        "}\n";
    const std::vector<TriggerLine> lines = triggerLines(fixture, "fixture");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].where, "fixture:2");
    EXPECT_TRUE(refusal(lines[0].command).empty());
    EXPECT_EQ(lines[1].where, "fixture:4");
    EXPECT_FALSE(refusal(lines[1].command).empty());
}

TEST(SoundData, EveryTriggerCommandOfTheGameDataIsAPresentationCommand) {
    const fs::path data = fs::path(QUORVEL_SOURCE_DIR) / "data";
    std::vector<TriggerLine> all;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        const std::string text = test_packs::readTextFile(entry.path());
        if (lower(text).find("triggercmd") == std::string::npos) continue;
        const std::vector<TriggerLine> lines =
            triggerLines(text, fs::relative(entry.path(), QUORVEL_SOURCE_DIR).generic_string());
        all.insert(all.end(), lines.begin(), lines.end());
    }
    ASSERT_FALSE(all.empty()) << "the game's sound definitions run no command at all: the scan found nothing";
    for (const TriggerLine& line : all)
        EXPECT_EQ(refusal(line.command), "") << line.where << ": " << line.command;
}

TEST(SoundData, TheWalkersFindTheNamesWhereverTheyStand) {
    Heard heard;
    heard.Text("State OutpostLost {\n"
               "    Do [immediate] \"announce OutpostLost\"\n"
               "    Do 2 \"playSound Boom 1 2 3\"\n"
               "}\n"
               "Script OnLoadMap {\n"
               "\tcmd \"music start MatchTheme\"\n"
               "}\n"
               "music toggle MenuTheme\n"
               "music stop\n"
               "playSoundForPlayer 0 $UIBuildComplete\n"
               "// announce Commented\n");
    EXPECT_EQ(heard.sounds, (std::vector<std::string>{"OutpostLost", "Boom", "$UIBuildComplete"}));
    EXPECT_EQ(heard.announced, std::vector<std::string>{"OutpostLost"});
    EXPECT_EQ(heard.tracks, (std::vector<std::string>{"MatchTheme", "MenuTheme"}));

    struct Case { const char* code; std::vector<std::string> names; };
    const Case cases[] = {
        {"playSound3D(getSound(\"MeleeImpact\"), at);", {"MeleeImpact"}},
        {"getRandomSound(\"A B\")", {"A B"}},
        {"refuse(player, \"UIBadSelection.wav\");", {"UIBadSelection.wav"}},
        {"const char* const kBuildingSound = \"Hum.wav\";", {"Hum.wav"}},
        {"keys.Text(\"DestroySounds\", \"DestroyDefault.wav\")", {"DestroyDefault.wav"}},
        {"std::string DestroySounds = \"DestroyDefault.wav\";", {"DestroyDefault.wav"}},
        {"if (first) Announce(\"FirstBlood\");", {"FirstBlood"}},
        {"runIndexed(\"playSoundForPlayer %d $UIBuildComplete\", i);", {"$UIBuildComplete"}},
        {"consoleQueue(\"announce Victory\");", {"Victory"}},
        {"getSound(name); kSlot = 3;", {}},
        {"// the console line \"announce <name>\"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundNamesInCode(c.code), c.names) << c.code;
}

TEST(SoundData, EverySoundTheGameAsksForHasItsSample) {
    const Definitions defs(test_packs::sourceText("data/sounds/audioWrappers.txt"));
    ASSERT_TRUE(defs.waves.count("default")) << "the definitions need a \"default\" entry";
    const std::map<std::string, std::string> symbols = scriptSymbols();

    std::map<std::string, std::string> asked;   // name -> who asks
    auto ask = [&](const std::vector<std::string>& names, const std::string& who) {
        for (std::string n : names) {
            if (!n.empty() && n[0] == '$') {
                const auto it = symbols.find(n.substr(1));
                EXPECT_NE(it, symbols.end()) << who << " names " << n << ", a symbol no console script sets";
                if (it == symbols.end()) continue;
                n = it->second;
            }
            CConsoleArgs list(n);   // a list picks one of its names
            for (int i = 0; i < list.tokenCount; ++i)
                asked[list.Arg(i)] = who;
        }
    };

    // Named by the game's code.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "game")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        ask(soundNamesInCode(test_packs::readTextFile(entry.path())),
            fs::relative(entry.path(), QUORVEL_SOURCE_DIR).generic_string());
    }

    // Named by the game's data: the craft's keys, the projectile effects,
    // the world objects' sound keys, the state controllers' sound data and
    // every console line that plays, announces or starts music.
    const std::string fighter = "data/gameScripts/Varns/Shared/FighterSounds.txt";
    ask(soundValues(test_packs::sourceText(fighter),
                    {"AirAudioLoop1", "AirAudioLoop2", "AirAudioLoop3", "AirAudioHardTurn", "PickupUnit", "DeployUnit",
                     "PickupUnitInfantry", "DeployUnitInfantry", "PickupUnitHeavy", "DeployUnitHeavy"}),
        fighter);
    const std::string effects = "data/gameScripts/ProjectileEffects.txt";
    ask(secondTokens(test_packs::sourceText(effects), {"targetImpactSound", "envImpactSound"}), effects);

    const std::set<std::string> objectKeys = {"ShotFireSounds", "MissileFireSounds", "DestroySounds"};
    Heard heard;   // every console line of the data
    for (const fs::path& path : dataFiles({".txt", ".lvl"})) {
        const std::string who = fs::relative(path, QUORVEL_SOURCE_DIR).generic_string();
        if (who.rfind("data/sounds/", 0) == 0) continue;
        const std::string text = test_packs::readTextFile(path);
        CScriptFile script;
        script.OpenBuffer(text.data(), static_cast<int>(text.size()));
        while (script.NextLine()) {
            const CConsoleArgs& a = script.args;
            if (a.ArgIs(0, "set")) {   // "set <key> <value> [<key> <value>]..."
                for (int i = 1; i + 1 < a.tokenCount; i += 2)
                    if (objectKeys.count(a.Arg(i))) ask({a.Arg(i + 1)}, who);
            } else if (a.ArgIs(0, "Data") && a.ArgIs(1, "string") && a.HasArgs(4)) {
                const std::string key = lower(a.Arg(2));
                if (key.find("sound") != std::string::npos || key.find("audio") != std::string::npos)
                    ask({a.Arg(3)}, who);
            }
        }
        Heard here;
        here.Text(text);
        ask(here.sounds, who);
        heard.announced.insert(heard.announced.end(), here.announced.begin(), here.announced.end());
        heard.tracks.insert(heard.tracks.end(), here.tracks.begin(), here.tracks.end());
    }

    // The walk reached each place the game names sounds in.
    for (const char* expected :
         {"Fighter_EngineLow", "Fighter_StepR2", "Proj_BlastSpooky", "FortDestroyed2.wav", "Fighter_Repair",
          "UIBadSelection.wav", "AmbientFortBuilding.wav", "DestroyDefault.wav", "MeleeImpact", "UIBuildComplete",
          "Godlike", "Unit_TankFire", "Unit_MissileLaunch", "Unit_Repair", "MatchStart", "OutpostCaptured",
          "BaseUnderAttack", "Victory", "Defeat"})
        EXPECT_TRUE(asked.count(expected)) << expected << " was not found where the game names it";

    for (const auto& [name, who] : asked) {
        for (const std::string& file : defs.FilesOf(name))
            EXPECT_TRUE(sampleExists(file)) << name << " (asked for by " << who << ") plays " << file
                                            << ", which the build does not generate";
    }

    // What is announced plays at the announcer's volume.
    for (const std::string& name : heard.announced)
        EXPECT_TRUE(defs.HasFlag(name, "Announcer")) << "\"announce " << name << "\" is not an announcer sound";

    // Every track a line starts is generated, under a plain file name.
    std::set<std::string> tracks(heard.tracks.begin(), heard.tracks.end());
    for (const char* expected : {"MatchTheme", "MenuTheme"})
        EXPECT_TRUE(tracks.count(expected)) << "no data line starts the track " << expected;
    for (const std::string& track : tracks) {
        EXPECT_EQ(track.find_first_of("/\\."), std::string::npos) << track << " is not a plain track name";
        EXPECT_TRUE(fs::exists(generatedSounds() / "music" / (track + ".ogg")))
            << "\"music start " << track << "\": the build generates no such track";
    }
}

TEST(SoundData, MixerSettingsUseTheKeysTheMixerReads) {
    // The keys as the mixer spells them ("Mutliplier" included); a key spelt
    // any other way would be skipped without a word.
    struct Key { const char* name; int lo, hi; };
    const Key keys[] = {
        {"sfxGainPremultiplier", 0, 100}, {"compressorThreshold1", 0, 100}, {"compressorThreshold2", 0, 100},
        {"compressorMutliplier1", 0, 100}, {"compressorMutliplier2", 0, 100}, {"compressorAttack", 0, 10000},
        {"compressorRelease", 0, 10000},
    };
    const std::string text = test_packs::sourceText("data/sounds/effects.txt");
    ASSERT_FALSE(text.empty());
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    while (script.NextLine()) {
        const CConsoleArgs& a = script.args;
        const Key* known = nullptr;
        for (const Key& k : keys)
            if (a.ArgIs(0, k.name)) known = &k;
        ASSERT_NE(known, nullptr) << "line " << script.lineNumber << ": \"" << a.Arg(0) << "\" is not a mixer key";
        ASSERT_TRUE(a.NumArgsIs(2) && a.ArgIsInt(1, 0)) << "line " << script.lineNumber << " needs one integer";
        EXPECT_GE(a.ArgInt(1), known->lo) << known->name;
        EXPECT_LE(a.ArgInt(1), known->hi) << known->name;
    }
}

// Every generated sample and the music track decode through the game's own
// readers: one or two channels and at least one frame.
TEST(SoundData, EveryGeneratedSoundDecodesThroughTheSampleReaders) {
    int files = 0;
    for (const char* folder : {"WAV", "music"}) {
        for (const auto& entry : fs::recursive_directory_iterator(generatedSounds() / folder)) {
            if (!entry.is_regular_file()) continue;
            const fs::path& path = entry.path();
            SCOPED_TRACE(path.string());
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            CDecodedSound sound;
            std::string   error;
            const bool ogg = lower(path.extension().string()) == ".ogg";
            const bool ok  = ogg ? decodeOggSample(bytes.data(), bytes.size(), sound, error)
                                 : readWaveSample(bytes.data(), bytes.size(), sound, error);
            EXPECT_TRUE(ok) << error;
            EXPECT_TRUE(sound.channels == 1 || sound.channels == 2);
            EXPECT_GT(sound.frameCount, 0);
            ++files;
        }
    }
    EXPECT_GT(files, 0) << "no generated sounds under " << generatedSounds();
}
