/*
 * Draws live values as menu text: a draw function looks up a symbol, counter, key binding, stat or
 * news list, writes the result into a text block and passes it to drawMenuText or
 * drawLocalizedText. Binding and stat rows bring their row number in as the block's text, so that
 * is read before the text is replaced. Drawing also moves shared state on: the frame-rate window,
 * the vote-kick counters and the ticker position advance as their readouts are drawn.
 */
#include "TavoEngine/menus/tavoHudReadouts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoNews.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

// The vote-kick switches for match-made and for other games (0 = off): no
// tuning row is known to carry them, so vote-kicks stay on in both.
constexpr int kVoteKickMatchmade = 1;
constexpr int kVoteKickOther     = 1;

CFrameRateMeter g_fps;
int32_t         g_voteKick[8] = {};
bool            g_scrollStarted = false;
float           g_scroll = 0.0f;
bool            g_linkPressSeen = false;     // the current press already opened a link
uint32_t        g_stepAtFrame = 0;
uint32_t        g_frameSeen = 0xFFFFFFFFu;
uint32_t        g_ticksThisFrame = 0;
uint32_t (*g_newestTick)() = nullptr;

uint32_t ticksThisFrame() {
    // The difference is taken once per frame and kept, so each slot drawn in that frame counts the
    // same ticks. Without the stored value a second call would find g_stepAtFrame already moved up
    // and get 0.
    if (frameCounter != g_frameSeen) {
        g_frameSeen      = frameCounter;
        g_ticksThisFrame = stepCounter - g_stepAtFrame;
        g_stepAtFrame    = stepCounter;
    }
    return g_ticksThisFrame;
}

// The slot digit of a ping symbol's name, or 0 when it has none.
char pingSlot(const char* name) {
    if (std::strlen(name) < 5) return 0;
    const char c = name[4];
    return c >= '0' && c <= '7' ? c : 0;
}

void drawShadowedLocalized(float x, float y, MenuTextBlock& block, uint32_t keyHash) {
    block.keyHash = keyHash;
    block.SetSymbol2("_colon");
    drawLocalizedText(x, y, block, kMenuFlagShadowed);
}

void drawKeyText(float x, float y, MenuTextBlock& block) {
    drawMenuText(x, y, block, kMenuFlagShadowed | kMenuFlagTextWidthMIZone);
}

void drawBindingSlot(float x, float y, MenuTextBlock& block, int slot) {
    // With the text "3" and a scroll of 10 this shows action 13. drawBindingName adds the same
    // scroll, which keeps labels and keys in step.
    const int index = textToInt(block.text) + getRebindScroll();
    const char* key = actionKeyName(index, slot);
    if (key == nullptr) return;
    block.SetText(key);
    drawKeyText(x, y, block);
}

bool usableStat(const char* s) { return s != nullptr && s[0] != '\0' && s[0] != '_'; }

}  // namespace

int CFrameRateMeter::Sample(int64_t now, int64_t frequency) {
    // The first call only records the start, so the window does not take in the whole counter
    // reading.
    if (!started_) {
        started_ = true;
        last_    = now;
    }
    ticks_ += now - last_;
    last_ = now;
    // Multiplying before dividing keeps the precision: at a frequency of 1000, 300 ticks over 20
    // calls give 20000 / 300 = 66, where 1000 / 300 * 20 would give 60.
    if (++calls_ >= 20) {
        // A stopped counter shows the last value rather than dividing by zero.
        if (ticks_ > 0) result_ = static_cast<int>(frequency * 20 / ticks_);
        ticks_ = 0;
        calls_ = 0;
    }
    return result_;
}

void drawFramesPerSecond(float x, float y, MenuTextBlock& block) {
    MenuTextBlock copy = block;
    char text[32];
    // Each draw counts as one frame, so a second readout in the same frame would about double the
    // value.
    std::snprintf(text, sizeof(text), "%d", g_fps.Sample(perfTicks(), perfFrequency()));
    copy.SetText(text);
    drawMenuText(x, y, copy, block.flags);
    const float ping = netServices().PingMs();
    if (ping != 0.0f) {
        std::snprintf(text, sizeof(text), "Ping: %4.1f", static_cast<double>(ping));
        copy.SetText(text);
        drawMenuText(x, y - 26.0f, copy, block.flags);
    }
}

bool voteKickCounterStep(int32_t& counter, int ping, int ticks, const CServerTuning& t) {
    // The drain is taken per call, whatever the tick count: a counter of 3 with a drain of 5
    // becomes 0.
    if (ping < t.Int(kTuningMeterDrainBelow)) {
        const int drain = t.Int(kTuningMeterDrain);
        counter = counter > drain ? counter - drain : 0;
    } else {
        counter += ticks;
        // The loop stops at the first threshold not reached, so the three must not fall in value.
        // With 2 ticks, a ping below all three adds 2 in total, and one that reaches the first two
        // adds 6.
        const int more[3] = {t.Int(kTuningMeterTwice), t.Int(kTuningMeterThrice), t.Int(kTuningMeterFourTimes)};
        for (int threshold : more) {
            if (ping < threshold) break;
            counter += ticks;
        }
    }
    // Widened to 64 bits so that a large limit cannot overflow when multiplied.
    return counter >= static_cast<int64_t>(t.Int(kTuningMeterLimit)) * 60;
}

bool updateVoteKickCounter(char slot, int ping) {
    if (!netServices().IsConnected()) return false;
    // The digit's character code is used directly: '0' is 48 and 48 % 8 is 0, so '3' gives 3, the
    // same index voteKickCounter takes.
    int32_t& counter = g_voteKick[static_cast<unsigned char>(slot) % 8];
    return voteKickCounterStep(counter, ping, static_cast<int>(ticksThisFrame()), serverTuning());
}

void resetVoteKickCounters() {
    for (int32_t& c : g_voteKick) c = 0;
}

int32_t voteKickCounter(int slot) { return g_voteKick[slot & 7]; }

void drawPingReadout(float x, float y, MenuTextBlock& block) {
    const char slot = pingSlot(block.symbol);
    char value[16] = {};
    symGetBuf(block.symbol, value, sizeof(value));
    const int ping = textToInt(value);
    block.SetSymbol(nullptr);
    char text[16];
    std::snprintf(text, sizeof(text), "%d", ping);
    block.SetText(text);

    bool away = false, slow = false, bad = false;
    const CServerTuning& tuning = serverTuning();
    CGameAppBase* game = getGameApp();
    const float now = matchTime;
    // Without a slot, a running match and a time inside the tuned window, the three flags stay
    // false and the counters keep their values.
    if (slot != 0 && game != nullptr && game->IsMatchRunning() && now > tuning.Float(kTuningMeterStart) &&
        now <= tuning.Float(kTuningMeterEnd)) {
        away = game->IsIdleTeammate(slot - '0');
        slow = game->IsPlayerLagging(slot - '0');
        bad  = updateVoteKickCounter(slot, ping);
    }
    // Tested from red down; a ping under the yellow threshold leaves the block's own colour. A
    // counter at its limit gives red whatever the ping.
    if (ping >= tuning.Int(kTuningPingRed) || bad)
        block.textColor = {1.0f, 0.2f, 0.0f};
    else if (ping >= tuning.Int(kTuningPingOrange))
        block.textColor = {1.0f, 0.54f, 0.0f};
    else if (ping >= tuning.Int(kTuningPingYellow))
        block.textColor = {1.0f, 0.87f, 0.0f};
    // Comes after the colour choice, so a switch set to 0 drops these two hints but not the red;
    // away is unaffected.
    if ((netServices().IsMatchmakingConnecting() ? kVoteKickMatchmade : kVoteKickOther) == 0) slow = bad = false;
    drawMenuText(x, y, block, block.flags);
    if (slot == 0) return;
    char name[16];
    std::snprintf(name, sizeof(name), "HideVK%c", slot);
    // The values are inverted: a condition that holds writes "0", so a bad slot 3 sets HideVK3 to
    // "0" and the next draw without it sets "1" again.
    symSet(name, bad ? "0" : "1");
    std::snprintf(name, sizeof(name), "HideVKAFK%c", slot);
    symSet(name, away ? "0" : "1");
    std::snprintf(name, sizeof(name), "HideVKSlow%c", slot);
    symSet(name, slow ? "0" : "1");
}

void drawDText(float x, float y, MenuTextBlock& block) {
    char value[256] = {};
    if (!symGetBuf(block.symbol, value, sizeof(value))) return;
    const uint32_t key = nameHash(value);
    if (hasLocalizedKey(key)) {
        block.keyHash = key;
        drawLocalizedText(x, y, block, block.flags);
    } else {
        block.SetSymbol(nullptr);
        block.SetText(value);
        drawMenuText(x, y, block, block.flags);
    }
}

void drawTextDPulse(float x, float y, MenuTextBlock& block) {
    char name[64];
    std::snprintf(name, sizeof(name), "%sPulse", block.symbol);
    if (symIsTrue(name)) block.textScale += sineWave(clockGameTime(), 0.6f, -0.05f, 0.1f);
    drawMenuText(x, y, block, block.flags);
}

void drawBindingName(float x, float y, MenuTextBlock& block) {
    const int index = textToInt(block.text) + getRebindScroll();
    drawShadowedLocalized(x, y, block, actionLabelHash(index));
}

void drawBindingValue(float x, float y, MenuTextBlock& block)  { drawBindingSlot(x, y, block, 0); }
void drawBindingValue2(float x, float y, MenuTextBlock& block) { drawBindingSlot(x, y, block, 1); }

void drawBindingValues(float x, float y, MenuTextBlock& block) {
    // The text may be an action index or an action name. No scroll is added here, unlike in
    // drawBindingSlot.
    const int index = isIntText(block.text) ? textToInt(block.text) : actionIndexByName(block.text);
    const char* a = actionKeyName(index, 0);
    const char* b = actionKeyName(index, 1);
    std::string text;
    if (a != nullptr && b != nullptr)
        text = std::string(a) + ", " + b;
    else if (a != nullptr || b != nullptr)
        text = a != nullptr ? a : b;
    block.SetText(text.c_str());
    drawKeyText(x, y, block);
}

void drawStatName(float x, float y, MenuTextBlock& block) {
    CGameAppBase* game = getGameApp();
    if (game == nullptr) return;
    const char* label = game->GetStatKey(textToInt(block.text) + statsFirstRow());
    if (!usableStat(label)) return;
    drawShadowedLocalized(x, y, block, nameHash(label));
}

void drawStatValue(float x, float y, MenuTextBlock& block) {
    CGameAppBase* game = getGameApp();
    if (game == nullptr) return;
    const char* symbol = game->GetStatSymbol(textToInt(block.text) + statsFirstRow());
    if (!usableStat(symbol)) return;
    block.SetText("");
    block.SetSymbol(symbol);
    drawKeyText(x, y, block);
}

void drawNewsTicker(float x, float y, MenuTextBlock& block) {
    int screenW = 0, screenH = 0;
    getScreenSize(screenW, screenH);
    // The start waits for the first draw because it needs the screen width; setNewsScrollPosition
    // sets the flag so that its position is kept.
    if (!g_scrollStarted) {
        g_scrollStarted = true;
        g_scroll = static_cast<float>(screenW);
    }
    int mouseX = 0, mouseY = 0;
    getMousePosition(mouseX, mouseY);
    const bool held = (mouseButtonsHeld() & 1u) != 0;
    if (!held) g_linkPressSeen = false;

    const std::vector<CNewsMessage>& news = newsMeasure(block.font, block.textScale);
    float advance = 0.0f;
    for (size_t i = 0; i < news.size(); ++i) {
        const CNewsMessage& m = news[i];
        const float xi = std::floor(g_scroll + advance);
        if (xi < static_cast<float>(screenW)) {
            if (xi >= -m.width) {
                block.textColor = {0.6f, 0.6f, 0.6f};
                const float mx = static_cast<float>(mouseX), my = static_cast<float>(mouseY);
                if (!m.link.empty() && mx > xi && mx < xi + m.width && my > y - 3.0f && my < y + m.height + 6.0f) {
                    block.textColor = {1.0f, 1.0f, 1.0f};
                    if (held && !g_linkPressSeen) {
                        g_linkPressSeen = true;
                        openUrl(m.link.c_str());
                    }
                }
                block.SetSymbol(nullptr);
                block.SetText(m.text.c_str());
                drawMenuText(xi, y, block, kMenuFlagShadowed);
            }
            // The bar stands 35 pixels into the 80-pixel gap, so it can still be in view after its
            // message has left the screen. The last message gets none.
            if (!m.noSeparator && i + 1 < news.size() && xi >= -(m.width + 80.0f)) {
                block.textColor = {1.0f, 1.0f, 1.0f};
                block.SetText("|");
                drawMenuText(xi + m.width + 35.0f, y, block, kMenuFlagShadowed);
            }
        }
        // Added for undrawn messages too, so positions do not depend on what is in view: after a
        // 200-pixel message the next starts at 280, or at 200 without a separator.
        advance += m.noSeparator ? m.width : m.width + 80.0f;
    }
    g_scroll -= static_cast<float>(screenW) * 0.0625f * clockDt();
    // By now advance holds the length of the whole row, gaps included.
    if (g_scroll < -(advance + 100.0f)) g_scroll = static_cast<float>(screenW);
}

const char* specGameTimeText(uint32_t t, uint32_t n, std::string& text) {
    char buf[64];
    // Adding to t, not subtracting it from n, keeps the test right when n is behind t, where
    // unsigned subtraction would wrap. At 60 ticks a second, t = 7500 and n = 7801 give "2:05 /
    // 2:10" and "0"; n = 7800 gives "2:05" and "1".
    if (t + 300 < n) {
        std::snprintf(buf, sizeof(buf), "%u:%02u / %u:%02u", t / 3600, t / 60 % 60, n / 3600, n / 60 % 60);
        text = buf;
        return "0";
    }
    std::snprintf(buf, sizeof(buf), "%u:%02u", t / 3600, t / 60 % 60);
    text = buf;
    return "1";
}

void drawSpecGameTime(float x, float y, MenuTextBlock& block) {
    const uint32_t t = stepCounter;
    const uint32_t n = g_newestTick != nullptr ? g_newestTick() : t;
    std::string text;
    symSet("_SpecRT", specGameTimeText(t, n, text));
    block.SetText(text.c_str());
    drawMenuText(x, y, block, block.flags);
}

void setNewestCommandTickQuery(uint32_t (*query)()) { g_newestTick = query; }

float newsScrollPosition() { return g_scroll; }
void  setNewsScrollPosition(float x) {
    g_scrollStarted = true;
    g_scroll = x;
}

// The query set by setNewestCommandTickQuery stays installed.
void hudReadoutsResetForTest() {
    g_fps = CFrameRateMeter();
    resetVoteKickCounters();
    g_scrollStarted = false;
    g_scroll = 0.0f;
    g_linkPressSeen = false;
    g_frameSeen = 0xFFFFFFFFu;
    g_stepAtFrame = 0;
    g_ticksThisFrame = 0;
}
