/*
 * Appends chat lines to one process-wide log in call order, storing null text as an empty string
 * because std::string cannot be built from null.
 */
#include "TavoEngine/net/tavoNetChat.h"

namespace {
CNetChatLog g_log;

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}
}  // namespace

void netSendChat(const char* text) {
    g_log.matchChat.emplace_back(orEmpty(text));
}

void netRecordBackendChat(const char* channel, const char* text) {
    g_log.backendChat.emplace_back(orEmpty(channel), orEmpty(text));
}

const CNetChatLog& netChatLog() {
    return g_log;
}

void netChatResetForTest() {
    g_log = CNetChatLog();
}
