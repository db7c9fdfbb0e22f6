// Menu items built from MenuObject records: the template's defaults, the
// fields an item reads, child lines with their options and arguments, the
// dynamic properties and refresh, destruction, the depth limit, and every
// record of the game's data.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/core/tavoPadButtons.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {

using menu_records::kMenuFolder;


// Builds CMenuItem trees from small record texts and checks the fields, children, commands and
// reports that result. A test passes its records to Load, which adds the game's template and
// shared records through LoadWith, then sets the symbols an item will read and constructs it by
// record name. Construction does most of the work, since it reads properties, runs create commands
// and builds children and sub-items. Records, symbols, connection state, focus numbers and console
// reports are shared by the process, so Reset runs before and after each test.
class MenuItems : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        unmountAllPacks();
    }

    // Besides dropping records and symbols, this puts the connection and match-making state back
    // to idle, which the /onlineGame and /mmGame conditions on child lines depend on. Reports are
    // cleared last, so that messages from the resets themselves are not counted by a test.
    void Reset() {
        menuRecordsResetForTest();
        recordScriptReset();
        menuItemsResetForTest();
        consoleCancelAll();
        symTableReset();
        setNetConnectionState(false, false);
        setMatchmakingConnecting(false);
        clearConsoleReports();
    }

    // The game's template and shared records with the given record files
    // in the records' folder, loaded as the menu record database.
    void LoadWith(const test_packs::Members& recordFiles) {
        // The base members go first and the test's files after them. The first two are checked for
        // content because an empty template would otherwise show up only later, as wrong defaults
        // in unrelated tests.
        test_packs::Members members = menu_records::base();
        ASSERT_FALSE(members[0].second.empty());
        ASSERT_FALSE(members[1].second.empty());
        members.insert(members.end(), recordFiles.begin(), recordFiles.end());
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    }
    void Load(const std::string& records) {
        LoadWith({{std::string(kMenuFolder) + "/fixture.txt", records}});
    }

    // Gives an empty string for a symbol that is not set, so a test that has to tell "missing"
    // from "empty" uses symExists instead.
    static std::string Sym(const char* name) {
        std::string value;
        symGet(name, value);
        return value;
    }
};

// ---------------------------------------------------------------------------
// The record database

TEST_F(MenuItems, ValueMapsReadEachNameAsItsPosition) {
    ASSERT_NO_FATAL_FAILURE(Load(""));
    struct Map {
        const char*              name;
        std::vector<std::string> values;
    };
    // Layer names are the numbers 0 to 28 followed by three mouse layers, so MouseBottom is 29,
    // MouseTop 30 and MouseToolTip 31. Records refer to layers by name, and a value inserted in
    // the middle would shift the later ones.
    std::vector<std::string> layers;
    for (int i = 0; i <= 28; ++i)
        layers.push_back(std::to_string(i));
    layers.insert(layers.end(), {"MouseBottom", "MouseTop", "MouseToolTip"});
    const Map maps[] = {
        {"Alignment", {"None", "Top", "UpperRight", "Right", "LowerRight", "Bottom", "LowerLeft", "Left",
                       "UpperLeft", "Center"}},
        {"AlignmentFix", {"None", "ForceXDiv", "NoXDiv", "ForceXMult"}},
        {"FontJustify", {"JustifyXLeft", "JustifyXCenter", "JustifyXRight"}},
        {"FontJustifyVertical", {"JustifyYNone", "JustifyYCenter", "JustifyYCenterMultiLine", "JustifyYTop",
                                 "JustifyYBottom"}},
        {"VarnPlayerCheck", {"None", "ModeAsyncWait", "CarryingUnit", "NotCarryingUnit", "ReadyToPickupUnit",
                             "ReadyToDropUnit", "ModeDefault", "ModeUnitBuilding", "ModeUnitReady",
                             "ToolTipVisible", "BadPing", "LobbyReady", "ModeActiveRegion"}},
        {"MenuObjBlendMode", {"NoBlend", "BlendStd", "BlendStdAlphaTest", "BlendAdd", "BlendColorAdd",
                              "BlendDestColor", "BlendNoneAlphaTest"}},
        {"Layers", layers},
        {"VarnFonts", {"SpecialChars", "Badges", "RoomIcons", "DroidSans", "DroidSansMono", "DroidSansBold",
                       "DroidSansBigNumbers", "Gunner", "OCR", "Roboto", "Roboto66", "RobotoBold", "SimSun",
                       "SimSun_J", "Dotum_K", "SimSun_T", "Gunner_LangFallback"}},
        {"DrawWhenFocusedT", {"BeforeSelf", "BeforeChildren", "Last"}},
    };
    for (const Map& map : maps) {
        SCOPED_TRACE(map.name);
        ASSERT_NE(recordGetValueMap(map.name, false), nullptr);
        // The loop below only proves that the listed names exist at their positions. Comparing the
        // sizes also catches a name added to the map without being listed here.
        EXPECT_EQ(recordGetValueMap(map.name, false)->size(), map.values.size());
        for (size_t i = 0; i < map.values.size(); ++i) {
            int32_t value = -1;
            EXPECT_TRUE(menuValueByName(map.name, map.values[i].c_str(), value)) << map.values[i];
            EXPECT_EQ(value, static_cast<int32_t>(i)) << map.values[i];
        }
    }
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();

    // An unknown name, and a map that does not exist, are reported.
    const char* const unknown[][2] = {{"Layers", "MouseMiddle"}, {"Alignments", "Top"}};
    // A failed lookup must leave the caller's value alone, here 77, and must make one report that
    // contains the word looked up. That holds whether the value or the whole map is unknown.
    for (const auto& u : unknown) {
        clearConsoleReports();
        int32_t value = 77;
        EXPECT_FALSE(menuValueByName(u[0], u[1], value));
        EXPECT_EQ(value, 77);
        EXPECT_EQ(consoleReportCount(), 1);
        EXPECT_NE(lastConsoleReport().find(u[1]), std::string::npos) << lastConsoleReport();
    }
}

// A record that sets nothing but its name reads the template's defaults.
TEST_F(MenuItems, ARecordThatSetsNothingReadsTheTemplateDefaults) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Bare\n"));
    CMenuItem item(nullptr, "Bare", 0, 0, 0);
    ASSERT_NE(item.record, nullptr);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();

    // -1 is the "no focus" value. It differs from 0, which would be a usable id, and from -2,
    // which asks for an automatic number.
    for (int32_t id : {item.Focus, item.FocusUp, item.FocusDown, item.FocusLeft, item.FocusRight})
        EXPECT_EQ(id, -1);
    for (uint8_t flag : {item.FocusChangeOnStick, item.FocusChangeOnDPad, item.OkToThrowNullFocus,
                         item.RenderCBExcludesDefaultRender, item.TileAreaFullTexture})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(item.FocusRadedaStepsOnDisabled, 4);
    EXPECT_EQ(item.IsOnPlayer, -1);
    EXPECT_EQ(item.activateButton, padButtonFromName("A"));
    EXPECT_EQ(item.cancelButton, padButtonFromName("B"));
    // The two comparisons above would also pass if the lookup gave 0 for both the item and the
    // expected name, so a non-zero button is asked for as well.
    EXPECT_NE(item.activateButton, 0);
    EXPECT_EQ(item.CommandConditional, std::vector<std::string>{"sym set _menucond 1"});
    EXPECT_EQ(item.CoordsInterpolantCommandResult, nameHashNoCase("_menufloat"));
    EXPECT_EQ(item.conditionalItem, nullptr) << "\"[NA]\" makes no conditional item";
    EXPECT_EQ(item.record->FindPropertyByName("Texture")->ToString(), "effects/MissingTexture");
    // Enumerated defaults are positions in the value maps: 1 is BlendStd in MenuObjBlendMode. In
    // the same way font 7 below is the eighth name of VarnFonts, and draw order 2 the third of
    // DrawWhenFocusedT.
    EXPECT_EQ(item.BlendMode, 1);
    for (const Vec3& c : {item.Color, item.ColorFocused, item.RenderCB_RGBColor}) {
        EXPECT_FLOAT_EQ(c.x, 1.0f);
        EXPECT_FLOAT_EQ(c.y, 1.0f);
        EXPECT_FLOAT_EQ(c.z, 1.0f);
    }
    EXPECT_FLOAT_EQ(item.alpha, 1.0f);
    for (float one : {item.ScaleX, item.ScaleY, item.ScaleXFocused, item.ScaleYFocused, item.RenderCB_FloatArg,
                      item.RenderCB_FontScale})
        EXPECT_FLOAT_EQ(one, 1.0f);
    for (float half : {item.ScaleXCenter, item.ScaleYCenter, item.SpecialPosX, item.SpecialPosY})
        EXPECT_FLOAT_EQ(half, 0.5f);
    EXPECT_EQ(item.RenderCB_DX, 256);
    EXPECT_EQ(item.RenderCB_DY, 256);
    EXPECT_EQ(item.RenderCB_Font, 7) << "Gunner";
    // -1 lies outside the range of an alpha, so an override of 0 can still be told from no
    // override.
    EXPECT_FLOAT_EQ(item.RenderCB_AlphaOverride, -1.0f);
    EXPECT_FLOAT_EQ(item.DisabledAlphaTimeOut, 0.35f);
    EXPECT_FLOAT_EQ(item.DisabledAlphaTimeIn, 0.1f);
    EXPECT_FLOAT_EQ(item.ToolTipDelayTime, 0.6f);
    EXPECT_EQ(item.DrawWhenFocusedOrder, 2) << "Last";

    // And what is 0, false or empty.
    EXPECT_EQ(item.Layer, 0);
    EXPECT_EQ(item.hidden, 0);
    EXPECT_EQ(item.disabled, 0);
    EXPECT_EQ(item.MouseInteract, 0);
    EXPECT_EQ(item.RenderCB_Flags, 0);
    EXPECT_TRUE(item.RenderCB.empty());
    EXPECT_EQ(item.hasDrawFunction, 0);
    EXPECT_TRUE(item.children.empty());
    EXPECT_TRUE(item.CommandPress.empty());
    EXPECT_EQ(item.focusItem, nullptr);
    EXPECT_EQ(item.toolTipItem, nullptr);
}

// ---------------------------------------------------------------------------
// Reading the record

TEST_F(MenuItems, AutomaticFocusIdsCountFromAThousandInCreationOrder) {
    // Focus -2 asks for the next automatic number. Numbers are handed out as items are built,
    // across separate trees: the lone item takes 1000, the children of Row take 1001 and 1002, and
    // the fixed 7 between them uses none. Row itself sets no focus and keeps -1, so it does not
    // advance the count either.
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Auto Focus -2\n"
                                 "add MenuObject\nset Name Fixed Focus 7\n"
                                 "add MenuObject\nset Name Row Child \"Auto 0 0\" Child \"Fixed 0 0\"\n"
                                 "set Child \"Auto 0 0\"\n"));
    CMenuItem first(nullptr, "Auto", 0, 0, 0);
    CMenuItem row(nullptr, "Row", 0, 0, 0);
    ASSERT_EQ(row.children.size(), 3u);
    EXPECT_EQ(first.Focus, 1000);
    EXPECT_EQ(row.children[0]->Focus, 1001);
    EXPECT_EQ(row.children[1]->Focus, 7) << "a fixed id takes no number";
    EXPECT_EQ(row.children[2]->Focus, 1002);
    EXPECT_EQ(menuNextAutoFocusId(), 1003);
}

TEST_F(MenuItems, RectanglesAndDrawSize) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name NoCoords RenderCB_DX 0 RenderCB_DY 0\n"
        "add MenuObject\nset Name Scaled Coords \"0 0 64 32\" ScaleX 2 RenderCB_DX 0 RenderCB_DY 0 ScaleXFocused 1.5\n"
        "add MenuObject\nset Name OneSize Coords \"0 0 64 32\" ScaleX 2 RenderCB_DX 100 RenderCB_DY 0\n"
        "add MenuObject\nset Name Own Coords \"8 16 64 32\" CoordsFocused \"1 2 3 4\" CoordsPressed \"0 0 0 0\"\n"
        "add MenuObject\nset Name Pressed Coords \"8 16 64 32\" CoordsPressed \"64 0 64 32\"\n"
        "add MenuObject\nset Name Sized Coords \"8 16 64 32\" AutoSizing ButtonSizes\n"));
    struct Case {
        const char* name;
        MenuRect    coords, focused, disabled;
        int32_t     dx, dy;
        uint8_t     pressed;
    };
    // A record without Coords gets 128 x 128. When both draw sizes are 0 they come from the
    // rectangle and its scale, 64 * 2 = 128 by 32 * 1 = 32. If only one is 0, as in OneSize, both
    // stay as written. CoordsPressed counts only when it is not all zero, and AutoSizing sets the
    // width to 2000 in each state's rectangle while keeping the height.
    const Case cases[] = {
        {"NoCoords", {0, 0, 128, 128}, {0, 0, 128, 128}, {0, 0, 128, 128}, 128, 128, 0},
        {"Scaled", {0, 0, 64, 32}, {0, 0, 64, 32}, {0, 0, 64, 32}, 128, 32, 0},
        {"OneSize", {0, 0, 64, 32}, {0, 0, 64, 32}, {0, 0, 64, 32}, 100, 0, 0},
        {"Own", {8, 16, 64, 32}, {1, 2, 3, 4}, {8, 16, 64, 32}, 256, 256, 0},
        {"Pressed", {8, 16, 64, 32}, {8, 16, 64, 32}, {8, 16, 64, 32}, 256, 256, 1},
        {"Sized", {8, 16, 2000, 32}, {8, 16, 2000, 32}, {8, 16, 2000, 32}, 256, 256, 0},
    };
    auto same = [](const MenuRect& a, const MenuRect& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMenuItem item(nullptr, c.name, 0, 0, 0);
        EXPECT_TRUE(same(item.Coords, c.coords)) << item.Coords.x << " " << item.Coords.y << " " << item.Coords.w;
        EXPECT_TRUE(same(item.CoordsFocused, c.focused));
        EXPECT_TRUE(same(item.CoordsDisabled, c.disabled));
        EXPECT_EQ(item.RenderCB_DX, c.dx);
        EXPECT_EQ(item.RenderCB_DY, c.dy);
        EXPECT_FLOAT_EQ(item.drawWidth, static_cast<float>(c.dx));
        EXPECT_FLOAT_EQ(item.focusedDrawWidth, item.ScaleXFocused * c.dx);
        EXPECT_EQ(item.hasPressedRect, c.pressed);
    }
    CMenuItem scaled(nullptr, "Scaled", 0, 0, 0);
    // The focused width is the draw width of 128, which already contains ScaleX, times
    // ScaleXFocused: 128 * 1.5 = 192.
    EXPECT_FLOAT_EQ(scaled.focusedDrawWidth, 192.0f);
}

TEST_F(MenuItems, ValueCheckSplitsAtTheFirstSignOfTheOrder) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Above HiddenCheckBySymbolValue \"Level>5\"\n"
        "add MenuObject\nset Name Equal HiddenCheckBySymbolValue \"Mode=ranked\"\n"
        "add MenuObject\nset Name Both HiddenCheckBySymbolValue \"Tier<3=gold\"\n"
        "add MenuObject\nset Name Differs HiddenCheckBySymbolValue \"Mode!ranked\"\n"
        "add MenuObject\nset Name Below HiddenCheckBySymbolValue \"Count<12\"\n"
        "add MenuObject\nset Name FromArg HiddenCheckBySymbolValue \"@Checked@=1\"\n"
        "add MenuObject\nset Name NoSign HiddenCheckBySymbolValue \"Level\"\n"));
    // Set before the items are built, because "@Checked@" is replaced while the record is read.
    // The check then watches the symbol Flag, not Checked.
    symSet("Checked", "Flag");
    struct Case {
        const char* name;
        const char* symbol;   // null: no check
        int32_t     compare;
        const char* text;
        int32_t     number;
    };
    // "Tier<3=gold" splits at "=" although "<" comes earlier in the text, because the signs are
    // tried in a fixed order and not by position. The number is filled only for the above and
    // below comparisons, so "=1" keeps the text "1" with number 0. Text without a sign makes no
    // check at all.
    const Case cases[] = {
        {"Above", "Level", kMenuValueAbove, "5", 5},
        {"Equal", "Mode", kMenuValueEqual, "ranked", 0},
        {"Both", "Tier<3", kMenuValueEqual, "gold", 0},
        {"Differs", "Mode", kMenuValueDiffers, "ranked", 0},
        {"Below", "Count", kMenuValueBelow, "12", 12},
        {"FromArg", "Flag", kMenuValueEqual, "1", 0},
        {"NoSign", nullptr, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMenuItem item(nullptr, c.name, 0, 0, 0);
        EXPECT_EQ(item.valueCheckSymbol, c.symbol != nullptr ? nameHash(c.symbol) : 0u);
        EXPECT_EQ(item.valueCheckCompare, c.compare);
        EXPECT_EQ(item.valueCheckText, c.text);
        EXPECT_EQ(item.valueCheckNumber, c.number);
    }
}

TEST_F(MenuItems, RenderFlagsAndOptions) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Flagged RenderCB_Flags \"/SHADOWED /bogus /fitX /noGSSConnectionOnly\"\n"
        "set RenderCB_Options \"/posFS 1 /autoscroll 40 /cache NewsText /stickscroll false /onEnd done /autoScrollWait\"\n"
        "add MenuObject\nset Name FromSymbol RenderCB_Flags @FlagWords@ RenderCB_Options \"/autoscroll 10\"\n"));
    {
        CMenuItem item(nullptr, "Flagged", 0, 0, 0);
        // Flag words match whatever their case, and an unknown word costs one report without
        // stopping the words after it: /fitX and /noGSSConnectionOnly follow /bogus and are still
        // set.
        EXPECT_EQ(item.RenderCB_Flags, kMenuFlagShadowed | kMenuFlagFitX | kMenuFlagNoGssConnection);
        EXPECT_EQ(consoleReportCount(), 1);
        EXPECT_NE(lastConsoleReport().find("unknown RenderCB_Flag value"), std::string::npos) << lastConsoleReport();
        EXPECT_NE(lastConsoleReport().find("/bogus"), std::string::npos);
        EXPECT_FLOAT_EQ(item.autoScrollSpeed, 40.0f);
        // The cache name is stored as a hash that ignores case, so "NewsText" in the record
        // matches "newstext" here. The wrapped text is looked up under this same hash.
        EXPECT_EQ(item.cachedTextBlock, nameHashNoCase("newstext"));
        EXPECT_EQ(item.stickScroll, 0);
        EXPECT_EQ(item.endOfScrollCommand, "done");
        EXPECT_FLOAT_EQ(item.autoScrollWaitTime, 0.0f) << "a last word without its value is ignored";
    }
    clearConsoleReports();
    symSet("FlagWords", "/outlined /inGameOnly");
    // With both resolution symbols set, the two factors multiply: 10 * 2.25 * 1.5 = 33.75. The
    // first item was built without them and kept its speed of 40 unscaled.
    symSet("480p", "1");
    symSet("720p", "1");
    CMenuItem item(nullptr, "FromSymbol", 0, 0, 0);
    EXPECT_EQ(item.RenderCB_Flags, kMenuFlagOutlined | kMenuFlagInGameOnly);
    EXPECT_EQ(item.stickScroll, 1) << "on when not given";
    EXPECT_FLOAT_EQ(item.autoScrollSpeed, 10.0f * 2.25f * 1.5f);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

TEST_F(MenuItems, CommandListsKeepTheRecordsOrderAndFixArrowedLines) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Cmds SaveArgs 1\n"
        "set CommandPress \"sym set pressed $_Arg1_\"\n"
        "set CommandPress \">sym set fixed @_Arg1_@\"\n"
        "set CommandPress \"menucmd Next\"\n"
        "set CommandOnCreate \"sym set created $_Arg1_\"\n"
        "set CommandOnCreate \">sym set createdFixed @_Arg1_@\"\n"));
    // The argument has to exist before construction, since the item saves it, expands its arrowed
    // lines with it and runs its create commands, all inside the constructor.
    symSet("_Arg1_", "one");
    CMenuItem item(nullptr, "Cmds", 0, 0, 0);
    // A leading ">" has the line expanded while the record is read, and the sign is removed, so
    // "@_Arg1_@" is already "one" in the list. A line without it keeps "$_Arg1_" as written, for
    // the console to expand when the command runs.
    const std::vector<std::string> press = {"sym set pressed $_Arg1_", "sym set fixed one", "menucmd Next"};
    EXPECT_EQ(item.CommandPress, press);
    EXPECT_EQ(Sym("created"), "one") << "create commands run at once, expanded by the console";
    EXPECT_EQ(Sym("createdFixed"), "one");
    EXPECT_EQ(item.savedArgs, std::vector<std::string>{"one"});

    // The list starts with an entry to show that reading never clears what is there. The return
    // value says whether the property exists, not whether it added commands.
    std::vector<std::string> list = {"kept"};
    EXPECT_FALSE(CMenuItem::ReadCommandList(item.record, "NoSuchProperty", list));
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    EXPECT_TRUE(CMenuItem::ReadCommandList(item.record, "CommandCancel", list)) << "present, though empty";
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    // The sign counts only as the first character: alone it leaves an empty command, and inside a
    // text it stays as it is.
    EXPECT_EQ(CMenuItem::ExpandCommandText(">"), "");
    EXPECT_EQ(CMenuItem::ExpandCommandText("a > b"), "a > b");
}

TEST_F(MenuItems, SubItemsAreBuiltFromTheirNames) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Tip\n"
        "add MenuObject\nset Name Glow\n"
        "add MenuObject\nset Name Host DrawWhenFocused Glow DrawWhenFocusedPad Glow DrawForToolTip Tip\n"
        "set DrawOnConditional Glow DrawOnConditionalCond \"if sym x == 1\" DrawForToolTipPositioning \"/mode leftright /size 300 80 /xMargin 12\"\n"
        "add MenuObject\nset Name Plain\n"));
    CMenuItem host(nullptr, "Host", 0, 0, 0);
    // Three separate properties name the same record, and each gives its own item whose parent is
    // the host. Comparing by Name works because each sub-item reads its name from the Glow record.
    for (CMenuItem* sub : {host.focusItem, host.padFocusItem, host.conditionalItem}) {
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->Name, "Glow");
        EXPECT_EQ(sub->parent, &host);
    }
    ASSERT_NE(host.toolTipItem, nullptr);
    EXPECT_EQ(host.toolTipItem->Name, "Tip");
    EXPECT_EQ(host.DrawOnConditionalCond, "if sym x == 1");
    // The positioning text is parsed word by word: "leftright" becomes mode 1, "/size" takes two
    // numbers and "/xMargin" one.
    EXPECT_EQ(host.toolTipPlacement.mode, 1);
    EXPECT_FLOAT_EQ(host.toolTipPlacement.sizeX, 300.0f);
    EXPECT_FLOAT_EQ(host.toolTipPlacement.sizeY, 80.0f);
    EXPECT_FLOAT_EQ(host.toolTipPlacement.xMargin, 12.0f);
    EXPECT_TRUE(host.children.empty()) << "a sub-item is never a child";

    // Plain sets no conditional item, so it reads the template's "[NA]", which must not be looked
    // up as a record name.
    CMenuItem plain(nullptr, "Plain", 0, 0, 0);
    EXPECT_EQ(plain.conditionalItem, nullptr);
    EXPECT_TRUE(plain.DrawOnConditionalCond.empty());
}

// ---------------------------------------------------------------------------
// Child lines

TEST_F(MenuItems, ChildLineOptions) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Parent ToolTip \"Parent tip\"\n"
                                 "add MenuObject\nset Name Kid\n"));
    symSet(kAccessLevelSymbol, "0");
    struct Case {
        const char* name;
        const char* line;
        bool        added;
        const char* arg1;   // "_Arg1_" afterwards ("" = not set)
    };
    // Options are handled from left to right, and a failed condition ends the line at once. In
    // "first /onlineGame second", the word "first" is already published as _Arg1_ when the child
    // is refused, and it stays. A platform the code does not know does not refuse the child, nor
    // does a /platform without its word. A line needs a name and two positions to build anything.
    const Case cases[] = {
        {"plain", "Kid 1 2", true, ""},
        {"rejected platform", "Kid 1 2 /platform !ostrelPay", false, ""},
        {"rejected platform any case", "Kid 1 2 /platform STEAM", false, ""},
        {"accepted platform", "Kid 1 2 /platform pc", true, ""},
        {"unknown platform accepted", "Kid 1 2 /platform amiga", true, ""},
        {"platform last", "Kid 1 2 /platform", true, ""},
        {"devonly without access", "Kid 1 2 /devonly word", false, ""},
        {"online game while offline", "Kid 1 2 /onlineGame", false, ""},
        {"not online game while offline", "Kid 1 2 /!onlineGame", true, ""},
        {"match-making while idle", "Kid 1 2 /mmGame", false, ""},
        {"not match-making while idle", "Kid 1 2 /!mmGame", true, ""},
        {"tutorial without a game", "Kid 1 2 /tutorial", false, ""},
        {"not tutorial without a game", "Kid 1 2 /!tutorial", true, ""},
        {"argument before a rejection stays", "Kid 1 2 first /onlineGame second", false, "first"},
        {"too few tokens", "Kid 1", false, ""},
        {"empty line", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the table removes an argument published by the row before, but it also removes
        // the access level. That has to be set again before the line is read.
        symTableReset();
        symSet(kAccessLevelSymbol, "0");
        CMenuItem parent(nullptr, "Parent", 0, 0, 0);
        EXPECT_EQ(parent.AddChildFromLine(c.line, 1), c.added);
        EXPECT_EQ(parent.children.size(), c.added ? 1u : 0u);
        EXPECT_EQ(Sym("_Arg1_"), c.arg1);
    }

    // With access "/devonly" builds the child, and its word is no argument.
    symTableReset();
    symSet(kAccessLevelSymbol, "3");
    CMenuItem parent(nullptr, "Parent", 0, 0, 0);
    // /devonly takes the word after it, "tools", so "extra" is the first real argument. /copyTT
    // takes no word and /key takes one, which is why no _Arg2_ appears.
    EXPECT_TRUE(parent.AddChildFromLine("Kid 1 2 /devonly tools extra /copyTT /key F5", 1));
    EXPECT_EQ(Sym("_Arg1_"), "extra");
    EXPECT_FALSE(symExists("_Arg2_"));
    ASSERT_EQ(parent.children.size(), 1u);
    EXPECT_EQ(parent.children[0]->ToolTip, "Parent tip");
    EXPECT_EQ(parent.children[0]->keyButton, keyCodeByName("F5"));
    // Guards the comparison above, which would also hold if the key name were unknown and both
    // sides were 0.
    EXPECT_NE(parent.children[0]->keyButton, 0);

    // With a connection and match-making running, the conditions refused in the table now pass,
    // and their negated form is the one that refuses the child.
    setNetConnectionState(true, false);
    setMatchmakingConnecting(true);
    EXPECT_TRUE(parent.AddChildFromLine("Kid 0 0 /onlineGame /mmGame", 1));
    EXPECT_FALSE(parent.AddChildFromLine("Kid 0 0 /!onlineGame", 1));
}

TEST_F(MenuItems, ChildLineNamesPositionsAndArguments) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Label SaveArgs 2 RenderCB_Text \"@_Arg1_@ @_Arg2_@\"\n"
        "add MenuObject\nset Name Menu SaveArgs 1\n"
        "set Child \"Label[Title] $TitleX 40 Hello World\"\n"
        "set Child \"Label $Missing nope other\"\n"
        "set Child \"/cmd sym set step @_Arg1_@\"\n"
        "set Child \"Label 3 4 Solo\"\n"));
    symSet("TitleX", "120");
    // Menu has SaveArgs 1, so it keeps this value when it is built. It can then put it back after
    // a child line has overwritten _Arg1_ with a word of its own.
    symSet("_Arg1_", "menuArg");
    CMenuItem menu(nullptr, "Menu", 0, 0, 0);
    // Four Child lines give three children: the "/cmd" line runs a console command at its place in
    // the order and builds nothing.
    ASSERT_EQ(menu.children.size(), 3u);

    const CMenuItem* title = menu.children[0];
    EXPECT_EQ(title->Name, "Title") << "the bracketed name";
    ASSERT_NE(title->record, nullptr);
    EXPECT_EQ(title->record->FindPropertyByName("Name")->ToString(), "Label") << "the first name's record";
    EXPECT_EQ(title->X, 120);
    EXPECT_EQ(title->Y, 40);
    EXPECT_EQ(title->RenderCB_Text, "Hello World");

    EXPECT_EQ(menu.children[1]->X, 0) << "a missing symbol gives 0";
    EXPECT_EQ(menu.children[1]->Y, 0) << "a word that is no number gives 0";
    // This line supplies only one argument, "other". _Arg2_ still holds "World" from the first
    // line, because the menu saves and republishes one argument and leaves the second alone. Hence
    // "other World".
    EXPECT_EQ(menu.children[1]->RenderCB_Text, "other World");
    EXPECT_EQ(Sym("step"), "menuArg") << "the parent's arguments are published again after each child";
    EXPECT_EQ(menu.children[2]->RenderCB_Text, "Solo World") << "a child line sets only its own words";
    EXPECT_EQ(Sym("_Arg1_"), "menuArg");
}

TEST_F(MenuItems, CollectByNameSearchesTheTreeButNotSubItems) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Star\n"
        "add MenuObject\nset Name Box DrawWhenFocused Star DrawForToolTip Star Child \"Star 0 0\"\n"
        "add MenuObject\nset Name Root DrawWhenFocused Star Child \"Box 0 0\" Child \"Star 1 1\" Child \"star 2 2\"\n"));
    // Star appears six times in these records, but the sub-items made by DrawWhenFocused and
    // DrawForToolTip are not searched, and the child written "star" is not matched. That leaves
    // the one inside Box and the direct child "Star 1 1". The item searched from is itself a
    // candidate, as the second search shows.
    CMenuItem root(nullptr, "Root", 0, 0, 0);
    std::vector<CMenuItem*> found;
    root.CollectByName("Star", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], root.children[0]->children[0]) << "depth first";
    EXPECT_EQ(found[1], root.children[1]);

    found.clear();
    root.CollectByName("Root", found);
    EXPECT_EQ(found, std::vector<CMenuItem*>{&root});
}

// ---------------------------------------------------------------------------
// Dynamic properties and refresh

TEST_F(MenuItems, RefreshRereadsMatchingItemsAndKeepStateLeavesTheirState) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Score SaveArgs 1 FilterName ScoreUI RenderCB_Text @_Arg1_@:@Points@\n"
        "set Alpha @ScoreAlpha@ Hidden @ScoreHidden@ Disabled @ScoreDisabled@\n"
        "set CommandOnCreate \"sym set created $_Arg1_\"\n"
        "add MenuObject\nset Name Other FilterName OtherUI RenderCB_Text @Points@\n"
        "add MenuObject\nset Name Board Child \"Score 0 0 blue\" Child \"Other 0 0\"\n"));
    // These have to be set before Board is built, since the "@...@" parts are replaced while the
    // records are read. Changing a symbol later has no effect on an item until it is refreshed.
    symSet("Points", "10");
    symSet("ScoreAlpha", "0.5");
    symSet("ScoreHidden", "0");
    symSet("ScoreDisabled", "0");
    CMenuItem board(nullptr, "Board", 0, 0, 0);
    CMenuItem* score = board.children[0];
    CMenuItem* other = board.children[1];
    EXPECT_EQ(score->RenderCB_Text, "blue:10");

    struct Step {
        const char* name;
        uint32_t    flags;
        const char* text;
        float       alpha;
        uint8_t     hidden, disabled;
    };
    // Flag 1 reads the text again but leaves alpha, hidden and disabled as they are, while 0 reads
    // everything. The order of the rows matters: the first expects the state from construction
    // (0.5, 0, 0), which the second overwrites. ScoreAlpha asks for 0.8 in both, but a disabled
    // item ends at 0.
    const Step steps[] = {
        {"keep state", 1, "blue:20", 0.5f, 0, 0},
        {"full re-read", 0, "blue:20", 0.0f, 1, 1},   // disabled takes alpha to 0
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        symSet("Points", "20");
        symSet("ScoreAlpha", "0.8");
        symSet("ScoreHidden", "1");
        symSet("ScoreDisabled", "1");
        // Stands for an argument left behind by some other item. If the refresh did not publish
        // the saved "blue" first, the text would come out as "stale:20".
        symSet("_Arg1_", "stale");
        // Emptied before each refresh, so that "blue" afterwards proves the create command ran in
        // this round and is not left over from construction.
        symSet("created", "");
        menuItemRefresh(&board, "Score*", s.flags);
        EXPECT_EQ(score->RenderCB_Text, s.text) << "its saved arguments are published first";
        EXPECT_EQ(Sym("created"), "blue") << "the create commands run again";
        EXPECT_FLOAT_EQ(score->alpha, s.alpha);
        EXPECT_EQ(score->hidden, s.hidden);
        EXPECT_EQ(score->disabled, s.disabled);
        EXPECT_EQ(other->RenderCB_Text, "10") << "not selected";
    }

    // Enabling again starts the enable wait.
    symSet("ScoreDisabled", "0");
    // The wait is set on the item itself, and the refresh copies it into enableWaitLeft as
    // disabled goes from 1 to 0. The pattern "*" also selects Other, whose text had kept its old
    // 10 until now.
    score->DisabledAlphaTimeInPreWait = 0.25f;
    menuItemRefresh(&board, "*", 0);
    EXPECT_EQ(score->disabled, 0);
    EXPECT_FLOAT_EQ(score->enableWaitLeft, 0.25f);
    EXPECT_EQ(other->RenderCB_Text, "20");
}

// ---------------------------------------------------------------------------
// Destruction

TEST_F(MenuItems, DestroyingClearsTheDragReferenceOnlyForTheDraggedItem) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Leaf\n"
                                 "add MenuObject\nset Name Tree Child \"Leaf 0 0\" DrawWhenFocused Leaf\n"));
    // The values index the picks array below, so both lists have to keep the same order.
    enum Dragged { kRoot, kChild, kSubItem, kOther };
    struct Case {
        const char* name;
        Dragged     dragged;
        bool        cleared;
    };
    const Case cases[] = {
        {"the root", kRoot, true},
        {"a child", kChild, true},
        {"a sub-item", kSubItem, true},
        {"an item of another menu", kOther, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMenuItem other(nullptr, "Leaf", 0, 0, 0);
        // Built with new so that the destruction happens at a known point, between setting the
        // drag item and checking it.
        CMenuItem* tree = new CMenuItem(nullptr, "Tree", 0, 0, 0);
        CMenuItem* picks[] = {tree, tree->children[0], tree->focusItem, &other};
        setMenuDragItem(picks[c.dragged]);
        delete tree;
        EXPECT_EQ(menuDragItem(), c.cleared ? nullptr : &other);
        // In the last case the reference still points to an item local to this round of the loop.
        // It is dropped here so that no round starts with an item of the one before.
        forgetDragItem();
    }
}

TEST_F(MenuItems, UnloadLinesRunAfterTheSubtreeIsGone) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Kid CommandOnCreate \"sym set kids 1\"\n"
                                 "add MenuObject\nset Name Panel Child \"Kid 0 0\"\n"
                                 "add MenuObject\nset Name Alone\n"));
    // Runs once for an item without children and once for a parent with one, so the lines are
    // checked with and without a subtree to destroy first.
    for (const char* name : {"Alone", "Panel"}) {
        SCOPED_TRACE(name);
        consoleCancelAll();
        symSet("queued", "0");
        symSet("ran", "0");
        CMenuItem* root = new CMenuItem(nullptr, name, 0, 0, 0);
        // The two lists differ in when they run. Run lines execute during the destruction, while
        // queue lines wait for consoleRunPending. Both queue lines set the same symbol, so a final
        // "2" shows that they ran in the order listed.
        root->unloadQueueLines = {"sym set queued 1", "sym set queued 2"};
        root->unloadRunLines   = {"sym set ran $queued"};
        // A value other than 0 is set first, so that the check after the delete shows the
        // destruction putting the binding back to 0.
        setCurrentBinding(2);
        delete root;
        EXPECT_EQ(Sym("ran"), "0") << "run at once, before the queued lines";
        EXPECT_EQ(Sym("queued"), "0");
        EXPECT_EQ(getCurrentBinding(), 0);
        consoleRunPending(0.0f);
        EXPECT_EQ(Sym("queued"), "2") << "queued in order for the next pass";
    }
}

TEST_F(MenuItems, AnItemWithoutARecordIsEmptyAndDestroysCleanly) {
    ASSERT_NO_FATAL_FAILURE(Load(""));
    // The base records are loaded, so only the name fails to resolve. The item then holds what the
    // constructor was given, such as the position 12, -4, and its pointers stay null. Neither
    // building nor deleting it makes a report, so code that builds an item by name has to check
    // record itself.
    CMenuItem* item = new CMenuItem(nullptr, "NoSuchRecord", 12, -4, 0);
    EXPECT_EQ(item->record, nullptr);
    EXPECT_TRUE(item->Name.empty()) << "creation values only";
    EXPECT_EQ(item->X, 12);
    EXPECT_EQ(item->Y, -4);
    EXPECT_EQ(item->Focus, -1);
    EXPECT_EQ(item->texture, nullptr);
    EXPECT_EQ(item->material, nullptr);
    EXPECT_TRUE(item->children.empty());
    EXPECT_EQ(item->focusItem, nullptr);
    delete item;
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// ---------------------------------------------------------------------------
// Records that lead back to an enclosing item

TEST_F(MenuItems, ACycleOfRecordsStopsAtTheDepthLimitWithOneReport) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Loop Child \"Loop 0 0\"\n"
        "add MenuObject\nset Name Twice Child \"Twice 0 0\" Child \"Twice 1 1\"\n"
        "add MenuObject\nset Name PingA Child \"PingB 0 0\"\n"
        "add MenuObject\nset Name PingB Child \"PingA 0 0\" Child \"Leaf 5 5\"\n"
        "add MenuObject\nset Name Self DrawWhenFocused Self\n"
        "add MenuObject\nset Name Leaf\n"));
    auto count = [](const CMenuItem* item, auto&& self) -> int {
        // Counts children and all four kinds of sub-item, because a cycle can run through either;
        // Self recurses only through its focus item. The lambda receives itself as an argument
        // since it has no name of its own to call.
        int n = 1;
        for (const CMenuItem* child : item->children)
            n += self(child, self);
        for (const CMenuItem* sub : {item->focusItem, item->padFocusItem, item->toolTipItem, item->conditionalItem})
            if (sub != nullptr)
                n += self(sub, self);
        return n;
    };
    struct Case {
        const char* name;
        int         items;   // -1: only bounded
    };
    // Loop and Self form a single chain from depth 0 to depth 32, which is 33 items. The other two
    // branch, so for them only the bound below is checked.
    const Case cases[] = {
        {"Loop", kMenuItemMaxDepth + 1},
        {"PingA", -1},
        {"Twice", -1},
        {"Self", kMenuItemMaxDepth + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        CMenuItem root(nullptr, c.name, 0, 0, 0);
        EXPECT_EQ(consoleReportCount(), 1);
        EXPECT_NE(lastConsoleReport().find("deeper than 32"), std::string::npos) << lastConsoleReport();
        const int items = count(&root, count);
        if (c.items >= 0) {
            EXPECT_EQ(items, c.items);
        }
        // The bound is 4 * 33 = 132 items. If only the branch that reaches the limit were cut,
        // Twice would double at each level and come to 2^33 - 1 items.
        EXPECT_LE(items, 4 * (kMenuItemMaxDepth + 1));
    }

    // The deepest item of a self-naming record is at depth 32.
    CMenuItem root(nullptr, "Loop", 0, 0, 0);
    // Follows the first child down from the root, which counts as depth 0, so the number of steps
    // equals the depth of the last item.
    const CMenuItem* at = &root;
    int depth = 0;
    while (!at->children.empty()) {
        at = at->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, kMenuItemMaxDepth);

    // The leaves beside the cycle are still built.
    CMenuItem ping(nullptr, "PingA", 0, 0, 0);
    // PingB's first child leads back into the cycle and its second is Leaf. Reaching the depth
    // limit far below must not make the build drop such siblings on the way back up.
    ASSERT_EQ(ping.children.size(), 1u);
    ASSERT_EQ(ping.children[0]->children.size(), 2u);
    EXPECT_EQ(ping.children[0]->children[1]->Name, "Leaf");
}

// Records whose children fan out level after level stop at the item limit
// of one build, with one report; the next build starts its own count.
TEST_F(MenuItems, AFanningTreeOfRecordsStopsAtTheItemLimit) {
    std::string records;
    // Each level names the next letter six times, down to FanG, which has no children. In full the
    // tree would have 1 + 6 + 36 + 216 + 1296 + 7776 + 46656 = 55987 items. It is only six levels
    // deep, so the depth limit never applies and the item limit has to stop it.
    for (char level = 'A'; level <= 'F'; ++level) {
        records += std::string("add MenuObject\nset Name Fan") + level;
        for (int i = 0; i < 6; ++i)
            records += std::string(" Child \"Fan") + static_cast<char>(level + 1) + " 0 0\"";
        records += "\n";
    }
    records += "add MenuObject\nset Name FanG\n";
    ASSERT_NO_FATAL_FAILURE(Load(records));
    auto count = [](const CMenuItem* item, auto&& self) -> int {
        int n = 1;
        for (const CMenuItem* child : item->children)
            n += self(child, self);
        return n;
    };
    // The second round must reach the same total as the first. A count carried over from one build
    // to the next would leave it with fewer items.
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        clearConsoleReports();
        CMenuItem fan(nullptr, "FanA", 0, 0, 0);
        EXPECT_EQ(count(&fan, count), kMenuItemMaxPerBuild);
        EXPECT_EQ(consoleReportCount(), 1) << lastConsoleReport();
    }
    clearConsoleReports();
    // FanF with its six leaves makes 7 items. It must build completely and without a report even
    // though the builds before it ran into the limit.
    CMenuItem small(nullptr, "FanF", 0, 0, 0);
    EXPECT_EQ(count(&small, count), 7);
    EXPECT_EQ(consoleReportCount(), 0);
}

// ---------------------------------------------------------------------------
// The game's data

TEST_F(MenuItems, EveryRecordOfTheGameDataBuildsWithoutAReport) {
    // The record files are read from the source tree rather than from a pack, so a new file in
    // that folder is covered without being listed here.
    const std::filesystem::path folder = std::filesystem::path(QUORVEL_SOURCE_DIR) / kMenuFolder;
    test_packs::Members files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = std::string(kMenuFolder) + "/" + entry.path().filename().string();
        files.push_back({path, test_packs::sourceText(path)});
    }
    ASSERT_FALSE(files.empty());
    ASSERT_NO_FATAL_FAILURE(LoadWith(files));

    std::vector<std::string> names;
    // The database also holds templates and records of other types. Only real MenuObject records
    // are built, each by its Name property, which is not the same as record->name, the record's
    // type.
    for (const CRecord* record : loadMenuObjectRecords()->children)
        if (!record->isTemplate && record->name == kMenuObjectType)
            names.push_back(record->FindPropertyByName("Name")->ToString());
    // Keeps the loop below from passing with little or nothing to check, should the folder or the
    // filter stop finding records.
    ASSERT_GE(names.size(), 10u);
    symSet(kAccessLevelSymbol, "1");
    const std::filesystem::path textures = std::filesystem::path(QUORVEL_SOURCE_DIR) / "data/textureSrc";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        clearConsoleReports();
        CMenuItem* item = new CMenuItem(nullptr, name.c_str(), 0, 0, 0);
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        EXPECT_NE(item->record, nullptr);
        std::vector<CMenuItem*> all;
        // An item finds itself when searched by its own name, so an empty result means that the
        // Name read from the record differs from the one it was built with.
        item->CollectByName(name.c_str(), all);
        EXPECT_FALSE(all.empty());
        for (const CMenuItem* child : item->children)
            EXPECT_NE(child->record, nullptr) << "child " << child->Name << " names no record";
        // Every texture a record names is one the texture generator makes.
        const std::string texture = item->record->FindPropertyByName("Texture")->ToString();
        // Containers are exempt. A record that sets no texture reads the template's
        // effects/MissingTexture, so that default is checked too. The description may lie in
        // either of two folders, for example textures/effects/MissingTexture.dds.tdesc.
        if (!item->ContainerOnly && !texture.empty()) {
            const bool plain = std::filesystem::exists(textures / "textures" / (texture + ".dds.tdesc"));
            const bool inObj = std::filesystem::exists(textures / "obj" / (texture + ".dds.tdesc"));
            EXPECT_TRUE(plain || inObj) << texture;
        }
        delete item;
    }
}

// The conditions that ask for the focused item see an item of this class.
TEST_F(MenuItems, TheFocusedItemIsAMenuItem) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Field TextEditableMaxLen 8\n"));
    CMenuItem field(nullptr, "Field", 0, 0, 0);
    // The record gives no focus id, so one is set by hand for setFocusId to find among the menu
    // roots.
    field.Focus = 4;
    menuRoots() = {&field};
    ASSERT_TRUE(setFocusId(4));
    symSet("focusSeen", "x");
    // The symbol keeps its "x" only if the condition sees a focused item and skips the command.
    // The same line is run again once the roots are empty, and then has to write "none".
    consoleExecute("if noFocus runNow sym set focusSeen none");
    EXPECT_EQ(Sym("focusSeen"), "x");
    EXPECT_EQ(getFocusedMenuItem()->TextEditableMaxLen, 8);
    // The roots list holds a plain pointer to the local item, so it is emptied before the item is
    // destroyed at the end of the test.
    menuRoots().clear();
    consoleExecute("if noFocus runNow sym set focusSeen none");
    EXPECT_EQ(Sym("focusSeen"), "none");
}

}  // namespace
