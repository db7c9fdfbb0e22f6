// The "collection" command of the collection and shop screen
// (collection.h).
//
//   collection scrollUpdate [drag|paged|paged_reset]   publish the page
//   collection displayNext | displayPrev               the next or previous category
//   collection shopInit <name>                         the category a name selects, from the top
//   collection page shop <n>                           n pages on (paging mode)
//   collection inspect <row>                           the dialog of the tile in that row
//
// A category change starts the screen over: "floatsym set CollectionPos 0"
// and "collection scrollUpdate" are queued. A shopInit name that selects no
// category selects the empty one (kCollectionNothing), whose page says
// nothing of missing results. An unknown word or a line of the wrong
// length is reported and changes nothing.

#include <algorithm>
#include <cstdint>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/frontend/collection.h"

namespace {

enum CollectionWord : int32_t {
    kScrollUpdate,
    kDisplayNext,
    kDisplayPrev,
    kShopInit,
    kPage,
    kInspect,
    kUnknownWord = -1,
};

// A page step as large as a number goes stays a number: the publish then
// takes the last page (or the first).
int steppedPage(int page, int step) {
    const int64_t stepped = static_cast<int64_t>(page) + step;
    return static_cast<int>(std::clamp<int64_t>(stepped, INT32_MIN, INT32_MAX));
}

void startOver() {
    consoleQueue("floatsym set CollectionPos 0");
    consoleQueue("collection scrollUpdate");
}

class CCollectionCommand : public CCommand {
public:
    CCollectionCommand()
        : words_({{"scrollUpdate", kScrollUpdate},
                  {"displayNext", kDisplayNext},
                  {"displayPrev", kDisplayPrev},
                  {"shopInit", kShopInit},
                  {"page", kPage},
                  {"inspect", kInspect}},
                 kUnknownWord) {
        consoleRegister(this, nameHashNoCaseConst("collection"), "collection",
                        "collection <scrollUpdate [drag|paged|paged_reset] | displayNext | displayPrev | "
                        "shopInit <name> | page shop <n> | inspect <row>>: the collection and shop screen");
    }

    void Execute(CConsoleArgs& args) override {
        if (!args.HasArgs(2))
            return;
        switch (words_.ValueOfName(args.Arg(1))) {
            case kScrollUpdate: ScrollUpdate(args); break;
            case kDisplayNext: {
                const int c = collectionCategory();
                setCollectionCategory(c >= kCollectionMine || c < 0 ? 0 : c + 1);
                startOver();
                break;
            }
            case kDisplayPrev: {
                const int c = collectionCategory();
                setCollectionCategory(c <= 0 || c > kCollectionMine ? kCollectionMine : c - 1);
                startOver();
                break;
            }
            case kShopInit: {
                if (!args.CheckNumArgs(3))
                    return;
                // A name of no category shows the empty one.
                const int category = collectionCategoryFromName(args.Arg(2));
                setCollectionCategory(category < 0 ? kCollectionNothing : category);
                setCollectionPage(0);
                setCollectionFirstTile(0);
                startOver();
                break;
            }
            case kPage:
                if (!args.CheckNumArgs(4))
                    return;
                if (!args.ArgIs(2, "shop")) {
                    args.UnknownArg(2);
                    return;
                }
                setCollectionPage(steppedPage(collectionPage(), args.ArgInt(3)));
                consoleQueue("floatsym set CollectionPos 0");
                consoleQueue("collection scrollUpdate paged");
                clearActiveToolTip();
                break;
            case kInspect:
                if (!args.CheckNumArgs(3))
                    return;
                if (!args.ArgIsInt(2, 0)) {
                    args.UnknownArg(2, "not a row");
                    return;
                }
                inspectCollectionRow(args.ArgInt(2));
                break;
            default: args.UnknownArg(1); break;
        }
    }

private:
    static void ScrollUpdate(const CConsoleArgs& args) {
        bool drag = false, paged = false;
        if (args.ArgIs(2, "drag")) {
            drag = true;
        } else if (args.ArgIs(2, "paged")) {
            paged = true;
        } else if (args.ArgIs(2, "paged_reset")) {
            paged = true;
            setCollectionPage(0);
        }
        publishCollectionPage(drag, paged);
    }

    CKeywordTable words_;
};

CCollectionCommand collectionCommand;

}  // namespace
