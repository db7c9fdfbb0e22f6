// The string table files: their lines, the three file kinds and the
// referenced texts, read into the localisation table; and the converter's
// UTF-8 to UTF-16 form beside the reader.

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/menus/tavoLocalization.h"

namespace {

constexpr size_t kMaxEntryUnits = 65535;   // a store-client entry spanning lines
constexpr size_t kMaxFileName   = 200;     // the name part of a referenced file

// On failure `lines` keeps its old content; a file of fewer than two bytes counts as read, with no
// lines.
bool readFileLines(const char* path, size_t maxUnits, std::vector<std::u16string>& lines) {
    CMemReader reader;
    if (!fileOpen(path, reader, 0))
        return false;
    bool odd = false;
    lines = readUtf16Lines(reader.Data(), reader.Size(), maxUnits, &odd);
    if (odd)
        consoleDebugLogf("%s: odd length %zu, the last byte is ignored", path, reader.Size());
    if (reader.Size() < 2)
        consoleDebugLogf("%s: empty string table", path);
    return true;
}

// TABs become blanks, trailing blanks go.
void tidyTableLine(std::u16string& line) {
    for (char16_t& c : line)
        if (c == u'\t') c = u' ';
    while (!line.empty() && line.back() == u' ') line.pop_back();
}

bool isComment(const std::u16string& line) {
    return line.size() >= 2 && line[0] == u'/' && line[1] == u'/';
}

// The key as the hash sees it: each unit's low 7 bits, at most 255.
std::string narrowKey(const std::u16string& key) {
    std::string out;
    for (char16_t c : key) {
        if (out.size() >= kMaxKeyLength) break;
        // Distinct keys can meet here: U+0141 & 0x7F is 0x41, 'A'. Stored and override keys both
        // pass through this mask, so they still match each other.
        const char narrow = static_cast<char>(c & 0x7F);
        if (narrow == '\0') break;
        out.push_back(narrow);
    }
    return out;
}

// Each search starts again at the front, so a result can match again: with "|." to "|", the text
// "|.." ends as "|".
void replaceBounded(std::u16string& text, const std::u16string& from, const std::u16string& to) {
    if (from.empty())
        return;
    // The bound ends a pair whose `to` contains `from`, such as "A" to "AA"; matches beyond it
    // stay in the text.
    for (int n = 0; n < kMaxReplacements; ++n) {
        const size_t at = text.find(from);
        if (at == std::u16string::npos) return;
        text.replace(at, from.size(), to);
    }
}

// Each backslash followed by "n" becomes a line break, left to right, in
// one pass; a backslash before such a pair stays a backslash.
void lineBreaks(std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
            out += u'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    text.swap(out);
}

// The column's text of a row: after the (column + 1)-th "][" and one
// blank, up to the blank before the next "]["; empty with too few.
std::u16string columnText(const std::u16string& line, int column) {
    // For "key ][ One ][ Two ][" and column 1, `at` ends at 13 and `next` is 18; less a blank at
    // each end, that is "Two".
    size_t at = 0;
    for (int i = 0; i <= column; ++i) {
        at = line.find(u"][", at);
        if (at == std::u16string::npos) return u"";
        at += 2;
    }
    const size_t next = line.find(u"][", at);
    if (next == std::u16string::npos) return u"";
    size_t from = at, to = next;
    if (from < to && line[from] == u' ') ++from;
    // With a single blank between separators, `from` has already reached `to`; lowering `to` as
    // well would make the unsigned length wrap.
    if (to > from && line[to - 1] == u' ') --to;
    return line.substr(from, to - from);
}

// A referenced file's name: relative, 7-bit, no ".." and no control
// characters (the file layer sees it below the language's folder).
bool referencedPath(const std::u16string& name, const char* language, std::string& path) {
    if (name.empty() || name.size() > kMaxFileName)
        return false;
    std::string narrow;
    for (char16_t c : name) {
        // Refused, not masked as in `narrowKey`, so the cast below loses nothing.
        if (c >= 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    if (narrow[0] == '/' || narrow[0] == '\\' || !isSafeMemberPath(narrow.c_str()))
        return false;
    path = std::string("data/Local/") + language + "/" + narrow;
    return true;
}

// The last line gets a line break too, and the text is neither normalised nor given macros. On
// false the caller keeps the "$name" text.
bool readReferencedText(const std::u16string& name, const char* language, std::u16string& out) {
    std::string path;
    if (!referencedPath(name, language, path)) {
        consoleDebugLogf("string table: refused referenced file name");
        return false;
    }
    std::vector<std::u16string> lines;
    if (!readFileLines(path.c_str(), kReferenceLineUnits, lines))
        return false;
    out.clear();
    for (const std::u16string& line : lines) {
        out += line;
        out += u'\n';
    }
    return true;
}

// When the hash is already there only the text changes, so for repeated keys or equal hashes the
// last text wins and the first name stays.
void storeText(const std::string& key, const std::u16string& text) {
    LocalizationTable& table = localizationTable();
    const uint32_t     hash  = nameHash(key.c_str());
    auto               found = table.texts.find(hash);
    if (found != table.texts.end()) {
        found->second = text;
        return;
    }
    std::u16string wideKey(key.begin(), key.end());
    table.names.emplace(hash, wideKey);
    table.texts.emplace(hash, text);
}

// An override: only keys the table already has.
void overrideText(const std::u16string& key, std::u16string text, const TextMacros& macros) {
    const std::string narrow = narrowKey(key);
    if (narrow.empty()) return;
    LocalizationTable& table = localizationTable();
    auto found = table.texts.find(nameHash(narrow.c_str()));
    if (found == table.texts.end()) return;
    // This comes first because it turns a backslash, blank and n into the pair that `lineBreaks`
    // looks for.
    normaliseText(text, macros);
    lineBreaks(text);
    found->second = std::move(text);
}

// A line is tried as a row, then a macro, then a key and text. "==" is tested before "=", or
// "A==B" would store "=B" under A. Macros gather as they are met, so they reach only later lines
// and, through the caller, the override files.
void readMainFile(const std::vector<std::u16string>& raw, const LanguageInfo& language, TextMacros& macros) {
    for (std::u16string line : raw) {
        tidyTableLine(line);
        if (isComment(line)) continue;
        std::u16string key, text;
        const size_t   row = line.find(u"][");
        if (row != std::u16string::npos) {
            key  = line.substr(0, row > 0 && line[row - 1] == u' ' ? row - 1 : row);
            // A row without this language's column gives an empty text, which is still stored
            // under its key.
            text = columnText(line, language.column);
        } else if (const size_t macro = line.find(u"=="); macro != std::u16string::npos) {
            if (macro > 0) macros.emplace_back(line.substr(0, macro), line.substr(macro + 2));
            continue;
        } else if (const size_t eq = line.find(u'='); eq != std::u16string::npos) {
            key  = line.substr(0, eq);
            text = line.substr(eq + 1);
        } else {
            continue;
        }
        const std::string narrow = narrowKey(key);
        if (narrow.empty()) continue;
        normaliseText(text, macros);
        std::u16string referenced;
        // Macros have run by now, so they can shape the file name. A text read from the file skips
        // `lineBreaks`; after a failed read "$name" is treated as ordinary text.
        if (!text.empty() && text[0] == u'$' && readReferencedText(text.substr(1), language.name, referenced))
            text = std::move(referenced);
        else
            lineBreaks(text);
        storeText(narrow, text);
    }
}

// Rows and macros are not recognised here: the first "=" splits the line, so "A==B" sets A to
// "=B".
void readOverrideFile(const std::vector<std::u16string>& raw, const TextMacros& macros) {
    for (std::u16string line : raw) {
        tidyTableLine(line);
        if (isComment(line)) continue;
        const size_t eq = line.find(u'=');
        if (eq == std::u16string::npos) continue;
        overrideText(line.substr(0, eq), line.substr(eq + 1), macros);
    }
}

bool startsWithWord(const std::u16string& line, size_t at, const char16_t* word) {
    return line.compare(at, std::char_traits<char16_t>::length(word), word) == 0;
}

// The positions of the unescaped quotes of an entry buffer.
std::vector<size_t> quotesOf(const std::u16string& buffer) {
    std::vector<size_t> out;
    for (size_t i = 0; i < buffer.size(); ++i)
        if (buffer[i] == u'"' && (i == 0 || buffer[i - 1] != u'\\')) out.push_back(i);
    return out;
}

// Lines gather in `entry` until it holds four unescaped quotes: the first pair bounds the key, the
// second the text. A text broken after a and going on with b becomes a_1_b, and the joiner stays
// unless a macro replaces it in `overrideText`.
void readStoreClientFile(const std::vector<std::u16string>& raw, const TextMacros& macros) {
    std::u16string entry;
    bool           started = false;
    for (std::u16string line : raw) {
        tidyTableLine(line);
        if (isComment(line)) continue;
        const size_t lead = line.find_first_not_of(u' ');
        if (lead != std::u16string::npos &&
            (line[lead] == u'{' || line[lead] == u'}' || startsWithWord(line, lead, u"\"lang\"") ||
             startsWithWord(line, lead, u"\"Language\"") || startsWithWord(line, lead, u"\"Tokens\"")))
            continue;
        // Blank lines count for nothing between entries, but inside one each adds another joiner.
        if (!started && line.empty()) continue;
        if (started) entry += u"_1_";
        entry += line;
        started = true;
        // An entry whose quotes never close would otherwise take in the rest of the file; after
        // the drop the next line starts afresh.
        if (entry.size() > kMaxEntryUnits) {
            consoleDebugLogf("store-client strings: an entry longer than %zu characters is dropped", kMaxEntryUnits);
            entry.clear();
            started = false;
            continue;
        }
        const std::vector<size_t> quotes = quotesOf(entry);
        if (quotes.size() < 4) continue;
        // Escaped quotes still carry their backslash here; `normaliseText` removes it. Whatever
        // follows the fourth quote on the line is discarded.
        overrideText(entry.substr(quotes[0] + 1, quotes[1] - quotes[0] - 1),
                     entry.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1), macros);
        entry.clear();
        started = false;
    }
}

std::string languageFile(const char* format, const char* language) {
    char path[160];
    std::snprintf(path, sizeof path, format, language);
    return path;
}

}  // namespace

// Units are read high byte first, and the first two bytes are skipped without being checked. "\r"
// is dropped wherever it stands. `oddLength` is written before the early return, so it is set even
// when no lines come back.
std::vector<std::u16string> readUtf16Lines(const uint8_t* bytes, size_t size, size_t maxUnits, bool* oddLength) {
    std::vector<std::u16string> lines;
    if (oddLength != nullptr) *oddLength = size % 2 != 0;
    if (bytes == nullptr || size < 2 || maxUnits == 0)
        return lines;
    std::u16string line;
    bool           open = false;
    for (size_t i = 2; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        if (c == u'\r') continue;
        if (c == u'\n') {
            lines.push_back(std::move(line));
            line.clear();
            open = false;
            continue;
        }
        // A long line is split, not cut: with maxUnits 3, "abcd" gives "abc" and "d". The split
        // waits for a further unit, so "abc" alone leaves no empty piece.
        if (line.size() >= maxUnits) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line.push_back(c);
        open = true;
    }
    // A last line without a line break is kept, while a file that ends in one gets no extra empty
    // line.
    if (open) lines.push_back(std::move(line));
    return lines;
}

// The forms with an n go before the bare backslash and blank, which would otherwise turn a
// backslash, blank and n into a backslash and two n's.
void normaliseText(std::u16string& text, const TextMacros& macros) {
    replaceBounded(text, u"\\ n", u"\\n");
    replaceBounded(text, u"\\ N", u"\\n");
    replaceBounded(text, u" \\ n", u"\\n");
    replaceBounded(text, u"\\ ", u"\\n");
    replaceBounded(text, u"|.", u"|");
    replaceBounded(text, u"\\\"", u"\"");
    // Macros run last, in the order they were read, so a later one can change an earlier one's
    // text. A backslash and n they bring in still becomes a break in `lineBreaks`.
    for (const auto& macro : macros) replaceBounded(text, macro.first, macro.second);
}

// Only a failure to read the main file makes this return false. That file comes first because it
// supplies the macros and the keys that overrides need. Nothing here empties the table, so keys
// from an earlier load remain.
bool loadStringTables(const char* path) {
    std::vector<std::u16string> lines;
    if (path == nullptr || !readFileLines(path, kTableLineUnits, lines))
        return false;
    const LanguageInfo* current  = languageInfo(currentLanguage());
    const LanguageInfo& language = current != nullptr ? *current : *languageInfo(0);
    TextMacros          macros;
    readMainFile(lines, language, macros);

    if (readFileLines(languageFile("data/Local/human/uberSymbols%s.txt", language.name).c_str(), kTableLineUnits, lines))
        readOverrideFile(lines, macros);
    if (readFileLines(languageFile("data/Local/steam/quorvel_%s.txt", language.name).c_str(), kTableLineUnits, lines))
        readStoreClientFile(lines, macros);

    // The blanks are added after the overrides, so they land on whichever file's text came last.
    setLocalizedString("BuyPricePostfixRUB", u" " + localizedTextRef("BuyPricePostfixRUB"));
    setLocalizedString("BuyPricePrefixBRL", localizedTextRef("BuyPricePrefixBRL") + u" ");
    // NPrefix3 becomes "3 ", whatever the files gave. Adding to '0' works for single digits only.
    for (int digit = 1; digit <= 8; ++digit) {
        char key[16];
        std::snprintf(key, sizeof key, "NPrefix%d", digit);
        setLocalizedString(key, std::u16string{static_cast<char16_t>(u'0' + digit), u' '});
    }
    return true;
}

// ---------------------------------------------------------------------------
// The converter's form

bool encodeStringTableFile(const std::string& utf8, std::vector<uint8_t>& out, std::string& error) {
    // The byte order mark is written even for empty input. On failure `out` holds what was encoded
    // so far, and `error` gives the offset of the sequence's first byte.
    out.assign({0xFE, 0xFF});
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u & 0xFF));
    };
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const uint8_t lead = s[i];
        size_t        more = 0;
        // `least` is the smallest code that needs this many bytes. It catches over-long forms: C0
        // AF decodes to 0x2F, below 0x80.
        uint32_t      code = 0, least = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, code = lead & 0x07, least = 0x10000;
        } else {
            error = "not UTF-8 at byte " + std::to_string(i);
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                error = "not UTF-8 at byte " + std::to_string(i);
                return false;
            }
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Lead bytes F5 to F7 pass the mask above and are stopped here by the upper limit.
        // Surrogate values are refused because they are not characters.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            error = "not UTF-8 at byte " + std::to_string(i);
            return false;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
            // give DE00.
            code -= 0x10000;
            unit(0xD800 | (code >> 10));
            unit(0xDC00 | (code & 0x3FF));
        } else {
            unit(code);
        }
        i += more + 1;
    }
    return true;
}

// Stricter than `readUtf16Lines`: the FE FF mark and an even length are required. When an unpaired
// surrogate fails the call, `utf8` keeps the text decoded before it.
bool decodeStringTableFile(const uint8_t* bytes, size_t size, std::string& utf8) {
    utf8.clear();
    if (bytes == nullptr || size < 2 || size % 2 != 0 || bytes[0] != 0xFE || bytes[1] != 0xFF)
        return false;
    for (size_t i = 2; i + 1 < size; i += 2) {
        uint32_t c = static_cast<uint32_t>((bytes[i] << 8) | bytes[i + 1]);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= size) return false;
            const uint32_t low = static_cast<uint32_t>((bytes[i + 2] << 8) | bytes[i + 3]);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // A pair uses four bytes; the loop's own step adds the other two.
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        appendUtf8(utf8, c);
    }
    return true;
}
