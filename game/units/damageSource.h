#pragma once
// Who dealt damage. Every hit names up to two sources (`TakeDamage`, slot
// 51): the player whose craft or ability caused it, and the object (a unit,
// a shot's shooter) that did. The player travels as its primary craft, the
// placed object that stands for it (a craft keeps its owner for its whole
// life, and a player keeps its craft across respawns); the object travels
// as itself.
//
//   damageSourceOf     (player) the object that names the player as a
//                      source: its primary craft; null for no player (and
//                      for a player without a craft, whose hits then name
//                      no player)
//   damageSourcePlayer (source) the player a source names: the owner of a
//                      craft (kind 5); null for anything else
//
// Main thread only.

class CPhysObj;
class CPlayer;

CPhysObj* damageSourceOf(CPlayer* player);
CPlayer*  damageSourcePlayer(CPhysObj* source);
