#pragma once
// Chat that leaves this client.
//
//   netSendChat        match chat: sends the text to the game server, which
//                      hands it to every player of the match (what the
//                      console line "net chat <text>" does)
//   netRecordBackendChat  what the offline client does with a chat line
//                      for the backend connection (net/tavoNetServices.h
//                      `QueueBackendChat`): it records it, nothing is sent
//
// A chat text is the player's words and is sent exactly as given: callers
// hand it over by this direct call, never spliced into a console line,
// where symbol expansion and the tokenizer would change it (and could
// put the value of any symbol into a message to other players).
//
// This is the network client's stand-in until the game-server client is
// built: nothing is sent; every text is recorded in `netChatLog` so tests
// can read what would have gone out.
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
