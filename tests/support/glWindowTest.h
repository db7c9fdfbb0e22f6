#pragma once
// The shared set-up of the OpenGL screenshot tests: a desktop window on the
// private X server (privateDisplay.h), the base pack, and the graphics
// front end on the OpenGL render layer in that window.
//
// A case's SetUp opens the display first (`OpenDisplay`: the private server,
// SDL's video driver unset while the case runs, a scratch folder that also
// holds Mesa's shader cache) and skips with the reason it answers when no
// display or no built base pack is there. It then mounts what it needs (the
// base pack from `BasePack`, after members of its own that must win) and,
// for the front end, calls `StartFrontEndOnGl`: the front end's start (its
// layouts and shader folder; on the null layer, there being no game window),
// then the OpenGL layer in a window of the given size in its place, with the
// uniforms, shaders, programs and materials the null start made made again
// for it, and the screen size. TearDown stops it (`StopFrontEnd`: caches,
// the front end, the layer, the window, the packs) and closes the display
// (`CloseDisplay`: the scratch folder removed, the video driver restored).
// Every step is safe after a skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "tests/support/privateDisplay.h"

class CGlWindowTest : public testing::Test {
protected:
    static std::filesystem::path BasePack() {
        return std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
    }

    // "" when the case can run, else why it skips.
    std::string OpenDisplay(const std::string& scratchPrefix) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        driver_ = driver != nullptr ? driver : "";
        if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
        if (!osDisplayAvailable()) return "no display (install xvfb to run the OpenGL tests)";
        if (!std::filesystem::exists(BasePack())) return "base pack not built: " + BasePack().string();
        scratch_ = std::filesystem::temp_directory_path() /
                   (scratchPrefix + std::to_string(getpid()) + "_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(scratch_);
        setenv("MESA_SHADER_CACHE_DIR", (scratch_ / "mesa").c_str(), 1);
        return "";
    }

    void StartFrontEndOnGl(int width, int height) {
        resetGraphicsForTest();
        initGraphics();
        renderer::shutdown();
        std::string error;
        window_ = osCreateWindow("Quorvel", OsRect{0, 0, width, height}, false, error);
        ASSERT_TRUE(window_) << error;
        ASSERT_TRUE(renderer::init(renderer::BackEnd::openGl, nullptr, nullptr, window_.get()));
        ASSERT_TRUE(renderer::reset(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0));
        forgetShaders();
        createShaderUniforms();
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        clearTextureCache();
        setScreenSize(width, height);
    }

    void StopFrontEnd() {
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        clearTextureCache();
        resetGraphicsForTest();
        renderer::shutdown();
        window_.reset();
        unmountAllPacks();
    }

    void CloseDisplay() {
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
    }

    std::filesystem::path      scratch_;
    std::unique_ptr<COsWindow> window_;
    std::string                driver_;
};
