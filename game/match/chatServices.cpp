/*
 * Turns chat text into clickable references, acts on clicks on them, and runs the slash commands
 * typed into the chat. Text on its way to display goes through decorateChatText, which strips,
 * masks and then tags it from one constant title table. A click comes back through
 * openChatReference, which tries the catalogue kinds first and then the fixed kinds, and ends in a
 * queued console line, a dialog, a browser page or a backend post. Typed text enters through
 * handleChatCommand or sendLobbyChat, and both refuse a line holding a mask word before they act
 * on it. No state is kept here beyond constant tables; catalogue names and popular look-ups pass
 * through console symbols.
 */
#include "game/match/chatServices.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoRichTextLink.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/replayStream.h"
#include "game/online/friends.h"
#include "game/online/matching.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"
#include "game/units/unlockCatalogue.h"
#include "game/units/unitTypeInfo.h"

namespace {

// ---------------------------------------------------------------------------
// The reference table. Titles are the display names of the game's content;
// 'a' crafts (40), 'b' bundles (5), 'f' flair (20) and pets (15), 'i' items
// (19), 'm' store goods (3), 'p' pilots (24), 'u' units (57), 'x' pages (4).

constexpr SChatReference kReferences[] = {
    // Crafts.
    {"Striker", 'a', false},    {"Osprey", 'a', false},     {"Harrier", 'a', false},
    {"Warden", 'a', false},     {"Tempest", 'a', false},    {"Corsair", 'a', false},
    {"Valkyrie", 'a', false},   {"Paladin", 'a', false},    {"Reaver", 'a', false},
    {"Sentinel", 'a', false},   {"Banshee", 'a', false},    {"Gryphon", 'a', false},
    {"Marauder", 'a', false},   {"Phantom", 'a', false},    {"Vanguard", 'a', false},
    {"Raptor", 'a', false},     {"Cyclone", 'a', false},    {"Halberd", 'a', false},
    {"Kestrel", 'a', false},    {"Juggernaut", 'a', false}, {"Wyvern", 'a', false},
    {"Specter", 'a', false},    {"Monsoon", 'a', false},    {"Talon", 'a', false},
    {"Basilisk", 'a', false},   {"Hornet", 'a', false},     {"Outrider", 'a', false},
    {"Nomad", 'a', false},      {"Ironclad", 'a', false},   {"Seraph", 'a', false},
    {"Manticore", 'a', false},  {"Zephyr", 'a', false},     {"Dreadnought", 'a', false},
    {"Lancer", 'a', false},     {"Revenant", 'a', false},   {"Sabre", 'a', false},
    {"Condor", 'a', false},     {"Tyrant", 'a', false},     {"Warbird", 'a', false},
    {"Mirage", 'a', false},
    // Store bundles.
    {"Starter Pack", 'b', false}, {"Booster Pack", 'b', false}, {"Beta Bundle", 'b', false},
    {"Quorvel Prime", 'b', false}, {"Alpha Bundle", 'b', false},
    // Flair.
    {"Victory Banner", 'f', false}, {"Gold Trim", 'f', false},       {"Flame Decal", 'f', false},
    {"Skull Decal", 'f', false},    {"Star Decal", 'f', false},      {"Lightning Decal", 'f', false},
    {"Camo Pattern", 'f', false},   {"Tiger Stripes", 'f', false},   {"Neon Glow", 'f', false},
    {"Smoke Trail", 'f', false},    {"Spark Trail", 'f', false},     {"Confetti Burst", 'f', false},
    {"Laurel Wreath", 'f', false},  {"Crown Emblem", 'f', false},    {"Wing Emblem", 'f', false},
    {"Shield Emblem", 'f', false},  {"Comet Tail", 'f', false},      {"Frost Aura", 'f', false},
    {"Ember Aura", 'f', false},     {"Royal Cape", 'f', false},
    // Pets.
    {"Robo Pup", 'f', false},       {"Drone Kitten", 'f', false},    {"Mecha Owl", 'f', false},
    {"Pocket Yeti", 'f', false},    {"Sparky", 'f', false},          {"Bolt Beetle", 'f', false},
    {"Chrome Parrot", 'f', false},  {"Tiny Sentry", 'f', false},     {"Scrap Cat", 'f', false},
    {"Gizmo", 'f', false},          {"Rusty", 'f', false},           {"Pixel Fox", 'f', false},
    {"Cog Hamster", 'f', false},    {"Wobble Bot", 'f', false},      {"Buzz Drone", 'f', false},
    // Items.
    {"Repair Kit", 'i', false},     {"Shield Booster", 'i', false},  {"Overdrive Core", 'i', false},
    {"Cloak Module", 'i', false},   {"Radar Jammer", 'i', false},    {"Afterburner", 'i', false},
    {"EMP Charge", 'i', false},     {"Mine Layer", 'i', false},      {"Flak Screen", 'i', false},
    {"Nano Repair", 'i', false},    {"Targeting Array", 'i', false}, {"Ion Cannon", 'i', false},
    {"Plasma Lance", 'i', false},   {"Rail Driver", 'i', false},     {"Grav Hook", 'i', false},
    {"Smoke Launcher", 'i', false}, {"Tesla Coil", 'i', false},      {"Missile Pod", 'i', false},
    {"Energy Sword", 'i', false},
    // Other store goods.
    {"Name Change", 'm', false},    {"Loadout Slot", 'm', false},    {"Faction Tag", 'm', false},
    // Pilots.
    {"Vex", 'p', false},            {"Kira Dawn", 'p', false},       {"Rourke", 'p', false},
    {"Juno", 'p', false},           {"Brakk", 'p', false},           {"Sable", 'p', false},
    {"Nyx", 'p', false},            {"Dash Mercer", 'p', false},     {"Holt", 'p', false},
    {"Ivana Kade", 'p', false},     {"Torvald", 'p', false},         {"Mags", 'p', false},
    {"Zeke Varro", 'p', false},     {"Lyra", 'p', false},            {"Cass Orlo", 'p', false},
    {"Dex", 'p', false},            {"Rook", 'p', false},            {"Ada Stahl", 'p', false},
    {"Finch", 'p', false},          {"Oona", 'p', false},            {"Grimm", 'p', false},
    {"Pike", 'p', false},           {"Nova Reyes", 'p', false},      {"Tallis", 'p', false},
    // Units.
    {"Grunt", 'u', false},          {"Rifleman", 'u', false},        {"Sniper", 'u', false},
    {"Medic", 'u', false},          {"Engineer", 'u', false},        {"Grenadier", 'u', false},
    {"Scout Bike", 'u', false},     {"Dune Buggy", 'u', false},      {"Light Tank", 'u', false},
    {"Heavy Tank", 'u', false},     {"Siege Tank", 'u', false},      {"Flak Tank", 'u', false},
    {"Rocket Truck", 'u', false},   {"Artillery", 'u', false},       {"Mortar Team", 'u', false},
    {"Grinder", 'u', false},        {"Boomer", 'u', false},          {"Crawler", 'u', false},
    {"Spider Mine", 'u', false},    {"Sentry Gun", 'u', false},      {"Flak Turret", 'u', false},
    {"Laser Turret", 'u', false},   {"Missile Turret", 'u', false},  {"Bunker", 'u', false},
    {"Shield Pylon", 'u', false},   {"Radar Dish", 'u', false},      {"Power Node", 'u', false},
    {"Hover Sled", 'u', false},     {"Gunship", 'u', false},         {"Dropship", 'u', false},
    {"Interceptor", 'u', false},    {"Bomber", 'u', false},          {"Scout Drone", 'u', false},
    {"Repair Drone", 'u', false},   {"Swarm Drone", 'u', false},     {"Hunter", 'u', false},
    {"Stalker", 'u', false},        {"Ravager", 'u', false},         {"Goliath", 'u', false},
    {"Behemoth", 'u', false},       {"Walker", 'u', false},          {"Harvester", 'u', false},
    {"Mole", 'u', false},           {"Leech", 'u', false},           {"Hexapod", 'u', false},
    {"Howitzer", 'u', false},       {"Railgunner", 'u', false},      {"Flamer", 'u', false},
    {"Pyro Tank", 'u', false},      {"APC", 'u', true},              {"Sapper", 'u', false},
    {"Shrike", 'u', false},         {"Mantis", 'u', false},          {"Scorpion", 'u', false},
    {"Hydra", 'u', false},          {"Warhound", 'u', false},        {"Colossus", 'u', false},
    // Pages.
    {"Diamonds", 'x', false},       {"PatchNotes", 'x', false},      {"FAQ", 'x', true},
    {"VIP", 'x', true},
};

// ---------------------------------------------------------------------------
// Helpers

bool isControl(unsigned char c) {
    // The parameter is unsigned, so the bytes of multi-byte UTF-8 characters (0x80 and up) do not
    // count as control characters; tab and line breaks do.
    return c < 0x20 || c == 0x7F;
}

bool hasControlChar(const std::string& text) {
    for (unsigned char c : text)
        if (isControl(c))
            return true;
    return false;
}

// Queues a line of the game's own making, cut to the queued-line limit.
void queueLine(const std::string& line) {
    // A line of exactly the limit goes out whole. Cutting suits lines whose tail may be lost;
    // startReplay refuses a long line instead, because a cut name would be a different name.
    if (line.size() > kChatCommandLimit)
        consoleQueue(line.substr(0, kChatCommandLimit).c_str());
    else
        consoleQueue(line.c_str());
}

// prefix + value as one quoted token + suffix, only when the value survives
// the console tokenizer as exactly that one token (no double quote, no
// control character, nothing a group or a comment could swallow).
bool quotedTokenLine(const char* prefix, const std::string& value, const char* suffix, std::string& out) {
    // A double quote would end the token early, and an empty value has nothing to look up, so both
    // are turned down before a line is built.
    if (value.empty() || hasControlChar(value) || value.find('"') != std::string::npos)
        return false;
    std::string line = prefix;
    line += '"';
    line += value;
    line += '"';
    line += suffix;

    // The finished line is tokenized again, with bracket groups on, to prove that the value comes
    // back unchanged instead of relying on the character test alone.
    CConsoleArgs check;
    check.bracketGroups = true;
    check.TokenizeString(line);
    CConsoleArgs plain;
    plain.TokenizeString(prefix);
    // The prefix's own token count is the index where the value must appear: "customize
    // contentLookupEx " has two tokens, so the value has to be token 2.
    const int at = plain.tokenCount;
    if (check.tokenCount <= at || check.GetArgString(at) != value)
        return false;
    // The output is written on success only; after a false return the caller's string is as it
    // was.
    out = std::move(line);
    return true;
}

// The title's occurrence from position from: exact case, or case-insensitive
// with '?' matching any character.
size_t findTitle(const std::string& text, size_t from, const SChatReference& row) {
    // The offset is added to a raw pointer below, so it must stay within the text. An offset equal
    // to the size is fine: it points at the terminator and searches an empty string.
    if (from > text.size())
        return std::string::npos;
    if (row.exactCase)
        return text.find(row.title, from);
    const char* match = stristrWild(text.c_str() + from, row.title);
    return match != nullptr ? static_cast<size_t>(match - text.c_str()) : std::string::npos;
}

// The occurrence text[start, end) stands alone as a word.
bool standsAlone(const std::string& text, size_t start, size_t end) {
    if (start > 0) {
        const char before = text[start - 1];
        // A '>' bounds a word unless it ends an opener. In "<.u>Grunt" the title starts at 4 and
        // text[1] is '.', so it is refused; in "<.>Grunt" it starts at 3 and text[0] is '<', so a
        // title right behind a closer can still be tagged.
        if (before == '>') {
            if (start >= 3 && text[start - 3] == '.')
                return false;   // directly after a reference opener: tagged already
        } else if (!isWordSeparator(before)) {
            return false;
        }
    }
    if (end < text.size()) {
        const char after = text[end];
        // A '<' bounds the word too, unless a '.' follows it, since that begins a closer or
        // another opener.
        if (after == '<') {
            if (end + 1 < text.size() && text[end + 1] == '.')
                return false;
        } else if (!isWordSeparator(after)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reference clicks

// The web sites a chat link may open: these hosts and their sub-domains.
constexpr const char* kLinkHosts[] = {"ostrelgames.com"};

// Ties a link kind to the unlock type its name is searched under and to the catalogue word written
// into the inspect command.
struct SCatalogueLink {
    int         kind;
    int         type;
    const char* catalogue;
};

// Searched by kind, and the first row with that kind decides, so a kind should appear once. Units
// have no row because they are looked up among the unit types.
constexpr SCatalogueLink kCatalogueLinks[] = {
    {kLinkCraft, 2, "varns"},           {kLinkPilot, 0, "pilots"},
    {kLinkItem, 6, "items"},            {kLinkFlair, 8, "flairs"},
    {kLinkColor, 1, "colors"},          {kLinkMisc, 15, "misc"},
    {kLinkPartPrimary, 10, "partPrimary"}, {kLinkPartStructural, 12, "partStructural"},
    {kLinkPartEngine, 11, "partEngine"},   {kLinkPartSpecial, 13, "partSpecial"},
    {kLinkPartCore, 14, "partCore"},
};
constexpr const char* kPetCatalogue = "pets";

// Acts on a catalogue entry that was found. The entry's own click script, when it has one,
// replaces the default inspect line and is queued uncut.
void clickCatalogueEntry(const std::string& name, const std::string& clickCommand, const char* catalogue) {
    if (!clickCommand.empty()) {
        consoleQueue(clickCommand.c_str());
        return;
    }
    // The entry's name goes through a symbol, never into the line.
    symSetStr(kRefClickSymbol, name);
    // The line carries the symbol's name only, so a display name with blanks, quotes or '$' cannot
    // change how the line is split or expanded. The symbol has to be set before this line is
    // queued.
    queueLine(std::string("menucmd InspectOrUnlockFromRefClick ") + catalogue + " " + kRefClickSymbol);
}

// Returns whether the kind belongs to a catalogue, not whether the name was found: an unknown name
// still returns true and does nothing, so the caller does not go on to its other kinds.
bool clickCatalogueLink(const CRichTextLink& link) {
    if (link.kind == kLinkUnit) {
        if (const CUnitTypeInfo* type = unitTypeByName(link.text.c_str()))
            clickCatalogueEntry(type->name, type->tagClickScript, "units");
        return true;
    }
    for (const SCatalogueLink& row : kCatalogueLinks) {
        if (row.kind != link.kind)
            continue;
        const CUnlockInfo* entry = unlockByNameWild(link.text.c_str(), row.type);
        const char* catalogue = row.catalogue;
        // The reference table tags pets with the same 'f' as flair, so a name that is no flair is
        // tried again as a pet. A name present in both opens as flair. The catalogue word must
        // change along with the entry.
        if (entry == nullptr && link.kind == kLinkFlair) {
            entry = unlockByNameWild(link.text.c_str(), kUnlockPet);
            catalogue = kPetCatalogue;
        }
        if (entry != nullptr)
            clickCatalogueEntry(entry->name, entry->tagClickScript, catalogue);
        return true;
    }
    return false;
}

// The text is compared with the whole link text, ignoring case; the line is queued exactly as
// written, so nothing from the link gets into it.
struct SPromoLink {
    const char* text;
    const char* line;
};

constexpr SPromoLink kPromoLinks[] = {
    {"booster pack", "menuCmd StorePromoUnlockOrInspectBundleTry BoosterPack"},
    {"starter pack", "menuCmd StorePromoUnlockOrInspectBundleTry StarterPack"},
    {"beta bundle", "menuCmd StorePromoUnlockOrInspectBetaBundleTry"},
    {"quorvel prime", "menuCmd StorePromoUnlockOrInspectPrimeBundleTry"},
};

// Keyed by the first letter of the badge text. The letters must be lower case here, because the
// click lowers its letter before comparing.
struct SBadgeLink {
    char        letter;
    const char* line;
};

constexpr SBadgeLink kBadgeLinks[] = {
    {'a', "varn inspectBundle AlphaBundle"},
    {'b', "menuCmd StorePromoUnlockOrInspectBetaBundleTry"},
    {'g', "menucmd StorePromoUnlockOrInspectGoldVIPTry"},
    {'m', "menucmd ModBadgeClick"},
    {'p', "menuCmd StorePromoUnlockOrInspectPrimeBundleTry"},
    {'s', "menucmd StorePromoUnlockOrInspectSilverVIPTry"},
};

// ---------------------------------------------------------------------------
// Typed lines

void startReplay(const std::string& name, bool timedemo) {
    // Checked first, so a refused start gives the same answer whatever name was typed.
    if (!replayStartAllowed()) {
        consoleQueue(timedemo ? kNoTimedemoLine : kNoReplayLine);
        return;
    }
    std::string map = name;
    // "last" in any case stands for the last game's replay, but only while there is one; otherwise
    // it is taken as an ordinary replay name.
    if (strcasecmp(name.c_str(), "last") == 0 && replayHasLastGame())
        map = kLastReplayMap;
    // A plain name is one token of its own: nothing to quote, nothing to
    // expand, no folder to climb out of.
    const std::string line = "loadmap " + map + (timedemo ? " nowait" : "");
    // The name is tested after "last" has been replaced, so the test covers what is really loaded.
    // For "/timedemo demo1" the line is "loadmap demo1 nowait".
    if (!replayIsSafeName(map.c_str()) || line.size() > kChatCommandLimit) {
        consoleQueue(kBadReplayNameLine);
        return;
    }
    consoleQueue(line.c_str());
}

// One list of "/popular": each named entry is looked up with the store name
// as one quoted token on a line that is run without expansion, and shown
// with its number.
void listPopular(const char* header, const std::vector<std::string>& names) {
    consoleQueue(header);
    // Counts shown entries, not positions in the list: for an empty name followed by two good
    // ones, the good ones are #1 and #2.
    int number = 1;
    for (const std::string& name : names) {
        std::string lookup;
        if (name.empty() || !quotedTokenLine("customize contentLookupEx ", name, " _Pop_", lookup))
            continue;
        symSet(kPopularSymbol, "");   // a stale look-up is never shown
        // Run at once rather than queued, because the answer is read from the symbol right below.
        consoleExecuteExpanded(lookup.c_str(), lookup.size(), nullptr, ConsoleOrigin::local);
        std::string shown;
        symGet(kPopularSymbol, shown);
        // The shown text is expanded with the line: references in it are
        // not the game's to resolve.
        if (hasControlChar(shown) || shown.find_first_of("$#\"") != std::string::npos)
            shown.clear();
        // Room for the limit plus the terminator; snprintf cuts a longer text there, so the queued
        // line keeps to the same limit as queueLine.
        char line[kChatCommandLimit + 1];
        std::snprintf(line, sizeof(line), "gamemsg log #%d - %s", number, shown.c_str());
        consoleQueue(line);
        ++number;
    }
}

// Queued in this order by "/help". The commands named here must be kept in step with the
// comparisons in handleChatCommand.
constexpr const char* kHelpLines[] = {
    "gamemsg log Quorvel synthetic intelligence is currently <R>Offline</>",
    "gamemsg log Here's what I currently understand:",
    "gamemsg log ... /replay [replayname]",
    "gamemsg log ... /timedemo [replayname]",
    "gamemsg log ... /gospectate",
    "gamemsg log ... /popular",
};

}  // namespace

// ---------------------------------------------------------------------------
// Reference table

const SChatReference* chatReferenceTable() {
    // The table is static and has no end marker, so walk it with chatReferenceCount.
    return kReferences;
}

// Taken from the array itself, so adding or removing a row needs no change here.
size_t chatReferenceCount() {
    return sizeof(kReferences) / sizeof(kReferences[0]);
}

// ---------------------------------------------------------------------------
// Decoration

void stripChatReferenceTags(std::string& text) {
    // One pass over the text, looking at what has been kept so far: a tag
    // that only forms once an inner one is gone is removed as well.
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        // The kept text works as a stack. With "<.<.>>" the first '>' completes the inner "<.>",
        // which is cut back to "<."; the last '>' then completes another "<.>", and nothing is
        // left.
        kept += c;
        if (c != '>')
            continue;
        // Only the end of the kept text needs a look, since a tag can be completed only by the '>'
        // just added. The shorter closer is tried first, and the opener's letter may be any
        // character.
        const size_t n = kept.size();
        if (n >= 3 && kept[n - 3] == '<' && kept[n - 2] == '.')
            kept.resize(n - 3);   // closer "<.>"
        else if (n >= 4 && kept[n - 4] == '<' && kept[n - 3] == '.')
            kept.resize(n - 4);   // opener "<.k>"
    }
    text = std::move(kept);
}

// Masks in place on a copy, because maskWord writes into a plain character buffer.
void maskChatWords(std::string& text, const std::vector<std::string>& words) {
    if (text.empty())
        return;
    // The whole line is masked, however long (a long line keeps its tail).
    std::vector<char> buffer(text.begin(), text.end());
    // maskWord gets no length, so the copy needs its own terminator.
    buffer.push_back('\0');
    for (const std::string& word : words)
        maskWord(buffer.data(), word.c_str(), 0);
    // Copies back the original number of characters without the added terminator, so masking never
    // changes the line's length.
    text.assign(buffer.data(), text.size());
}

// Gives the position where tagging may begin, so that a sender's name that happens to be a title
// is not tagged. For "Ana: Grunt" it is 4, just behind the colon.
size_t chatDecorationStart(const std::string& text, bool skipSender) {
    if (!skipSender)
        return 0;
    const size_t scan = text.size() < kChatSenderScan ? text.size() : kChatSenderScan;
    for (size_t i = 0; i < scan; ++i)
        if (text[i] == ':')
            return i + 1;
    // No colon within the scanned part: that whole part counts as the sender and stays untagged.
    // For a short line this is its end, so nothing is tagged.
    return scan;
}

// Wraps stand-alone titles as "<.k>title<.>", one table row at a time in table order. Text before
// the start position is left alone. Tags added by earlier rows are recognised by standsAlone, so a
// title directly inside one is not wrapped again.
void tagChatReferences(std::string& text, size_t start) {
    for (size_t r = 0; r < chatReferenceCount(); ++r) {
        const SChatReference& row = kReferences[r];
        const size_t length = std::strlen(row.title);
        size_t from = start;
        // The limit counts occurrences found, including those passed over because they are part of
        // a longer word.
        for (int n = 0; n < kChatTagsPerTitle; ++n) {
            const size_t at = findTitle(text, from, row);
            if (at == std::string::npos)
                break;
            const size_t end = at + length;
            // Moved on before the test, so that a passed-over occurrence is not found again.
            from = end;
            // A tag pair adds seven characters, four for the opener and three for the closer. Near
            // the limit the title stays plain, and the text is not cut.
            if (!standsAlone(text, at, end) || text.size() + 7 > kChatDecorateLimit)
                continue;
            // The closer goes in first: inserting the opener first would shift the end position by
            // four.
            text.insert(end, "<.>");
            const char opener[] = {'<', '.', row.kind, '>', '\0'};
            text.insert(at, opener);
            // Continues behind the closer. "Grunt" at 0 ends at 5 and becomes "<.u>Grunt<.>", 12
            // characters long, and the search resumes at 5 + 7 = 12.
            from = end + 7;
        }
    }
}

// The order matters. Stripping comes first, so typed tags do not pass for the game's own and
// cannot split a word that should be masked. Masking comes before tagging, so it sees the plain
// words. The start position is measured last, on the text that is really tagged.
void decorateChatText(std::string& text, bool skipSender, bool filterOn,
                      const std::vector<std::string>& maskWords) {
    stripChatReferenceTags(text);
    if (filterOn)
        maskChatWords(text, maskWords);
    tagChatReferences(text, chatDecorationStart(text, skipSender));
}

// Matches anywhere in the line, also inside longer words. Empty words are skipped so that a blank
// list entry does not refuse a line, and a null line holds no mask word.
bool chatHasMaskWord(const char* line, const std::vector<std::string>& maskWords) {
    if (line == nullptr)
        return false;
    for (const std::string& word : maskWords)
        if (!word.empty() && stristrWild(line, word.c_str()) != nullptr)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Reference clicks

bool isAllowedChatLinkAddress(const char* address) {
    if (!isWebAddress(address))
        return false;
    // The web address test above must ensure that "://" is present, because the search result is
    // used without a null check.
    const char* rest = std::strstr(address, "://") + 3;
    // The host part ends at the first slash, question mark or hash, so a listed host named later
    // in the path or query does not count.
    const std::string authority(rest, std::strcspn(rest, "/?#"));
    // No user part ("site@elsewhere"), no escapes, no backslashes that a
    // browser reads as the end of the host.
    if (authority.find_first_of("@\\%") != std::string::npos)
        return false;
    std::string host = authority;
    // An optional port is split off at the first colon and must be digits only. An empty port is
    // refused, and so is a second colon, because it would land in the port text.
    const size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        host = authority.substr(0, colon);
    }
    // Lowered because host names ignore case while the comparison below is exact. Any other
    // character refuses the address, which also rules out bracketed numeric hosts.
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    }
    for (const char* site : kLinkHosts) {
        const size_t n = std::strlen(site);
        if (host == site)
            return true;
        // A sub-domain must end in a dot followed by the whole listed name; a host that merely
        // ends in the same letters is refused. The size test also asks for at least one character
        // before that dot.
        if (host.size() > n + 1 && host.compare(host.size() - n, n, site) == 0 &&
            host[host.size() - n - 1] == '.')
            return true;
    }
    return false;
}

// Letters, digits and underscores only, so the name can be joined to a command as part of a single
// token with nothing to expand. An empty name is refused, since it would leave just the command's
// prefix.
bool isPlainLinkName(const std::string& name) {
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_')
            return false;
    return true;
}

// Unknown kinds, and texts that fail their kind's test, do nothing.
void openChatReference(const CRichTextLink& link) {
    if (clickCatalogueLink(link))
        return;
    switch (link.kind) {
    case kLinkWeb:
        if (isAllowedChatLinkAddress(link.text.c_str()))
            openUrl(link.text.c_str());
        break;
    case kLinkNamed: {
        // Cut first, then blanks become underscores, so "daily deals" asks for
        // "NamedLink_daily_deals" when it fits the length. Other punctuation is not replaced and
        // makes the link do nothing.
        std::string name = link.text.substr(0, kNamedLinkLength);
        for (char& c : name)
            if (c == ' ')
                c = '_';
        if (isPlainLinkName(name))
            queueLine("menucmd NamedLink_" + name);
        break;
    }
    case kLinkParty:
    case kLinkGame:
        // The key is a secret: it goes into the post only, never a log.
        if (!link.key.empty()) {
            if (link.kind == kLinkParty)
                backendPartyLink(link.key.c_str());
            else
                backendGameLink(link.key.c_str());
        }
        break;
    case kLinkNav:
        // Unlike a named link, a blank is not replaced here, so a text with one is ignored.
        if (link.text.size() >= kNavLinkMinLength && isPlainLinkName(link.text))
            queueLine("menuCmd UI_Nav_" + link.text);
        break;
    case kLinkPromo:
        for (const SPromoLink& row : kPromoLinks) {
            if (strcasecmp(link.text.c_str(), row.text) == 0) {
                consoleQueue(row.line);
                break;
            }
        }
        break;
    case kLinkFriend:
    case kLinkFriendToo: {
        // The friend's name is the last word of the link text: "Add Bob" gives "Bob". A text
        // ending in a blank gives an empty word and opens no dialog.
        const size_t blank = link.text.find_last_of(' ');
        const std::string word = blank == std::string::npos ? link.text : link.text.substr(blank + 1);
        if (!word.empty())
            showFriendDialog(word.c_str());
        break;
    }
    case kLinkBadge:
        if (!link.text.empty()) {
            // Converted through unsigned char because tolower is undefined for negative values,
            // which a plain char can hold for non-ASCII bytes.
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(link.text[0])));
            for (const SBadgeLink& row : kBadgeLinks) {
                if (row.letter == letter) {
                    consoleQueue(row.line);
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Typed lines

bool replayStartAllowed() {
    // Without an app object there is no match to be in, so only the connection and the matchmaking
    // states count.
    const CGameAppBase* app = getGameApp();
    return !netIsConnected() && !(app != nullptr && app->IsInMatch()) && !matchingIsQueued() &&
           !isMatchmakingConnecting();
}

void sendLobbyChat(const char* text, const std::vector<std::string>& maskWords) {
    if (text == nullptr || text[0] == '\0')
        return;
    // What is checked is what would be sent.
    const std::string sent(text, strnlen(text, kChatSubmitMaxChars));
    if (chatHasMaskWord(sent.c_str(), maskWords)) {
        consoleQueue(kProfanityLine);
        return;
    }
    backendQueueChat(kBackendChatChannel, sent.c_str());
}

void handleChatCommand(const char* line, const std::vector<std::string>& maskWords) {
    if (line == nullptr)
        return;
    // The whole line is tested before it is split, so a mask word in a command's argument stops
    // the command as well.
    if (chatHasMaskWord(line, maskWords)) {
        consoleQueue(kProfanityLine);
        return;
    }
    CConsoleArgs args(line);
    // The two replay commands need a name; without one neither branch is taken and the line falls
    // through to the last branch. Tokens after the name are ignored.
    if (args.tokenCount >= 2 && args.ArgIs(0, "/replay")) {
        startReplay(args.GetArgString(1), false);
    } else if (args.tokenCount >= 2 && args.ArgIs(0, "/timedemo")) {
        startReplay(args.GetArgString(1), true);
    } else if (args.ArgIs(0, "/gospectate")) {
        consoleQueue(kSpectateLine);
    } else if (args.ArgIs(0, "/popular")) {
        // Both lists are fetched before either is shown; the flag selects which of the two is
        // filled.
        std::vector<std::string> diamonds, kudos;
        topPopularItems(diamonds, false);
        topPopularItems(kudos, true);
        listPopular(kPopularDiamondLine, diamonds);
        listPopular(kPopularKudosLine, kudos);
    } else if (args.ArgIs(0, "/help")) {
        for (const char* help : kHelpLines)
            consoleQueue(help);
    } else {
        queueLine(std::string("gamemsg log Inner Dialog: ") + line);
    }
}
