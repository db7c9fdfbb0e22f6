#pragma once
// The text script reader.
//
// `CScriptFile` reads a text file (from the mounted packs through the file
// layer) or a caller's buffer line by line and hands each line over already
// tokenised in its own `args`, with the file name and line number set for
// parser messages. Every line-based format of the engine is read through it:
// exec scripts, menucmd scripts, level files, prefabs, record scripts, state
// controllers and property files.
//
// Reading one line:
//   - bytes are copied up to a newline (consumed, not copied) or the end of
//     the data; carriage returns are dropped and tabs become blanks;
//   - at most 2047 characters make one line; a longer line is cut there and
//     its rest is read as the next line (a newline directly after the 2047th
//     character still ends that line, so no empty line appears);
//   - a last line without a newline is still a line; the end of the data
//     with nothing read is the end of the file;
//   - the line number grows by one for every line read, kept or skipped.
// `NextLine` skips lines without tokens (empty, blank, or comment only);
// `NextRawLine` returns every line. Callers set `args`' options (for
// example `hashComments`) once after opening; they are kept from line to
// line.
//
// Ownership: data read through the file layer is freed by the reader when it
// owns it (`ownsData`), on `Close`, on reopening and on destruction. A
// caller's buffer (`OpenBuffer`) is never owned and must outlive the reading.
// `args.sourceFile` points at `fileName`, so the reader must not be copied
// (it is not copyable) while its lines are in use.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"

class CScriptFile {
public:
    static constexpr int kLineBufferSize = 2048;      // 2047 characters + terminator

    // The record, in this order.
    const uint8_t* fileData   = nullptr;   // the whole contents, or the caller's buffer
    int            fileSize   = 0;         // bytes in fileData
    int            fileFlags  = 0;         // the file layer flags the data was read with; 0 for a buffer
    bool           ownsData   = true;      // fileData is freed by the reader
    int            readPos    = 0;         // offset of the next unread byte
    CConsoleArgs   args;                   // the current line, tokenised
    std::string    fileName;               // the path given to Open, or "(passed_buffer)"
    int            lineNumber = 0;         // lines read so far (current line's number)

                   CScriptFile() = default;
                   ~CScriptFile();
                   CScriptFile(const CScriptFile&) = delete;
    CScriptFile&   operator=(const CScriptFile&) = delete;

    // Opens the file through `fileOpen` (flags passed on). True when the
    // file was found; `fileData` is then not null (an empty file included).
    bool           Open(const char* path, int flags);
    // Reads from the caller's memory instead (not owned).
    void           OpenBuffer(const void* bytes, int size);
    bool           IsOpen() const          { return fileData != nullptr; }

    bool           NextLine();             // next line holding at least one token
    bool           NextRawLine();          // next line, whatever it holds
    void           Close();                // frees owned data, empties the strings

private:
    void           FreeData();
};
