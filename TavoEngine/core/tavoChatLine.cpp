#include "TavoEngine/core/tavoChatLine.h"

#include "TavoEngine/util/tavoSymbol.h"

void submitChatFromSymbol(const char* symbol) {
    if (symbol == nullptr || symbol[0] == '\0')
        return;
    // Nothing to send over yet: no game-server connection, no match-making
    // group. The symbol is emptied as after any submit.
    symSet(symbol, "");
}
