#pragma once
// HUD readouts: the render callbacks that compute what they draw (the frame
// rate, a player's ping with the vote-kick hints, a symbol that may name a
// localisation key, a pulsing label, the key-binding rows, the stats rows,
// the news ticker and the spectator's game clock). The table
// (tavoMenuRenderCallbacks.cpp) calls the draw functions below.
//
// Frame rate: each call adds the counter ticks since the previous call; at
// the 20th call the shown value becomes frequency x 20 / ticks and the
// window restarts. A window that accumulated no ticks (a stopped counter)
// keeps the last value instead of dividing by zero.
//
// Vote-kick counters: one per player slot, in ticks. A ping below counter
// threshold 1 drains the counter by the decay (not below 0); otherwise it
// rises by the ticks of this frame once, and once more for each of the
// thresholds 2, 3 and 4 reached in turn. Bad from the limit x 60 on. The
// meter's window, its thresholds, limit and drain and the ping colours are
// rows of the server tuning record (net/tavoGameData.h); the vote-kick
// switches of match-made and other games stay on.
//
// Ping symbols: the slot is the fifth character of the symbol's name
// ("Ping" + the slot digit); a name without a digit 0-7 there gives no
// slot, and then no vote-kick symbols are written.
//
// News: the messages are measured first (`newsMeasure`, tavoNews.h) in the
// block's font and scale; they scroll left at screen width x 0.0625 pixels per second
// and restart from the right edge once all have passed. A message with a
// link turns white under the mouse; the link opens once per press of the
// left button, and only for http and https addresses.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/net/tavoGameData.h"

void drawFramesPerSecond(float x, float y, MenuTextBlock& block);
void drawPingReadout(float x, float y, MenuTextBlock& block);
void drawDText(float x, float y, MenuTextBlock& block);
void drawTextDPulse(float x, float y, MenuTextBlock& block);
void drawBindingName(float x, float y, MenuTextBlock& block);
void drawBindingValue(float x, float y, MenuTextBlock& block);
void drawBindingValue2(float x, float y, MenuTextBlock& block);
void drawBindingValues(float x, float y, MenuTextBlock& block);
void drawStatName(float x, float y, MenuTextBlock& block);
void drawStatValue(float x, float y, MenuTextBlock& block);
void drawNewsTicker(float x, float y, MenuTextBlock& block);
void drawSpecGameTime(float x, float y, MenuTextBlock& block);

// The frame-rate meter: one call per drawn readout.
class CFrameRateMeter {
public:
    // Counter reading now and its frequency; answers the value to show.
    int Sample(int64_t now, int64_t frequency);
    int Value() const { return result_; }

private:
    bool    started_ = false;
    int64_t last_    = 0;
    int64_t ticks_   = 0;
    int     calls_   = 0;
    int     result_  = 0;
};

// The counter step with explicit inputs (ticks advanced this frame).
bool voteKickCounterStep(int32_t& counter, int ping, int ticks, const CServerTuning& tuning);
bool updateVoteKickCounter(char slot, int ping);
void resetVoteKickCounters();
int32_t voteKickCounter(int slot);

// The spectator clock's text for tick t and the newest received tick n;
// answers the "_SpecRT" value ("0" when behind by more than 300 ticks).
const char* specGameTimeText(uint32_t t, uint32_t n, std::string& text);

// The newest tick of received player commands: the game installs the
// answer; without it, the current tick.
void setNewestCommandTickQuery(uint32_t (*query)());

// News ticker state.
float newsScrollPosition();
void  setNewsScrollPosition(float x);
void  hudReadoutsResetForTest();     // meter, counters, ticker, link press
