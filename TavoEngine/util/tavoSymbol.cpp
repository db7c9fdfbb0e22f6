/*
 * Keeps the named text values that scripts and engine code share, and splices them into other
 * text. A record is found by the hash of its name. Writes by name meet in `symSetN`, which creates
 * a missing record, while writes by hash go through `symSetHash` and need one that exists. The
 * expansion functions look references up in the same table and show a mask in place of a secret.
 * The journal and the settings store carry chosen symbols in and out through the same setters, and
 * `symRestoreJournal` undoes what the last `symJournalSerialize` replaced.
 */
#include "TavoEngine/util/tavoSymbol.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbolJournal.h"

// --- secrets -----------------------------------------------------------------

// The log-in password typed into the log-in menu, and the symbol the
// "backend login" command falls back to when it is given no password symbol.
// Both hold a password in memory only.
const char* const kSecretSymbols[] = {
    "OstrelPassword",
    "****",
};
const size_t kSecretSymbolCount = sizeof kSecretSymbols / sizeof kSecretSymbols[0];

namespace {

// Settings-store values that belong to other modules. A persisted symbol of
// one of these names would load the stored log-in ticket into a symbol, or
// let a script overwrite it; registry names compare without case.
const char* const kReservedRegistryNames[] = {"auth", "email", "Exe", "winpos"};

// Ignores case to match the store's own comparison, so "EMAIL" is reserved just as "email" is.
bool isReservedRegistryName(const char* name) {
    for (const char* r : kReservedRegistryNames)
        if (strcasecmp(name, r) == 0) return true;
    return false;
}

}  // namespace

namespace {

// Password symbols that "backend login" lines have named in this run.
std::vector<uint32_t>& namedSecrets() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    // It holds hashes, not names, and `symTableReset` empties it.
    static std::vector<uint32_t> hashes;
    return hashes;
}

// Symbols a peer must never write: where the log-in and the pages the
// program opens are kept.
const char* const kProtectedSymbols[] = {
    "OstrelLogin", "OstrelLoginForget", "BackendSignupUrl", "BackendForgotUrl",
};

}  // namespace

// Checks the fixed names first, then the names added in this run. It works on the hash alone so
// that expansion, printing and the journal can ask without having the name.
bool symIsSecretHash(uint32_t hash) {
    for (size_t i = 0; i < kSecretSymbolCount; ++i)
        if (nameHash(kSecretSymbols[i]) == hash) return true;
    for (uint32_t named : namedSecrets())
        if (named == hash) return true;
    return false;
}

bool symIsSecret(const char* name) { return name && symIsSecretHash(nameHash(name)); }

void symAddSecret(const char* name) {
    // The `symIsSecret` test also covers names added earlier, so naming the same symbol twice
    // leaves one entry.
    if (name == nullptr || name[0] == '\0' || symIsSecret(name)) return;
    namedSecrets().push_back(nameHash(name));
}

// Wider than `symIsSecret`: it adds symbols whose values may be read and copied but not written by
// a peer. The comparison with those names is exact, case included.
bool symIsProtected(const char* name) {
    if (name == nullptr) return false;
    if (symIsSecret(name)) return true;
    for (const char* p : kProtectedSymbols)
        if (std::strcmp(p, name) == 0) return true;
    return false;
}

// --- the record --------------------------------------------------------------

size_t CSymbol::ValueLength() const { return isLong ? longValue.size() : std::strlen(inlineValue); }

// Moves the value between the inline array and the string as its length demands. A length of
// exactly `kMaxInlineValue` still goes inline, so the array needs one more byte for the
// terminator. `ValueLength` relies on `isLong` telling which of the two holds the value.
void CSymbol::SetValue(const char* text, size_t length) {
    if (length > kMaxInlineValue) {
        longValue.assign(text, length);
        isLong = true;
    } else {
        // With a length of 0 the text is not touched at all.
        if (length) std::memcpy(inlineValue, text, length);
        inlineValue[length] = '\0';
        longValue.clear();
        isLong = false;
    }
}

// A name that fills all `kNameSize` bytes has no terminator, so the length must be bounded here.
// Longer names print cut, though their hash was taken from the full name.
std::string CSymbol::PrintName() const { return std::string(name, strnlen(name, kNameSize)); }

// --- the table ---------------------------------------------------------------

namespace {

// Records are allocated in arrays of this many, and an array stays where it is when `blocks`
// grows. That keeps the pointers in `byHash` and `order` valid.
constexpr size_t kPoolBlock = 256;

const char* const kDefaultPersisted[] = {
    "AnnouncerVol", "SoundVol", "MusicVol", "MenuVol",      "Resolution",
    "GfxDetail",    "MSAA",     "GameWindowed", "CameraFX", "Language",
};

// `blocks` owns the records; `byHash` and `order` merely point into them, so the three must be
// emptied together.
struct SymbolTable {
    std::unordered_map<uint32_t, CSymbol*>  byHash;
    std::vector<CSymbol*>                   order;        // creation order, for printing
    std::vector<std::unique_ptr<CSymbol[]>> blocks;       // pool "ConsoleSymbol"
    // Starting at "full" makes the first `Take` allocate a block, with no special case for an
    // empty pool.
    size_t                                  usedInBlock = kPoolBlock;

    // Hashes of the symbols to record, which is also the list of those a replay may set.
    std::vector<uint32_t>                          journalled;
    // Hash and former value of each symbol a replay has overwritten, in the order of the writes.
    std::vector<std::pair<uint32_t, std::string>>  journalRestore;
    // Kept as names rather than hashes, because the settings store is addressed by name.
    std::vector<std::string>                       persisted;

    SymbolTable() { ResetPersisted(); }

    void ResetPersisted() {
        persisted.clear();
        for (const char* n : kDefaultPersisted) persisted.emplace_back(n);
    }

    // Hands out the next unused record. Symbols 1 to 256 share the first block and the 257th opens
    // a second. Single records are not given back; `symTableReset` drops whole blocks.
    CSymbol* Take() {
        if (usedInBlock == kPoolBlock) {
            blocks.emplace_back(new CSymbol[kPoolBlock]);
            usedInBlock = 0;
        }
        return &blocks.back()[usedInBlock++];
    }

    CSymbol* Find(uint32_t hash) const {
        auto it = byHash.find(hash);
        return it == byHash.end() ? nullptr : it->second;
    }
};

SymbolTable& table() {
    static SymbolTable t;
    return t;
}

// Treats a null or empty name as a missing symbol, so the getters built on it need no check of
// their own.
CSymbol* findByName(const char* name) {
    if (!name || !name[0]) return nullptr;
    return table().Find(nameHash(name));
}

}  // namespace

// Creates the symbol on its first write and replaces the value on later ones. A null name is
// ignored and a null text stores an empty value, so the symbol exists afterwards either way.
void symSetN(const char* name, const char* text, size_t length) {
    if (!name) return;
    if (!text) {
        text = "";
        length = 0;
    }
    SymbolTable& t = table();
    uint32_t hash = nameHash(name);
    CSymbol* s = t.Find(hash);
    if (!s) {
        s = t.Take();
        // The name is padded with zeros and cut to `kNameSize` without a forced terminator, which
        // is why `PrintName` bounds its read. Lookup is unaffected, since it uses the hash of the
        // full name.
        std::memset(s->name, 0, CSymbol::kNameSize);
        std::memcpy(s->name, name, strnlen(name, CSymbol::kNameSize));
        s->nameHash = hash;
        t.byHash.emplace(hash, s);
        t.order.push_back(s);
    }
    s->SetValue(text, length);
    // An ordinary write removes the peer mark; `symSetPeerValue` therefore has to set it after
    // this call.
    s->oneToken = false;
}

void symSet(const char* name, const char* text) { symSetN(name, text, text ? std::strlen(text) : 0); }

void symSetStr(const char* name, const std::string& text) { symSetN(name, text.data(), text.size()); }

void symSetInt(const char* name, int value) {
    char buffer[32];
    // `to_chars` writes no terminator, so the length is taken from the returned end pointer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);   // the text of "%d"
    symSetN(name, buffer, static_cast<size_t>(written.ptr - buffer));
}

void symSetBool(const char* name, bool value) { symSet(name, value ? "1" : "0"); }

void symSetFloat(const char* name, float value) {
    char buffer[kFloatTextSize];
    const size_t length = formatFloatFixed(value, buffer);   // the text of "%f"
    symSetN(name, buffer, length);
}

namespace {

LocalizedTextLookup gLocalizedText = nullptr;   // the string table's, once installed

// The name snprintf(format, index) gives. A format whose only conversion
// is a plain "%d" (every publisher's) is put together here: the text
// before it, the index in decimal, the text after it, cut to the buffer as
// snprintf cuts it. Anything else goes to snprintf.
void indexedName(char (&name)[64], const char* format, int index) {
    // Splits the format at its first percent sign. With "Item%dName" and index 12 the parts are
    // "Item", "12" and "Name", giving "Item12Name".
    const char* percent = std::strchr(format, '%');
    // The order of the tests matters: `percent + 2` lies within the string only once `percent[1]`
    // is known to be 'd'. A further percent sign, even an escaped one, sends the format to
    // `snprintf`.
    if (percent == nullptr || percent[1] != 'd' || std::strchr(percent + 2, '%') != nullptr) {
        std::snprintf(name, sizeof name, format, index);
        return;
    }
    // The longest index, -2147483648, takes 11 characters.
    char digits[12];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, index);
    const struct {
        const char* text;
        size_t      length;
    } parts[3] = {{format, static_cast<size_t>(percent - format)},
                  {digits, static_cast<size_t>(r.ptr - digits)},
                  {percent + 2, std::strlen(percent + 2)}};
    size_t used = 0;
    for (const auto& part : parts) {
        // `used` stops at 63, so the subtraction cannot wrap. After a 70-character prefix, 63
        // characters are copied, the other parts add 0, and the last byte is left for the
        // terminator.
        const size_t n = std::min(part.length, sizeof name - 1 - used);
        std::memcpy(name + used, part.text, n);
        used += n;
    }
    name[used] = '\0';
}

}  // namespace

void symSetIndexed(const char* format, int index, const char* text) {
    char name[64];
    indexedName(name, format, index);
    symSet(name, text);
}

void symSetIndexedInt(const char* format, int index, int value) {
    char name[64];
    indexedName(name, format, index);
    symSetInt(name, value);
}

void symSetIndexedFloat(const char* format, int index, float value) {
    char name[64];
    indexedName(name, format, index);
    symSetFloat(name, value);
}

// Existence decides, not content: a symbol holding an empty value is left as it is.
void symSetIfAbsent(const char* name, const char* text) {
    if (name && !table().Find(nameHash(name))) symSet(name, text);
}

// Cannot create a symbol, because a hash alone gives no name to store. False tells the caller that
// nothing was set.
bool symSetHash(uint32_t hash, const char* text) {
    CSymbol* s = table().Find(hash);
    if (!s) return false;
    if (!text) text = "";
    s->SetValue(text, std::strlen(text));
    s->oneToken = false;
    return true;
}

// Works in two passes, since whether the brackets balance is known only at the end of the text.
// The first drops control characters and double quotes and counts the depth; the second rewrites
// the brackets if needed and breaks up comment starts.
void peerTextClean(std::string& text) {
    std::string out;
    out.reserve(text.size());
    int  depth    = 0;
    bool balanced = true;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The unsigned copy keeps bytes from 0x80 up, which as negative `char` values would pass
        // for control characters.
        if (u < 0x20 || u == 0x7F || c == '"') continue;
        if (c == '[') ++depth;
        // A negative depth marks the text for good. "a]b[c" ends at depth 0 again, yet its first
        // bracket closes nothing, so it becomes "a)b(c".
        if (c == ']' && --depth < 0) balanced = false;
        out += c;
    }
    if (depth != 0) balanced = false;
    text.clear();
    for (size_t i = 0; i < out.size(); ++i) {
        char c = out[i];
        if (!balanced && c == '[') c = '(';
        if (!balanced && c == ']') c = ')';
        // A word that begins with "//" would start a comment wherever the
        // value is written into a line. The word start is judged on the
        // cleaned text, so in a run of slashes the one after an inserted
        // blank is broken off too.
        const bool wordStart = text.empty() || text.back() == ' ' || text.back() == ',';
        text += c;
        if (c == '/' && wordStart && i + 1 < out.size() && out[i + 1] == '/') text += ' ';
    }
}

void symSetPeerValue(const char* name, const char* text, size_t length) {
    if (!name) return;
    // With a null text the given length is ignored too.
    std::string value(text ? text : "", text ? length : 0);
    peerTextClean(value);
    symSetN(name, value.data(), value.size());
    // The mark comes last because `symSetN` has just cleared it.
    if (CSymbol* s = findByName(name)) s->oneToken = true;
}

bool symIsOneToken(const char* name) {
    const CSymbol* s = findByName(name);
    return s != nullptr && s->oneToken;
}

// Writes through one level of indirection: if `holder` contains "P1Name", the text goes to the
// symbol P1Name. False means that the holder is missing or empty, or that its target is protected.
bool symSetNamedBy(const char* holder, const char* text) {
    const char* target = symGetPtr(holder);
    if (target == nullptr || target[0] == '\0') return false;
    if (symIsProtected(target)) {
        debugPrintf("sym: '%s' names the protected symbol '%s', not set", holder, target);
        return false;
    }
    const std::string name(target);   // the holder's value may move when the target is created
    symSet(name.c_str(), text);
    return true;
}

bool symSetIntHash(uint32_t hash, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return symSetHash(hash, buffer);
}

// Leaves `out` untouched when the symbol is missing, so a caller may fill in a default first.
bool symGet(const char* name, std::string& out) {
    const CSymbol* s = findByName(name);
    if (!s) return false;
    out.assign(s->Value(), s->ValueLength());
    return true;
}

namespace {
bool copyToBuffer(const CSymbol* s, char* buffer, size_t size) {
    // Without a buffer this is a plain existence test. With one, the buffer ends up terminated in
    // every case, empty when the symbol is missing.
    if (!buffer || size == 0) return s != nullptr;
    buffer[0] = '\0';
    if (!s) return false;
    size_t n = s->ValueLength();
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, s->Value(), n);
    buffer[n] = '\0';
    return true;
}
}  // namespace

bool symGetBuf(const char* name, char* buffer, size_t size) { return copyToBuffer(findByName(name), buffer, size); }

// Gives the stored text itself, not a copy. Use it before the next write, since `SetValue` reuses
// the storage and `symTableReset` frees the record.
const char* symGetPtr(const char* name) {
    const CSymbol* s = findByName(name);
    return s ? s->Value() : nullptr;
}

bool symGetHash(uint32_t hash, std::string& out) {
    const CSymbol* s = table().Find(hash);
    if (!s) return false;
    out.assign(s->Value(), s->ValueLength());
    return true;
}

bool symGetBufHash(uint32_t hash, char* buffer, size_t size) {
    return copyToBuffer(table().Find(hash), buffer, size);
}

const char* symGetPtrHash(uint32_t hash) {
    const CSymbol* s = table().Find(hash);
    return s ? s->Value() : nullptr;
}

bool symExists(const char* name) { return findByName(name) != nullptr; }

bool symHasValue(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr && value[0] != 0;
}

int symGetInt(const char* name) {
    // Only the first 31 characters of the value take part in the conversion.
    char buffer[32];
    if (!symGetBuf(name, buffer, sizeof buffer)) return 0;
    return textToInt(buffer);
}

int symGetIntHash(uint32_t hash) {
    char buffer[32];
    if (!symGetBufHash(hash, buffer, sizeof buffer)) return 0;
    return textToInt(buffer);
}

float symGetFloat(const char* name) {
    const char* v = symGetPtr(name);
    return v ? textToFloat(v) : 0.0f;
}

// True unless the value begins with '0', so a missing or empty symbol counts as true, whereas
// "0.5" counts as false. Callers rely on this as the default for flags that nobody has set.
bool symIsTrue(const char* name) {
    const char* v = symGetPtr(name);
    return !(v && v[0] == '0');
}

bool symIsTrueHash(uint32_t hash) {
    const char* v = symGetPtrHash(hash);
    return !(v && v[0] == '0');
}

void symPrint(const char* pattern) {
    for (const CSymbol* s : table().order) {
        std::string name = s->PrintName();
        if (pattern && !stristrWild(name.c_str(), pattern)) continue;
        // Secrets are listed by name with the mask as value.
        debugPrintf("Sym: %s = %s", name.c_str(), symIsSecretHash(s->nameHash) ? kSymMask : s->Value());
    }
}

int symCount() { return static_cast<int>(table().order.size()); }

// --- expansion ---------------------------------------------------------------

namespace {

constexpr size_t kMaxRefName     = 255;
constexpr size_t kMaxWideRefName = 127;

// The value a reference stands for: a secret is never spliced into a text.
// oneToken (when given) is set when the value is a peer's.
const char* referenceValue(uint32_t hash, bool* oneToken = nullptr) {
    const CSymbol* s = table().Find(hash);
    if (!s) return nullptr;
    // The flag is raised here but not lowered, so it gathers over all references of one expansion
    // and the caller must start it at false.
    if (oneToken != nullptr && s->oneToken) *oneToken = true;
    return symIsSecretHash(hash) ? kSymMask : s->Value();
}

// One kind of reference pair ('@' or '&'). Each replacement starts again
// from the first pair still to look at, so a value holding a reference is
// expanded in turn; `budget` bounds the replacements of the whole call.
// A pair whose name is too long is stepped over and never looked at again.
bool expandPairs(std::string& s, char mark, bool trimUnderscore, int& budget, bool* oneToken) {
    bool replaced = false;
    size_t from = 0;
    while (budget > 0) {
        size_t i = s.find(mark, from);
        if (i == std::string::npos) break;
        size_t j = s.find(mark, i + 1);
        if (j == std::string::npos) break;
        size_t nameLength = j - i - 1;
        if (nameLength > kMaxRefName) {
            // Resumes behind the closing mark, so that mark does not open another pair.
            from = j + 1;
            continue;
        }
        std::string name = s.substr(i + 1, nameLength);
        const char* v = referenceValue(nameHash(name.c_str()), oneToken);
        std::string value = v ? v : "";
        // Removes a single trailing underscore: "red_" gives "red" and "red__" gives "red_".
        if (trimUnderscore && !value.empty() && value.back() == '_') value.pop_back();
        // The 2 covers both marks. In "x@A@y" with A holding "b", i is 1 and the name length 1, so
        // three characters are replaced and "xby" remains. `from` is not advanced, which is what
        // lets the inserted value be scanned again.
        s.replace(i, nameLength + 2, value);
        // Nested references can multiply the text, so its length is capped after each replacement
        // as well as their number.
        if (s.size() > kSymExpandMaxLength) s.resize(kSymExpandMaxLength);
        replaced = true;
        --budget;
    }
    return replaced;
}

}  // namespace

bool symExpand(std::string& s, bool trimUnderscore, bool* oneToken) {
    if (s.empty()) return false;
    bool replaced = false;
    // After a leading '$' the whole rest of the text is the name. An unknown name leaves the text
    // as it stands, unlike an unknown '@' or '&' pair, which is replaced by nothing.
    if (s[0] == '$') {
        const char* v = referenceValue(nameHash(s.c_str() + 1), oneToken);
        if (v) {
            s = v;
            replaced = true;
        }
    }
    // Both passes draw on this one budget. As '@' runs first, an '&' pair inside an '@' value is
    // still expanded, but an '@' pair brought in by an '&' value stays.
    int budget = kSymExpandMaxPasses;
    if (expandPairs(s, '@', trimUnderscore, budget, oneToken)) replaced = true;
    if (expandPairs(s, '&', trimUnderscore, budget, oneToken)) replaced = true;
    return replaced;
}

// Keeps the low seven bits of each unit, so 0x00E9 becomes 0x69, the letter 'i'. The result is
// meant for names to be hashed, not for display.
void wideToAscii7(char* buffer, const char16_t* wide, size_t size) {
    if (!buffer || size == 0) return;
    size_t n = 0;
    if (wide)
        for (; n + 1 < size && wide[n]; ++n) buffer[n] = static_cast<char>(wide[n] & 0x7F);
    buffer[n] = '\0';
}

namespace {

std::string narrowName(const std::u16string& s, size_t from, size_t count, bool trimBlanks) {
    // A longer name is cut to 127 characters and looked up in that form, where `expandPairs` would
    // step over an overlong one.
    if (count > kMaxWideRefName) count = kMaxWideRefName;
    char buffer[kMaxWideRefName + 1];
    // The copy gives the slice its own terminator, at which `wideToAscii7` stops.
    std::u16string part = s.substr(from, count);
    wideToAscii7(buffer, part.c_str(), sizeof buffer);
    std::string name = buffer;
    if (trimBlanks) {
        size_t a = name.find_first_not_of(" \t");
        size_t b = name.find_last_not_of(" \t");
        name = (a == std::string::npos) ? std::string() : name.substr(a, b - a + 1);
    }
    return name;
}

std::u16string widen(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    // Going through `unsigned char` turns byte 0xE9 into 0x00E9; a signed `char` would give
    // 0xFFE9.
    for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

// '@' and '|' passes: each pair is replaced once and the search goes on
// after the inserted value, so values are never expanded in turn.
bool expandWidePairs(std::u16string& s, char16_t mark, bool trimBlanks) {
    bool replaced = false;
    size_t pos = 0;
    for (;;) {
        size_t i = s.find(mark, pos);
        if (i == std::u16string::npos) break;
        size_t j = s.find(mark, i + 1);
        if (j == std::u16string::npos) break;
        std::string name = narrowName(s, i + 1, j - i - 1, trimBlanks);
        const char* v = referenceValue(nameHash(name.c_str()));
        std::string value = v ? v : "";
        groupDigitsInPlace(value);
        std::u16string wide = widen(value);
        s.replace(i, j - i + 1, wide);
        // Continues behind the inserted value. In "a@X@b" with X holding "hi", i is 1 and the
        // search resumes at 3, on the 'b'.
        pos = i + wide.size();
        replaced = true;
    }
    return replaced;
}

bool expandWideKeys(std::u16string& s) {
    bool replaced = false;
    size_t pos = 0;
    for (;;) {
        size_t i = s.find(u'/', pos);
        if (i == std::u16string::npos) break;
        // A double slash is stepped over and stays in the text, so it neither opens nor closes a
        // key.
        if (i + 1 < s.size() && s[i + 1] == u'/') {
            pos = i + 2;
            continue;
        }
        size_t j = s.find(u'/', i + 1);
        if (j == std::u16string::npos) break;
        std::string key = narrowName(s, i + 1, j - i - 1, true);
        std::u16string text;
        if (gLocalizedText != nullptr && gLocalizedText(nameHash(key.c_str()), text)) {
            s.replace(i, j - i + 1, text);
            pos = i + text.size();
            replaced = true;
        } else {
            // For an unknown key just the opening slash is passed, since the closing one may open
            // a real key. In "1/2/KEY/" the pair around "2" fails and the one around "KEY" is then
            // tried.
            pos = i + 1;
        }
    }
    return replaced;
}

}  // namespace

// The order of the passes shows in the result: a '|' pair or a '/' key that arrives inside an '@'
// value is handled by the later passes.
bool symExpandWide(std::u16string& s) {
    bool replaced = false;
    if (expandWidePairs(s, u'@', false)) replaced = true;
    if (expandWidePairs(s, u'|', true)) replaced = true;
    if (expandWideKeys(s)) replaced = true;
    return replaced;
}

// --- replay journal ----------------------------------------------------------

void symJournalClear() { table().journalled.clear(); }

namespace {

bool isPersistedHash(uint32_t hash) {
    for (const std::string& n : table().persisted)
        if (nameHash(n.c_str()) == hash) return true;
    return false;
}

// Symbols a replay may carry: never a secret, never a setting kept in the
// settings store.
bool mayJournal(uint32_t hash) {
    return !symIsSecretHash(hash) && !isPersistedHash(hash);
}

bool isJournalled(uint32_t hash) {
    for (uint32_t h : table().journalled)
        if (h == hash) return true;
    return false;
}

}  // namespace

// True means the symbol is on the list, whether added now or before; false means that it may not
// be journalled.
bool symJournalAdd(uint32_t hash) {
    if (!mayJournal(hash)) return false;
    std::vector<uint32_t>& j = table().journalled;
    for (uint32_t h : j)
        if (h == hash) return true;
    j.push_back(hash);
    return true;
}

void symJournalSerialize() {
    SymbolTable& t = table();
    // Runs before the early return, so values saved by an earlier replay are forgotten even when
    // no stream is active.
    t.journalRestore.clear();
    ISymbolJournal& stream    = symbolJournal();
    const bool      recording = stream.IsRecording();
    if (!recording && !stream.IsPlaying()) return;

    stream.BeginSymbolBlock();
    std::vector<uint32_t> hashes;
    // Permission is checked again because a symbol may have become secret or persisted since it
    // was added. The limit keeps the count within its two bytes.
    if (recording)
        for (uint32_t h : t.journalled)
            if (mayJournal(h) && hashes.size() < 0xFFFF) hashes.push_back(h);

    // Low byte first: 300 symbols are written as 0x2C, 0x01.
    uint8_t bytes[4] = {static_cast<uint8_t>(hashes.size() & 0xFF), static_cast<uint8_t>(hashes.size() >> 8), 0, 0};
    bool ok = stream.Serialize(bytes, 2);
    // The count is read back from the bytes, which a playing stream has filled and a recording one
    // was given, so both directions share the loop.
    const size_t count = static_cast<size_t>(bytes[0]) | (static_cast<size_t>(bytes[1]) << 8);
    for (size_t k = 0; ok && k < count; ++k) {
        uint32_t hash = recording ? hashes[k] : 0;
        for (int b = 0; b < 4; ++b) bytes[b] = static_cast<uint8_t>((hash >> (8 * b)) & 0xFF);
        std::string value;
        // A listed symbol that does not exist is recorded with an empty value, which keeps the
        // count and the entries in step.
        if (recording) symGetHash(hash, value);
        ok = stream.Serialize(bytes, 4);
        if (ok && !recording)
            hash = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                   (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        ok = ok && stream.SerializeString(value);
        // The checks on a replayed symbol come after its value has been read, so a refused entry
        // leaves the stream at the start of the next one.
        if (!ok || recording) continue;
        // A replay is outside data: it sets only symbols this client's own
        // journal list names (never a secret nor a stored setting), and only
        // those that exist.
        if (!isJournalled(hash) || !mayJournal(hash)) continue;
        std::string current;
        if (!symGetHash(hash, current)) continue;
        // The former value must be saved before `symSetHash` replaces it.
        t.journalRestore.emplace_back(hash, std::move(current));
        symSetHash(hash, value.c_str());
    }
    stream.EndSymbolBlock();
}

void symRestoreJournal() {
    // Newest first, so a symbol journalled twice gets its first value back.
    std::vector<std::pair<uint32_t, std::string>>& r = table().journalRestore;
    // If a symbol went from "1" to "2" to "3", the list holds "1" then "2"; going backwards writes
    // "2" and finally "1".
    for (auto it = r.rbegin(); it != r.rend(); ++it) symSetHash(it->first, it->second.c_str());
    r.clear();
}

// --- persisted symbols -------------------------------------------------------

namespace {
bool mayPersist(const char* name) {
    return name && name[0] && !symIsSecret(name) && !isReservedRegistryName(name);
}
}  // namespace

// False covers both a name that may not be stored and one already listed.
bool addRegSym(const char* name) {
    if (!mayPersist(name)) return false;
    std::vector<std::string>& p = table().persisted;
    for (const std::string& n : p)
        if (n == name) return false;
    p.emplace_back(name);
    return true;
}

bool symIsPersisted(const char* name) {
    if (!name) return false;
    for (const std::string& n : table().persisted)
        if (n == name) return true;
    return false;
}

void regSyncSettings(bool save, const char* pattern) {
    // A copy: loading a symbol may run nothing that edits the list, but
    // nothing here should depend on that.
    const std::vector<std::string> names = table().persisted;
    for (const std::string& n : names) {
        // Checked at each use as well, since `symAddSecret` can make a listed name secret after it
        // was added.
        if (!mayPersist(n.c_str())) continue;
        if (pattern && !wildcardMatch(n.c_str(), pattern)) continue;
        if (save) {
            const CSymbol* s = findByName(n.c_str());
            // A symbol that was not set in this run leaves its stored value alone.
            if (!s) continue;
            std::string value(s->Value(), s->ValueLength());
            // Cut to the length that loading still accepts; a longer stored value would be ignored
            // there.
            if (value.size() > kSymPersistMaxValue) value.resize(kSymPersistMaxValue);
            registryWrite(kRegistryKey, n.c_str(), value.c_str(), 0);
        } else {
            std::string value;
            if (registryReadString(kRegistryKey, n.c_str(), value) && !value.empty() &&
                value.size() <= kSymPersistMaxValue)
                symSetStr(n.c_str(), value);
        }
    }
}

// True means that the value came from the settings store. Otherwise the live symbol, if there is
// one, is copied to the destination and the result is still false.
bool regQuery(const char* name, const char* destination) {
    if (!name || !destination) return false;
    for (const std::string& n : table().persisted) {
        if (strcasecmp(n.c_str(), name) != 0 || !mayPersist(n.c_str())) continue;
        std::string value;
        if (registryReadString(kRegistryKey, n.c_str(), value) && !value.empty() &&
            value.size() <= kSymPersistMaxValue) {
            symSetStr(destination, value);
            return true;
        }
    }
    const CSymbol* s = findByName(name);
    // A secret is copied only into another secret, so the destination cannot expose it.
    if (s && !(symIsSecretHash(s->nameHash) && !symIsSecret(destination)))
        symSetN(destination, s->Value(), s->ValueLength());
    return false;
}

void setPlatformSymbols() {
    symSetInt("C_BINDING", 0);
    symSet("_platform_", "pc");
}

void symTableReset() {
    SymbolTable& t = table();
    t.byHash.clear();
    t.order.clear();
    t.blocks.clear();
    // Must go with clearing `blocks`: a smaller count would make `Take` use the last block of an
    // empty list.
    t.usedInBlock = kPoolBlock;
    t.journalled.clear();
    t.journalRestore.clear();
    t.ResetPersisted();
    namedSecrets().clear();
}

// Passing null switches key replacement off, and '/' keys then stay in the text. `symTableReset`
// does not touch this setting.
void setLocalizedTextLookup(LocalizedTextLookup lookup) {
    gLocalizedText = lookup;
}
