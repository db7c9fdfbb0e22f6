#pragma once
// The symbol journal's stream.
//
// A recorded game keeps the values of the journalled symbols
// (`symJournalSerialize`, tavoSymbol.h) in a block of its own, so playback
// sees the symbols the recording saw. The journal does not know where games
// are recorded: it writes into, or reads from, the stream installed here,
// with the same calls both ways. The game's replay stream answers it.
//
//   IsRecording        a game is being recorded: the journal writes
//   IsPlaying          a recorded game is being played: the journal reads
//   BeginSymbolBlock   the journal's block starts (the stream scrambles it)
//   EndSymbolBlock     the block ends
//   Serialize          count bytes written from, or read into, bytes; false
//                      when a read found too few bytes
//   SerializeString    one text the same way
//
// Without an installed stream nothing is recorded or played, and the
// journal does nothing.
//
// Main thread only.

#include <cstddef>
#include <string>

class ISymbolJournal {
public:
    virtual ~ISymbolJournal() = default;
    virtual bool IsRecording() const                      { return false; }
    virtual bool IsPlaying() const                        { return false; }
    virtual void BeginSymbolBlock()                       {}
    virtual void EndSymbolBlock()                         {}
    virtual bool Serialize(void* /*bytes*/, size_t /*count*/) { return false; }
    virtual bool SerializeString(std::string& /*text*/)   { return false; }
};

void            installSymbolJournal(ISymbolJournal* journal);   // null: none
ISymbolJournal& symbolJournal();
