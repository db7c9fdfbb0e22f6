#pragma once
// Console argument record and line tokenizer.
//
// `CConsoleArgs` holds one tokenised line: a console command line, or one
// line of any of the engine's text files (exec scripts, level files, record
// scripts, state controllers, property files, menucmd scripts). Every console
// command receives its arguments in this record and every text-file reader
// reads its lines through it. Token 0 is the command word.
//
// The record keeps the token texts (NUL-terminated, back to back in
// `tokenText`), the raw line exactly as given, where the line came from
// (file and line, for parser messages) and the splitting options each reader
// sets to suit its format. It owns `rawLine`; `sourceFile` points into the
// owner's storage (for script files, the reader's file name) and must outlive
// the record's use.
//
// Splitting rules:
//   blank, tab, newline  end a token outside quotes and groups
//   "..."                one token, quotes dropped; "" gives an empty token
//   [...]                with bracketGroups: one token, nesting kept inside
//   ,                    with splitOnComma (default): ends a token;
//                        with keepEmptyTokens an empty one is kept too
//   =  /                 with splitOnEquals / splitOnSlash: end a token
//   //...                a token beginning with "//" (or '#' with
//                        hashComments) and everything after it is dropped
// Quotes and groups share one nesting counter. A token's column is the
// position just after the separator that ended the previous kept token
// (0 for the first), so it may lie on leading blanks.
//
// Limits, and what happens beyond them (the record never writes past its
// buffers, and `rawLine` always keeps the whole line):
//   - at most 128 tokens; further tokens are dropped and change nothing;
//   - a token longer than 1023 characters is cut to its first 1023;
//   - the token texts with their terminators share 2048 bytes; a token that
//     no longer fits is dropped, and so is every token after it (the kept
//     tokens are then always a prefix of the line's tokens);
//   - start columns are kept for tokens 0-15 only; `GetRestFrom` of a later
//     token gives an empty string.
//
// Accessors never report and never fail on a bad index: text accessors give
// null or "", tests give false, numbers give 0. The reporting operations
// build their texts for the console debug log (tavoConsoleLog.h), which is
// switched off; nothing is ever shown to the player and nothing stops.
//
// Main thread only, like the rest of the console language.

#include <cstddef>
#include <cstdint>
#include <string>

class CConsoleArgs {
public:
    static constexpr int kMaxTokens      = 128;
    static constexpr int kTokenTextSize  = 2048;
    static constexpr int kMaxTokenLength = 1023;
    static constexpr int kMaxColumns     = 16;

    // The record, in this order.
    char        tokenText[kTokenTextSize];   // token texts, each NUL-terminated
    int         tokenOffset[kMaxTokens];     // offset of each token in tokenText
    int         tokenCount      = 0;         // 0..128
    int         textUsed        = 0;         // bytes of tokenText in use
    std::string rawLine;                     // the line exactly as tokenised
    const char* sourceFile      = nullptr;   // not owned; null = no source
    int         sourceLine      = 0;         // first line is 1
    bool        splitOnComma    = true;      // ',' ends a token
    bool        keepEmptyTokens = false;     // ',' and closing ']' keep empty tokens
    bool        splitOnEquals   = false;     // '=' ends a token
    bool        splitOnSlash    = false;     // '/' ends a token
    bool        hashComments    = false;     // a token beginning with '#' starts a comment
    bool        bracketGroups   = false;     // '[' .. ']' is one group token
    int         tokenColumn[kMaxColumns];    // start in rawLine of tokens 0-15
    bool        textFull        = false;     // a token did not fit: the rest of the line is dropped

    // Construction and filling. The constructors start from an empty raw
    // line, no source and default options, then tokenise the text.
                CConsoleArgs();
    explicit    CConsoleArgs(const char* text);             // null = empty line
    explicit    CConsoleArgs(const std::string& text);

    void        Reset();                                    // options, source, tokens; rawLine kept
    void        SetSource(const char* file, int line);

    void        Tokenize(const char* bytes, size_t count);
    void        TokenizeStr(const char* text);              // NUL-terminated; null = empty line
    void        TokenizeN(const char* bytes, size_t count);
    void        TokenizeString(const std::string& text);
    void        AddToken(const char* text, int length, int column);  // the tokenizer's append step

    // Reading tokens (i counts from 0).
    const char* Arg(int i) const;                           // null beyond the count
    bool        ArgIs(int i, const char* word) const;       // case-insensitive equality
    bool        ArgStartsWith(int i, const char* prefix) const;  // case-insensitive
    bool        HasArgs(int n) const                        { return tokenCount >= n; }
    bool        NumArgsIs(int n) const                      { return tokenCount == n; }
    int         ArgInt(int i) const;                        // decimal prefix, saturating; 0 beyond the count
    float       ArgFloat(int i) const;                      // decimal prefix; 0 beyond the count
    bool        ArgBool(int i) const;                       // 't' anywhere: true; else 'f': false; else int != 0
    uint64_t    ArgUInt64(int i) const;                     // v*10 + (c-'0') per character, unchecked
    int64_t     ArgInt64(int i) const;                      // signed decimal prefix, saturating; 0 beyond the count
    bool        ArgIsNumber(int i) const;                   // only + - . e and digits ("" counts)
    bool        ArgIsInt(int i, int from) const;            // from position from on, only - and digits
    bool        IsComment(int i) const;                     // "//...", or '#...' with hashComments
    bool        EndsWithOpenBrace() const;                  // last token begins with '{'
    bool        EndsWithCloseBrace() const;                 // last token begins with '}'
    std::string JoinArgs(int i) const;                      // tokens i.. joined by one blank
    const std::string& GetLine() const                      { return rawLine; }
    std::string GetRestFrom(int i) const;                   // rawLine from token i's column; "" when i >= 16
    std::string GetArgString(int i) const;                  // "" beyond the count

    // Reporting to the console debug log.
    bool        ValidArg(int i, const char* msg = nullptr) const;  // reports when i is not below the count
    bool        CheckNumArgs(int n) const;                  // reports when the count differs from n
    void        UnknownArg(int i, const char* msg = nullptr) const; // always reports

private:
    bool        InRange(int i) const                        { return i >= 0 && i < tokenCount; }
    std::string SourceSuffix() const;                       // " in file F line L", or ""
};

// Always reports "Parser Error: <message>" with the line's source when it has
// one. The message is formatted printf-style and cut to 2047 characters.
void parserError(const CConsoleArgs& args, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
