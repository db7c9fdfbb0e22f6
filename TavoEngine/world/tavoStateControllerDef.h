#pragma once
// State controller definitions: the parsed controller files and their cache.
//
// A file "data/stateControllers/<name>.txt" holds one or more blocks:
//
//   StateController <name> {
//       Data hash|float|int|string <key> <value>
//       Data vector3 <key> <x> <y> <z>
//       verbose
//       #include <file>              more body lines from
//                                    "data/stateControllers/<file>.txt"
//       Declare {                    each line up to "}" is queued as a
//           <console line>           console line (runs at the end of the
//       }                            tick)
//       State <name> [local] [levelSC] {
//           In  <time>  <line> [ifVisible]   entering sequence
//           Out <time>  <line> [ifVisible]   leaving sequence
//           Do  <delay>|[immediate] <line> [ifVisible]
//           DoL <delay>|[immediate] <line>   '>' before the line: its
//                                            symbols are expanded first
//           DoTgt <delay>|[immediate] <line> aimed at the trigger's target
//           Cfg timeBlock <seconds>
//           Cfg timeBlockOther <state> <seconds>
//           #if / #elif / #else / #endif     as in record scripts
//       }
//   }
//
// Lines are read with `CScriptFile` and the default tokenizer options;
// keywords ignore case, names and keys are exact (`nameHash`). A block
// opens on a "StateController" line of at least three tokens whose last
// token begins with '{' and closes on a line whose last token begins with
// '}'. Bad lines (unknown keywords, too few tokens, lines outside a block)
// are reported as parser errors to the console debug log and skipped.
// A second "State" of the same name replaces the first in its place. "In"
// and "Out" times must not go down (reported, the command is still kept);
// a sequence's length is the time of its last command.
//
// Trust and bounds. Controller and include names come from data: a name
// that is absolute, holds ".." or holds control characters is refused
// (reported). Names are cut to 127 characters and at their last '.', then
// ".txt" is added. Includes nest at most kStateControllerMaxIncludeDepth
// files deep (so a file that includes itself stops there), and one read of
// a controller file opens at most kStateControllerMaxFileReads files.
//
// The cache maps each controller name (exact) to its definition, for the
// whole run; the first definition read for a name wins, later ones are
// dropped. Definitions are immutable once cached; instances
// (tavoStateController.h) share them.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr int kStateControllerMaxIncludeDepth = 16;    // files open at once, the controller file included
constexpr int kStateControllerMaxFileReads    = 256;   // files read for one controller file
constexpr int kStateControllerMaxNameLength   = 127;

// Condition flags of a command.
constexpr uint8_t kStateCmdIfVisible = 0x01;   // only when the object was drawn recently

// Mode flags of a Do command.
constexpr uint8_t kStateCmdTarget    = 0x01;   // runs for the trigger's target (DoTgt)
constexpr uint8_t kStateCmdImmediate = 0x02;   // runs at once ("[immediate]")
constexpr uint8_t kStateCmdExpand    = 0x04;   // symbols expanded before queueing (DoL '>')

class CConsoleLine;

// One command of a sequence or of a Do list.
struct CStateCommand {
    std::string text;                 // one console line
    // An "[immediate]" Do line taken apart once (tavoConsole.h), for the
    // lines that run every tick; null for the others.
    std::shared_ptr<const CConsoleLine> parsed;
    float       time           = 0.0f;   // offset in a sequence; delay of a Do command
    uint8_t     conditionFlags = 0;
    uint8_t     modeFlags      = 0;
};

// One state.
struct GameStateBlock {
    std::string                name;
    uint8_t                    levelFlag             = 0;      // "[levelSC]"; not read
    std::vector<CStateCommand> inSequence;
    float                      inLength              = 0.0f;   // time of the last "In" line
    std::vector<CStateCommand> outSequence;
    float                      outLength             = 0.0f;   // time of the last "Out" line
    std::vector<CStateCommand> doList;                         // Do, DoL, DoTgt in file order
    float                      timeBlock             = 0.0f;   // seconds; 0 = none
    uint32_t                   timeBlockOtherHash    = 0;      // state blocked as well; 0 = none
    float                      timeBlockOtherSeconds = 0.0f;
};

struct CStateVectorValue {
    uint32_t key;
    float    x, y, z;
};

// One parsed controller.
class CStateControllerDef {
public:
    using StatePair = std::pair<uint32_t, std::unique_ptr<GameStateBlock>>;

    std::string                                   name;
    std::vector<StatePair>                        states;         // file order
    std::vector<std::pair<uint32_t, uint32_t>>    hashValues;     // (key, nameHash of text)
    std::vector<std::pair<uint32_t, float>>       floatValues;
    std::vector<std::pair<uint32_t, int32_t>>     intValues;
    std::vector<std::pair<uint32_t, std::string>> stringValues;
    std::vector<CStateVectorValue>                vectorValues;
    uint8_t                                       verbose = 0;   // "verbose"; not read

    const GameStateBlock* FindState(uint32_t nameHash) const;    // first with the hash, or null
};

// The path of a controller or include file: "data/stateControllers/" +
// name (cut to 127 characters, then at its last '.') + ".txt". False (out
// empty) when the name is refused.
bool stateControllerPath(const char* name, std::string& out);

// Reads the controller file of name (flags 2) and enters every block it
// defines into the cache. False when the name is refused or the file is
// missing.
bool loadStateControllerFile(const char* name);

// The cached definition of the name, or null (the packs are not read).
std::shared_ptr<const CStateControllerDef> findStateControllerDef(const char* name);
// The cached definition, reading the name's file when it is not cached yet.
std::shared_ptr<const CStateControllerDef> getStateControllerDef(const char* name);

// Forgets every cached definition (tests). Instances keep theirs alive.
void stateControllerCacheClear();
