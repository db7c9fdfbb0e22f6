#pragma once
// One installation point for a service the engine needs from the game.
//
// The engine is below the game: it never includes a game header. Where an
// engine module needs something only the game can answer (the replay stream
// that journals symbols, where session statistics go, the installation
// steps, ...), the module declares a small interface named after what it
// needs, with neutral answers as its defaults, and one pair of functions:
//
//     void           installSymbolJournal(ISymbolJournal* journal);
//     ISymbolJournal& symbolJournal();
//
// The game installs its implementation at start-up (a static initialiser
// beside the module that answers it); installing null gives the defaults
// back. The accessor is the one place that checks whether anything is
// installed: without an installation (engine tests, tools that run no game)
// the interface's own defaults answer, so callers never test for null.
//
// `CInstalled` is that slot. Keep it in a function-local static, so an
// installation made by another file's static initialiser can never run
// before the slot exists.
//
// Main thread only.

template <class Interface>
class CInstalled {
public:
    void       Install(Interface* implementation) { installed_ = implementation; }
    bool       IsInstalled() const                { return installed_ != nullptr; }
    Interface& Get()                              { return installed_ != nullptr ? *installed_ : neutral_; }

private:
    Interface* installed_ = nullptr;
    Interface  neutral_;
};
