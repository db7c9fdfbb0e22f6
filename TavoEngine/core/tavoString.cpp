/*
 * Text helpers on C strings and std::string: searching, editing in place, parsing, number
 * formatting, tag insertion and character conversion. The central search is stristrWild, where '?'
 * in the pattern stands for one character of any kind; wildcard matching, masking, prefix
 * stripping, case-insensitive replacement and highlighting build on it and share its matching
 * rules. Patterns with stars first go through splitWildcard, either on each call (wildcardMatch)
 * or once in the constructor of CWildcardPattern. The only state kept between calls here is the
 * source of the thousands separator, which intToGroupedString asks whenever it formats a non-zero
 * value.
 */
#include "TavoEngine/core/tavoString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoLocalRandom.h"

namespace {

constexpr size_t kExtractLimit   = 255;    // working buffer of 256
constexpr size_t kReplaceLimit   = 8191;   // working buffer of 8192
constexpr size_t kHighlightLimit = 1023;   // working buffer of 1024
constexpr size_t kWordLimit      = 127;    // highlighted word, wildcard pattern
constexpr size_t kFormatLimit    = 1023;   // formatToString, toLowerString

inline int lowerChar(char c) {
    // The cast is needed because char may be signed, and std::tolower is undefined for negative
    // values other than EOF.
    return std::tolower(static_cast<unsigned char>(c));
}

inline const char* orEmpty(const char* text) {
    return text ? text : "";
}

// text with the match replaced, cut to the replacement working size.
std::string joinReplacement(const char* text, size_t matchStart, size_t matchLength,
                            const char* replacement) {
    // Takes the first matchStart characters. The whole result is built in a fresh string, so
    // callers may pass text or a replacement that lives in the string they assign it to.
    std::string joined(text, matchStart);
    joined += replacement;
    joined += text + matchStart + matchLength;
    if (joined.size() > kReplaceLimit)
        joined.resize(kReplaceLimit);
    return joined;
}

}  // namespace

// --- Search and comparison -------------------------------------------------

int wildcardCompare(const char* text, const char* pattern) {
    // Lengths must agree because '?' stands for exactly one character: "a?c" fits "abc" but not
    // "ac". The answer is 0 or 1 and gives no sort order.
    const size_t n = std::strlen(text);
    if (n != std::strlen(pattern))
        return 1;
    for (size_t i = 0; i < n; ++i) {
        if (pattern[i] != '?' && lowerChar(text[i]) != lowerChar(pattern[i]))
            return 1;
    }
    return 0;
}

// One pass over the text without backing up: after a mismatch the match starts again from the
// pattern's first character at the next text character. So "ab" is not found in "aab": the second
// 'a' fails against 'b' and is used up. An empty or null pattern finds nothing.
const char* stristrWild(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr || pattern[0] == '\0')
        return nullptr;
    const char* start = nullptr;
    size_t      j     = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (pattern[j] == '?' || lowerChar(*p) == lowerChar(pattern[j])) {
            if (j == 0)
                start = p;
            ++j;
            // Tested right after the step, so the comparison above never sees the pattern's
            // terminator. A match is as long as the pattern, which callers use to find its end.
            if (pattern[j] == '\0')
                return start;
        } else {
            j = 0;   // the failing character is not tried as a new start
        }
    }
    return nullptr;
}

char* stristrWild(char* text, const char* pattern) {
    return const_cast<char*>(stristrWild(static_cast<const char*>(text), pattern));
}

// A pattern's stars: whether it starts and ends with one, and the text
// between them (at most kWordLimit characters). false: the pattern matches
// every name (none, empty, "*" or only stars).
static bool splitWildcard(const char* pattern, bool& leading, bool& trailing, const char*& core, size_t& length) {
    // When this answers false the output arguments may be unset, so callers return without reading
    // them.
    if (pattern == nullptr || pattern[0] == '\0' || std::strcmp(pattern, "*") == 0)
        return false;
    leading  = pattern[0] == '*';
    core     = leading ? pattern + 1 : pattern;
    length   = std::strlen(core);
    // Looked up in what is left after the leading star, so the single star of "*" cannot count
    // twice. "*ab*" leaves "ab*" of length 3, then length 2. Stars further in stay in the core as
    // ordinary characters.
    trailing = length > 0 && core[length - 1] == '*';
    if (trailing)
        --length;
    if (length == 0)
        return false;   // only stars: matches everything, like "*"
    length = std::min(length, kWordLimit);
    return true;
}

bool wildcardMatch(const char* name, const char* pattern) {
    bool        leading = false, trailing = false;
    const char* rest    = nullptr;
    size_t      length  = 0;
    if (!splitWildcard(pattern, leading, trailing, rest, length))
        return true;
    name = orEmpty(name);

    // rest points into the pattern, where a trailing star may follow, so the core is copied and
    // terminated for the compare functions. splitWildcard's cap keeps it within this buffer.
    char core[kWordLimit + 1];
    std::memcpy(core, rest, length);
    core[length] = '\0';

    if (leading && trailing)
        return stristrWild(name, core) != nullptr;
    if (leading) {
        const char* match = stristrWild(name, core);
        // The match that the search finds must end at the name's terminator: "*ing" on "king"
        // matches at 1, and 1 + 3 is the length 4.
        return match != nullptr && match + length == name + std::strlen(name);
    }
    // Only a match at the first character counts. A failed search gives null, which cannot equal
    // name after orEmpty.
    if (trailing)
        return stristrWild(name, core) == name;
    return wildcardCompare(name, core) == 0;
}

CWildcardPattern::CWildcardPattern(const char* pattern) {
    bool        leading = false, trailing = false;
    const char* rest    = nullptr;
    size_t      length  = 0;
    if (!splitWildcard(pattern, leading, trailing, rest, length))
        return;   // all
    core_.assign(rest, length);
    // Lowered once here, so the plain case in Matches has to lower only the name's characters.
    for (char& c : core_)
        c = static_cast<char>(lowerChar(c));
    // Without stars, a core holding '?' is kept apart, so that plain names such as "abc" are
    // compared without a wildcard test per character.
    if (leading && trailing)
        kind_ = Kind::inside;
    else if (leading)
        kind_ = Kind::suffix;
    else if (trailing)
        kind_ = Kind::prefix;
    else
        kind_ = core_.find('?') == std::string::npos ? Kind::plain : Kind::wildExact;
}

// Follows the same cases as wildcardMatch; a change to the matching rules has to be made in both.
bool CWildcardPattern::Matches(const char* name) const {
    name = orEmpty(name);
    switch (kind_) {
    case Kind::all:
        return true;
    case Kind::plain: {
        const size_t n = core_.size();
        if (std::strlen(name) != n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (lowerChar(name[i]) != core_[i])
                return false;
        return true;
    }
    case Kind::wildExact:
        return wildcardCompare(name, core_.c_str()) == 0;
    case Kind::prefix:
        return stristrWild(name, core_.c_str()) == name;
    case Kind::suffix: {
        const char* match = stristrWild(name, core_.c_str());
        return match != nullptr && match + core_.size() == name + std::strlen(name);
    }
    case Kind::inside:
        return stristrWild(name, core_.c_str()) != nullptr;
    }
    // Reached only if kind_ holds a value without a case above.
    return false;
}

bool stringDiffersFrom(const std::string& text, const char* other) {
    // A null other counts as empty. The comparison goes through c_str(), so it ends at the first
    // zero character inside text.
    return std::strcmp(text.c_str(), other != nullptr ? other : "") != 0;
}

bool startsWith(const char* text, const char* prefix) {
    // An empty prefix fits every text; a text shorter than the prefix fails at its own terminator.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool startsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        // A text that ends early fails here, since its terminator differs from the prefix
        // character, so the loop does not read beyond it.
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

bool hasChar(const char* text, char c) {
    // strchr also finds the terminator, so without the first test '\0' would be found in every
    // text.
    return c != '\0' && std::strchr(text, c) != nullptr;
}

bool hasBlank(const char* text) {
    return std::strpbrk(text, " \t\n") != nullptr;
}

bool hasPathSlash(const char* text) {
    return std::strpbrk(text, "/\\") != nullptr;
}

bool isIntText(const char* text) {
    // Checks characters, not their order: "-12" passes, and so does an empty text.
    for (const char* p = text; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-')
            return false;
    }
    return true;
}

bool isWordSeparator(char c) {
    // strchr below would find the terminator of its set and call '\0' a separator.
    if (c == '\0')
        return false;
    return std::isspace(static_cast<unsigned char>(c)) || std::strchr("!\"'(),.:;?", c) != nullptr;
}

int countChar(const char* text, char c) {
    if (c == '\0')
        return 0;
    int n = 0;
    for (const char* p = text; *p != '\0'; ++p)
        n += (*p == c);
    return n;
}

bool isValidUserName(const char* text) {
    const size_t n = std::strlen(text);
    // Lengths 3 and 12 are both allowed.
    if (n < 3 || n > 12)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

bool isEmailAddress(const char* text) {
    if (countChar(text, '@') != 1 || !hasChar(text, '.') || hasChar(text, ' '))
        return false;
    const size_t at = static_cast<size_t>(std::strchr(text, '@') - text);
    if (at == 0)
        return false;
    const char afterAt = text[at + 1];
    if (afterAt == '\0' || afterAt == '.')
        return false;
    const char*  domainRest = text + at + 2;   // exists: text[at + 1] is not the terminator
    const size_t restLength = std::strlen(domainRest);
    return std::strchr(domainRest, '.') != nullptr && domainRest[restLength - 1] != '.';
}

// --- Editing in place and copying -------------------------------------------

int boundedStrcat(char* dest, const char* source, size_t size) {
    // strnlen stops at size: a dest without a terminator in that range gives destLength == size,
    // and nothing is written.
    const size_t destLength   = strnlen(dest, size);
    const size_t sourceLength = std::strlen(source);
    if (destLength < size) {
        const size_t n = std::min(sourceLength, size - destLength - 1);
        // memmove allows source to overlap dest. The end is set from the count afterwards, because
        // the move may have overwritten source's own terminator.
        std::memmove(dest + destLength, source, n);
        dest[destLength + n] = '\0';
    }
    // The length the full text would have had, so a result of size or more means it was cut. With
    // size 8, "abcde" plus "xyzw" gives "abcdexy" and answers 9.
    return static_cast<int>(destLength + sourceLength);
}

// The character itself goes too: "a/b/c" cut at '/' becomes "a/b".
bool cutAtLastChar(char* text, char c) {
    if (c == '\0')
        return false;
    char* last = std::strrchr(text, c);
    if (last == nullptr)
        return false;
    *last = '\0';
    return true;
}

bool cutAtLastOfTwo(char* text, char a, char b) {
    char* last = nullptr;
    for (char* p = text; *p != '\0'; ++p) {
        if ((*p == a || *p == b))
            last = p;
    }
    if (last == nullptr)
        return false;
    *last = '\0';
    return true;
}

const char* afterLastChar(const char* text, char c) {
    // strrchr would find the terminator, and the result would point one past it.
    if (c == '\0')
        return nullptr;
    const char* last = std::strrchr(text, c);
    return last ? last + 1 : nullptr;
}

char* afterLastChar(char* text, char c) {
    return const_cast<char*>(afterLastChar(static_cast<const char*>(text), c));
}

int replaceChar(char* text, char from, char to) {
    if (from == '\0')
        return 0;
    const size_t n     = std::strlen(text);   // measured first: 'to' may be 0
    int          count = 0;
    // With to = 0 this splits in place: "a,b,c" becomes three terminated pieces in one buffer, and
    // the count is 2.
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == from) {
            text[i] = to;
            ++count;
        }
    }
    return count;
}

// Answers the index of the replaced character, or -1. A '\0' as from is refused, because strchr
// would find the terminator and replacing it would leave the text without an end.
int replaceFirstChar(char* text, char from, char to) {
    if (from == '\0')
        return -1;
    char* p = std::strchr(text, from);
    if (p == nullptr)
        return -1;
    *p = to;
    return static_cast<int>(p - text);
}

void toLowerInPlace(char* text) {
    for (char* p = text; *p != '\0'; ++p)
        *p = static_cast<char>(lowerChar(*p));
}

void copySkipLeadingSpaces(const char* source, char* dest, size_t destSize, size_t maxChars) {
    if (dest == nullptr || destSize == 0)
        return;
    if (source == nullptr)
        source = "";
    while (*source == ' ')
        ++source;
    // maxChars counts from the first character that is not a space, and one byte of destSize is
    // kept for the terminator: "  hello" with destSize 4 and maxChars 10 gives "hel". memmove lets
    // source lie inside dest.
    const size_t n = strnlen(source, std::min(maxChars, destSize - 1));
    std::memmove(dest, source, n);
    dest[n] = '\0';
}

void maskWord(char* text, const char* word, char c) {
    static const char kMaskSet[] = "*!@#*";
    const size_t length = std::strlen(word);
    if (length == 0)
        return;
    char* from = text;
    while (char* match = stristrWild(from, word)) {
        // With c = '\0' each character takes its own random draw from the five in the set; % 5
        // keeps the index off the terminator.
        for (size_t i = 0; i < length; ++i)
            match[i] = c != '\0' ? c : kMaskSet[mwcRand() % 5];
        // Going on behind the mask matters: a word such as "?" also matches the mask characters,
        // and searching them again would never end.
        from = match + length;
    }
}

void fillRandomBytes(void* buffer, size_t length) {
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    // One generator draw per byte, so the call moves the generator on by length steps.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(mwcRand() & 0xFF);
}

// --- Conversions -------------------------------------------------------------

float textToFloat(const char* text) {
    // Text that does not start with a number gives 0, as does null; anything after the number is
    // ignored.
    return static_cast<float>(std::strtod(orEmpty(text), nullptr));
}

float stringToFloat(const std::string& text) {
    return textToFloat(text.c_str());
}

int textToInt(const char* text) {
    const long long value = std::strtoll(orEmpty(text), nullptr, 10);
    // Values beyond int stop at its limits instead of wrapping: "99999999999" gives INT_MAX.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int stringToInt(const std::string& text) {
    return textToInt(text.c_str());
}

// The first rule that fits decides: a leading 1 or 0, then a 't' anywhere, then an 'f', then the
// number. "false" has no 't' and gives false; "25" passes all the letter tests and is true as
// non-zero.
bool textToBool(const char* text) {
    text = orEmpty(text);
    if (text[0] == '1')
        return true;
    if (text[0] == '0')
        return false;
    if (std::strchr(text, 't') != nullptr)
        return true;
    if (std::strchr(text, 'f') != nullptr)
        return false;
    return textToInt(text) != 0;
}

bool hexDigitValue(char c, int* out) {
    if (c >= '0' && c <= '9') { *out = c - '0';      return true; }
    if (c >= 'A' && c <= 'F') { *out = c - 'A' + 10; return true; }
    if (c >= 'a' && c <= 'f') { *out = c - 'a' + 10; return true; }
    return false;
}

bool parseHex32(const char* text, uint32_t* out) {
    // Exactly "0x" and eight digits are accepted, which also means value cannot overflow. On
    // failure out is left as it was.
    if (text == nullptr || std::strlen(text) != 10 || text[0] != '0' || text[1] != 'x')
        return false;
    uint32_t value = 0;
    for (int i = 2; i < 10; ++i) {
        int digit;
        if (!hexDigitValue(text[i], &digit))
            return false;
        // Each digit moves the earlier ones up four bits: "0x0000002A" passes 2 and ends at 2 * 16
        // + 10 = 42.
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    *out = value;
    return true;
}

void formatToString(std::string& out, const char* format, ...) {
    // Formatting into a local buffer lets the arguments point into out, which changes only at the
    // end. Longer results are cut to the buffer.
    char buffer[kFormatLimit + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    out.assign(buffer);
}

std::string toLowerString(const std::string& text) {
    std::string lower(text, 0, std::min(text.size(), kFormatLimit));
    for (char& c : lower)
        c = static_cast<char>(lowerChar(c));
    return lower;
}

std::string fileNameOfPath(const char* text) {
    // A '/' is looked for only when there is no backslash, so "a\b/c" gives "b/c". A text ending
    // in the separator gives an empty name.
    const char* name = afterLastChar(text, '\\');
    if (name == nullptr)
        name = afterLastChar(text, '/');
    return name ? std::string(name) : std::string(text);
}

std::string stripPrefixOrPath(const char* text, const char* prefix) {
    // A match is exactly strlen(prefix) characters long. Taking what follows
    // it (rather than cutting that many characters off the front) is the same
    // for a text that starts with the prefix and keeps a text that holds it
    // further in from being cut mid-word.
    if (const char* match = stristrWild(text, prefix))
        return std::string(match + std::strlen(prefix));
    // Also the way taken for an empty prefix, which stristrWild never finds.
    return fileNameOfPath(text);
}

// --- Numbers to text ---------------------------------------------------------

namespace {
ThousandsSeparatorSource g_separatorSource = nullptr;
}  // namespace

void setThousandsSeparatorSource(ThousandsSeparatorSource source) {
    g_separatorSource = source;
}

std::string intToGroupedString(int value) {
    // The loop below skips leading zeros and would leave zero as an empty text.
    if (value == 0)
        return "0";
    const char  separator = g_separatorSource != nullptr ? g_separatorSource() : ',';
    std::string text;
    // Wider than int, so that negating INT_MIN does not overflow.
    long long   magnitude = value;
    if (magnitude < 0) {
        text += '-';
        magnitude = -magnitude;
    }
    bool started = false;
    // Starts at the highest decimal place an int can have. For 1234567 the first three places give
    // nothing, then 1 and a separator at the millions, 234 and a separator at the thousands, then
    // 567.
    for (long long place = 1000000000; place > 0; place /= 10) {
        const int digit = static_cast<int>((magnitude / place) % 10);
        if (digit != 0 || started) {
            text += static_cast<char>('0' + digit);
            started = true;
        }
        if (started && (place == 1000000000 || place == 1000000 || place == 1000))
            text += separator;
    }
    return text;
}

void groupDigitsInPlace(std::string& text) {
    if (!isIntText(text.c_str()))
        return;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would be
    // taken for this call's.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return;   // too long to be an int: left as written
    // Shorter values keep their spelling: "007" stays, while "0012345" is rewritten as "12,345"
    // with the default separator.
    if (value <= -1000 || value >= 1000)
        text = intToGroupedString(static_cast<int>(value));
}

void formatDuration(int64_t seconds, char* buffer, size_t size) {
    // There is no room even for a terminator, and size - 1 at the end would wrap.
    if (size == 0)
        return;
    auto plural = [](long long n) { return n == 1 ? "" : "s"; };
    const long long s = seconds > 0 ? seconds : 0;   // a negative span reads as none
    if (s < 60) {
        std::snprintf(buffer, size, "%lld second%s", s, plural(s));
    } else if (s < 3600) {
        const long long m = s / 60, r = s % 60;
        std::snprintf(buffer, size, "%lld minute%s, %lld second%s", m, plural(m), r, plural(r));
    } else if (s < 86400) {
        const long long h = s / 3600, m = (s % 3600) / 60;
        std::snprintf(buffer, size, "%lld hour%s, %lld minute%s", h, plural(h), m, plural(m));
    } else {
        // Hours and minutes are remainders of the larger unit, and seconds are dropped from an
        // hour upwards: 90061 gives "1 day, 1 hour, 1 minute".
        const long long d = s / 86400, h = (s % 86400) / 3600, m = (s % 3600) / 60;
        std::snprintf(buffer, size, "%lld day%s, %lld hour%s, %lld minute%s",
                      d, plural(d), h, plural(h), m, plural(m));
    }
    buffer[size - 1] = '\0';
}

void formatDurationClock(int64_t seconds, char* buffer, size_t size) {
    if (size == 0)
        return;
    const long long s = seconds > 0 ? seconds : 0;   // a negative span reads as none
    // Taken within the day, so both branches share the clock part: 93784 seconds are one day and
    // 7384 seconds, giving "1 day, 02.03:04".
    const int hours   = static_cast<int>((s % 86400) / 3600);
    const int minutes = static_cast<int>((s % 3600) / 60);
    const int secs    = static_cast<int>(s % 60);
    if (s < 86400) {
        std::snprintf(buffer, size, "%02d.%02d:%02d", hours, minutes, secs);
    } else {
        const long long days = s / 86400;
        std::snprintf(buffer, size, "%lld day%s, %02d.%02d:%02d",
                      days, days == 1 ? "" : "s", hours, minutes, secs);
    }
    buffer[size - 1] = '\0';
}

// --- Extraction and replacement ------------------------------------------------

bool extractQuoted(const char* text, char delimiter, std::string& out) {
    return extractBetween(text, delimiter, delimiter, out);
}

bool extractBetween(const char* text, char opening, char closing, std::string& out) {
    if (opening == '\0' || closing == '\0')
        return false;
    const char* open = std::strchr(text, opening);
    if (open == nullptr)
        return false;
    // The search starts after the opening, so equal delimiters find the second one. Nesting is not
    // counted: "(a(b)c)" gives "a(b".
    const char* close = std::strchr(open + 1, closing);
    if (close == nullptr)
        return false;
    const size_t n = std::min(static_cast<size_t>(close - open - 1), kExtractLimit);
    out.assign(open + 1, n);
    return true;
}

bool replaceFirst(const char* text, const char* find, const char* replacement, std::string& out) {
    // strstr finds an empty text at the start, which would turn the replacement into an insertion.
    if (find[0] == '\0')
        return false;
    const char* match = std::strstr(text, find);
    if (match == nullptr)
        return false;
    out = joinReplacement(text, static_cast<size_t>(match - text), std::strlen(find), replacement);
    return true;
}

bool replaceFirstNoCase(const char* text, const char* find, const char* replacement, std::string& out) {
    const char* match = stristrWild(text, find);
    if (match == nullptr)
        return false;
    // strlen(find) is the match's length also where '?' stood for another character.
    out = joinReplacement(text, static_cast<size_t>(match - text), std::strlen(find), replacement);
    return true;
}

// Encloses the first match from offset on in "<.", colour, ">" and "<.>", and answers where the
// next search should start. -1 means no match; a match that is passed over answers its end and
// leaves out unchanged.
int highlightWord(const char* text, const char* word, char colour, bool exact,
                  std::string& out, int offset) {
    if (offset < 0)
        return -1;
    const size_t textLength = std::strlen(text);
    if (static_cast<size_t>(offset) > textLength)
        return -1;
    const std::string searched(word, std::min(std::strlen(word), kWordLimit));
    if (searched.empty())
        return -1;
    const char* match = exact ? std::strstr(text + offset, searched.c_str())
                              : stristrWild(text + offset, searched.c_str());
    if (match == nullptr)
        return -1;

    const size_t start = static_cast<size_t>(match - text);
    const size_t end   = start + searched.size();
    const int    past  = static_cast<int>(end);

    // Only whole words are highlighted, and never one directly inside a tag.
    if (start > 0) {
        const char before = text[start - 1];
        if (before == '>') {
            // An opening tag such as "<.r>" has its dot three characters before the word, so the
            // word is already highlighted. Behind a closing "<.>" that place holds '<', and the
            // word may be marked.
            if (start >= 3 && text[start - 3] == '.')
                return past;
        } else if (!isWordSeparator(before)) {
            return past;
        }
    }
    const char after = text[end];
    if (after != '\0') {
        if (after == '<') {
            // "<." directly after the word begins another tag; any other '<' counts as a word
            // boundary.
            if (text[end + 1] == '.')
                return past;
        } else if (!isWordSeparator(after)) {
            return past;
        }
    }

    std::string marked(text, start);
    marked += "<.";
    marked += colour;
    marked += '>';
    marked.append(match, searched.size());
    marked += "<.>";
    marked += text + end;
    if (marked.size() > kHighlightLimit)
        marked.resize(kHighlightLimit);
    out = std::move(marked);   // text may be out's own buffer: assigned last
    // The tags add 4 + 3 characters: "hi bob" with "bob" and 'r' becomes "hi <.r>bob<.>", and 6 +
    // 7 = 13 is just behind it. If the text was cut this may lie past its end, which the offset
    // check at the top of the next call answers with -1.
    return past + 7;
}

bool highlightAllWords(const char* text, int offset, const char* word, char colour, bool exact,
                       std::string& out) {
    std::string work(text);
    bool        found = false;
    // At most 32 matches are handled, counting those passed over, which bounds the work on long
    // texts.
    for (int i = 0; i < 32 && offset >= 0; ++i) {
        offset = highlightWord(work.c_str(), word, colour, exact, work, offset);
        // The searched word is not empty, so the end of a match is at least 1 and cannot be
        // confused with -1.
        if (offset > 0)
            found = true;
    }
    out = std::move(work);
    return found;
}

bool containsNoCase(const char* text, const char* part) {
    text = orEmpty(text);
    part = orEmpty(part);
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(part);
    // Tries every start afresh, so "ab" is found in "aab", and '?' is an ordinary character here.
    // Written as i + m <= n because n - m would wrap for a part longer than the text. An empty
    // part is found in every text.
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && lowerChar(text[i + k]) == lowerChar(part[k])) ++k;
        if (k == m) return true;
    }
    return false;
}

bool isTypableCharacter(uint32_t c) {
    // Printable ASCII and printable Latin-1; left out are the control codes, the no-break space
    // (160) and the soft hyphen (173).
    return (c >= 32 && c <= 126) || (c >= 161 && c <= 255 && c != 173);
}

void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        // Each following byte carries six bits under the mark 0x80: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string typableLatin1FromUtf8(const char* text, size_t length) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    while (p < end) {
        uint32_t cp = 0;
        int len = 0;
        // The smallest code that needs this many bytes. Longer spellings of smaller codes are
        // refused below: 0xC1 0x81 would decode to 0x41, under 0x80.
        uint32_t minimum = 0;
        if (*p < 0x80)                { cp = *p;        len = 1; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; len = 2; minimum = 0x80; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; len = 3; minimum = 0x800; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; len = 4; minimum = 0x10000; }
        else { ++p; continue; }
        // Checked before the loop reads the following bytes, so a sequence cut off by the end is
        // not read beyond it.
        bool ok = end - p >= len;
        for (int i = 1; i < len && ok; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (!ok || cp < minimum) {
            // Only the lead byte is skipped, so a good character right after a broken sequence
            // survives: 0xC3 0x41 still yields 'A'.
            ++p;
            continue;
        }
        p += len;
        if (isTypableCharacter(cp))
            out.push_back(static_cast<char>(cp));
    }
    return out;
}

// Writes the value with six decimals using integers only, except for the cases handed to snprintf,
// and answers the length without the terminator.
size_t formatFloatFixed(float value, char* buffer) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool     negative = (bits >> 31) != 0;
    const int      biased   = static_cast<int>((bits >> 23) & 0xFF);
    const uint32_t fraction = bits & 0x7FFFFF;
    // value = mantissa x 2^exponent exactly.
    const uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
    // 150 is the exponent bias 127 plus the 23 fraction bits. Subnormals have no implied top bit
    // and use the exponent of biased 1.
    const int      exponent = (biased == 0 ? 1 : biased) - 150;
    if (biased == 0xFF || exponent > 20) {
        // Not finite, or 2^44 and above: the C library's formatter.
        const int n = std::snprintf(buffer, kFloatTextSize, "%f", static_cast<double>(value));
        // snprintf answers the length it wanted, which may exceed what fitted.
        return n < 0 ? 0 : std::min(static_cast<size_t>(n), kFloatTextSize - 1);
    }
    // The value in millionths, rounded half to even: mantissa x 10^6 < 2^44,
    // so for exponent >= 0 the product stays below 2^64.
    uint64_t millionths;
    const uint64_t scaled = mantissa * 1000000u;
    if (exponent >= 0) {
        // 64 or more must be kept from the shifts below, where shifting a 64-bit value that far is
        // undefined.
        millionths = scaled << exponent;
    } else if (-exponent >= 64) {
        millionths = 0;   // below half a millionth
    } else {
        const int      shift = -exponent;
        const uint64_t whole = scaled >> shift;
        const uint64_t rest  = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half  = uint64_t{1} << (shift - 1);
        // rest holds the bits shifted out. 0.0078125 is 7812.5 millionths, a tie with an even
        // whole, so it gives 0.007812; 0.0234375 is 23437.5 and goes up to 0.023438.
        millionths = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
    }
    char digits[32];
    size_t n = 0;
    uint64_t integral = millionths / 1000000u;
    uint32_t decimals = static_cast<uint32_t>(millionths % 1000000u);
    char* out = buffer;
    // Taken from the sign bit, so negative zero and values that round to zero keep their '-'.
    if (negative)
        *out++ = '-';
    // Runs at least once, so values below one get their "0". The digits come out last first and
    // are copied back in reverse.
    do {
        digits[n++] = static_cast<char>('0' + integral % 10);
        integral /= 10;
    } while (integral != 0);
    while (n > 0)
        *out++ = digits[--n];
    *out++ = '.';
    // Filled from the right with a fixed count, which keeps leading zeros: 7812 becomes "007812".
    for (int i = 5; i >= 0; --i) {
        out[i] = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
    }
    out += 6;
    *out = '\0';
    return static_cast<size_t>(out - buffer);
}
