#pragma once
// String and number helpers.
//
// Small free functions over zero-terminated texts ("text": const char* or a
// char buffer the caller owns) and std::string, used all over the engine and
// the game. Several callers rely on the exact rules below, quirks included,
// so each one is stated here rather than left to "what strstr would do".
//
// Case: comparisons fold letters with the C library's tolower (ASCII).
// Wildcard: in a search or compare pattern "?" matches any one character.
//
// stristrWild is a single forward scan: a character that fails resets the
// pattern to its start and is NOT tried again as the first character of a
// new match, so "ab" is not found in "aab". Name filters, chat masking and
// replacement all inherit this on purpose.
//
// Fixed working sizes (longer input is cut, never written past):
//   extractQuoted, extractBetween  result at most 255 characters
//   replaceFirst, replaceFirstNoCase  result at most 8191 characters
//   highlightWord                  result at most 1023 characters, the word
//                                  searched is its first 127 characters
//   wildcardMatch                  the pattern between its stars counts with
//                                  its first 127 characters
//   formatToString, toLowerString  result at most 1023 characters
//
// Texts passed in must not be null unless a line says otherwise. Main
// thread unless noted; maskWord and fillRandomBytes draw from the cosmetic
// multiply-with-carry generator (tavoLocalRandom.h), which has no lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- Search and comparison -------------------------------------------------
int         wildcardCompare(const char* text, const char* pattern);   // 0 equal (same length, "?" any, no case), else 1
const char* stristrWild(const char* text, const char* pattern);       // start of first match; null when none or pattern ""
char*       stristrWild(char* text, const char* pattern);
bool        wildcardMatch(const char* name, const char* pattern);     // "*" at start and/or end; null, "" or "*" match all
bool        startsWith(const char* text, const char* prefix);         // "" prefix -> true
bool        startsWithNoCase(const char* text, const char* prefix);   // as above, ASCII case ignored
bool        containsNoCase(const char* text, const char* part);       // part occurs, ASCII case ignored; "" -> true
bool        hasChar(const char* text, char c);                        // c == 0 -> false
bool        hasBlank(const char* text);                               // space, tab or newline
bool        hasPathSlash(const char* text);                           // "/" or "\"

// A wildcardMatch pattern taken apart once, for matching many names: the
// same answers as wildcardMatch (name, pattern) for every name. A plain
// pattern (no star, no "?") is compared by length and then letters; the
// scan of stristrWild runs only for a pattern with a star.
class CWildcardPattern {
public:
    explicit CWildcardPattern(const char* pattern);
    bool Matches(const char* name) const;

private:
    enum class Kind : uint8_t { all, plain, wildExact, prefix, suffix, inside };
    Kind        kind_ = Kind::all;
    std::string core_;   // between the stars, cut like wildcardMatch's; letters lower-cased
};

// --- Numbers as text -------------------------------------------------------
// The text of std::snprintf (buffer, size, "%f", double (value)), written
// into buffer (at least kFloatTextSize bytes) without the C library's
// formatter for every finite value below 2^44 in size (an exact integer
// computation of the value in millionths, rounded half to even as printf
// rounds); larger and non-finite values go through snprintf. Returns the
// length. Any thread.
constexpr size_t kFloatTextSize = 64;
size_t      formatFloatFixed(float value, char* buffer);
bool        isIntText(const char* text);                              // only digits and "-" ("" -> true)
bool        isWordSeparator(char c);                                  // white space or ! " ' ( ) , . : ; ?
int         countChar(const char* text, char c);
bool        isValidUserName(const char* text);                        // 3..12 letters or digits
bool        isEmailAddress(const char* text);

// --- Editing in place and copying -------------------------------------------
// Appends as much of source as fits in a buffer of size bytes (terminator
// kept). When dest holds no terminator within size, nothing is appended.
// Returns the length the whole result would need: min(strlen(dest), size) +
// strlen(source); a result >= size means the text was cut.
int         boundedStrcat(char* dest, const char* source, size_t size);
bool        cutAtLastChar(char* text, char c);                        // false (unchanged) when absent
bool        cutAtLastOfTwo(char* text, char a, char b);               // cut at the later of the two
const char* afterLastChar(const char* text, char c);                  // just past the last c, or null
char*       afterLastChar(char* text, char c);
int         replaceChar(char* text, char from, char to);              // number replaced
int         replaceFirstChar(char* text, char from, char to);         // index replaced, -1 when absent
void        toLowerInPlace(char* text);
// Skips leading " " and copies at most maxChars characters, and never more
// than destSize - 1, terminated within dest's destSize bytes (destSize 0:
// dest untouched). A null source copies as "".
void        copySkipLeadingSpaces(const char* source, char* dest, size_t destSize, size_t maxChars);
// Overwrites every stristrWild match of word with c, or, when c is 0, with
// characters drawn from "*!@#*" (mwcRand mod 5). The search goes on after
// each overwritten match, so a mask character that itself matches the word
// can never make it loop.
void        maskWord(char* text, const char* word, char c);
void        fillRandomBytes(void* buffer, size_t length);             // low 8 bits of one mwcRand each

// --- Typed text ----------------------------------------------------------------
// The characters typing can produce: printable ASCII and Latin-1 without the
// soft hyphen.
bool        isTypableCharacter(uint32_t c);
// The typable characters of UTF-8 text, one Latin-1 byte each; malformed,
// truncated and overlong sequences and every other character are dropped.
std::string typableLatin1FromUtf8(const char* text, size_t length);
// One code point (up to 0x10FFFF) appended as UTF-8.
void        appendUtf8(std::string& out, uint32_t code);

// --- Conversions -------------------------------------------------------------
// Null texts read as "". Integers outside the int range saturate.
float       textToFloat(const char* text);
float       stringToFloat(const std::string& text);
int         textToInt(const char* text);
int         stringToInt(const std::string& text);
// "1..." true; "0..." false; else holds 't' true; holds 'f' false; else
// textToInt != 0. ("yes" is false, "2" true; 't'/'f' are lower case only.)
bool        textToBool(const char* text);
bool        hexDigitValue(char c, int* out);                          // 0-9, A-F, a-f
bool        parseHex32(const char* text, uint32_t* out);              // exactly "0x" + 8 digits; *out untouched on false
void        formatToString(std::string& out, const char* format, ...)
                __attribute__((format(printf, 2, 3)));
std::string toLowerString(const std::string& text);
std::string fileNameOfPath(const char* text);                         // after last "\", else last "/", else all
// When stristrWild finds prefix in text: the text after that match
// ("data/maps/x.lvl" with "data/" -> "maps/x.lvl", "c:/q/data/x" -> "x");
// otherwise fileNameOfPath(text).
std::string stripPrefixOrPath(const char* text, const char* prefix);

// --- Numbers to text ---------------------------------------------------------
// Digits grouped by threes with the active language's thousands separator
// ("," or "."): 1234567 -> "1,234,567", -1000 -> "-1,000". The separator is
// asked of the source the localisation layer installs at start-up
// (`setThousandsSeparatorSource`, menus/tavoLocalization.h
// `thousandsSeparator`); with none installed it is ','.
std::string intToGroupedString(int value);
using ThousandsSeparatorSource = char (*)();
void        setThousandsSeparatorSource(ThousandsSeparatorSource source);   // null: the comma
// When text is an integer text (isIntText) whose value fits an int and has
// a magnitude of 1000 or more, it is replaced by intToGroupedString.
void        groupDigitsInPlace(std::string& text);
// "1 second", "2 minutes, 5 seconds", "1 hour, 1 minute",
// "1 day, 1 hour, 1 minute"; a negative number of seconds counts as 0. The
// last byte of the buffer is always 0.
void        formatDuration(int64_t seconds, char* buffer, size_t size);
// "hh.mm:ss", from one day on "d day(s), hh.mm:ss"; negatives count as 0.
// The last byte of the buffer is always 0.
void        formatDurationClock(int64_t seconds, char* buffer, size_t size);

// --- Strings and string lists ---------------------------------------------------
// The string's text differs from the zero-terminated text (a null text counts
// as "").
bool        stringDiffersFrom(const std::string& text, const char* other);
inline bool isEmptyStringList(const std::vector<std::string>& list)   { return list.empty(); }

// --- Extraction and replacement ------------------------------------------------
// The results may be written to a string whose text was passed in as text.
bool        extractQuoted(const char* text, char delimiter, std::string& out);       // between 1st and 2nd delimiter
bool        extractBetween(const char* text, char opening, char closing, std::string& out);
bool        replaceFirst(const char* text, const char* find, const char* replacement, std::string& out);
bool        replaceFirstNoCase(const char* text, const char* find, const char* replacement, std::string& out);
// Rich-text highlighting: searches word from offset (exactly, or with
// stristrWild) and, when the match stands alone (word separators or the
// ends of the text around it) and is not directly inside a "<." tag,
// rewrites out as text with "<." colour ">" match "<.>" around the match.
// Returns -1 when not found (out untouched); otherwise the index past the
// match, plus 7 when it was highlighted (out untouched when it was not).
int         highlightWord(const char* text, const char* word, char colour, bool exact,
                          std::string& out, int offset);
// highlightWord repeated on its own result from each returned offset, at
// most 32 times, while the offset is 0 or more. out receives the text with
// every highlight. True when a call returned an offset above 0 (a match was
// found, highlighted or not).
bool        highlightAllWords(const char* text, int offset, const char* word, char colour, bool exact,
                              std::string& out);
