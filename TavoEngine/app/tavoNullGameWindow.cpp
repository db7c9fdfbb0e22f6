/*
 * Thin forwarders that tie the application's window and message-loop members to the window
 * module's free functions.
 */
#include "TavoEngine/app/tavoNullGameWindow.h"

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"

bool gameWindowIsHeadless() {
    return gameWindowIsNull();
}

int CEngineApp::CreateGameWindow() {
    return createGameWindow(*this);
}

bool CEngineApp::MessageLoop() {
    return runMessageLoop(*this);
}
