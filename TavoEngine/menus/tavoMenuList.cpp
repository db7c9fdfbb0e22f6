#include "TavoEngine/menus/tavoMenuList.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/menus/tavoDrawnReport.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuItemDraw.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

std::vector<CMenuItem*>& roots() {
    return menuRoots();
}

// Operations that walk the list or hold roots while console lines run
// (loading, refreshing, drawing) mark the list busy: a root removed
// meanwhile leaves the list at once but is destroyed when the outermost
// such operation ends, so no walk is left holding a destroyed item.
int                     g_busy = 0;
std::vector<CMenuItem*> g_parked;

// Menu files that load menu files (a "cmd" or "onloadrun" line) nest at
// most this deep; a file loading itself would otherwise recurse forever.
constexpr int kMenuLoadMaxDepth = 8;
int           g_loadDepth = 0;

class BusyScope {
public:
    BusyScope() { ++g_busy; }
    ~BusyScope() {
        if (--g_busy > 0)
            return;
        while (!g_parked.empty()) {
            CMenuItem* root = g_parked.back();
            g_parked.pop_back();
            delete root;
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

bool isListed(const CMenuItem* root) {
    for (const CMenuItem* entry : roots())
        if (entry == root)
            return true;
    return false;
}

// The file name a root is compared with: ".txt" added when the name holds
// no dot, cut to the given size.
std::string composedName(const char* name, size_t limit) {
    std::string composed = name != nullptr ? name : "";
    if (composed.find('.') == std::string::npos)
        composed += ".txt";
    if (composed.size() > limit)
        composed.resize(limit);
    return composed;
}

bool sameFile(const CMenuItem* root, const std::string& composed) {
    return strcasecmp(root->menuFileName.c_str(), composed.c_str()) == 0;
}

void insertRoot(CMenuItem* root) {
    std::vector<CMenuItem*>& list = roots();
    auto at = list.begin();
    while (at != list.end() && (*at)->Layer <= root->Layer)
        ++at;
    list.insert(at, root);
}

// A menu loaded or unloaded by a line of a remote origin runs its unload
// lines under that origin, whenever the unload happens (at once, after a
// fade-out, or once the list is no longer busy).
void markUnloadOrigin(CMenuItem* root) {
    const ConsoleOrigin origin = consoleCurrentOrigin();
    if (consoleOriginIsRemote(origin))
        root->unloadOrigin = origin;
}

// Removes the entries the test selects and destroys them. An entry is
// taken out of the list before it is destroyed, so unload lines that run
// during the destruction see the list without it.
template <typename Test>
void removeRoots(Test selects) {
    std::vector<CMenuItem*>& list = roots();
    for (size_t i = 0; i < list.size();) {
        CMenuItem* root = list[i];
        if (!selects(root)) {
            ++i;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        markUnloadOrigin(root);
        if (g_busy > 0) {
            g_parked.push_back(root);
            continue;
        }
        delete root;
        // Unload lines may have changed the list; go on at the same place,
        // which now holds the next entry.
        if (i > list.size())
            i = list.size();
    }
}

bool filterMatches(const CMenuItem* root, const char* pattern) {
    return wildcardMatch(root->FilterName.c_str(), pattern) || wildcardMatch(root->FilterName2.c_str(), pattern);
}

std::string lineText(const CConsoleArgs& args) {
    const std::string& raw = args.rawLine;
    size_t start = 0;
    while (start < raw.size() && (raw[start] == ' ' || raw[start] == '\t'))
        ++start;
    size_t end = raw.size();
    while (end > start && (raw[end - 1] == '\r' || raw[end - 1] == '\n'))
        --end;
    return raw.substr(start, end - start);
}

enum class BlockKind { queue, run, keepQueued, keepRun };

// What one load of a file keeps while reading it.
struct MenuFileLoad {
    const char*              fileName;
    float                    fadeIn;
    std::vector<CMenuItem*>  newRoots;
    std::vector<std::string> unloadLines, unloadRunLines;
};

// Reads one "MO" block whose header is the current line; false when the
// file ended inside it.
bool readMoBlock(CScriptFile& file, MenuFileLoad& load) {
    const CConsoleArgs& header = file.args;
    const std::string recordName = header.Arg(1);
    bool valid = true;
    int  argNumber = 0;
    CGameAppBase* app = getGameApp();
    for (int i = 2; i + 1 < header.tokenCount; i += 2) {
        if (header.ArgIs(i, "+gameValidation")) {
            if (app != nullptr && !app->CheckGameValidation(header.Arg(i + 1)))
                valid = false;
        } else if (header.ArgIs(i, "/arg")) {
            char symbol[16];
            std::snprintf(symbol, sizeof(symbol), "_Arg%d_", ++argNumber);
            symSet(symbol, header.Arg(i + 1));
        }
    }

    int32_t     x = 0, y = 0;
    bool        hasLayer = false, hasRotation = false, hasRename = false;
    int32_t     layer = 0;
    float       rotation = 0.0f;
    std::string rename;
    bool        closed = false;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (line.EndsWithCloseBrace()) {
            closed = true;
            break;
        }
        if (!valid)
            continue;
        if (line.ArgIs(0, "pos") && line.NumArgsIs(3)) {
            x = menuIntArg(line.Arg(1));
            y = menuIntArg(line.Arg(2));
        } else if (line.ArgIs(0, "relposx") && line.HasArgs(2)) {
            for (int i = 1; i < line.tokenCount; ++i)
                x += menuIntArg(line.Arg(i));
        } else if (line.ArgIs(0, "relposy") && line.HasArgs(2)) {
            for (int i = 1; i < line.tokenCount; ++i)
                y += menuIntArg(line.Arg(i));
        } else if (line.ArgIs(0, "rot") && line.HasArgs(2)) {
            hasRotation = true;
            rotation    = line.ArgFloat(1);
        } else if (line.ArgIs(0, "cmd") && line.HasArgs(2)) {
            consoleExecute(line.Arg(1), nullptr, consoleCurrentOrigin());
        } else if (line.ArgIs(0, "rename") && line.HasArgs(2)) {
            hasRename = true;
            rename    = line.Arg(1);
        } else if (line.ArgIs(0, "layer") && line.NumArgsIs(2)) {
            hasLayer = true;
            layer    = line.ArgInt(1);
        } else {
            line.UnknownArg(0, "mo_init");
        }
    }
    // A block cut short by the end of the file still ends there.
    if (valid) {
        CMenuItem* root = new CMenuItem(nullptr, recordName.c_str(), x, y, 0);
        root->menuFileName = load.fileName;
        setCurrentBinding(0);
        setFadeInTree(root, load.fadeIn);
        if (hasLayer)
            root->Layer = layer;
        if (hasRotation)
            root->DefaultRotation = rotation;
        if (hasRename)
            root->Name = rename;
        load.newRoots.push_back(root);
        insertRoot(root);
    }
    return closed;
}

// Reads a block of lines after its opening line; the lines go to out.
void readLines(CScriptFile& file, std::vector<std::string>& out) {
    while (file.NextLine()) {
        if (file.args.EndsWithCloseBrace())
            return;
        out.push_back(lineText(file.args));
    }
}

// Reads the file; false when the load was ended early.
bool readMenuFile(CScriptFile& file, MenuFileLoad& load) {
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "MO") && line.HasArgs(3) && line.EndsWithOpenBrace()) {
            readMoBlock(file, load);
        } else if ((line.ArgIs(0, "onload") || line.ArgIs(0, "onloadrun")) && line.EndsWithOpenBrace()) {
            const bool run = line.ArgIs(0, "onloadrun");
            setCurrentBinding(netServices().LocalPlayerIndex());
            std::vector<std::string> lines;
            readLines(file, lines);
            for (const std::string& text : lines) {
                if (run)
                    consoleExecute(text.c_str(), nullptr, consoleCurrentOrigin());
                else
                    consoleQueue(text.c_str(), 0.0f, nullptr, 0, consoleCurrentOrigin());
            }
        } else if (line.ArgIs(0, "onunload") && line.EndsWithOpenBrace()) {
            readLines(file, load.unloadLines);
        } else if (line.ArgIs(0, "onunloadrun") && line.EndsWithOpenBrace()) {
            readLines(file, load.unloadRunLines);
        } else if (line.ArgIs(0, "stateBlock") && line.HasArgs(3) && line.EndsWithOpenBrace()) {
            const std::string symbol = line.Arg(1);
            const int n = symGetInt(symbol.c_str());
            symSetInt(symbol.c_str(), n + 1);
            while (file.NextLine()) {
                if (file.args.EndsWithCloseBrace())
                    break;
                if (n <= 0)
                    continue;
                if (file.args.ArgIs(0, "#abort#"))
                    return false;
                consoleQueue(lineText(file.args).c_str(), 0.0f, nullptr, 0, consoleCurrentOrigin());
            }
        } else if (line.ArgIs(0, "blockLoadOnConsoleSym") && line.NumArgsIs(2)) {
            const char* value = symGetPtr(line.Arg(1));
            if (value != nullptr && textToBool(value))
                return false;
        }
    }
    return true;
}

}  // namespace

int32_t menuIntArg(const char* text) {
    if (text == nullptr)
        return 0;
    if (text[0] == '$')
        return symGetInt(text + 1);
    return std::atoi(text);
}

MenuRoots& menuRoots() {
    static MenuRoots list;
    return list;
}

const std::vector<CMenuItem*>& menuList() {
    return roots();
}

void loadMenu(const char* fileName, float fadeInSeconds) {
    if (fileName == nullptr || !isSafeMemberPath(fileName)) {
        debugPrintf("loadMenu: refused name '%s'", fileName != nullptr ? fileName : "");
        return;
    }
    char path[260];
    const int n = std::snprintf(path, sizeof(path), "data/menus/%s", fileName);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path))
        return;
    if (g_loadDepth >= kMenuLoadMaxDepth) {
        debugPrintf("loadMenu: '%s' not loaded, menu files load each other %d deep", fileName, g_loadDepth);
        return;
    }
    CScriptFile file;
    if (!file.Open(path, 0))
        return;
    addUiSkipFrames(1);
    BusyScope busy;
    ++g_loadDepth;
    struct DepthGuard {
        ~DepthGuard() { --g_loadDepth; }
    } depthGuard;
    file.args.splitOnComma = false;
    file.args.splitOnSlash = false;

    MenuFileLoad load{fileName, fadeInSeconds, {}, {}, {}};
    setCurrentBinding(0);
    if (!readMenuFile(file, load))
        return;
    if (load.unloadLines.empty() && load.unloadRunLines.empty())
        return;
    for (CMenuItem* root : load.newRoots) {
        // A root unloaded by a line run during the load takes nothing (it
        // is parked, not yet destroyed).
        if (!isListed(root))
            return;
        if (root->NeverUnload)
            continue;
        root->unloadQueueLines.insert(root->unloadQueueLines.end(), load.unloadLines.begin(),
                                      load.unloadLines.end());
        root->unloadRunLines.insert(root->unloadRunLines.end(), load.unloadRunLines.begin(),
                                    load.unloadRunLines.end());
        markUnloadOrigin(root);
        return;
    }
}

void unloadMenu(const char* fileName) {
    const std::string composed = composedName(fileName, 127);
    removeRoots([&](const CMenuItem* root) { return sameFile(root, composed); });
}

void fadeOutMenu(const char* fileName, float seconds) {
    const std::string composed = composedName(fileName, 63);
    for (CMenuItem* root : roots())
        if (sameFile(root, composed)) {
            markUnloadOrigin(root);
            setFadeOutTree(root, seconds);
        }
    raiseUiIgnoreInputTime(seconds);
}

void unloadAllMenus() {
    removeRoots([](const CMenuItem* root) { return root->NeverUnload == 0; });
}

void unloadMenusByFilter(const char* pattern) {
    removeRoots([&](const CMenuItem* root) { return root->NeverUnload == 0 && filterMatches(root, pattern); });
}

void unloadMenusExceptFilter(const char* pattern) {
    removeRoots([&](const CMenuItem* root) { return root->NeverUnload == 0 && !filterMatches(root, pattern); });
}

void menuRefreshFilterName(const char* pattern, uint32_t flags) {
    // A refresh runs console lines; walk a copy so that a root unloaded by
    // them is not visited afterwards.
    BusyScope busy;
    const std::vector<CMenuItem*> copy = roots();
    for (CMenuItem* root : copy)
        if (isListed(root))
            menuItemRefresh(root, pattern, flags);
}

void updateMenus(float dt) {
    clearTextLinks();
    {
        // The passes run console lines: walk a copy, visit listed roots.
        BusyScope busy;
        const std::vector<CMenuItem*> copy = roots();
        for (CMenuItem* root : copy)
            if (isListed(root))
                focusLostPass(root);
        for (CMenuItem* root : copy)
            if (isListed(root))
                focusGainedPass(root);
    }
    std::vector<CMenuItem*>& list = roots();
    for (size_t i = 0; i < list.size();) {
        CMenuItem* root = list[i];
        if (root->UpdateTime(dt)) {
            ++i;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        delete root;
        if (i > list.size())
            i = list.size();
    }
}

void drawMenus() {
    drawnReportBeginFrame();
    if (CMaterial* material = getNamedMaterial("defaultMaterial2D"))
        material->Bind();
    setMenuDrawSequence(0);
    setMenuDrawPass(0);
    MenuDrawContext context;
    context.width  = getScreenWidth();
    context.height = getScreenHeight();
    BusyScope busy;
    const std::vector<CMenuItem*> copy = roots();
    for (CMenuItem* root : copy)
        if (isListed(root))
            root->Draw(context);
    setMenuDrawPass(0);
    flushQuads();
    drawnReportEndFrame();
}

void clearMenuList() {
    removeRoots([](const CMenuItem*) { return true; });
}
