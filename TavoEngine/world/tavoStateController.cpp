/*
 * Plays the timed console commands of named states. A controller shares a constant definition and
 * keeps its own playback position: SetState chooses a state, and Update queues the commands of its
 * In sequence, or of the Out sequence of the state being left. Triggers are separate: they run a
 * state's Do list without making it current, subject to cooldowns kept per controller. Update also
 * fires the one delayed trigger. A command run at once may delete the controller, so the code that
 * goes on after such a command relies on a shared alive flag or a kept definition, not on members.
 */
#include "TavoEngine/world/tavoStateController.h"

#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoStateControllerDef.h"

namespace {

// Shared by all controllers, so a chain of triggers passing from one controller to another counts
// towards the same limit.
int g_triggerDepth = 0;   // triggers running inside one another

// An ifVisible command is skipped for an object that exists and was not
// drawn within the last two frames.
bool skipForVisibility(const CStateCommand& command, const CBaseObject* object) {
    return (command.conditionFlags & kStateCmdIfVisible) != 0 && object != nullptr &&
           !object->WasVisibleRecently();
}

// Linear search in which the first of several equal keys wins. The front() call sits inside
// decltype and is never evaluated, so an empty list is fine.
template <typename Pairs>
auto findFirst(const Pairs& pairs, uint32_t key) -> decltype(&pairs.front()) {
    for (const auto& pair : pairs)
        if (pair.first == key)
            return &pair;
    return nullptr;
}

}  // namespace

// --- Instance ------------------------------------------------------------------------

CStateController::CStateController(std::shared_ptr<const CStateControllerDef> def)
    : def_(std::move(def)) {}

// An Update still on the call stack holds its own reference to the alive flag and reads false from
// it after this. Unsubscribing keeps the delayed object from later notifying a deleted controller.
CStateController::~CStateController() {
    *alive_ = false;
    ClearDelayedObject();
}

const std::string& CStateController::Name() const { return def_->name; }
bool CStateController::IsVerbose() const          { return def_->verbose != 0; }

const GameStateBlock* CStateController::FindState(uint32_t nameHash) const {
    return def_->FindState(nameHash);
}

bool CStateController::SetState(const char* name) {
    if (name == nullptr)
        return false;
    const GameStateBlock* state = FindState(nameHash(name));
    if (state == nullptr)
        return false;
    // Asking for the current state does not restart its sequence, nor does it cancel a leave
    // already under way.
    if (state == current_)
        return true;
    // Time and index are reset together, because RunSequence takes every command before the index
    // as already run.
    elapsed_     = 0.0f;
    nextCommand_ = 0;
    if (current_ != nullptr) {
        pending_ = state;   // replaces an earlier pending state; the Out sequence restarts
        mode_    = kModeLeaving;
    } else {
        current_ = state;
        mode_    = kModeEntering;
    }
    return true;
}

void CStateController::Update(float dt, CBaseObject* object) {
    // Zero or less means nothing is armed, so a delay of 0 does not fire here. A delay of 0.05
    // with steps of 0.02 goes to 0.03, 0.01 and -0.01, and fires on the third update.
    if (delayedCountdown_ > 0.0f) {
        delayedCountdown_ -= dt;
        if (delayedCountdown_ <= 0.0f) {
            // Copies, because a command run by the trigger may set a new delayed trigger,
            // overwriting these members, or delete the controller. The countdown is not touched
            // afterwards, so a newly set one stands.
            const std::string name  = delayedName_;
            CBaseObject*      owner = delayedObject_;
            std::shared_ptr<bool> alive = alive_;
            stateTriggerForPlayer(this, name.c_str(), netServices().LocalPlayerIndex(), owner, nullptr);
            if (!*alive)
                return;   // a line run by the trigger released this controller
        }
    }
    if (current_ == nullptr)
        return;
    if (mode_ == kModeEntering) {
        if (RunSequence(*current_, false, dt, object))
            mode_ = kModeActive;
    } else if (mode_ == kModeLeaving) {
        if (RunSequence(*current_, true, dt, object)) {
            // The elapsed time carries on into the next state's In sequence.
            current_     = pending_;
            pending_     = nullptr;
            mode_        = current_ != nullptr ? kModeEntering : kModeNone;
            // The index must restart because it now refers to another command list. If an Out
            // sequence of 0.5 ends at 0.52 and the next step is 0.02, the In sequence is first
            // checked at 0.54 and everything due by then is queued together.
            nextCommand_ = 0;
        }
    }
}

// Runs the commands that became due and tells whether the sequence is done.
// Each command runs once: the commands before nextCommand_ have run, and the
// walk stops at the first command whose time lies beyond the elapsed time.
bool CStateController::RunSequence(const GameStateBlock& state, bool outSequence, float dt,
                                   CBaseObject* object) {
    const std::vector<CStateCommand>& sequence = outSequence ? state.outSequence : state.inSequence;
    const float                       length   = outSequence ? state.outLength : state.inLength;

    setCurrentBinding(netServices().LocalPlayerIndex());
    const float elapsed = elapsed_ + dt;
    // Relies on commands sorted by time. With times 0, 0.1 and 0.3, going from 0.08 to 0.13 queues
    // the second and stops at the third. The index moves before the visibility test, so a skipped
    // command is not tried again once the object is seen.
    while (nextCommand_ < sequence.size() && sequence[nextCommand_].time <= elapsed) {
        const CStateCommand& command = sequence[nextCommand_++];
        if (!skipForVisibility(command, object))
            consoleQueue(command.text.c_str(), 0.0f, object, kPendingGameTime);
    }
    elapsed_ = elapsed;
    // The length decides the end, not the last command; one timed later than the final elapsed
    // value is never queued.
    return elapsed >= length;
}

bool CStateController::Trigger(const char* name, CBaseObject* object, CBaseObject* target) {
    return stateTriggerForPlayer(this, name, netServices().LocalPlayerIndex(), object, target);
}

// The state is found by the hash alone; the name serves the null check and the log, so the two
// must agree.
bool CStateController::Trigger(const char* name, uint32_t hash, CBaseObject* object, CBaseObject* target) {
    return stateTriggerHashForPlayer(this, name, hash, netServices().LocalPlayerIndex(), object, target);
}

bool CStateController::SetDelayedTrigger(const char* name, float delay, CBaseObject* object) {
    // Must come before the new object is stored: if the old subscription stayed, the release of
    // the old object would clear the pointer to the new one.
    ClearDelayedObject();
    delayedName_      = name != nullptr ? name : "";
    delayedCountdown_ = delay;
    delayedObject_    = object;
    // If the object is released first, only the pointer is cleared; the countdown goes on and the
    // trigger fires with a null object.
    if (object != nullptr)
        object->releaseNotifier.Subscribe(this, &CStateController::OnDelayedObjectReleased);
    return true;
}

void CStateController::ClearDelayedObject() {
    if (delayedObject_ != nullptr)
        delayedObject_->releaseNotifier.Unsubscribe(this);
    delayedObject_ = nullptr;
}

void CStateController::OnDelayedObjectReleased(CLinkSet* subscriber, void* /*object*/) {
    // The list drops this subscriber itself when it is cleared.
    static_cast<CStateController*>(subscriber)->delayedObject_ = nullptr;
}

// Gives 0 for a missing key, which the caller cannot tell from a stored 0.
uint32_t CStateController::GetDataHash(uint32_t keyHash) const {
    const auto* entry = findFirst(def_->hashValues, keyHash);
    return entry != nullptr ? entry->second : 0;
}

// When the key is missing, out keeps its value, so a caller can preset a default.
bool CStateController::GetDataFloat(uint32_t keyHash, float& out) const {
    const auto* entry = findFirst(def_->floatValues, keyHash);
    if (entry == nullptr)
        return false;
    out = entry->second;
    return true;
}

bool CStateController::GetDataInt(uint32_t keyHash, int& out) const {
    const auto* entry = findFirst(def_->intValues, keyHash);
    if (entry == nullptr)
        return false;
    out = entry->second;
    return true;
}

// The text belongs to the definition and lasts only as long as it does; GetDataString makes a
// copy.
const char* CStateController::GetDataStringPtr(uint32_t keyHash) const {
    const auto* entry = findFirst(def_->stringValues, keyHash);
    return entry != nullptr ? entry->second.c_str() : nullptr;
}

bool CStateController::GetDataString(uint32_t keyHash, std::string& out) const {
    const char* text = GetDataStringPtr(keyHash);
    if (text == nullptr)
        return false;
    out = text;
    return true;
}

bool CStateController::GetDataVector3(uint32_t keyHash, Vec3& out) const {
    for (const CStateVectorValue& value : def_->vectorValues) {
        if (value.key == keyHash) {
            out = {value.x, value.y, value.z};
            return true;
        }
    }
    return false;
}

// --- Triggers --------------------------------------------------------------------------

bool stateTriggerForPlayer(CStateController* controller, const char* name, int player,
                           CBaseObject* object, CBaseObject* target) {
    // A null name hashes to 0 and is refused there.
    return stateTriggerHashForPlayer(controller, name, nameHash(name), player, object, target);
}

// False means that no command ran and no cooldown changed, since every refusal comes before the
// first write. True means the trigger was accepted, even if visibility skipped all its commands.
bool stateTriggerHashForPlayer(CStateController* controller, const char* name, uint32_t hash, int player,
                               CBaseObject* object, CBaseObject* target) {
    if (controller == nullptr || name == nullptr)
        return false;
    if (g_triggerDepth >= kStateTriggerMaxDepth) {
        consoleDebugLogf("State controller %s: trigger '%s' refused: %d triggers already running",
                         controller->Name().c_str(), name, kStateTriggerMaxDepth);
        return false;
    }
    const GameStateBlock* state = controller->FindState(hash);
    if (state == nullptr)
        return false;

    // Cooldown of the state, in game time.
    const float now = clockGameTime();
    std::vector<CStateController::Cooldown>& cooldowns = controller->cooldowns_;
    CStateController::Cooldown* own = nullptr;
    for (auto& entry : cooldowns)
        if (entry.state == state)
            own = &entry;
    // With a block of 2 seconds, a trigger at time 10 blocks until 12; one at exactly 12 is still
    // refused, and one at 12.5 passes and blocks until 14.5. A state without a block of its own
    // can still have an entry here, put there by another state.
    if (own == nullptr) {
        if (state->timeBlock > 0.0f)
            cooldowns.push_back({state, now + state->timeBlock});
    } else if (!(now > own->until)) {
        return false;
    } else if (state->timeBlock > 0.0f) {
        own->until = now + state->timeBlock;
    }

    // Block of another state.
    if (state->timeBlockOtherHash != 0) {
        if (const GameStateBlock* other = controller->FindState(state->timeBlockOtherHash)) {
            const float until = now + state->timeBlockOtherSeconds;
            bool        found = false;
            for (auto& entry : cooldowns) {
                if (entry.state == other) {
                    // A block is only ever lengthened: one lasting until 15 is kept when this
                    // trigger asks for 13.
                    if (entry.until < until)
                        entry.until = until;
                    found = true;
                    break;
                }
            }
            if (!found)
                cooldowns.push_back({other, until});
        }
    }

    // The Do list. A line run at once may release the controller, so only
    // the definition (kept alive here) is read from now on.
    const std::shared_ptr<const CStateControllerDef> keep = controller->def_;
    // The cooldowns reference points into the controller too, so it must not be used below this
    // line either.
    controller = nullptr;

    ++g_triggerDepth;
    setCurrentBinding(player);
    for (const CStateCommand& command : state->doList) {
        // The target may be null, as it is for a delayed trigger. The visibility test uses
        // whichever object the command runs for.
        CBaseObject* runFor = (command.modeFlags & kStateCmdTarget) != 0 ? target : object;
        if (skipForVisibility(command, runFor))
            continue;
        // Immediate wins over expand and ignores the command's time.
        if ((command.modeFlags & kStateCmdImmediate) != 0) {
            if (command.parsed != nullptr)
                consoleExecuteLine(*command.parsed, runFor);
            else
                consoleExecute(command.text.c_str(), runFor);
        } else if ((command.modeFlags & kStateCmdExpand) != 0) {
            // Expands a copy, since the definition is shared and constant. The symbols are taken
            // as they stand at the trigger, not when the delayed line runs.
            std::string line = command.text;
            symExpand(line, false);
            consoleQueue(line.c_str(), command.time, runFor, kPendingGameTime);
        } else {
            consoleQueue(command.text.c_str(), command.time, runFor, kPendingGameTime);
        }
    }
    // Any exit added to the loop must pass here, or the depth stays raised and triggers are in the
    // end refused everywhere.
    --g_triggerDepth;
    return true;
}

// --- Creation --------------------------------------------------------------------------

CStateController* createStateController(const char* name) {
    // Names shorter than two characters count as no controller. The caller owns the returned
    // instance.
    if (name == nullptr || std::strlen(name) < 2)
        return nullptr;
    std::shared_ptr<const CStateControllerDef> def = getStateControllerDef(name);
    return def != nullptr ? new CStateController(std::move(def)) : nullptr;
}

bool releaseStateController(CStateController*& holder) {
    if (holder == nullptr)
        return false;
    CStateController* instance = holder;
    // Cleared before the delete, so code reached from the destructor finds no half-destroyed
    // controller through the holder.
    holder = nullptr;
    delete instance;
    return true;
}
