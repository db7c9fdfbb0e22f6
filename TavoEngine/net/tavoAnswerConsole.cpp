/*
 * Makes a bounded, zero-terminated copy of an answer that may lack its own terminator, then queues
 * it as backend console text.
 */
#include "TavoEngine/net/tavoAnswerConsole.h"

#include <cstring>
#include <string>

#include "TavoEngine/util/tavoExec.h"

void runAnswerAsConsole(const char* body, size_t length) {
    if (body == nullptr || length == 0)
        return;
    const std::string text(body, strnlen(body, length));
    consoleQueueText(text.c_str(), ConsoleOrigin::backend);
}
