// The start menu's texts can be read, focused or not, and its panel is
// whole, at 16:9 (640 x 360) and at 16:10 (640 x 400): the program's own
// start-up in a desktop window on a private X server, left on its start
// menu.
//
// Readability is the WCAG contrast of the colours the menu data gives: a
// text's colour (its item's `RenderCB_RGBColor`, or `RenderCB_RGBColorFocused`
// while focused) against the colour of the field it is drawn on: the
// centre texel of the item's texture tinted by its `Color` (`ColorFocused`
// while focused) and blended by its alpha over the panel's centre texel
// (tinted the same way) over the frame's clear colour. Every one of the
// name field, Play and Quit, focused and not, reaches 4.5:1. The computed
// field colour is checked against the screenshot's pixels beside the text,
// so that the sum stands for what is drawn.
//
// The panel is whole: its rectangle lies on the screen, its light border
// shows in the middle of each of its four edges, as wide on the right and
// bottom as on the left and top, and all four corners are round.
// Without a display the case skips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/platform/tavoDxt.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "game/match/matchState.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/programWindowTest.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

constexpr int kSettleFrames = 30;
constexpr int kTickLimit    = 60 * 60;

const char* const kItems[] = {"StartNameField", "StartPlay", "StartQuit"};

// A colour with components 0..1.
struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

// WCAG 2 relative luminance and contrast ratio.
float channelLuminance(float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float luminance(const Colour& c) {
    return 0.2126f * channelLuminance(c.r) + 0.7152f * channelLuminance(c.g) + 0.0722f * channelLuminance(c.b);
}
float contrast(const Colour& a, const Colour& b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Colour over(const Colour& top, float alpha, const Colour& below) {
    return {top.r * alpha + below.r * (1.0f - alpha), top.g * alpha + below.g * (1.0f - alpha),
            top.b * alpha + below.b * (1.0f - alpha)};
}

// The centre texel of an item's texture, as packed: colour and alpha.
bool centreTexel(const CMenuItem& item, Colour& colour, float& alpha) {
    if (item.texture == nullptr) return false;
    // The texture's name as the menu data gives it ("panelSquare"): a plain
    // name is a file under data/textures.
    std::string member = item.texture->name;
    if (member.find('/') == std::string::npos) member = "data/textures/" + member;
    if (member.size() < 4 || member.compare(member.size() - 4, 4, ".dds") != 0) member += ".dds";
    CMemReader reader;
    if (!fileOpen(member.c_str(), reader, kFileNoCache)) return false;
    renderer::CTextureDesc desc;
    std::string error;
    if (!readDds(reader.Data(), reader.Size(), desc, error) || desc.surfaces.empty()) return false;
    const renderer::CTextureSurface& s = desc.surfaces[0];
    std::vector<uint8_t> rgba;
    if (desc.format == renderer::TextureFormat::rgba8 || desc.format == renderer::TextureFormat::bgra8)
        rgba.assign(s.data, s.data + s.size);
    else
        renderer::decodeDxtSurface(desc.format, s.data, desc.width, desc.height, rgba);
    const size_t at = (static_cast<size_t>(desc.height / 2) * desc.width + desc.width / 2) * 4;
    if (rgba.size() < at + 4) return false;
    const bool bgra = desc.format == renderer::TextureFormat::bgra8;
    colour = {rgba[at + (bgra ? 2 : 0)] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + (bgra ? 0 : 2)] / 255.0f};
    alpha = rgba[at + 3] / 255.0f;
    return true;
}

Colour tinted(const Colour& c, const Vec3& tint) { return {c.r * tint.x, c.g * tint.y, c.b * tint.z}; }

// What one item's text is drawn on, and in, in one state, from the data.
struct SReading {
    std::string item;
    bool        focused = false;
    bool        found = false;
    Colour      text, field;
    // The item's rectangle on the screen (pixels), for the screenshot.
    float       left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

struct SRun : program_window::SRunEnd {
    int                   ticks = 0;
    int                   phase = 0;      // 0 wait, 1 settle, 2 shot taken, 3 focus moved, 4 second shot
    uint32_t              mark = 0;
    std::string           shot[2];        // name field focused; Play focused
    std::vector<SReading> readings;
    Colour                clear;
    // The panel's rectangle on the screen.
    float                 panelLeft = 0.0f, panelTop = 0.0f, panelRight = 0.0f, panelBottom = 0.0f;
    bool                  panelFound = false;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

bool startMenuUp() {
    return findMenuItemByName("StartPlay") != nullptr && findMenuItemByName("StartNameField") != nullptr &&
           findMenuItemByName("StartMenuPanel") != nullptr && !inGame && !loadingMap;
}

// Where an item of the start menu panel lies on the screen: the panel's
// place plus the child's, in menu canvas units scaled to the screen; the
// size is the texture rectangle's times the item's scale, as drawn.
void screenRect(const CMenuItem& item, const CMenuItem* parent, float& l, float& t, float& r, float& b) {
    float sx = 1.0f, sy = 1.0f;
    menuScreenScaleXY(sx, sy);
    const float x = static_cast<float>(item.X) + (parent != nullptr ? static_cast<float>(parent->X) : 0.0f);
    const float y = static_cast<float>(item.Y) + (parent != nullptr ? static_cast<float>(parent->Y) : 0.0f);
    l = x * sx;
    t = y * sy;
    r = l + item.ScaleX * item.Coords.w * sx;
    b = t + item.ScaleY * item.Coords.h * sy;
}

void read(SRun& run, bool nameFieldFocused) {
    const CMenuItem* panel = findMenuItemByName("StartMenuPanel");
    Colour panelTexel;
    float panelAlpha = 0.0f;
    if (panel == nullptr || !centreTexel(*panel, panelTexel, panelAlpha)) {
        finish("the panel's texture cannot be read");
        return;
    }
    const Colour beneath = over(tinted(panelTexel, panel->Color), panelAlpha, run.clear);
    run.panelFound = true;
    screenRect(*panel, nullptr, run.panelLeft, run.panelTop, run.panelRight, run.panelBottom);
    for (const char* name : kItems) {
        const CMenuItem* item = findMenuItemByName(name);
        SReading s;
        s.item = name;
        s.focused = (std::string(name) == "StartNameField") == nameFieldFocused && std::string(name) != "StartQuit";
        Colour texel;
        float alpha = 0.0f;
        if (item != nullptr && centreTexel(*item, texel, alpha)) {
            s.found = true;
            const Vec3 textColour =
                s.focused && item->hasFocusedTextColor ? item->RenderCB_RGBColorFocused : item->RenderCB_RGBColor;
            s.text = {textColour.x, textColour.y, textColour.z};
            s.field = over(tinted(texel, s.focused ? item->ColorFocused : item->Color), alpha, beneath);
            screenRect(*item, panel, s.left, s.top, s.right, s.bottom);
        }
        run.readings.push_back(s);
    }
}

// Runs at the end of every tick (it queues itself again).
void contrastStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    if (++run.ticks > kTickLimit) {
        finish("the start menu did not come up within a minute (phase " + std::to_string(run.phase) + ")");
        return;
    }
    const uint32_t frame = renderer::stats().frame;
    switch (run.phase) {
        case 0:
            if (startMenuUp()) {
                run.mark = frame;
                run.phase = 1;
                renderer::setRecording(true);
            }
            break;
        case 1:   // the name field has the focus first
            if (frame - run.mark >= static_cast<uint32_t>(kSettleFrames)) {
                for (const renderer::CLogView& view : renderer::lastFrameLog().views)
                    if ((view.clearFlags & renderer::kClearColor) != 0) {
                        run.clear = {((view.clearRgba >> 24) & 0xFF) / 255.0f, ((view.clearRgba >> 16) & 0xFF) / 255.0f,
                                     ((view.clearRgba >> 8) & 0xFF) / 255.0f};
                        break;
                    }
                read(run, true);
                renderer::saveScreenShot(run.shot[0].c_str());
                run.mark = frame;
                run.phase = 2;
            }
            break;
        case 2:
            if (frame - run.mark >= 5) {
                consoleExecute("gameui focusName StartPlay");
                run.mark = frame;
                run.phase = 3;
            }
            break;
        case 3:
            if (frame - run.mark >= static_cast<uint32_t>(kSettleFrames)) {
                read(run, false);
                renderer::saveScreenShot(run.shot[1].c_str());
                run.mark = frame;
                run.phase = 4;
            }
            break;
        default:
            if (frame - run.mark >= 5) {
                finish("");
                return;
            }
            break;
    }
    consoleQueue("startContrastStep");
}

CConsoleRegistrar g_stepReg("startContrastStep", contrastStep, false,
                            "startContrastStep: the start menu contrast test's probe", ConsoleGate::localOnly);

struct SAspect {
    const char* name;
    int         width, height;
};

class StartScreenContrast : public program_window::ProgramWindowTest,
                            public testing::WithParamInterface<SAspect> {
protected:
    StartScreenContrast() : ProgramWindowTest("startContrast") {}
    void TearDown() override {
        g_run = nullptr;
        unloadAllMenus();
        ProgramWindowTest::TearDown();
    }
};

TEST_P(StartScreenContrast, EveryTextReadsAndThePanelIsWhole) {
    const SAspect aspect = GetParam();
    SRun run;
    run.shot[0] = scratch_ + "/nameFocused.png";
    run.shot[1] = scratch_ + "/playFocused.png";
    g_run = &run;
    consoleQueue("startContrastStep");
    ASSERT_EQ(runProgram(aspect.width, aspect.height, false), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");
    ASSERT_EQ(run.readings.size(), 6u);

    for (size_t i = 0; i < run.readings.size(); ++i) {
        const SReading& s = run.readings[i];
        SCOPED_TRACE(s.item + (s.focused ? " focused" : " not focused"));
        ASSERT_TRUE(s.found);
        EXPECT_GE(contrast(s.text, s.field), 4.5f)
            << "text " << s.text.r << " " << s.text.g << " " << s.text.b << " on " << s.field.r << " " << s.field.g
            << " " << s.field.b;

        // The field as drawn: beside the text, at three quarters of the
        // item's width (the centred labels and the short name end before
        // it), halfway down.
        int w = 0, h = 0;
        const std::vector<Rgb> pixels = loadShot(run.shot[i < 3 ? 0 : 1], w, h);
        ASSERT_EQ(w, aspect.width);
        ASSERT_EQ(h, aspect.height);
        const int x = static_cast<int>(s.left + (s.right - s.left) * 0.85f);
        const int y = static_cast<int>((s.top + s.bottom) * 0.5f);
        ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << x << ", " << y;
        const Rgb& p = pixels[static_cast<size_t>(y) * w + x];
        EXPECT_NEAR(p.r, s.field.r * 255.0f, 14.0f) << "at " << x << ", " << y;
        EXPECT_NEAR(p.g, s.field.g * 255.0f, 14.0f) << "at " << x << ", " << y;
        EXPECT_NEAR(p.b, s.field.b * 255.0f, 14.0f) << "at " << x << ", " << y;
    }

    // The panel: on the screen, its light border (0xc8d2e6) in the middle
    // of each edge, within the border's width inside the rectangle.
    ASSERT_TRUE(run.panelFound);
    int w = 0, h = 0;
    const std::vector<Rgb> pixels = loadShot(run.shot[1], w, h);
    EXPECT_GE(run.panelLeft, 0.0f);
    EXPECT_GE(run.panelTop, 0.0f);
    EXPECT_LE(run.panelRight, static_cast<float>(w));
    EXPECT_LE(run.panelBottom, static_cast<float>(h));
    const auto light = [](const Rgb& c) { return c.r > 150 && c.g > 160 && c.b > 180; };
    const auto borderAlong = [&](float x0, float y0, float dx, float dy) {
        for (int k = 0; k < 12; ++k) {
            const int x = static_cast<int>(x0 + dx * k), y = static_cast<int>(y0 + dy * k);
            if (x >= 0 && x < w && y >= 0 && y < h && light(pixels[static_cast<size_t>(y) * w + x])) return true;
        }
        return false;
    };
    const float midX = (run.panelLeft + run.panelRight) * 0.5f, midY = (run.panelTop + run.panelBottom) * 0.5f;
    SCOPED_TRACE(testing::Message() << "panel " << run.panelLeft << ", " << run.panelTop << " to " << run.panelRight
                                    << ", " << run.panelBottom);
    EXPECT_TRUE(borderAlong(run.panelLeft, midY, 1.0f, 0.0f)) << "left edge";
    EXPECT_TRUE(borderAlong(run.panelRight - 1.0f, midY, -1.0f, 0.0f)) << "right edge";
    EXPECT_TRUE(borderAlong(midX, run.panelTop, 0.0f, 1.0f)) << "top edge";
    EXPECT_TRUE(borderAlong(midX, run.panelBottom - 1.0f, 0.0f, -1.0f)) << "bottom edge";
    // Its border is as wide on the right and at the bottom as on the left
    // and at the top: the run of border pixels from each edge inward.
    const auto borderRun = [&](float x0, float y0, float dx, float dy) {
        int run = 0;
        bool started = false;
        for (int k = 0; k < 24; ++k) {
            const int x = static_cast<int>(x0 + dx * k), y = static_cast<int>(y0 + dy * k);
            if (x < 0 || x >= w || y < 0 || y >= h) break;
            const bool isBorder = light(pixels[static_cast<size_t>(y) * w + x]);
            if (isBorder) {
                started = true;
                ++run;
            } else if (started) {
                break;
            }
        }
        return run;
    };
    EXPECT_NEAR(borderRun(run.panelRight - 1.0f, midY, -1.0f, 0.0f), borderRun(run.panelLeft, midY, 1.0f, 0.0f), 2)
        << "right and left border";
    EXPECT_NEAR(borderRun(midX, run.panelBottom - 1.0f, 0.0f, -1.0f), borderRun(midX, run.panelTop, 0.0f, 1.0f), 2)
        << "bottom and top border";
    // Its corners are round, all four: the pixel just inside each corner
    // is not the border (a texture rectangle running past the texture's
    // edge squares the right and bottom ones).
    const auto at = [&](float x, float y) {
        return pixels[static_cast<size_t>(static_cast<int>(y)) * w + static_cast<int>(x)];
    };
    EXPECT_FALSE(light(at(run.panelLeft + 1.0f, run.panelTop + 1.0f))) << "top left corner";
    EXPECT_FALSE(light(at(run.panelRight - 2.0f, run.panelTop + 1.0f))) << "top right corner";
    EXPECT_FALSE(light(at(run.panelLeft + 1.0f, run.panelBottom - 2.0f))) << "bottom left corner";
    EXPECT_FALSE(light(at(run.panelRight - 2.0f, run.panelBottom - 2.0f))) << "bottom right corner";
}

INSTANTIATE_TEST_SUITE_P(Aspects, StartScreenContrast,
                         testing::Values(SAspect{"wide16x9", 640, 360}, SAspect{"wide16x10", 640, 400}),
                         [](const testing::TestParamInfo<SAspect>& info) { return std::string(info.param.name); });

}  // namespace
