/*
 * Runs a scripted sequence of steps from one shared state object that holds the steps, the current
 * index, the event bits and a log. Loading resets that state, parses a script into drafts and then
 * turns step names into indices. From then on the command filter records what the player does as
 * event bits, and the tick compares those bits with the steps' conditions to show or clear one
 * step at a time. Console lines of a step are queued, not run in place. The filter can also refuse
 * commands, which then leave no event behind.
 */
#include "game/match/tutorial.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "TavoEngine/core/tavoHash.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoMapCommands.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"

namespace {

constexpr const char* kScriptFolder = "data/gameScripts/Tutorial/";

// Indexed by event bit, so the order must follow ETutorialEvent: entry 8, PickupGnd, is
// kTutEventPickupGnd.
constexpr const char* kEventNames[kTutorialNamedEvents] = {
    "Moved",      "Fired",       "FiredAir",    "FiredGnd", "TForm",
    "TFormToGnd", "TFormToAir",  "LvlAbility",  "PickupGnd", "PickupBuilt",
    "PickupMulti", "Drop",       "Build",       "OrderCapture", "OrderAttack",
};

// While current is not -1 it must be a valid index into steps, because the tick uses it without a
// range check. The 256 events take 32 bytes, one bit each.
struct STutorialState {
    std::vector<CTutorialStep> steps;
    int                        current = -1;
    uint8_t                    events[kTutorialEventBits / 8] = {};
    CTutorialLog               log;
};

STutorialState& state() {
    static STutorialState s;
    return s;
}

// ---------------------------------------------------------------------------
// Conditions

bool conditionsHold(const CTutorialStep& step) {
    // All four lists must agree, and an empty list passes, so a step without conditions holds at
    // once.
    const STutorialState& s = state();
    for (int bit : step.requiredEvents)
        if (!tutorialHasEvent(bit)) return false;
    for (int bit : step.forbiddenEvents)
        if (tutorialHasEvent(bit)) return false;
    // The indices need no range check: Resolve makes them only from steps that end up in this same
    // list.
    for (int index : step.requiredSteps)
        if (!s.steps[static_cast<size_t>(index)].cleared) return false;
    for (int index : step.excludedSteps)
        if (s.steps[static_cast<size_t>(index)].cleared) return false;
    return true;
}

// The local player's craft, or null while there is none.
const CVarnTitan* localCraft() {
    const int slot = netLocalPlayerIndex();
    // Checked before playerAt, whose result is dereferenced straight away.
    if (!playerExists(slot)) return nullptr;
    return playerAt(slot)->craft;
}

bool mayShow(const CTutorialStep& step) {
    // A step may show from the moment match time equals its enable time.
    if (step.cleared || matchTime < step.enableTime) return false;
    // Without a craft both movement rules are ignored. With one, a step marked both air-only and
    // ground-only can never show.
    if (const CVarnTitan* craft = localCraft()) {
        if (step.airOnly && !craft->flying) return false;
        if (step.groundOnly && craft->flying) return false;
    }
    return conditionsHold(step);
}

// Queueing keeps the step list stable during the loop: a line that ran here and loaded another
// script would clear the vector being read.
void queueLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        consoleQueue(line.c_str());
}

// ---------------------------------------------------------------------------
// Reading a script

bool isBlockEnd(const CConsoleArgs& args) {
    // Only the first character of the first token counts, so a line with more text after the brace
    // still closes the block.
    return args.tokenCount > 0 && args.Arg(0)[0] == '}';
}

// Works on the line's text instead of its tokens, so spacing inside a command is kept. A line of
// blanks gives an empty string.
std::string trimmedLine(const CConsoleArgs& args) {
    const std::string& line = args.GetLine();
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return line.substr(begin, end - begin);
}

// A step while its script is read: its step references are still names.
struct SStepDraft {
    CTutorialStep         step;
    std::vector<uint32_t> requiredNames;
    std::vector<uint32_t> excludedNames;
    bool                  keep = true;    // false beyond the step limit
};

// Works in two passes, because reqState may name a step that comes later in the script: Read
// collects drafts with hashed names, and Resolve looks the names up once all drafts are known.
// Onload lines are handed to the console during Read, before the steps are in place.
class CScriptLoader {
public:
    explicit CScriptLoader(CScriptFile& file) : file_(file) {}

    void Read() {
        while (file_.NextLine()) {
            const CConsoleArgs& args = file_.args;
            if (args.ArgIs(0, "onload") && args.EndsWithOpenBrace()) {
                ReadOnload(false);
            } else if (args.ArgIs(0, "onloadrun") && args.EndsWithOpenBrace()) {
                ReadOnload(true);
            } else if (args.ArgIs(0, "state") && args.EndsWithOpenBrace()) {
                ReadState();
            } else {
                args.UnknownArg(0, "not a tutorial script block");
                // Without this the lines inside the unknown block would be taken for top-level
                // blocks.
                if (args.EndsWithOpenBrace()) SkipBlock();
            }
        }
    }

    // Replaces step names by the index of the first step with that name.
    void Resolve(std::vector<CTutorialStep>& out) {
        // Indices count from 0, so out must be empty on entry for them to match the final
        // positions. tutorialLoad ensures this by resetting first.
        for (SStepDraft& draft : drafts_) {
            if (!draft.keep) continue;
            Resolve(draft.requiredNames, draft.step.requiredSteps);
            Resolve(draft.excludedNames, draft.step.excludedSteps);
        }
        for (SStepDraft& draft : drafts_)
            if (draft.keep) out.push_back(std::move(draft.step));
    }

private:
    void Resolve(const std::vector<uint32_t>& names, std::vector<int>& indices) const {
        // With steps A, B, A in the script, the name A gives index 0 and B gives 1; the second A
        // cannot be reached by name. A name without a match adds no index.
        for (uint32_t name : names) {
            int index = 0;
            for (const SStepDraft& draft : drafts_) {
                if (!draft.keep) continue;
                if (draft.step.name == name) {
                    indices.push_back(index);
                    break;
                }
                ++index;
            }
        }
    }

    // Reads the lines of a block up to its "}". Nested blocks are reported
    // and skipped. Lines beyond the limit are reported and dropped. False
    // when the file ends first (reported).
    template <typename Take>
    bool ReadLines(Take take) {
        // The closing brace is tested first, and nested blocks are skipped before take is called,
        // so their lines do not count toward the caller's limit.
        while (file_.NextLine()) {
            const CConsoleArgs& args = file_.args;
            if (isBlockEnd(args)) return true;
            if (args.EndsWithOpenBrace()) {
                parserError(args, "tutorial: a block inside a list of lines");
                SkipBlock();
                continue;
            }
            take(args);
        }
        MissingEnd();
        return false;
    }

    // Skips to the "}" that closes the block just opened, nested blocks
    // included.
    void SkipBlock() {
        // Starts at 1 because the caller has already read the opening line. One nested block
        // raises it to 2, its brace brings it back to 1, and the next brace ends the skip.
        int depth = 1;
        while (file_.NextLine()) {
            const CConsoleArgs& args = file_.args;
            if (isBlockEnd(args)) {
                if (--depth == 0) return;
            } else if (args.EndsWithOpenBrace()) {
                ++depth;
            }
        }
        MissingEnd();
    }

    void MissingEnd() {
        parserError(file_.args, "tutorial: the file ends inside a block (missing '}')");
    }

    void ReadOnload(bool runNow) {
        ReadLines([&](const CConsoleArgs& args) {
            // The counter belongs to the loader, so the limit covers all onload and onloadrun
            // blocks of a script together. Excess lines are still read, each with a report, to
            // reach the closing brace.
            if (onloadLines_ >= kTutorialMaxOnloadLines) {
                parserError(args, "tutorial: more than %d onload lines", kTutorialMaxOnloadLines);
                return;
            }
            ++onloadLines_;
            const std::string line = trimmedLine(args);
            if (runNow)
                consoleExecute(line.c_str());
            else
                consoleQueue(line.c_str());
        });
    }

    void ReadState() {
        SStepDraft draft;
        const CConsoleArgs& head = file_.args;
        // A line "state Name {" has three tokens. With only two, Arg(1) would be the brace itself,
        // so the name stays 0. It must be taken now, since head refers to the reader's arguments,
        // which the next NextLine replaces.
        if (head.tokenCount >= 3) draft.step.name = nameHashNoCase(head.Arg(1));
        if (keptSteps_ >= kTutorialMaxSteps) {
            parserError(head, "tutorial: more than %d steps", kTutorialMaxSteps);
            // The step is still parsed to its closing brace, so that the blocks after it are read
            // from the right place.
            draft.keep = false;
        } else {
            ++keptSteps_;
        }
        while (true) {
            // If the file ends here, what was read of the step so far is still kept.
            if (!file_.NextLine()) {
                MissingEnd();
                break;
            }
            const CConsoleArgs& args = file_.args;
            if (isBlockEnd(args)) break;
            ReadStateLine(args, draft);
        }
        // A step beyond the limit has been read past and is dropped here, so
        // the drafts never outgrow the limit either.
        if (draft.keep) drafts_.push_back(std::move(draft));
    }

    void ReadStateLine(const CConsoleArgs& args, SStepDraft& draft) {
        CTutorialStep& step = draft.step;
        if (args.ArgIs(0, "onShow") && args.EndsWithOpenBrace()) {
            ReadStepLines(step.showLines, "onShow");
        } else if (args.ArgIs(0, "onClear") && args.EndsWithOpenBrace()) {
            ReadStepLines(step.clearLines, "onClear");
        } else if (args.ArgIs(0, "enableTime")) {
            const char* value = args.Arg(1);
            const float seconds = args.ArgFloat(1);
            // Non-finite values are refused because the comparison in mayShow would misread them:
            // NaN would never hold the step back, and infinity would hold it back forever. A
            // refused line leaves the earlier enable time in place.
            if (!args.NumArgsIs(2) || value[0] == '\0' || !args.ArgIsNumber(1) || !std::isfinite(seconds)) {
                parserError(args, "tutorial: enableTime takes a number of seconds");
                return;
            }
            step.enableTime = seconds;
        } else if (args.ArgIs(0, "enableAirOnly")) {
            step.airOnly = true;
        } else if (args.ArgIs(0, "enableGndOnly")) {
            step.groundOnly = true;
        } else if (args.ArgIs(0, "req")) {
            if (!args.HasArgs(2)) parserError(args, "tutorial: req names no event");
            // "req Moved !FiredAir" puts bit 0 in requiredEvents and bit 2 in forbiddenEvents. An
            // unknown word is passed over and the rest of the line still counts.
            for (int i = 1; i < args.tokenCount; ++i) {
                const char* word = args.Arg(i);
                const bool negated = word[0] == '!';
                const int bit = tutorialEventFromName(negated ? word + 1 : word);
                if (bit < 0) {
                    args.UnknownArg(i, "unknown tutorial event");
                    continue;
                }
                AddUnique(negated ? step.forbiddenEvents : step.requiredEvents, bit);
            }
        } else if (args.ArgIs(0, "reqState")) {
            if (!args.HasArgs(2)) parserError(args, "tutorial: reqState names no step");
            for (int i = 1; i < args.tokenCount; ++i) {
                const char* word = args.Arg(i);
                const bool negated = word[0] == '!';
                std::vector<uint32_t>& names = negated ? draft.excludedNames : draft.requiredNames;
                // The size tested is that of the list this word goes to. Once that list is full,
                // the break drops the remaining words of the line too, whichever list they were
                // meant for.
                if (names.size() >= static_cast<size_t>(kTutorialMaxConditions)) {
                    parserError(args, "tutorial: more than %d step conditions", kTutorialMaxConditions);
                    break;
                }
                names.push_back(nameHashNoCase(negated ? word + 1 : word));
            }
        } else {
            args.UnknownArg(0, "not a tutorial step line");
            if (args.EndsWithOpenBrace()) SkipBlock();
        }
    }

    void ReadStepLines(std::vector<std::string>& out, const char* what) {
        ReadLines([&](const CConsoleArgs& args) {
            // Tests the size of the list, not of the block, so a second onShow block in the same
            // step appends to the first and shares its limit.
            if (out.size() >= static_cast<size_t>(kTutorialMaxLines)) {
                parserError(args, "tutorial: more than %d %s lines", kTutorialMaxLines, what);
                return;
            }
            out.push_back(trimmedLine(args));
        });
    }

    // A repeated event would not change the outcome. Dropping it also bounds each list by the
    // number of named events, which is why req has no limit of its own.
    static void AddUnique(std::vector<int>& bits, int bit) {
        for (int b : bits)
            if (b == bit) return;
        bits.push_back(bit);
    }

    // Held by reference, so the file must outlive the loader.
    CScriptFile&            file_;
    std::vector<SStepDraft> drafts_;
    int                     keptSteps_   = 0;
    int                     onloadLines_ = 0;
};

// ---------------------------------------------------------------------------
// The tutorial filter

void setActionSymbol(const char* name) {
    if (name != nullptr) symSet(name, "1");
}

// Whether the mask allows the command, and the action symbol it sets.
bool tutorialAllows(const CPlayer& player, const CPlayerCommand& command, const char*& symbol) {
    const uint32_t mask = player.tutorialActionMask;
    const CVarnTitan* craft = player.craft;
    const bool flying = craft != nullptr && craft->flying;
    const bool specialOn = craft != nullptr && craft->specialActive != 0;
    // Needs all the given bits, not just one of them.
    auto has = [mask](uint32_t bits) { return (mask & bits) == bits; };
    // The symbol may be filled in even when the command is then refused, so callers must use it
    // only after a true result.
    symbol = nullptr;
    switch (command.type) {
        case kCmdBuild:
            symbol = "TABuild";
            return has(kTutActionBuild);
        case kCmdGiveOrder: {
            if (!has(kTutActionSetOrder)) return false;
            // Indexed by the order number. Order 4 needs both SetOrder (0x100) and OrderAtk
            // (0x1000). Order 3 has no bit of its own, so it needs SetOrder alone, as do numbers
            // from 6 up.
            static constexpr uint32_t kOrderBits[] = {kTutActionOrderCap, kTutActionOrderPat, kTutActionOrderHld,
                                                      0, kTutActionOrderAtk, kTutActionOrderLnk};
            if (command.arg == 0) symbol = "TAOrderCap";
            if (command.arg == 4) symbol = "TAOrderAtk";
            if (command.arg < 6 && kOrderBits[command.arg] != 0) return has(kOrderBits[command.arg]);
            return true;
        }
        case kCmdSpendAbilityPoint:
            symbol = "TALvlAbility";
            // Ability 2 needs 0x10000 shifted left by 2, which is 0x40000. Numbers from 5 up have
            // no bit and are let through.
            if (command.arg < 5) return has(static_cast<uint32_t>(kTutActionLvlAbility1) << command.arg);
            return true;
        case kCmdMoveStick:
            symbol = "TAMove";
            return has(kTutActionMove);
        case kCmdAimStick:
            return has(kTutActionAim);
        case kCmdTransform:
            symbol = "TATransform";
            // A flying craft may always land; the mask only holds back taking off.
            return has(kTutActionTransform) || flying;
        case kCmdDropAt:
            symbol = "TADropUnit";
            return has(kTutActionDropUnit);
        case kCmdPickUpUnit:
            symbol = "TAPickup";
            return has(kTutActionPickup);
        case kCmdTakeFinishedUnit:
            symbol = "TAPickup";
            return true;
        case kCmdFireOn:
        case kCmdAutoAttackOn:
            symbol = "TAFire";
            // The fire action alone is not enough: it needs the guns action as well, unless the
            // craft's special is active.
            return has(kTutActionFire) && (has(kTutActionFireGuns) || specialOn);
        case kCmdRecycleOn:
        case kCmdRecycleOff:
            return has(kTutActionRecycle);
        default:
            return true;
    }
}

void reportEvents(const CPlayer& player, const CPlayerCommand& command) {
    const CVarnTitan* craft = player.craft;
    // Read while the command is being submitted, so flying and carrying describe the craft before
    // the command takes effect.
    const bool flying = craft != nullptr && craft->flying;
    const bool carrying = craft != nullptr && craft->IsCarrying();
    switch (command.type) {
        case kCmdBuild:
            tutorialAddEvent(kTutEventBuild);
            break;
        case kCmdGiveOrder:
            if (command.arg == 0) tutorialAddEvent(kTutEventOrderCapture);
            if (command.arg == 4) tutorialAddEvent(kTutEventOrderAttack);
            break;
        case kCmdSpendAbilityPoint:
            tutorialAddEvent(kTutEventLvlAbility);
            break;
        case kCmdMoveStick:
            tutorialAddEvent(kTutEventMoved);
            break;
        case kCmdTransform:
            tutorialAddEvent(kTutEventTForm);
            // A craft that is flying now will land, hence the ground event.
            tutorialAddEvent(flying ? kTutEventTFormToGnd : kTutEventTFormToAir);
            break;
        case kCmdDropAt:
        case kCmdDropOnPad:
            tutorialAddEvent(kTutEventDrop);
            break;
        case kCmdPickUpUnit:
        case kCmdTakeFinishedUnit:
            tutorialAddEvent(command.type == kCmdPickUpUnit ? kTutEventPickupGnd : kTutEventPickupBuilt);
            // The first pickup finds the craft empty and reports no PickupMulti; a pickup made
            // while carrying does.
            if (carrying) tutorialAddEvent(kTutEventPickupMulti);
            break;
        // kCmdAutoAttackOn shares the fire rule in the filter but reports no event, so it cannot
        // complete a step that waits for Fired.
        case kCmdFireOn:
            tutorialAddEvent(kTutEventFired);
            tutorialAddEvent(flying ? kTutEventFiredAir : kTutEventFiredGnd);
            break;
        default:
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

bool tutorialLoad(const char* scriptName) {
    // Resetting before the name is looked at means that an empty, refused or missing script leaves
    // the tutorial inactive instead of keeping the previous map's steps.
    tutorialReset();
    STutorialState& s = state();
    ++s.log.loads;
    s.log.lastScript = scriptName != nullptr ? scriptName : "";
    if (scriptName == nullptr || scriptName[0] == '\0') return true;
    if (!isSafeMapName(scriptName)) {
        consoleDebugLogf("tutorial: refused script name \"%s\"", scriptName);
        return false;
    }
    std::string path = std::string(kScriptFolder) + scriptName;
    // The name "lesson1" becomes data/gameScripts/Tutorial/lesson1.txt, while "lesson1.cfg" is
    // used as it is.
    if (std::strchr(scriptName, '.') == nullptr) path += ".txt";

    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) {
        consoleDebugLogf("tutorial: missing script %s", path.c_str());
        return false;
    }
    CScriptLoader loader(file);
    loader.Read();
    loader.Resolve(s.steps);
    return true;
}

void tutorialReset() {
    STutorialState& s = state();
    ++s.log.resets;
    s.steps.clear();
    // Must go together with clearing the steps, or the next tick with a new script would use a
    // stale index. The log is kept on purpose of its counters: loads and resets add up across
    // scripts.
    s.current = -1;
    std::memset(s.events, 0, sizeof(s.events));
}

bool tutorialIsActive() {
    return !state().steps.empty();
}

// ---------------------------------------------------------------------------
// The tick

void tutorialTick() {
    STutorialState& s = state();
    ++s.log.ticks;
    if (s.steps.empty()) return;
    // A tick either shows a step or clears one, never both, so a cleared step's lines are queued
    // before the next step's show lines. The first match in script order wins.
    if (s.current < 0) {
        for (size_t i = 0; i < s.steps.size(); ++i) {
            if (mayShow(s.steps[i])) {
                s.current = static_cast<int>(i);
                queueLines(s.steps[i].showLines);
                return;
            }
        }
        return;
    }
    CTutorialStep& step = s.steps[static_cast<size_t>(s.current)];
    // Only the conditions are tested, not the air or ground rule, so landing does not clear an
    // air-only step. Events and cleared flags are never taken back, and no other step clears
    // meanwhile, so it takes a forbidden event to end the current step: one with "req !Moved"
    // clears on the first tick after Moved is set.
    if (conditionsHold(step)) return;
    queueLines(step.clearLines);
    step.cleared = true;
    s.current = -1;
}

// ---------------------------------------------------------------------------
// Events

void tutorialAddEvent(int bit) {
    if (bit < 0 || bit >= kTutorialEventBits) return;
    // Bit 10 is byte 1, mask 0x04. The range check above keeps the index within the 32 bytes.
    state().events[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
}

bool tutorialHasEvent(int bit) {
    if (bit < 0 || bit >= kTutorialEventBits) return false;
    return (state().events[bit >> 3] & (1u << (bit & 7))) != 0;
}

int tutorialEventFromName(const char* name) {
    if (name == nullptr) return -1;
    // The table position is the event bit, so "moved" and "Moved" both give 0.
    for (int i = 0; i < kTutorialNamedEvents; ++i)
        if (strcasecmp(name, kEventNames[i]) == 0) return i;
    return -1;
}

const char* tutorialEventName(int bit) {
    return bit >= 0 && bit < kTutorialNamedEvents ? kEventNames[bit] : nullptr;
}

bool tutorialFilterCommand(const CPlayer& player, const CPlayerCommand& command) {
    // Outside this mode and command range nothing is refused and no action symbol is set, but
    // events are still reported below if a script is loaded.
    if (GameMode == kGameModeTutorial && command.type >= kCmdBuild && command.type <= kCmdAutoAttackOn) {
        const char* symbol = nullptr;
        // Returning here keeps a refused command from counting as something the player did.
        if (!tutorialAllows(player, command, symbol)) return false;
        setActionSymbol(symbol);
    }
    if (tutorialIsActive()) reportEvents(player, command);
    return true;
}

// ---------------------------------------------------------------------------
// Inspection

int tutorialStepCount() {
    return static_cast<int>(state().steps.size());
}

const CTutorialStep* tutorialStep(int index) {
    const STutorialState& s = state();
    if (index < 0 || index >= static_cast<int>(s.steps.size())) return nullptr;
    // Points into the step list, so it must not be held across a load or reset.
    return &s.steps[static_cast<size_t>(index)];
}

int tutorialCurrentStep() {
    return state().current;
}

int tutorialFindStep(const char* name) {
    if (name == nullptr) return -1;
    // Uses the same case-folding hash as the script reader and returns the first match, so it
    // finds the step that reqState would.
    const uint32_t hash = nameHashNoCase(name);
    const STutorialState& s = state();
    for (size_t i = 0; i < s.steps.size(); ++i)
        if (s.steps[i].name == hash) return static_cast<int>(i);
    return -1;
}

const CTutorialLog& tutorialLog() {
    return state().log;
}

void tutorialResetForTest() {
    // The reset adds to the log's counter, so the log has to be cleared after it.
    tutorialReset();
    state().log = CTutorialLog();
}
