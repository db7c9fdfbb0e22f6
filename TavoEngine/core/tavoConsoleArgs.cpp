/*
 * Splits a line of text into tokens held in a fixed buffer, then reads them back as text, numbers
 * and yes/no tests. Every way of passing in a line leads to Tokenize, which copies it to rawLine,
 * writes the tokens back to back into tokenText and notes where each one starts. The splitting
 * options are read during that pass, so they must be set before it; changing them later does not
 * split the line again. The accessors rest on one index test, which turns a bad index into a
 * neutral result. Reports are built as one string, with the source at the end, and passed to
 * consoleDebugLog.
 */
#include "TavoEngine/core/tavoConsoleArgs.h"

#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoConsoleLog.h"

namespace {

// Case folding of A-Z only, independent of the locale.
char foldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLeadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters the tokenizer decides on; every other one is simply part
// of the current token.
struct TokenizerSpecials {
    bool special[256] = {};
    constexpr TokenizerSpecials() {
        for (const char c : {' ', '\t', '\n', '[', ']', '"', ',', '=', '/'})
            special[static_cast<unsigned char>(c)] = true;
    }
};
constexpr TokenizerSpecials kTokenizerSpecials;

// The cast keeps bytes of 0x80 and above in the range 128 to 255; where char is signed they would
// otherwise index before the table.
bool isTokenizerSpecial(char c) { return kTokenizerSpecials.special[static_cast<unsigned char>(c)]; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and filling

CConsoleArgs::CConsoleArgs() {
    // tokenOffset needs no start value: the index test keeps Arg to entries below tokenCount, and
    // those are written before the count rises.
    tokenText[0] = '\0';
    std::memset(tokenColumn, 0, sizeof(tokenColumn));
}

CConsoleArgs::CConsoleArgs(const char* text) : CConsoleArgs() {
    TokenizeStr(text);
}

CConsoleArgs::CConsoleArgs(const std::string& text) : CConsoleArgs() {
    TokenizeString(text);
}

void CConsoleArgs::Reset() {
    splitOnComma    = true;
    keepEmptyTokens = false;
    splitOnEquals   = false;
    splitOnSlash    = false;
    hashComments    = false;
    bracketGroups   = false;
    sourceFile      = nullptr;
    sourceLine      = 0;
    // Dropping the count to zero is enough to hide the old texts, offsets and columns, so none of
    // the arrays is cleared.
    tokenCount      = 0;
    textUsed        = 0;
    textFull        = false;
}

// Tokenize neither reads nor clears the source, so this may be called before or after it.
void CConsoleArgs::SetSource(const char* file, int line) {
    sourceFile = file;
    sourceLine = line;
}

void CConsoleArgs::TokenizeStr(const char* text) {
    Tokenize(text, text ? std::strlen(text) : 0);
}

void CConsoleArgs::TokenizeN(const char* bytes, size_t count) {
    Tokenize(bytes, count);
}

// The length travels with the text, so a NUL inside it is an ordinary character to the tokenizer.
// Readers that take Arg as a C string still stop at it.
void CConsoleArgs::TokenizeString(const std::string& text) {
    Tokenize(text.data(), text.size());
}

// Appends a finished token after those already kept, under the same limits as Tokenize. A null
// text or a negative length gives an empty token, and the column is stored unchecked.
void CConsoleArgs::AddToken(const char* text, int length, int column) {
    if (tokenCount >= kMaxTokens || textFull) return;
    if (length < 0 || text == nullptr) length = 0;
    if (length > kMaxTokenLength) length = kMaxTokenLength;
    // The extra byte is the terminator. With textUsed at 2040 a token of 7 characters ends exactly
    // at 2048 and fits; one of 8 does not.
    if (textUsed + length + 1 > kTokenTextSize) {
        // Dropping only this token would shift the later ones into its
        // place; the rest of the line goes with it instead.
        textFull = true;
        return;
    }
    if (length > 0) std::memcpy(tokenText + textUsed, text, static_cast<size_t>(length));
    tokenText[textUsed + length] = '\0';
    tokenOffset[tokenCount] = textUsed;
    if (tokenCount < kMaxColumns) tokenColumn[tokenCount] = column;
    textUsed += length + 1;
    ++tokenCount;
}

void CConsoleArgs::Tokenize(const char* bytes, size_t count) {
    tokenCount = 0;
    textUsed   = 0;
    textFull   = false;
    if (bytes == nullptr) count = 0;
    rawLine.assign(bytes ? bytes : "", count);
    // Scan the copy: the caller may pass the record's own line back in.
    const char* line = rawLine.data();

    // The current token is written straight to its place in tokenText (at
    // textUsed); curLen counts its characters, past the cut too (held at
    // kMaxTokenLength + 1), so a cut token stays non-empty.
    int  curLen   = 0;
    int  depth    = 0;       // quotes and groups; 0 = outside
    bool force    = false;   // emit the current token even when empty
    int  startCol = 0;

    // The characters of a token that fit (the first 1023, and only while
    // the texts share room), in place.
    auto append = [&](const char* from, size_t n) {
        const int at   = textUsed + curLen;
        int       room = kMaxTokenLength - curLen;
        // The smaller of the two limits wins. Room can reach zero or below once the token has
        // passed its cut, and then nothing is copied while curLen still grows.
        if (kTokenTextSize - at < room) room = kTokenTextSize - at;
        if (room > 0) std::memcpy(tokenText + at, from, n < static_cast<size_t>(room) ? n : static_cast<size_t>(room));
        // Comparing n with what is left, before adding, keeps a huge run from overflowing the int.
        // With curLen at 1000 and n at 50, 23 characters are copied, and since 50 is more than 24,
        // curLen is held at 1024.
        curLen = n > static_cast<size_t>(kMaxTokenLength + 1 - curLen) ? kMaxTokenLength + 1
                                                                       : curLen + static_cast<int>(n);
    };
    // `AddToken` of the token in place.
    auto emit = [&]() {
        if (tokenCount >= kMaxTokens || textFull) return;
        const int length = curLen < kMaxTokenLength ? curLen : kMaxTokenLength;
        // curLen also counts characters that append had no room to copy, so a token that ran into
        // the end of the buffer fails here and is dropped whole, not kept half written.
        if (textUsed + length + 1 > kTokenTextSize) {
            textFull = true;
            return;
        }
        tokenText[textUsed + length] = '\0';
        tokenOffset[tokenCount] = textUsed;
        if (tokenCount < kMaxColumns) tokenColumn[tokenCount] = startCol;
        textUsed += length + 1;
        ++tokenCount;
    };
    // Ends the current token at the separator in position p. An empty token without force leaves
    // startCol alone, so in "set  x" the blank at 3 moves startCol to 4, the blank at 4 changes
    // nothing, and x, which stands at 5, gets column 4.
    auto endToken = [&](size_t p) {
        if (curLen > 0 || force) {
            emit();
            force    = false;
            startCol = static_cast<int>(p + 1);
        }
        curLen = 0;
    };

    for (size_t p = 0; p < count; ++p) {
        if (tokenCount >= kMaxTokens || textFull) break;  // nothing more can be kept
        const char c = line[p];
        if (!isTokenizerSpecial(c)) {
            // A run of ordinary characters, all part of the token.
            size_t q = p + 1;
            while (q < count && !isTokenizerSpecial(line[q])) ++q;
            append(line + p, q - p);
            // The loop's own ++p then lands on q, the special character that ended the run.
            p = q - 1;
            continue;
        }
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
            if (depth == 0) endToken(p);
            else            append(&c, 1);
            break;
        case '[':
            // The outermost bracket is dropped and inner ones are kept as text: "[a [b] c]" gives
            // the single token "a [b] c".
            if (!bracketGroups)   append(&c, 1);
            else if (depth == 0)  depth = 1;
            else                { ++depth; append(&c, 1); }
            break;
        case ']':
            if (!bracketGroups) {
                append(&c, 1);
            } else if (depth == 0) {
                depth = -1;
            } else if (--depth != 0) {
                append(&c, 1);
            } else {
                // Forcing makes "[]" an empty token instead of nothing.
                force = true;
                endToken(p);
                // The group has already ended its token, so a comma right behind it would add an
                // empty one. Skipping it makes "[a],b" give a and b, not a, "" and b.
                if (keepEmptyTokens && splitOnComma && p + 1 < count && line[p + 1] == ',') ++p;
            }
            break;
        case '"':
            if (depth == 0) {
                depth = 1;
            } else {
                // Any nonzero depth makes a quote a closing one. It forces the token out, so ""
                // counts as an argument even without keepEmptyTokens.
                force = true;
                --depth;
                endToken(p);
            }
            break;
        case ',':
            if (!splitOnComma || depth != 0) {
                append(&c, 1);
            } else {
                // "a,,b" gives a, "" and b with keepEmptyTokens, and just a and b without it.
                force = keepEmptyTokens;
                endToken(p);
            }
            break;
        default:   // '=' and '/'
            // Unlike the comma, these two do not set force, so with splitOnEquals "a==b" gives a
            // and b with nothing between them.
            if ((c == '=' ? splitOnEquals : splitOnSlash) && depth == 0) endToken(p);
            else                                                          append(&c, 1);
            break;
        }
    }
    // The last token has no separator behind it. Text after a quote that was never closed is kept
    // this way too.
    if (curLen > 0) emit();

    // Comments are looked for after splitting, so "//" counts at the start of a token but not
    // inside one such as "a//b". A quoted token can start a comment as well, since its quotes are
    // already gone. Lowering tokenCount leaves textUsed as it is, so a later AddToken writes
    // behind the dropped texts.
    for (int i = 0; i < tokenCount; ++i) {
        const char* t = tokenText + tokenOffset[i];
        if ((t[0] == '/' && t[1] == '/') || (hashComments && t[0] == '#')) {
            tokenCount = i;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Reading tokens

const char* CConsoleArgs::Arg(int i) const {
    // The pointer leads into tokenText, so the next Tokenize overwrites what it shows. Copy the
    // text, for example with GetArgString, to keep it longer.
    return InRange(i) ? tokenText + tokenOffset[i] : nullptr;
}

bool CConsoleArgs::ArgIs(int i, const char* word) const {
    const char* a = Arg(i);
    if (a == nullptr || word == nullptr) return false;
    // Equal bytes need no folding (most words come in the case they are
    // compared with); a terminator folds only to itself, so a text that
    // ends first differs.
    for (;; ++a, ++word) {
        const char c = *a;
        if (c != *word) {
            if (foldChar(c) != foldChar(*word)) return false;
        } else if (c == '\0') {
            return true;
        }
    }
}

// An empty prefix matches every token that exists. A token shorter than the prefix fails at its
// terminator, before anything beyond it is read.
bool CConsoleArgs::ArgStartsWith(int i, const char* prefix) const {
    const char* a = Arg(i);
    if (a == nullptr || prefix == nullptr) return false;
    for (; *prefix != '\0'; ++a, ++prefix)
        if (*a == '\0' || foldChar(*a) != foldChar(*prefix)) return false;
    return true;
}

int CConsoleArgs::ArgInt(int i) const {
    const char* s = Arg(i);
    if (s == nullptr) return 0;
    while (isLeadingBlank(*s)) ++s;
    bool negative = false;
    // A single sign is taken; after it "+-5" has no digit to read and gives 0.
    if (*s == '+' || *s == '-') negative = (*s++ == '-');
    // Accumulate as a negative number so INT_MIN is reachable; saturate.
    long long v = 0;
    for (; isDigit(*s); ++s) {
        v = v * 10 - (*s - '0');
        if (v < static_cast<long long>(INT_MIN)) {
            // One below INT_MIN marks the overflow. The next digit takes it to about -21 billion,
            // which a long long holds easily, and it is clamped again.
            v = static_cast<long long>(INT_MIN) - 1;   // keeps overflowing, stays bounded
        }
    }
    // "2147483648" accumulates to INT_MIN: with a minus sign that is the exact result, without one
    // it exceeds INT_MAX and gives INT_MAX.
    if (negative) return v < INT_MIN ? INT_MIN : static_cast<int>(v);
    if (v < -static_cast<long long>(INT_MAX)) return INT_MAX;
    return static_cast<int>(-v);
}

// Finds the numeric prefix by hand and lets from_chars convert just that range. The sign is taken
// off first because from_chars does not accept a leading plus.
float CConsoleArgs::ArgFloat(int i) const {
    const char* s = Arg(i);
    if (s == nullptr) return 0.0f;
    while (isLeadingBlank(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = (*s++ == '-');

    // Find the longest decimal prefix: digits, fraction, exponent.
    const char* start = s;
    const char* p = s;
    int digits = 0;
    while (isDigit(*p)) { ++p; ++digits; }
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) { ++p; ++digits; }
    }
    // Without a digit there is no number, so ".", "-" and words such as "inf" give 0.
    if (digits == 0) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // The exponent joins the prefix when it has at least one digit; "2e+x" therefore reads as
        // 2.
        if (isDigit(*e)) {
            while (isDigit(*e)) ++e;
            p = e;
        }
    }

    float value = 0.0f;
    const std::from_chars_result r = std::from_chars(start, p, value, std::chars_format::general);
    // from_chars leaves value untouched here and does not say in which direction it failed, so
    // strtof supplies the result: 1e99 becomes infinity. The copy ends the text where the prefix
    // ends.
    if (r.ec == std::errc::result_out_of_range) {
        const std::string prefix(start, p);
        value = std::strtof(prefix.c_str(), nullptr);   // gives the overflow or underflow value
    } else if (r.ec != std::errc()) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

// The 't' test comes first, so "left" is true although it also holds an 'f'. Unlike in ArgIs, case
// matters. A text with neither letter is read as a number: "2" is true and "0" is false.
bool CConsoleArgs::ArgBool(int i) const {
    const char* s = Arg(i);
    if (s == nullptr) return false;
    if (std::strchr(s, 't') != nullptr) return true;
    if (std::strchr(s, 'f') != nullptr) return false;
    return ArgInt(i) != 0;
}

uint64_t CConsoleArgs::ArgUInt64(int i) const {
    const char* s = Arg(i);
    if (s == nullptr) return 0;
    uint64_t v = 0;
    for (; *s != '\0'; ++s) {
        // Going through signed char gives bytes of 0x80 and above the same value on every
        // platform. Other characters are not rejected: "12a" gives 12 * 10 + 49 = 169. The
        // unsigned sum wraps on overflow.
        const int64_t digit = static_cast<int64_t>(static_cast<signed char>(*s)) - '0';
        v = v * 10u + static_cast<uint64_t>(digit);
    }
    return v;
}

int64_t CConsoleArgs::ArgInt64(int i) const {
    const char* s = Arg(i);
    if (s == nullptr) return 0;
    // strtoll: leading blanks, a sign, the digits up to the first other
    // character; a value past either 64-bit limit gives that limit.
    return static_cast<int64_t>(std::strtoll(s, nullptr, 10));
}

// Checks the characters, not their order: "1-2" passes, and ArgFloat then reads 1 from it.
bool CConsoleArgs::ArgIsNumber(int i) const {
    const char* s = Arg(i);
    if (s == nullptr) return false;
    for (; *s != '\0'; ++s)
        if (!isDigit(*s) && *s != '+' && *s != '-' && *s != '.' && *s != 'e') return false;
    return true;
}

// A start at or past the end leaves nothing to check and gives true; a negative one counts as 0.
// With from at 1, "x12" passes.
bool CConsoleArgs::ArgIsInt(int i, int from) const {
    const char* s = Arg(i);
    if (s == nullptr) return false;
    const size_t len = std::strlen(s);
    for (size_t k = from > 0 ? static_cast<size_t>(from) : 0; k < len; ++k)
        if (!isDigit(s[k]) && s[k] != '-') return false;
    return true;
}

// Tokenize already cuts the line at the first such token, so this matters for tokens added through
// AddToken, or when hashComments was switched on after the split.
bool CConsoleArgs::IsComment(int i) const {
    const char* s = Arg(i);
    if (s == nullptr) return false;
    return (s[0] == '/' && s[1] == '/') || (hashComments && s[0] == '#');
}

// The count test keeps Arg from returning null here. An empty last token shows its terminator and
// gives false.
bool CConsoleArgs::EndsWithOpenBrace() const {
    return tokenCount > 0 && Arg(tokenCount - 1)[0] == '{';
}

bool CConsoleArgs::EndsWithCloseBrace() const {
    return tokenCount > 0 && Arg(tokenCount - 1)[0] == '}';
}

// Quotes and the original separators are not restored: the tokens of 'a "b c",d' join to "a b c
// d". Use GetRestFrom for the line's own spelling.
std::string CConsoleArgs::JoinArgs(int i) const {
    std::string out;
    if (!InRange(i)) return out;
    for (int k = i; k < tokenCount; ++k) {
        if (k > i) out += ' ';
        out += Arg(k);
    }
    return out;
}

// Returns the line as written, quotes and comments included. For 'say  "a b" c' and token 1 the
// column is 4, so the result begins with the second blank.
std::string CConsoleArgs::GetRestFrom(int i) const {
    if (!InRange(i) || i >= kMaxColumns) return std::string();
    const int col = tokenColumn[i];
    // AddToken takes any column, so it is checked against the line before substr, which throws
    // when the position is past the end.
    if (col < 0 || static_cast<size_t>(col) >= rawLine.size()) return std::string();
    return rawLine.substr(static_cast<size_t>(col));
}

std::string CConsoleArgs::GetArgString(int i) const {
    const char* s = Arg(i);
    return s ? std::string(s) : std::string();
}

// ---------------------------------------------------------------------------
// Reporting

std::string CConsoleArgs::SourceSuffix() const {
    if (sourceFile == nullptr) return std::string();
    return std::string(" in file ") + sourceFile + " line " + std::to_string(sourceLine);
}

// The report is built in full even while the log is off, because the sink keeps the last text
// either way.
bool CConsoleArgs::ValidArg(int i, const char* msg) const {
    if (InRange(i)) return true;
    std::string text = " >> ValidArg(" + std::to_string(i) + ") failed on cmd: ";
    for (int k = 0; k < tokenCount; ++k) {
        text += Arg(k);
        text += ' ';
    }
    if (msg != nullptr) text += std::string(" [msg: ") + msg + "]";
    text += SourceSuffix();
    consoleDebugLog(text.c_str());
    return false;
}

// The count includes the command word, so a command with two arguments needs n = 3.
bool CConsoleArgs::CheckNumArgs(int n) const {
    if (tokenCount == n) return true;
    std::string text = " >> CheckNumArgs(" + std::to_string(n) + ") failed on cmd: ";
    for (int k = 0; k < tokenCount; ++k) {
        text += Arg(k);
        text += ' ';
    }
    text += SourceSuffix();
    consoleDebugLog(text.c_str());
    return false;
}

void CConsoleArgs::UnknownArg(int i, const char* msg) const {
    const char* tok = Arg(i);
    // An index without a token is reported with empty brackets, since a null pointer must not be
    // added to a string.
    std::string text = " - unknown Arg [" + std::to_string(i) + "], [" + (tok ? tok : "") + "]";
    if (msg != nullptr) text += std::string(" [msg: ") + msg + "]";
    text += SourceSuffix();
    consoleDebugLog(text.c_str());
}

// A null format gives an empty message but is still reported. This is not a member, so it builds
// the source text from the public fields instead of calling the private SourceSuffix.
void parserError(const CConsoleArgs& args, const char* format, ...) {
    char message[2048];
    message[0] = '\0';
    if (format != nullptr) {
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(message, sizeof(message), format, ap);
        va_end(ap);
    }
    std::string text = std::string("Parser Error: ") + message;
    if (args.sourceFile != nullptr)
        text += std::string(" in file ") + args.sourceFile + " line " + std::to_string(args.sourceLine);
    consoleDebugLog(text.c_str());
}
