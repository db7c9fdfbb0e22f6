#pragma once
// State controllers: the data-driven state machines of world objects and of
// the level.
//
// A controller's behaviour is a text file "data/stateControllers/<name>.txt"
// (read from the packs). It holds named states; entering a state runs its
// "In" sequence, leaving it runs its "Out" sequence (console lines spread
// over time), and firing a trigger runs the "Do" list of the state that
// bears the trigger's name (subject to cooldowns). Typed data values
// ("Data" lines) are read by the owner by key hash.
//
//   StateController Door {
//       Data float openSpeed 2.5
//       State initial {
//           In 0 "anim play closed"
//       }
//       State Open {
//           In 0   "anim play open"
//           In 1.5 "sound door_open" ifVisible
//           Cfg timeBlock 2
//           DoTgt [immediate] "wo kick"
//       }
//   }
//
// Definitions and instances. A file is parsed once into definitions
// (`CStateControllerDef`, tavoStateControllerDef.h), kept in a cache for the
// whole run; the first definition of a name wins. `createStateController`
// makes an instance: it shares the definition's states and data (read-only)
// and has its own run-time state (current and pending state, mode, elapsed
// time, cooldowns, delayed trigger). The holder (a world object or the
// level) owns the instance and deletes it with `releaseStateController`.
//
// Run time.
//   SetState     switches to a state: without a current state it is entered
//                at once; otherwise the current state is left first (its Out
//                sequence) and the new one becomes pending. A change asked
//                for while leaving replaces the pending state and restarts
//                the Out sequence. The elapsed time is not reset between
//                leaving and entering: the In sequence carries on from the
//                Out sequence's final elapsed time.
//   Update       advances the delayed trigger and the running sequence by dt.
//                Each command of a sequence runs exactly once, at the first
//                update at which the elapsed time has reached its time; the
//                first update of a sequence runs every command already due
//                (including those due from a carried elapsed time). The
//                sequence is done when the elapsed time reaches its length.
//   Trigger      runs the Do list of the state named by the trigger, for the
//                local player (`stateTriggerForPlayer` for another player).
//                A state with a time block can fire only once per block, in
//                game time; "timeBlockOther" blocks another state as well.
// Commands go to the console: sequence lines and delayed Do lines are
// queued (`consoleQueue`, game-time flag, the owner object as target);
// "[immediate]" Do lines run at once (`consoleExecute`). An "ifVisible"
// command is skipped when its object exists and was not drawn within the
// last two frames. The owner may be null (the level's controller): the
// commands then run with no target and ifVisible never skips.
//
// A Do line run at once may fire triggers in turn; such nesting stops at
// kStateTriggerMaxDepth triggers running at once, so data that triggers
// itself cannot exhaust the stack.
//
// The delayed trigger's object is followed through its release list: when
// the object goes away first, the trigger fires with no object.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoLinkSet.h"

class CBaseObject;
class CStateControllerDef;
struct GameStateBlock;
struct Vec3;

constexpr int kStateTriggerMaxDepth = 16;   // triggers running inside one another

class CStateController : public CLinkSet {
public:
    enum Mode : int {
        kModeNone     = 0,
        kModeEntering = 1,   // In sequence running
        kModeLeaving  = 2,   // Out sequence running
        kModeActive   = 3,
    };

    // Cooldown of one state: it may not fire before `until` (game seconds).
    struct Cooldown {
        const GameStateBlock* state;
        float                 until;
    };

    explicit               CStateController(std::shared_ptr<const CStateControllerDef> def);
                           ~CStateController() override;

    const std::string&     Name() const;
    const CStateControllerDef& Definition() const       { return *def_; }
    bool                   IsVerbose() const;

    // States.
    bool                   SetState(const char* name);       // false: no such state
    const GameStateBlock*  FindState(uint32_t nameHash) const;   // first with the hash, or null
    const GameStateBlock*  CurrentState() const           { return current_; }
    const GameStateBlock*  PendingState() const           { return pending_; }
    Mode                   GetMode() const                { return mode_; }
    float                  Elapsed() const                { return elapsed_; }

    // Advances the delayed trigger and the running sequence; object is the
    // owner the commands run for (may be null).
    void                   Update(float dt, CBaseObject* object);

    // Fires a trigger for the local player (see `stateTriggerForPlayer`).
    bool                   Trigger(const char* name, CBaseObject* object, CBaseObject* target);
    bool                   Trigger(const char* name, uint32_t nameHash, CBaseObject* object,
                                   CBaseObject* target);   // nameHash = nameHash(name)
    // Arms the single delayed trigger (replacing any earlier one); only a
    // positive delay ever fires. Always true.
    bool                   SetDelayedTrigger(const char* name, float delay, CBaseObject* object);
    const std::string&     DelayedTriggerName() const     { return delayedName_; }
    float                  DelayedTriggerCountdown() const { return delayedCountdown_; }

    const std::vector<Cooldown>& Cooldowns() const        { return cooldowns_; }

    // Data values by key hash (`nameHash` of the key); the first entry with
    // the key answers. Absent: 0, false, or out unchanged.
    uint32_t               GetDataHash(uint32_t keyHash) const;
    bool                   GetDataFloat(uint32_t keyHash, float& out) const;
    bool                   GetDataInt(uint32_t keyHash, int& out) const;
    bool                   GetDataString(uint32_t keyHash, std::string& out) const;
    const char*            GetDataStringPtr(uint32_t keyHash) const;   // null when absent
    bool                   GetDataVector3(uint32_t keyHash, Vec3& out) const;

private:
    friend bool            stateTriggerHashForPlayer(CStateController*, const char*, uint32_t, int,
                                                     CBaseObject*, CBaseObject*);

    bool                   RunSequence(const GameStateBlock& state, bool outSequence, float dt,
                                       CBaseObject* object);
    void                   ClearDelayedObject();
    static void            OnDelayedObjectReleased(CLinkSet* subscriber, void* object);

    std::shared_ptr<const CStateControllerDef> def_;
    const GameStateBlock*  current_          = nullptr;
    const GameStateBlock*  pending_          = nullptr;
    Mode                   mode_             = kModeNone;
    float                  elapsed_          = 0.0f;
    size_t                 nextCommand_      = 0;      // first command of the sequence not yet run
    std::vector<Cooldown>  cooldowns_;
    std::string            delayedName_;
    CBaseObject*           delayedObject_    = nullptr;
    float                  delayedCountdown_ = 0.0f;
    std::shared_ptr<bool>  alive_            = std::make_shared<bool>(true);   // cleared on deletion
};

// A new instance of the named controller, or null: the name is shorter than
// two characters, refused as a file name (absolute, "..", control
// characters), or no file defines it. A missing name is looked up in the
// packs again at every request.
CStateController* createStateController(const char* name);
// Deletes the instance the holder points at and clears the holder; false
// when it was empty.
bool              releaseStateController(CStateController*& holder);

// Fires the trigger name for the player index: runs the Do list of the state
// of that name, with the player published as the current binding. False when
// there is no controller, no such state, the state is cooling down, or
// triggers are already nested kStateTriggerMaxDepth deep.
bool              stateTriggerForPlayer(CStateController* controller, const char* name, int player,
                                        CBaseObject* object, CBaseObject* target);
// The same for a caller that fires one constant name often: nameHash must
// be `nameHash(name)` (the name is still shown in the debug log).
bool              stateTriggerHashForPlayer(CStateController* controller, const char* name, uint32_t nameHash,
                                            int player, CBaseObject* object, CBaseObject* target);
