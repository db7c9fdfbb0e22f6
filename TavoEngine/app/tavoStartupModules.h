#pragma once
// The module objects of the graphics, sound and input layers, built in one
// explicit order at start-up and released backwards at exit.
//
// Every module of these layers has module-level objects: console commands
// and their keyword tables, caches, pools, lists, the music lock, constant
// tables. Commands still register themselves in their own files,
// statically (every engine library is linked whole, so none is dropped);
// what a static constructor cannot promise is the order between modules.
// So start-up runs one list, `startupModules`, before the first console
// line: each row builds its module's objects (objects kept behind a
// first-use accessor are made here, in the row's turn), and at a normal
// exit the rows that were built release their objects in the reverse
// order. A row without anything to build or release still holds its place,
// so the list reads as the order the modules come up in.
//
// The list ends with the registration check: every command of these layers
// (the table's own and the other registrations of the layers: "gfx",
// "freecamera", "alienfx", the six sound commands, "floatsym", "gameui",
// "menu3d", "gamemsg" with "gmnr" and "gmsg") must be in the console's map
// once, under its own name, with its level-bound flag. A row that is
// missing or wrong is a fatal error at start-up, not a line that silently
// does nothing later. A name registered twice never gets this far: the
// console's own fatal report "console command registered twice".
//
// `CModuleList` runs any such list; tests give it a recording list to see
// the order.
//
// Main thread only.

#include <cstddef>

struct CStartupModule {
    const char* name;
    void (*build)();     // null: nothing to build in its turn
    void (*release)();   // null: nothing to release
};

class CModuleList {
public:
    CModuleList(const CStartupModule* modules, size_t count) : modules_(modules), count_(count) {}

    // Builds every row in order, once.
    void   Build();
    // Releases the built rows in reverse order, once; Build may run again.
    void   Release();
    size_t Built() const { return built_; }

private:
    const CStartupModule* modules_;
    size_t                count_;
    size_t                built_ = 0;
};

// One command that must be registered before the first console line.
struct CStartupCommand {
    const char* name;
    bool        levelBound;
};

// The engine's rows and its commands, in their order.
const CStartupModule*  startupModuleRows(size_t& count);
const CStartupCommand* startupCommands(size_t& count);

// The first row of a command that is missing, registered under another
// name, or with the wrong level-bound flag; null when all are right.
const CStartupCommand* firstWrongStartupCommand();

// Start-up's list: builds every row, then checks the commands (fatal when
// one is wrong). Run once before the first console line.
void startupModulesBuild();
// Exit: the built rows released backwards.
void startupModulesRelease();
