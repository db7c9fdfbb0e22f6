#pragma once
// What the map session needs from the game.
//
// The session record (tavoSession.h) closes the session's replay when the
// session ends, words its statistics texts by whether a recorded game is
// being watched, and sends those texts away. It knows neither the replay
// stream nor the backend; the game installs both answers at start-up:
//
//   ISessionReplay      the session's replay: whether a recorded game is
//                       being played, and closing the replay
//   ISessionStatsSink   where a finished statistics text goes (the game
//                       sends it to the backend's statistics endpoint)
//
// Without installations no replay plays, closing has nothing to close and
// statistics texts are dropped.
//
// Main thread only.

class ISessionReplay {
public:
    virtual ~ISessionReplay() = default;
    virtual bool IsPlaying() const { return false; }
    virtual void Close()           {}
};

class ISessionStatsSink {
public:
    virtual ~ISessionStatsSink() = default;
    virtual void Put(const char* /*text*/) {}
};

void               installSessionReplay(ISessionReplay* replay);       // null: none
ISessionReplay&    sessionReplay();
void               installSessionStatsSink(ISessionStatsSink* sink);   // null: none
ISessionStatsSink& sessionStatsSink();
