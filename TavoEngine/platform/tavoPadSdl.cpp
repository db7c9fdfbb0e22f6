#include "TavoEngine/platform/tavoPadSdl.h"

#include <SDL.h>

#include <map>

// The two enumerations are compared as the numbers they are.
constexpr bool sameNumber(int ours, int sdls) { return ours == sdls; }

// Read casts its loop counters straight to SDL's enumerations, so a differing number would report
// the wrong button without any error; here it stops the build instead.
static_assert(sameNumber(kOsPadA, SDL_CONTROLLER_BUTTON_A) && sameNumber(kOsPadBack, SDL_CONTROLLER_BUTTON_BACK) &&
                  sameNumber(kOsPadStart, SDL_CONTROLLER_BUTTON_START) &&
                  sameNumber(kOsPadLeftStick, SDL_CONTROLLER_BUTTON_LEFTSTICK) &&
                  sameNumber(kOsPadRightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) &&
                  sameNumber(kOsPadDpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP) &&
                  sameNumber(kOsPadDpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
              "the pad buttons are SDL's controller buttons");
static_assert(sameNumber(kOsPadLeftX, SDL_CONTROLLER_AXIS_LEFTX) && sameNumber(kOsPadRightY, SDL_CONTROLLER_AXIS_RIGHTY) &&
                  sameNumber(kOsPadTriggerLeft, SDL_CONTROLLER_AXIS_TRIGGERLEFT) &&
                  sameNumber(kOsPadTriggerRight, SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
              "the pad axes are SDL's controller axes");

namespace {

class CSdlPads : public COsPads {
public:
    // Controllers are closed before the subsystem they belong to is shut down.
    ~CSdlPads() override {
        for (auto& open : open_)
            SDL_GameControllerClose(open.second);
        open_.clear();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    bool IsNull() const override { return false; }

    void Update() override {
        SDL_GameControllerUpdate();
        // Device indices shift as pads come and go, so none is kept across updates. With a pad at
        // 0, a plain joystick at 1 and a pad at 2, the list is {0, 2} and user 1 reads device 2.
        users_.clear();
        const int count = SDL_NumJoysticks();
        for (int device = 0; device < count; ++device)
            if (SDL_IsGameController(device) == SDL_TRUE)
                users_.push_back(device);
        // Controllers that went away are closed; their users moved on.
        for (auto it = open_.begin(); it != open_.end();) {
            if (SDL_GameControllerGetAttached(it->second) != SDL_TRUE) {
                SDL_GameControllerClose(it->second);
                it = open_.erase(it);
            } else {
                ++it;
            }
        }
    }

    int UserCount() const override { return static_cast<int>(users_.size()); }

    bool Read(int user, OsPadState& out) override {
        if (user < 0 || user >= static_cast<int>(users_.size()))
            return false;
        const int device = users_[static_cast<size_t>(user)];
        // Open controllers are keyed by instance id, which stays with a pad while it is plugged
        // in, unlike its device index. A negative id means the device is no longer there.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        if (id < 0)
            return false;
        SDL_GameController* pad = nullptr;
        const auto found = open_.find(id);
        if (found != open_.end()) {
            pad = found->second;
        } else {
            pad = SDL_GameControllerOpen(device);
            if (pad == nullptr)
                return false;
            open_[id] = pad;
        }
        if (SDL_GameControllerGetAttached(pad) != SDL_TRUE)
            return false;
        OsPadState state;
        // Button n sets bit n: A (0) and Start (6) held together give 1 + 64 = 65.
        for (int b = 0; b < kOsPadButtonCount; ++b)
            if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) != 0)
                state.buttons |= 1u << b;
        for (int a = 0; a < kOsPadAxisCount; ++a)
            state.axes[a] = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
        out = state;
        return true;
    }

private:
    std::vector<int>                              users_;   // device index of each user
    std::map<SDL_JoystickID, SDL_GameController*> open_;
};

}  // namespace

std::unique_ptr<COsPads> osOpenSdlPads(std::string& error) {
    error.clear();
    // Hints go in before the subsystem starts, because starting it also brings up SDL's event
    // handling, which would otherwise install handlers for SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Pads are read in the background of a window without focus too; the
    // input layer decides what a pad of an unfocused window reads.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // The window's event queue never carries controller events.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    return std::make_unique<CSdlPads>();
}

// --- the null pads ------------------------------------------------------------

void CNullPads::Update() {
    ++log_.updates;
    for (User& u : users_) {
        if (u.script.empty())
            continue;
        u.state = u.script.front();
        u.script.pop_front();
    }
}

// Counts connected places, which may have gaps: with only user 3 connected this gives 1, yet
// Read(0) fails and Read(3) succeeds.
int CNullPads::UserCount() const {
    int n = 0;
    for (const User& u : users_)
        if (u.connected) ++n;
    return n;
}

bool CNullPads::Read(int user, OsPadState& out) {
    ++log_.reads;
    if (user < 0 || user >= kUsers || !users_[user].connected)
        return false;
    out = users_[user].state;
    return true;
}

void CNullPads::Set(int user, const OsPadState& state) {
    if (user < 0 || user >= kUsers)
        return;
    users_[user].connected = true;
    users_[user].state = state;
    users_[user].script.clear();
}

void CNullPads::Disconnect(int user) {
    if (user < 0 || user >= kUsers)
        return;
    users_[user] = User();
}

// The current state stays until the next Update. Given two states, the first two Updates take one
// each and later ones keep the second; an empty list just drops what was queued.
void CNullPads::Script(int user, const std::vector<OsPadState>& states) {
    if (user < 0 || user >= kUsers)
        return;
    users_[user].connected = true;
    users_[user].script.assign(states.begin(), states.end());
}
