#pragma once
// Fortresses: each team's base. A match is won by destroying the enemy
// fortress; a team without one is never beaten that way.
//
// Every fortress joins the fortress list when it is built and leaves it in
// its destructor; the list is kept in building order and owns nothing (the
// world's object lists own the fortresses). `fortressOfTeam` is the first
// fortress of the list with that team.
//
// This is the units module's stand-in until fortresses are built: a
// fortress is a placed object with a team and hit points (1000 at
// construction); no damage, signal or effect logic runs yet.
//
// Main thread only.

#include "TavoEngine/world/tavoPhysObj.h"

constexpr float kFortressHitPoints = 1000.0f;

class CFortress : public CPhysObj {
public:
    float       hitPoints = kFortressHitPoints;

    explicit    CFortress(int fortressTeam);
                ~CFortress() override;

    bool        levelPlaced = false;  // placed by a level: cleared with it
    // A structure the level placed is one of the level's model objects, so
    // clearing the level destroys it; one made by code belongs to its maker.
    bool        IsModelObject() override       { return levelPlaced; }

    const char* GetTypeName() const override   { return "VarnFort"; }
};

CFortress* fortressOfTeam(int team);       // null when the team has none
int        fortressCount();
CFortress* fortressAt(int index);          // list order; null out of range
