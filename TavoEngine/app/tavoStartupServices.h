#pragma once
// The game's parts of the program's start-up.
//
// The start-up sequence (tavoEngineRun.h) is the engine's, but six of its
// steps do game work the engine cannot see. The game installs them here at
// start-up (before `engineRun`); each runs once, at its place:
//
//   ReadSettings             program entry, first: the deployment settings
//                            (where the online services are), which the
//                            next step and the network start-up use
//   StartLoginServer         program entry: the browser log-in's local web
//                            server
//   BasePackMounted          the run's start, once the base pack is
//                            mounted: the browser log-in reads its pages
//   PrepareGameTables        engine start: the game's static tables (units)
//   RegisterMessageHandlers  the run's start, after the network state is
//                            reset: the game's network message handlers
//   RequestVersion           after the boot scripts: the release channel's
//                            version file, whose answer drives the patch check
//
// The installation steps of start-up are in core/tavoInstallation.h.
// Without an installation the steps do nothing.
//
// Main thread only.

class IStartupServices {
public:
    virtual ~IStartupServices() = default;
    virtual void ReadSettings()            {}
    virtual void StartLoginServer()        {}
    virtual void BasePackMounted()         {}
    virtual void PrepareGameTables()       {}
    virtual void RegisterMessageHandlers() {}
    virtual void RequestVersion()          {}
};

void              installStartupServices(IStartupServices* services);   // null: none
IStartupServices& startupServices();
