#pragma once
// The symbol table.
//
// Symbols are the console language's shared named values: every subsystem
// reads and writes them ("P_Kudos", "_menucond", "_Arg1_", "C_BINDING"),
// menus show them in their texts, conditions test them and commands answer
// through them. A symbol is a name with a text value; integers, booleans and
// floats are stored as their text.
//
// Names are keyed by their exact name hash (tavoHash.h), so they are
// case-sensitive: "Foo" and "foo" are two symbols, and a symbol is found by
// hash alone. Symbols are never deleted; clearing one sets it to "". Every
// write form creates a missing symbol except the by-hash ones, which only
// overwrite. No read form ever creates one.
//
// Truth: a symbol is false only when it exists and its value begins with
// '0'; a missing symbol and an empty value count as true.
//
// Expansion of references in texts:
//   symExpand      "$name" as the whole text is replaced by name's value;
//                  "@name@" and "&name&" anywhere are replaced by the value
//                  (empty when missing); values are expanded in turn
//   symExpandWide  the texts shown to the player: "@name@" and "|name|"
//                  (integers of 1000 or more get thousands separators) and
//                  "/key/" localised strings (the menus' string table,
//                  menus/tavoLocalization.h, which installs its lookup with
//                  `setLocalizedTextLookup` when the program starts; with
//                  none installed every key is unknown and stays as it is)
// In `symExpand` every replacement starts again from the first reference
// still to look at, so a value that holds a reference is expanded in turn.
// A value that brings back its own reference would expand for ever: the
// expansion stops after kSymExpandMaxPasses replacements and leaves the rest
// as it is, and an expanded text is cut to 8191 characters. A reference
// name of more than 255 characters is left as it is. `symExpandWide`
// replaces each reference once and goes on after the inserted value (names
// there are cut to 127 characters), so it never loops.
//
// A reference to a secret symbol expands to kSymMask, never to its value,
// in texts and in console lines of every origin.
//
// Values from peers. A value stored from remote text (a backend or
// game-server line's "sym", names, room texts, loadouts, settings, a remote
// "menucmd"'s arguments) goes through one function, `symSetPeerValue`: the
// text is cleaned (`peerTextClean`: control characters and double quotes
// dropped, unbalanced brackets turned into parentheses, a "//" that begins
// a word broken into "/ /") and the symbol is marked as one token, so a
// later expansion of it into a local console line writes it as exactly one
// token (`consoleAppendToken`) instead of verbatim. Any other write clears
// the mark.
//
// Protected names. A remote line never sets a protected symbol: the secret
// symbols, "OstrelLogin", "OstrelLoginForget", "BackendSignupUrl" and
// "BackendForgotUrl" (`symIsProtected`). Besides the fixed secrets, every
// symbol that a "backend login" line names as its password becomes secret
// for the rest of the run (`symAddSecret`). A symbol whose value names
// another symbol that a result is written to ("_walletResponse") is
// followed with `symSetNamedBy`, which refuses a protected target.
//
// Secret symbols (the log-in password, kept in memory only) are never
// journalled into replays, never persisted to the settings store and never
// printed: `symPrint` shows them masked. The single list of them is
// `kSecretSymbols`; the names of settings-store values that other modules
// own ("auth", "email", "Exe", "winpos") can never become persisted
// symbols either, so no script can read the stored ticket into a symbol or
// overwrite it.
//
// The replay journal carries chosen symbols through a replay: recording
// writes their values into the replay stream, playback sets them and keeps
// the values it overwrote, which `symRestoreJournal` puts back when the
// match ends. A replay is outside data: playback only overwrites symbols
// that exist and that this client's own journal list names, and neither
// list ever holds a secret or a persisted setting.
//
// Persisted symbols are stored as string values of their own name under
// "Software\OstrelGames" (tavoRegistry.h), at most 63 characters.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

// One symbol. Short values live inside the record.
struct CSymbol {
    static constexpr size_t kNameSize        = 40;   // printed name, NUL-padded, not terminated at 40
    static constexpr size_t kInlineValueSize = 32;
    static constexpr size_t kMaxInlineValue  = 30;   // longer values go to longValue

    char        name[kNameSize];
    char        inlineValue[kInlineValueSize];
    std::string longValue;
    bool        isLong   = false;
    bool        oneToken = false;   // a peer's value: expands as one token
    uint32_t    nameHash = 0;

    const char* Value() const                      { return isLong ? longValue.c_str() : inlineValue; }
    size_t      ValueLength() const;
    void        SetValue(const char* text, size_t length);
    std::string PrintName() const;                 // the (at most 40) stored name characters
};

constexpr int    kSymExpandMaxPasses = 256;        // replacements per expansion
constexpr size_t kSymExpandMaxLength = 8191;       // an expanded text is cut to this
constexpr size_t kSymPersistMaxValue = 63;         // persisted values are cut to this
constexpr const char* kSymMask       = "********"; // what printing shows for a secret

// Secret symbols, the one list (exact names).
extern const char* const kSecretSymbols[];
extern const size_t      kSecretSymbolCount;
bool        symIsSecret(const char* name);
bool        symIsSecretHash(uint32_t hash);
void        symAddSecret(const char* name);                      // a password symbol named at run time
bool        symIsProtected(const char* name);                    // secrets and the log-in and page symbols

// Values from peers (see above).
void        peerTextClean(std::string& text);
void        symSetPeerValue(const char* name, const char* text, size_t length);
bool        symIsOneToken(const char* name);                     // false when missing
// Sets the symbol whose name the holder's value is; false (with a debug-log
// line) when the holder is missing or empty or names a protected symbol.
bool        symSetNamedBy(const char* holder, const char* text);

// Writing.
void        symSet(const char* name, const char* text);
void        symSetN(const char* name, const char* text, size_t length);
void        symSetStr(const char* name, const std::string& text);
void        symSetInt(const char* name, int value);
void        symSetBool(const char* name, bool value);
void        symSetFloat(const char* name, float value);          // "%f"
void        symSetIfAbsent(const char* name, const char* text);
// The symbol named by `format` with one integer (a slot, a player index:
// "Credits%d"), given as text, a whole number or a float ("%f"). Formats
// are the code's own constants.
void        symSetIndexed(const char* format, int index, const char* text);
void        symSetIndexedInt(const char* format, int index, int value);
void        symSetIndexedFloat(const char* format, int index, float value);
bool        symSetHash(uint32_t hash, const char* text);         // existing symbols only
bool        symSetIntHash(uint32_t hash, int value);

// Reading. A null or empty name finds nothing.
bool        symGet(const char* name, std::string& out);          // out unchanged when missing
bool        symGetBuf(const char* name, char* buffer, size_t size);
const char* symGetPtr(const char* name);                         // null when missing
bool        symGetHash(uint32_t hash, std::string& out);
bool        symGetBufHash(uint32_t hash, char* buffer, size_t size);
const char* symGetPtrHash(uint32_t hash);
bool        symExists(const char* name);
bool        symHasValue(const char* name);                       // exists and is not empty
int         symGetInt(const char* name);                         // first 31 characters as "%d"; 0 when missing
int         symGetIntHash(uint32_t hash);
float       symGetFloat(const char* name);                       // decimal number; 0 when missing
bool        symIsTrue(const char* name);
bool        symIsTrueHash(uint32_t hash);

// "Sym: %s = %s" to the console debug log for every symbol whose name holds
// the pattern (case-insensitive, '?' any character), or all for null; in
// creation order; secrets masked.
void        symPrint(const char* pattern);
int         symCount();

// Expansion (see above). True when anything was replaced.
// oneToken (when given) is set when a replaced reference was a peer's value.
bool        symExpand(std::string& s, bool trimUnderscore, bool* oneToken = nullptr);
bool        symExpandWide(std::u16string& s);
using LocalizedTextLookup = bool (*)(uint32_t keyHash, std::u16string& out);   // false: unknown key
void        setLocalizedTextLookup(LocalizedTextLookup lookup);
void        wideToAscii7(char* buffer, const char16_t* wide, size_t size);

// Replay journal.
void        symJournalClear();                                   // 'console clearJRSyms'
bool        symJournalAdd(uint32_t hash);                        // 'console addJRsyms'; false for a secret or a setting
void        symJournalSerialize();                               // through the replay stream, either way
void        symRestoreJournal();                                 // when a match ends

// Persisted symbols.
bool        addRegSym(const char* name);                         // false when refused or already listed
bool        symIsPersisted(const char* name);
void        regSyncSettings(bool save, const char* pattern);     // null pattern = all
bool        regQuery(const char* name, const char* destination);

void        setPlatformSymbols();                                // "C_BINDING" = 0, "_platform_" = "pc"

// Empties the table, the journal lists and the persisted list (back to its
// defaults). Shutdown and tests only.
void        symTableReset();
