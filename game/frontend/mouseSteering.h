#pragma once
// Mouse steering and the drop ring: the pointer as craft control for the
// local human player who plays with mouse and keyboard.
//
//   mouseSteerAndDropRing  (player, input) once per tick for every human
//                          player whose input is sampled, right after the
//                          sample (game/player/playerTick.cpp). Acts only
//                          for the local player, not computer-driven, in
//                          mouse-and-keyboard mode, while the pointer is
//                          over the ground or the second pick point is
//                          valid and no menu drag runs. The craft is the
//                          second one when there is one. A dead player's
//                          steering goes off and nothing else happens.
//     Walking: a craft moving on its own is stopped (command 0) and
//       steering goes off; the target (the ground point, or the second point
//       when the ground point lies below z -2) farther than
//       GndMinTrackingDistance turns the aim stick toward it, turned by the
//       inverse level camera rotation of the slot, 32700 long while the left
//       button is held, else 19000, unless the face keys steer the aim; the
//       right button injects "Transform&Command" when pressed on the own
//       craft, else "Secondary Attack"; the middle button "Special Ability
//       Trigger".
//     Flying: the left button steers (a press switches steering on, its
//       release off): the aim stick points at the target 32700 long beyond
//       AirMinTrackingDistance, and a craft moving on its own is stopped
//       (command 0) while steering or a move or build key is held. The
//       right button injects "Secondary Attack" with the aim 11700 long
//       toward the target, except while the drop ring is on and the craft
//       carries units; the middle button "Special Ability Trigger". With a
//       move or build key held the left button only switches steering on.
//       Otherwise the right button acts on release: on the own craft it
//       injects "Transform&Command"; carrying with the drop ring on it shows
//       the ring at the pointer (unless the pointer is on an outpost,
//       fortress or unit), turned by dragging, and drops there (command 13:
//       value the drop strength S, value2 the ring's angle) unless the
//       player's click at the point takes it or right-click orders are off;
//       carrying nothing, an allied unit under the pointer is fetched
//       (command 11 with the ring lifespan L and the unit's id) and stamped
//       as hovered by an order, an allied outpost or fortress fetched
//       (command 12). With r the ground distance from the craft to the
//       pointer, L = 0 below 0.2, 0.5 below 1, (r - 1) x 0.125 + 0.5 below
//       5, else 1; S = 0 below 0.2, 0.4 below 0.7, (r - 0.7) / 3.3 x 0.6 +
//       0.4 below 4, else 1. The ring is a one-frame prop "square1m.amf"
//       with "mat_SelectRingDrop" + the team colour name, 3.5 large, 0.4
//       above the point (2 s after a drop).
//     Last, in both forms: the id of the unit or craft under the pointer (0
//       for anything else) is sent as command 50 whenever it changes.
//
// Determinism: the match changes only through the player commands this
// submits and the actions it injects into the input record, which travel
// and run like keys. Its own state (steering, the pointer's move, the
// button edges, the last hovered id, the ring) and the units' order-hover
// stamps are presentation state of this client: read only by drawing, kept
// here, outside the craft and unit state, and never in the sync checksum.
//
// The pointer (`SSelectionRingState`, game/player/player.h) is filled once
// per drawn frame by the game object's mouse pick; a session that draws
// nothing keeps the pointer it has (none, unless a script placed one).
//
// Main thread only.

#include <cstdint>

class CPlayer;
class CPlayerInput;
class CUnit;

void     mouseSteerAndDropRing(CPlayer& player, CPlayerInput& input);

// The drop ring option of the input settings (on at start).
void     setMouseDropRingEnabled(bool on);
bool     mouseDropRingEnabled();

// The order-hover stamp of a unit: the frame at which an order last hovered
// it (0: never). Presentation state only.
void     markUnitOrderHovered(const CUnit& unit, uint32_t frame);
uint32_t unitOrderHoverFrame(const CUnit& unit);

// What the steering keeps (tests).
struct SMouseSteerState {
    bool     steering      = false;
    bool     pointerMoved  = false;
    uint32_t buttons       = 0;      // held at the previous call
    uint16_t lastHovered   = 0;
    int      ringsShown    = 0;      // drop-ring props asked for
};
const SMouseSteerState& mouseSteerState();
void     mouseSteerResetForTest();
