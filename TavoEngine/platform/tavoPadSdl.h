#pragma once
// Game pads: the desktop's game controllers, and the null pads that stand
// in for them.
//
// The input layer (input/tavoPads.h) reads pads by user index: user n is
// the n-th game controller connected now, counting the system's joysticks
// that are game controllers in the order the system lists them. The list is
// taken afresh by every `Update`, so a pad plugged in or pulled out moves
// the users behind it. A controller is opened the first time its user is
// read and closed once it is gone.
//
// This is the only place that talks to the controller system (SDL2's game
// controllers). The state handed out is the controller's own, untouched:
//   buttons   bit n while controller button n (the `OsPadButton` numbers,
//             which are SDL's) is held
//   axes      the `OsPadAxis` values: sticks -32768..32767 with y
//             downwards (pushed away from the player is negative),
//             triggers 0 (released) .. 32767 (fully pulled)
// Turning that into the engine's pad frame (button table, trigger
// threshold, y upwards, dead zones) is the input layer's work.
//
// Controller events never enter the window's event queue: opening the pads
// switches them off there, and `Update` (SDL_GameControllerUpdate) brings
// the controllers' state up to date itself, so pads are read whether or not
// anything pumps the window's events (the null window pumps none).
//
// Two implementations:
//   SDL pads    `osOpenSdlPads` starts SDL's game-controller layer; it can
//               fail (error says why), and the caller then runs without
//               pads. Motors are never driven.
//   null pads   what tests and runs without pads use: user n is the null
//               pads' place n (0..7), connected and given a state by hand
//               (`Set`), or given a script of states that `Update` plays
//               one per call, the last one staying; the log counts what
//               was asked.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

enum OsPadButton : int {
    kOsPadA = 0,          kOsPadB = 1,            kOsPadX = 2,            kOsPadY = 3,
    kOsPadBack = 4,       kOsPadGuide = 5,        kOsPadStart = 6,
    kOsPadLeftStick = 7,  kOsPadRightStick = 8,
    kOsPadLeftShoulder = 9, kOsPadRightShoulder = 10,
    kOsPadDpadUp = 11,    kOsPadDpadDown = 12,    kOsPadDpadLeft = 13,    kOsPadDpadRight = 14,
    kOsPadButtonCount = 15,
};

enum OsPadAxis : int {
    kOsPadLeftX = 0, kOsPadLeftY = 1, kOsPadRightX = 2, kOsPadRightY = 3,
    kOsPadTriggerLeft = 4, kOsPadTriggerRight = 5,
    kOsPadAxisCount = 6,
};

constexpr int16_t kOsPadTriggerMax = 32767;

struct OsPadState {
    uint32_t buttons = 0;                       // bit (1 << OsPadButton)
    int16_t  axes[kOsPadAxisCount] = {0, 0, 0, 0, 0, 0};
};

class COsPads {
public:
    virtual      ~COsPads() = default;
    virtual bool IsNull() const = 0;
    // Brings the controllers' state and the list of users up to date.
    virtual void Update() = 0;
    // Connected game controllers, as of the last Update.
    virtual int  UserCount() const = 0;
    // The state of user n; false (out untouched) when no such user is
    // connected or the controller cannot be opened.
    virtual bool Read(int user, OsPadState& out) = 0;
};

// SDL's game controllers; null (error says why) when the controller layer
// cannot start.
std::unique_ptr<COsPads> osOpenSdlPads(std::string& error);

struct CNullPadsLog {
    int updates = 0;     // Update calls
    int reads   = 0;     // Read calls
};

class CNullPads : public COsPads {
public:
    static constexpr int kUsers = 8;

    bool IsNull() const override { return true; }
    void Update() override;
    int  UserCount() const override;
    bool Read(int user, OsPadState& out) override;

    // User n connected (or not) holding this state until told otherwise.
    void Set(int user, const OsPadState& state);
    void Disconnect(int user);
    // States that the next Updates make current, one each; the last stays.
    void Script(int user, const std::vector<OsPadState>& states);
    const CNullPadsLog& Log() const { return log_; }

private:
    struct User {
        bool                   connected = false;
        OsPadState             state;
        std::deque<OsPadState> script;
    };
    User         users_[kUsers];
    CNullPadsLog log_;
};
