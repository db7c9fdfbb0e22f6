#pragma once
// Craft loadouts: what the player fitted to one kind of craft.
//
// A loadout is fifteen names: the craft ("FighterA"; a skin variant is the
// base name, "_" and the variant), eight parts (two primary, two
// structural, two special, one core, one engine), three flair items and
// three pets. The client keeps one stored loadout per craft name (exact,
// case-sensitive), in the order they were first stored; storing a craft
// that is already there replaces it in place. The store lives for the whole
// run; the backend fills it after log-in (the game object's slot 113, one
// JSON object per loadout), the customise menus add the player's edits
// ("loadout storePerQVLoadout"), slot 114 writes the whole store back and
// "loadout onLogout" empties it.
//
// The local customisation symbols are the menus' editing copy, one per
// field: "VarnLocal", "Part1Local".."Part8Local", "Flair1Local"..
// "Flair3Local", "Pet1Local".."Pet3Local". Nothing is stored until the menu
// asks for it.
//
// JSON form, one object per loadout, no blanks anywhere:
//
//   {"Quorvel":"FighterA","Parts":["PriNone",...8],"Flair":[...3],"Pets":[...3]}
//
// and the whole store is those objects joined by single commas, with no
// enclosing brackets. The JSON tokenizer hands out raw slices and does not
// unescape, so names are written as they stand. To keep every stored text
// valid JSON that reads back unchanged, a name holding a double quote, a
// backslash or a control character is never stored: from the symbols it is
// treated as a missing symbol, from JSON the field keeps its default, and a
// loadout whose craft name is such a name is refused as a whole (so it
// cannot overwrite another craft's loadout). Each refusal is reported to
// the console's debug log.
//
// Reading JSON: the text's top-level tokens are taken as (key, value)
// pairs. A key names a member when it is not empty and is the beginning of
// the member's name: "Quorvel" compares with case, "Parts", "Flair" and
// "Pets" without; the three lists need an array value and take at most 8,
// 3 and 3 elements (more are cut, fewer leave the defaults). An empty core
// or engine part becomes "CorNone" or "EngNone". Other keys and values of
// the wrong type are ignored. A text that gives no pair (empty, or one
// that does not tokenise) stores nothing and reports failure: it must not
// turn the stored loadout of "FighterA" into its defaults.
//
// Main thread only.

#include <string>
#include <vector>

constexpr int kLoadoutParts = 8;
constexpr int kLoadoutFlair = 3;
constexpr int kLoadoutPets  = 3;

constexpr const char* kDefaultLoadoutCraft = "FighterA";

struct CLoadout {
    std::string craft;
    std::string parts[kLoadoutParts];
    std::string flair[kLoadoutFlair];
    std::string pets[kLoadoutPets];

    // The given craft with "PriNone" x2, "StrNone" x2, "SpeNone" x2,
    // "CorNone", "EngNone", "NoFlair" x3 and "NoPet" x3.
    void SetDefaults(const char* craftName);
    // Each field from its local symbol; a missing symbol, or one holding a
    // name that cannot be stored, leaves the field unchanged.
    void LoadFromSymbols();
    // Sets the fifteen local symbols.
    void PublishToSymbols() const;
    // Every field can be written into JSON as it stands.
    bool IsStorable() const;

    bool operator==(const CLoadout& other) const;
    bool operator!=(const CLoadout& other) const   { return !(*this == other); }
};

// A name free of double quotes, backslashes and control characters.
bool         isStorableLoadoutName(const std::string& name);
// The craft name cut at its last "_" (the whole name without one).
std::string  baseCraftName(const std::string& craftName);

// The store. `storeLoadout` replaces the loadout of the same craft name or
// appends a copy; a loadout that is not storable is refused (false).
bool         storeLoadout(const CLoadout& loadout);
const CLoadout* findStoredLoadout(const std::string& craftName);   // null when none
const std::vector<CLoadout>& storedLoadouts();                    // store order
void         clearLoadoutStore();

// JSON (see above). `readLoadoutJson` stores what it read; false when the
// text gave no pair or the loadout was refused (nothing stored then). `writeAllLoadoutsJson` and `writeLoadoutJson`
// append to `out`.
void         writeLoadoutJson(std::string& out, const CLoadout& loadout);
void         writeAllLoadoutsJson(std::string& out);
bool         readLoadoutJson(const char* text, int length);

// The match report's name lists: appends `name` as a JSON string, a comma
// first when `count` is above 0, and counts it. With `cut` the name is cut
// at its last "_" (looked for within its first 127 characters). A name that
// cannot be written into JSON as it stands is left out (count unchanged).
void         appendJsonName(std::string& text, const char* name, int& count, bool cut);
