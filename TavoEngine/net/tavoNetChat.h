#pragma once
// Chat that leaves this client.
//
//   netSendChat        match chat with no network client installed (the
//                      default of net/tavoNetServices.h `SendChat`): it
//                      records the text, nothing is sent
//   netRecordBackendChat  what the offline client does with a chat line
//                      for the backend connection (net/tavoNetServices.h
//                      `QueueBackendChat`): it records it, nothing is sent
//
// A chat text is the player's words: callers hand it over by direct call,
// never spliced into a console line, where symbol expansion and the
// tokenizer would change it (and could put the value of any symbol into a
// message to other players). The game's network client sends it to the
// game server; these record every text in `netChatLog` so tests can read
// what would have gone out.
//
// Main thread only.

#include <string>
#include <utility>
#include <vector>

void netSendChat(const char* text);
void netRecordBackendChat(const char* channel, const char* text);

struct CNetChatLog {
    std::vector<std::string>                          matchChat;     // netSendChat texts
    std::vector<std::pair<std::string, std::string>>  backendChat;   // (channel, text)
};
const CNetChatLog& netChatLog();
void               netChatResetForTest();
