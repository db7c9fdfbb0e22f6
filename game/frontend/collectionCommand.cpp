// The "collection" command of the collection and shop screens.
//
// Menus of the collection screen send "collection <sub-command> ..." lines:
// scrollUpdate, displayNext, displayPrev, shopInit, page, inspect. The screen
// itself is not built yet, so the command only knows its words: a known word
// does nothing, an unknown one is reported to the console debug log. The
// screen's own implementation replaces this file.

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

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
                        "collection <scrollUpdate|displayNext|displayPrev|shopInit|page|inspect> ...: "
                        "collection and shop screens");
    }

    void Execute(CConsoleArgs& args) override {
        if (!args.HasArgs(2)) return;
        if (words_.ValueOfName(args.Arg(1)) == kUnknownWord) args.UnknownArg(1);
    }

private:
    CKeywordTable words_;
};

CCollectionCommand collectionCommand;

}  // namespace
