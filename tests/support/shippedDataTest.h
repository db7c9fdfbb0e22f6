#pragma once
// A test over the shipped data in this process: the base pack the build
// makes (build the pack_varnBase target first) mounted through the game's
// settings, its boot scripts run by the program's own game object, the
// console recorded. Between tests no menu is loaded, no pack mounted, no
// menucmd script, symbol, pending line or report is left, and the backend
// is offline. Header only; main thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSettings.h"
#include "game/match/gameApp.h"
#include "game/online/backendConnection.h"
#include "tests/support/onlineTestKit.h"

class CShippedDataTest : public testing::Test {
protected:
    void SetUp() override {
        reset();
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk"))
            << "build the pack_varnBase target first";
        settings_.SetBaseFolder(QUORVEL_BINARY_DIR);
        settings_.Load();
        app_.GetVersionString();
        app_.RunBootScripts();
        clearConsoleReports();
    }
    void TearDown() override { reset(); }

    static void reset() {
        freshMenus();
        menuRecordsResetForTest();
        menuServicesResetForTest();
        unmountAllPacks();
        clearMenuCmdScripts();
        consoleCancelAll();
        symTableReset();
        backendResetForTest();
        clearConsoleReports();
    }
    // No menu loaded, none counted as loaded.
    static void freshMenus() {
        clearMenuList();
        mapMenuStateReset();
    }
    static std::string sym(const char* name) {
        const char* value = symGetPtr(name);
        return value != nullptr ? value : "(missing)";
    }
    // Every line of the console's queue run.
    static void settle() {
        for (int i = 0; i < 4; ++i) consoleFlushPending();
    }

    online_kit::CRecordingConsole console_;
    CGameSettings                 settings_;
    CGameApp                      app_;
};

// The same with the shipped English string table, as a player reads the
// menus' texts, and no input held back by earlier menus.
class CShippedTextsTest : public CShippedDataTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CShippedDataTest::SetUp());
        setLanguage(0);
        uiInputTimersResetForTest();
    }
    void TearDown() override {
        CShippedDataTest::TearDown();
        localizationResetForTest();
    }
};
