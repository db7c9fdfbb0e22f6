#pragma once
// The in-match chat line.
//
// Menus send chat through "console submitChat <symbol>": the text waits in
// a symbol, is sent (to the match through the game server, or to the
// match-making chat of the backend) and the symbol is emptied so the menu's
// edit field starts blank again.
//
// For now only the menu path exists, and without any connection to send
// over: `submitChatFromSymbol` sends nothing and only empties the symbol,
// which is exactly what it does when the player is neither connected to a
// game server nor in a match-making group.
//
// Main thread only.

void submitChatFromSymbol(const char* symbol);   // null or "" is ignored
