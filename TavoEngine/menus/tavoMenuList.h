#pragma once
// The menu list: the loaded menus' root items, and menu files.
//
// A menu file ("data/menus/<name>") places `MenuObject` records on the
// screen as root items (tavoMenuItem.h) and carries console lines to run
// when it is loaded or unloaded. The list owns its roots: removing an entry
// destroys the root and its whole subtree (which runs the root's unload
// lines). Order: ascending by the root's `Layer`, and in load order within
// a layer. The first entry is drawn first and lies lowest; hit tests walk
// the list from the last entry back. Every root remembers the name its file
// was loaded by (`menuFileName`, e.g. "dialogbox.txt").
//
// Menu files are console scripts (comment and empty lines skipped, tokens
// split at blanks, double quotes group a token; keywords in any letter
// case). Top-level statements:
//
//   MO <record> [+gameValidation <cond>] [/arg <value>] ... {
//         one root built from the record. Each "+gameValidation" condition
//         must hold (the game object's CheckGameValidation), else the block
//         is read and ignored. Each "/arg" sets "_Arg1_", "_Arg2_", ... at
//         once, before the body is read. The body:
//           pos x y          position (each value through `menuIntArg`)
//           relposx v ...    adds every value to x; relposy the same for y
//           rot degrees      overrides the root's `DefaultRotation`
//           cmd "line"       runs the line at once, while the file is read
//           rename name      the root's name instead of the record's
//           layer n          overrides the root's `Layer`
//         anything else is reported ("mo_init") and skipped. At the closing
//         "}" the root is built at (x, y), given the file name, the current
//         binding goes back to slot 0, the fade-in is given to the root and
//         its subtree, layer, rotation and name are applied, and the root is
//         inserted before the first entry of a strictly greater layer.
//   onload {  ...  }         lines queued (run when the queue next runs)
//   onloadrun {  ...  }      lines run at once
//   onunload {  ...  }       lines kept, queued when the menu is unloaded
//   onunloadrun {  ...  }    lines kept, run at once when it is unloaded
//   stateBlock <sym> {  ...  }
//         n = the symbol's integer value (0 when missing); the symbol
//         becomes n + 1; only when n > 0 are the lines queued, and a line
//         "#abort#" among them ends the whole load there
//   blockLoadOnConsoleSym <sym>
//         ends the load when the symbol exists and is true
// Other lines are skipped. A block ends at the first line whose last token
// begins with "}" (or at the end of the file). The current binding is slot
// 0 at the start of the file and the local player's slot at the start of
// every "onload" and "onloadrun" block. The kept unload lines of the whole
// file go to the first new root whose `NeverUnload` is off; with no such
// root, or when the load is ended early, they are dropped.
//
// Origins (util/tavoConsoleOrigin.h): the lines a file runs or queues while
// it loads ("cmd" lines, load blocks, state blocks, items' create commands)
// take the origin of the line that loads it, and a root loaded or unloaded
// by a line of a remote origin runs its unload lines under that origin,
// whenever the unload happens. A menu a peer reaches is no more trusted
// than the peer's line: each of its lines passes the same allow-list.
//
//   loadMenu(name, fade-in)    reads "data/menus/<name>"; a missing file or
//                              a refused name (absolute, "..", control
//                              characters) does nothing. Every file opened
//                              adds one UI skip frame.
//   unloadMenu(name)           destroys every root of that file (".txt"
//                              added to a name without a dot; letter case
//                              ignored), `NeverUnload` or not
//   fadeOutMenu(name, s)       fades those roots out over s seconds; each is
//                              removed when its fade ends. The UI ignores
//                              input for at least s seconds.
//   unloadAllMenus()           destroys every root without `NeverUnload`
//   unloadMenusByFilter(p)     ... whose `FilterName` or `FilterName2`
//   unloadMenusExceptFilter(p) matches (does not match) the pattern
//                              (`wildcardMatch`)
//   menuRefreshFilterName(p, flags)   the refresh walk on every root
//   updateMenus(dt)            once per drawn frame: the frame's text links
//                              emptied, the focus-lost then focus-gained
//                              passes, `UpdateTime` on every root in order;
//                              a root whose fade-out ended is removed
//   drawMenus()                binds "defaultMaterial2D", restarts the menu
//                              draw sequence and draws every root in order
//                              over the whole screen
//   menuIntArg(text)           "$sym": the symbol's integer value (0 when
//                              missing); otherwise the text's integer
//
// Main thread only.

#include <cstdint>
#include <vector>

class CMenuItem;

void     loadMenu(const char* fileName, float fadeInSeconds);
void     unloadMenu(const char* fileName);
void     fadeOutMenu(const char* fileName, float seconds);
void     unloadAllMenus();
void     unloadMenusByFilter(const char* pattern);
void     unloadMenusExceptFilter(const char* pattern);
void     menuRefreshFilterName(const char* pattern, uint32_t flags);

void     updateMenus(float dt);
void     drawMenus();

int32_t  menuIntArg(const char* text);

// The roots in list order (first drawn first).
const std::vector<CMenuItem*>& menuList();

// Destroys every root, those that never unload too (unload lines run as
// usual): at exit, before the textures and materials the items hold go.
void     clearMenuList();
