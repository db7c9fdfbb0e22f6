#pragma once
// The HUD's overlays and its game clocks.
//
// Once per drawn frame, after the menus, the game object's end-of-scene
// step (`CGameApp::EndSceneDraw`) runs `hudOverlayPass`, in this order:
//   1. the event feed (`eventFeedDraw`);
//   2. the menus' 2-D overlay: the floating notices (`drawFloatingNotices`);
//   3. the quad batch flushed;
//   4. the banners (`hudBanners`);
//   5. the backend's log-in state: when it differs from the one the last
//      pass saw it is remembered and its word ("pending", "authorized",
//      "notauthorized", "notavailable"; any other value "notavailable") is
//      written to the debug log;
//   6. the quad batch flushed.
//
// Banners are drawn in the 2-D view: pixels from the bottom-left, y upwards,
// W x H the screen. Their sizes are given for the reference height the
// menus are authored for and scale with s = H / that height
// (`menuScreenScale`, 1 on a 1080-high screen). Rectangles go through the
// plain 2-D material (`drawRect2D`), texts through the front text queue
// (`printText2D`, font 11 at 0.5 s, white).
//   replay   while a replay plays: a rectangle from (W - 75 s, H - 35 s) to
//            (W, H) in (0.8, 0.8, 0.1, 0.7), then "*Replay*" at
//            (W - 70 s, H - 8 s)
//   desync   while the network client has not seen the sync
//            (`netSyncSeen` false), a match runs and is not over, and more
//            than 64 frames were drawn: a rectangle from (0, 5 s) to
//            (W - s, 29 s) in (1.0, 0.1, 0.1, 0.8), then "Network DESYNC
//            detected.  You are running Beta software. :)" at (5 s, 27 s),
//            and the match's desync notice (`announceDesync` with the
//            current tick: one chat line per match). The network client
//            never clears the flag, so in play this banner stays hidden and
//            a desync reaches the players as the relay's chat notice; tests
//            clear the flag to show it.
//
// Clocks: draw functions of HUD menu items, (x, y) the item's position in
// screen pixels (y down) and the block its text block; they read the match
// clock (`matchTime`, t) and draw in the block's font at its text scale and
// alpha, white, or (1.0, 0.2, 0.12) during overtime. A negative or
// non-finite t reads as 0.
//   hudClockElapsed  "h:mm.ss": whole hours, then the whole minutes and the
//                    whole seconds of the rest, each of those two with a
//                    leading "0" below 10 (3725.9 s reads "1:02.05");
//                    right- and bottom-aligned in the block
//   hudClockQuarter  the time left in the quarter: quarters are 300 s, so
//                    with m the whole minutes of t, the quarter is
//                    q = m / 5 + 1 and r = 300 - (m mod 5) x 60 - (the
//                    whole seconds of t - 60 m) seconds are left, shown as
//                    "r / 60:r mod 60" with a leading "0" on the seconds, at
//                    (x - 20 s, y); then the label "Q<q>" while q < 5, else
//                    "OT<q - 4>", at 0.65 times the text scale at
//                    (x + 50 s, y), s as for the banners. The symbol
//                    "_InQuarter" is set to q. So 1199 s reads "0:01" "Q4",
//                    1200 s "5:00" "OT1" and 301.5 s "4:59" "Q2".
//
// Presentation only: nothing here changes simulated state.
//
// Main thread only, during the frame's draw.

struct MenuTextBlock;

void hudOverlayPass();
void hudBanners();

void hudClockElapsed(float x, float y, const MenuTextBlock& block);
void hudClockQuarter(float x, float y, const MenuTextBlock& block);

// Tests: the remembered log-in state forgotten (the next pass writes it).
void hudOverlaysResetForTest();
