#include "TavoEngine/app/tavoEngineApp.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/app/tavoNullGameWindow.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/core/tavoStressTest.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoPostFilters.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoGameEvent.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoSessionServices.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoObjectLists.h"

namespace {

CFrameDriverState g_frame;
FrameYieldFn      g_yield = nullptr;

// The application whose game slots the engine calls. A frame without one
// is a programming error the program cannot continue from.
CGameAppBase& game() {
    CGameAppBase* app = getGameApp();
    if (app == nullptr)
        fatalError("0 != getGameApp()", "tavoEngineApp", __LINE__, kHelpConsole,
                   "No application is registered.");
    return *app;
}

// The spectator delay k of the spectator's lag thresholds: no tuning row
// carries it, so it keeps its default.
constexpr int64_t kSpectatorDelay = 1;

// A tuning row that pacing divides by; the record already keeps the default
// for a value of 0 or less, and the clocks' guard holds whatever it holds.
int64_t tuningRowDivisor(ETuningRow row) {
    return tuningDivisor(serverTuning().Int64(row),
                         static_cast<int64_t>(kServerTuningRows[row].defaultValue));
}

// The period adjustment of pacing, in counter ticks: positive lengthens the
// frame (this client runs ahead), negative shortens it (it lags).
int64_t pacingAdjustment(int64_t period) {
    const CServerTuning& t = serverTuning();
    const int lag = netServices().FramesUnacknowledged();
    if (netServices().IsSpectating()) {
        const int64_t k = std::max<int64_t>(kSpectatorDelay, 1);
        if (lag > -180 * k)
            return period / 7;
        if (lag > -360 * k)
            return period / 10;
        if (lag > -540 * k)
            return period / 20;
        return 0;
    }
    int64_t a = 0;
    if (lag >= t.Int(kTuningLagAhead1))
        a = period / tuningRowDivisor(kTuningLagDivisor1);
    else if (lag >= t.Int(kTuningLagAhead2))
        a = period / tuningRowDivisor(kTuningLagDivisor2);
    if (a == 0) {
        const int lagB = netServices().FramesBehindServer();
        if (lagB < t.Int(kTuningLagBehind3))
            a = -(period / tuningRowDivisor(kTuningLagDivisor3));
        else if (lagB < t.Int(kTuningLagBehind4))
            a = -(period / tuningRowDivisor(kTuningLagDivisor4));
    }
    return a;
}

// Drained input goes to the application and the input layer.
class CEngineEventHandler : public CGameLoopEventHandler {
public:
    void OnMouseEvent(int x, int y, uint32_t buttons) override {
        setMouseInsideClient(true);
        if (CGameAppBase* app = getGameApp())
            app->OnMouse((buttons & kMouseButtonLeft) != 0, (buttons & kMouseButtonRight) != 0,
                         (buttons & kMouseButtonMiddle) != 0, (buttons & kMouseButtonExtra1) != 0,
                         (buttons & kMouseButtonExtra2) != 0, x, y);
    }
    // Kinds 1 and 2: keys and typed characters go to the key bindings.
    void OnKeyEvent(int code, bool released) override { onKeyEvent(code, released); }
    void OnKeyRepeat(int code) override               { onKeyRepeat(code); }
    void OnCharEvent(uint8_t character) override      { onCharEvent(character); }
};

CEngineEventHandler g_eventHandler;

}  // namespace

void engineInstallEventHandler() {
    setGameLoopEventHandler(&g_eventHandler);
}

CFrameDriverState& frameDriverState() {
    return g_frame;
}

void resetFrameDriverForTest() {
    g_frame = CFrameDriverState();
}

void setFrameYield(FrameYieldFn yield) {
    g_yield = yield;
}

// ---------------------------------------------------------------------------
// CEngineApp

CEngineApp::CEngineApp() = default;

CEngineApp::~CEngineApp() = default;

void CEngineApp::LoadData() {
    consoleExecute("menucmd MP_UnloadLogin");
    consoleExecute("menucmd OnGameUpdated");
    if (dataLoaded_)
        return;
    dataLoaded_ = true;

    runPreloadList(kCorePreloadList);
    loadParticleDefinitions();
    loadDecalTypes();
    chatLogUpdateLayout();
    // Nobody hears a headless run: no sound device is opened for it.
    if (options.soundEnabled && !gameWindowIsHeadless())
        soundStart();
    else
        soundStartDisabled();
    if (options.lightingEnabled)
        lightingStart();
    symSetInt("_NoChat_", options.chatEnabled ? 0 : 1);
    loadSoundDefs();
    RegisterContactCallbacks();
}

void CEngineApp::ParseCommandLine(int argc, const char* const* argv) {
    // "/version", a patch relaunch and an uninstall end the program in here.
    // What the arguments could not say is told once, at the first parse;
    // arguments that ask for what cannot be done end the program there.
    if (commandLineChecked_) {
        parseCommandLine(argc, argv, options, getEngineSettings());
        return;
    }
    commandLineChecked_ = true;
    SCommandLineReport report;
    parseCommandLine(argc, argv, options, getEngineSettings(), &report);
    for (const std::string& line : report.lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (report.stop)
        quitWithCode(kCommandLineExitCode);
}

void CEngineApp::OnMouse(bool left, bool right, bool middle, bool /*extra1*/, bool /*extra2*/,
                         int x, int y) {
    int oldX = 0;
    int oldY = 0;
    getMousePosition(oldX, oldY);
    if (x != oldX || y != oldY)
        mouseMoved(x, y);
    setMenuMouseX(x);
    setMenuMouseY(y);

    // Left, right, middle, in this order; the extra buttons are not used.
    const struct { int button; bool down; } states[] = {{0, left}, {2, right}, {1, middle}};
    for (const auto& s : states) {
        const bool held = (mouseButtonsHeld() & (1u << s.button)) != 0;
        if (held != s.down)
            mouseButton(s.button, !s.down);
    }
}

bool CEngineApp::IsRunningSlow() const {
    return serverTuning().Int(kTuningSlowLimit) < slowFrameScore;
}

void CEngineApp::ClearFrameSkips() {
    fastForwardFrames = 0;
    noDrawFrames = 0;
    noWait = false;
}

// ---------------------------------------------------------------------------
// The frame driver

void CEngineApp::Frame() {
    drainGameLoopEvents();
    lightingFrameUpdate();
    game().UpdatePendingMapLoad();
    FrameTiming();

    if (noDrawFrames > 0) {
        --noDrawFrames;
        const uint32_t flags = getSessionFlags();
        setSessionFlags(noDrawFrames > 0 ? (flags | kSessionSkipping) : (flags & ~kSessionSkipping));
    } else if ((getSessionFlags() & (kSessionNoDraw | kSessionSkipping)) == 0) {
        PaceFrame(Update());
    }

    clearMenuMouseEdges();
}

void CEngineApp::FrameTiming() {
    CFrameDriverState& s = g_frame;
    if (!s.timingStarted) {
        s.timingFrequency = perfFrequency();
        s.timingStarted = true;
    }
    const CServerTuning& tuning = serverTuning();
    const int64_t divisor = tuningRowDivisor(kTuningBudgetDivisor);
    const int64_t budget = std::max<int64_t>(s.timingFrequency / (kFrameBudgetMargin / divisor + kFrameBudgetMargin), 1);
    const int64_t t0 = perfTicks();

    CGameAppBase& app = game();
    const bool due = app.IsInMatch();
    if (!due || stepCounter == 0)
        s.sendValue = 0;

    if (pauseLevel >= 1) {
        PausedFrame();
        return;
    }
    if (!netServices().PumpOverBudget()) {
        clockTick();
        s.sendValue = app.ComputeSyncChecksum();
    }
    if (!netServices().Update(s.sendValue, due)) {
        IdleFrame();
        return;
    }

    app.PreTick();
    Tick(static_cast<float>(static_cast<double>(speed) * static_cast<double>(s.frameStep)));
    app.PostTick();

    const int64_t elapsed = perfTicks() - t0;
    // In 64 bits: the three values come from the server.
    if (elapsed <= budget) {
        const int64_t score = static_cast<int64_t>(slowFrameScore) - tuning.Int(kTuningScoreDecrement);
        slowFrameScore = static_cast<int>(std::clamp<int64_t>(score, 0, INT32_MAX));
    } else {
        const int64_t step = std::min<int64_t>((elapsed + budget) / budget, tuning.Int(kTuningScoreStepLimit));
        const int64_t score = std::min<int64_t>(slowFrameScore + step, 2 * static_cast<int64_t>(tuning.Int(kTuningSlowLimit)));
        slowFrameScore = static_cast<int>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
    }
}

bool CEngineApp::Update() {
    CFrameDriverState& s = g_frame;
    const float acc = s.skippedTime + s.frameStep;
    const bool paused = pauseLevel >= 1;
    const float stepUsed = paused ? 0.0f : s.frameStep;
    const float accUsed = paused ? 0.0f : acc;
    const float scaled = speed * accUsed;

    if (s.framesToSkip > 0) {
        --s.framesToSkip;
        s.skippedTime = acc;
        return true;
    }
    s.skippedTime = 0.0f;
    countFrame();

    // Where nobody can see the frame (the headless program's match), what
    // only shows is neither advanced nor drawn: the game's per-frame object
    // update (the crafts' emitters, trails and repair sound, the global
    // light's functions), particles, camera shake, decals, floating texts,
    // post effects and the frame itself. Nothing of it feeds the match: a
    // run with the session's no-draw flag skips all of this frame and
    // ticks exactly as a drawn one.
    const bool seen = !framesUnseen();
    if (seen) {
        UpdateObjects(stepUsed);
        if (paused)
            drawPausedParticleEmitters();
        else
            updateParticleEmitters(scaled);
        updateCameraShake(scaled);
        updateDecals(scaled);
    }
    updateMenus(acc);
    if (seen)
        updateFloatingTexts(scaled);
    drainDelayedChatLines();
    updateFloatingNotices(acc);
    if (seen) {
        updatePostEffects(scaled);
        renderFrame();
    }
    return false;
}

void CEngineApp::PaceFrame(bool skipped) {
    CFrameDriverState& s = g_frame;
    if (!s.pacingStarted) {
        s.pacingStarted = true;
        s.frequency = perfFrequency();
        // A counter slower than 60 ticks a second still gets a period.
        s.period = std::max<int64_t>(s.frequency / 60, 1);
        s.deadline = perfTicks();
        s.lastFrameStart = s.deadline;
    }
    const int64_t now = perfTicks();

    if (fastForwardFrames > 0) {
        --fastForwardFrames;
        s.deadline = now;
        return;
    }
    if (noWait || (getSessionFlags() & kSessionNoWait) != 0) {
        s.deadline = now;
        return;
    }
    // No catching up on the first drawn frames of a session.
    if (frameCounter <= 1)
        s.deadline = now;

    const int64_t a = pacingAdjustment(s.period);
    if (skipped) {
        s.deadline += s.period + a;
        return;
    }

    if (now < s.deadline) {
        // Wait for the deadline, never longer than one period: sleep for the
        // time left less a margin for the scheduler's wake-up, then give up
        // the time slice until the deadline.
        const int64_t margin = std::max<int64_t>(s.frequency / kPacingSleepMarginDivisor, 1);
        const int64_t end = std::min(s.deadline, now + s.period + 1);
        int64_t t = now;
        for (;;) {
            if (end - t > margin)
                perfSleep(end - t - margin);
            else if (g_yield != nullptr)
                g_yield();
            else
                std::this_thread::yield();
            t = perfTicks();
            if (t - now > s.period || t >= s.deadline)
                break;
        }
    } else {
        // Late: leave out one drawn frame for every period started since
        // the deadline.
        s.framesToSkip += static_cast<int>(std::min<int64_t>((now - s.deadline) / s.period + 1,
                                                             kMaxFramesToSkip + 1));
    }
    if (s.framesToSkip > kMaxFramesToSkip) {
        s.framesToSkip = kMaxFramesToSkip;
        s.deadline = now - kMaxFramesToSkip * s.period;
    }

    // The measured frame rate sets the render resolution scale once a second.
    s.measuredTime += now - s.lastFrameStart;
    s.measuredFrames += 1;
    if (s.measuredTime > s.frequency) {
        const int v = std::min(std::max(s.measuredFrames + 4, 10), 60);
        setRenderScale(static_cast<float>(v - 10) / 50.0f * 0.4f + 0.6f);
        s.measuredTime = 0;
        s.measuredFrames = 0;
    }

    s.deadline += s.period + a;
    s.lastFrameStart = now;
}

// ---------------------------------------------------------------------------
// CGameAppBase

CGameAppBase::CGameAppBase() : previousApp_(getGameApp()) {
    setGameApp(this);
    setClockHost(this);
}

CGameAppBase::~CGameAppBase() {
    if (getGameApp() == this) {
        setGameApp(previousApp_);
        setClockHost(previousApp_);
    }
}

CPhysObj* CGameAppBase::CreateWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                                          const std::vector<std::string>& configLines, int team,
                                          const std::vector<std::string>& animNames,
                                          const std::vector<float>& animRates,
                                          const std::vector<float>& animStarts) {
    const CRecord* record = findWorldObjectRecord(recordName);
    if (record == nullptr) return nullptr;
    CWorldObject* object = new CWorldObject(record, scale, &configLines, true, false);
    if (team >= 0) object->team = team;
    object->ResetTransform(&transform);
    for (size_t i = 0; i < animNames.size(); ++i) {
        const float rate  = i < animRates.size() ? animRates[i] : 1.0f;
        const float start = i < animStarts.size() ? animStarts[i] : 0.0f;
        object->PlayAnimScript(animNames[i].c_str(), rate, start);
    }
    return object;
}

const std::vector<std::string>& CGameAppBase::GetChatMaskWords() const {
    static const std::vector<std::string> none;
    return none;
}

const Vec3* CGameAppBase::GetEditScaleScalar() {
    static const Vec3 zero = {0.0f, 0.0f, 0.0f};
    return &zero;
}

bool CGameAppBase::IsPlatform(const char* name) {
    // Blocks for "android" (the name may carry '?' wildcards) never apply
    // on this platform; every other name does.
    return name == nullptr || wildcardCompare("android", name) != 0;
}

bool CGameAppBase::CheckEngineCondition(uint32_t hash, bool& out) {
    static const uint32_t kIsNetGame  = nameHashNoCase("isNetGame");
    static const uint32_t kNotNetGame = nameHashNoCase("notNetGame");
    static const uint32_t kIsFreeCam  = nameHashNoCase("isFreeCam");
    if (hash == kIsNetGame) {
        out = isNetGame();
        return true;
    }
    if (hash == kNotNetGame) {
        out = !isNetGame();
        return true;
    }
    if (hash == kIsFreeCam) {
        out = isFreeCam();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Per-tick and per-frame services

void engineWorldTick(float dt) {
    worldDeleteDeferred();
    physStep(dt);
    inputFrameUpdate();
    updatePads();
    updateModelInstances(dt);
    updatePresentationInstances(dt);
    updateProps(dt);
    physSyncTransforms();
}

void engineTickEnd(float dt) {
    CGameAppBase* app = getGameApp();
    const CViewInfo& view = getView();
    Vec3 listener = view.eye;
    if (app != nullptr && app->CameraFollowsGame()) {
        Vec3 craft = listener;
        if (app->GetPlayerCraftPosition(-1, craft))
            listener = craft;
    }
    setSoundListener(listener);

    consoleRunPending(dt);
    gameEventTick(dt);
    // Nobody sits at a run whose frames nobody sees: no pointer or pad
    // reaches its menus, so they are not hit-tested every tick.
    if (!framesUnseen())
        gameUiUpdate(dt);
    menu3dUpdate(dt);
    if (app != nullptr)
        app->UpdateMousePick(dt);
    advanceSession(dt);
    worldUpdateObjects(dt);
    if (isFreeCam())
        updateFreeCamera();
    clearEventKindsSeen();
    memoryStressRun();
}

void enginePausedFrame() {
    const float step = g_frame.frameStep;
    inputFrameUpdate();
    updatePads();
    consoleRunPendingPaused(step);
    gameUiUpdate(step);
    menu3dUpdate(step);
    worldUpdateObjectSounds();
    if (isFreeCam())
        updateFreeCamera();
    clearEventKindsSeen();
    memoryStressRun();
}

void engineIdleFrame() {
    const float step = g_frame.frameStep;
    inputFrameUpdate();
    updatePads();
    gameUiUpdate(step);
    menu3dUpdate(step);
}

// ---------------------------------------------------------------------------
// Mouse

void mouseMoved(int x, int y) {
    int oldX = 0;
    int oldY = 0;
    getMousePosition(oldX, oldY);
    int width = 0;
    int height = 0;
    getScreenSize(width, height);

    CGameAppBase* app = getGameApp();
    if (app != nullptr)
        app->OnMouseMoveRaw(x, height - y, x - oldX, oldY - y);
    addInputModeActivity(1.0f);
    freeCameraMouseMotion(static_cast<float>(x - oldX), static_cast<float>(oldY - y));
    if (app != nullptr)
        app->OnMouseMove(x, y);
    clearMenuMouseChangesSeen();
}

void mouseButton(int button, bool released) {
    setMenuMouseButton(button, released ? 1 : 0);
    addInputModeActivity(1.0f);
}

// ---------------------------------------------------------------------------
// Console commands

namespace {

// "tickmult" <f>: the game-time multiplier.
void tickmultCommand(CConsoleArgs& args, CBaseObject*) {
    CGameAppBase* app = getGameApp();
    if (app != nullptr && args.HasArgs(2))
        app->speed = args.ArgFloat(1);
}

// "spec" <fnowait|nowait|fnodraw> <n>: frame skipping while spectating.
void specCommand(CConsoleArgs& args, CBaseObject*) {
    CGameAppBase* app = getGameApp();
    if (app == nullptr || !args.HasArgs(3) || !netServices().IsSpectating())
        return;
    if (args.ArgIs(1, "fnowait"))
        app->fastForwardFrames = args.ArgInt(2);
    else if (args.ArgIs(1, "nowait"))
        app->noWait = args.ArgBool(2);
    else if (args.ArgIs(1, "fnodraw"))
        app->noDrawFrames = args.ArgInt(2);
    else
        args.UnknownArg(1);
}

// "replay" <fnowait n|nowait b|toggleNoWait|fnodraw n>: frame skipping
// while a replay plays.
void replayCommand(CConsoleArgs& args, CBaseObject*) {
    CGameAppBase* app = getGameApp();
    if (app == nullptr || !args.HasArgs(2) || !sessionReplay().IsPlaying())
        return;
    if (args.ArgIs(1, "fnowait")) {
        if (args.HasArgs(3))
            app->fastForwardFrames = args.ArgInt(2);
    } else if (args.ArgIs(1, "nowait")) {
        if (args.HasArgs(3))
            app->noWait = args.ArgBool(2);
    } else if (args.ArgIs(1, "toggleNoWait")) {
        app->noWait = !app->noWait;
    } else if (args.ArgIs(1, "fnodraw")) {
        if (args.HasArgs(3))
            app->noDrawFrames = args.ArgInt(2);
    } else {
        args.UnknownArg(1);
    }
}

CFunctionCommand  gTickmultRegCommand(tickmultCommand, false);
CConsoleRegistrar gTickmultReg(gTickmultRegCommand, "tickmult", "tickmult <f>: game time per tick, times f");
CFunctionCommand  gSpecRegCommand(specCommand, false);
CConsoleRegistrar gSpecReg(gSpecRegCommand, "spec",
                           "spec <fnowait n|nowait b|fnodraw n>: frame skipping while spectating");
CFunctionCommand  gReplayRegCommand(replayCommand, false);
CConsoleRegistrar gReplayReg(gReplayRegCommand, "replay",
                             "replay <fnowait n|nowait b|toggleNoWait|fnodraw n>: frame skipping in a replay");

}  // namespace
