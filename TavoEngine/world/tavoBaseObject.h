#pragma once
// The engine object base (stand-in).
//
// Every engine object that other objects may point at is a `CBaseObject`:
// a `CLinkSet` (it can subscribe to other objects' lists) that offers its own
// notification lists. Objects that depend on this one (pending console lines
// that target it, particle emitters it owns) subscribe to `releaseNotifier`;
// objects that hold it subscribe to `ownerNotifier`; parent and children
// subscribe to each other through `linkNotifier`.
//
// Releasing an object's links fires its three lists, in that order, with the
// object as the argument, and clears them, so nobody keeps a pointer to it.
// The destructor does this.
//
// This is the part of the engine object that the console queue needs; the
// object id table, parent and children, flags and deferred deletion come
// with the full engine object, which replaces this file.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/world/tavoLinkSet.h"

class CBaseObject : public CLinkSet {
public:
    static constexpr uint32_t kAliveMarker = 0xde3f1337u;

    CDestroyNotifier releaseNotifier;
    CDestroyNotifier ownerNotifier;
    uint32_t         aliveMarker = kAliveMarker;
    CDestroyNotifier linkNotifier;

                        CBaseObject() = default;
                        ~CBaseObject() override;

    virtual int         GetKind() const       { return -2; }
    virtual const char* GetTypeName() const   { return "_TavoEngineBase_"; }

    // Fires and clears the release, owner and link lists (in that order) with
    // this object as the argument; the alive marker is cleared unless kept.
    void                ReleaseLinks(bool keepMarker);
};
