#pragma once
// A private X server for the tests that open desktop windows.
//
// When the Xvfb server is installed, the first call of `privateDisplay` in
// a test program starts one (screen 1280 x 1024 x 24, no TCP), on a display
// number of its own choosing, and points DISPLAY at it, so no window
// appears on a developer's desktop and no window manager moves anything.
// It is stopped when the test program ends. Without Xvfb the tests use
// DISPLAY when there is one and skip otherwise. A test that drives
// programs of their own through their desktops gives each a server of its
// own (`CPrivateServer`). Each test process has its
// own server and settings folder, so window tests run side by side
// (tests/CMakeLists.txt).

#include <gtest/gtest.h>

#include "tests/support/xvfbServer.h"

namespace test_display {

class XvfbEnvironment : public testing::Environment {
public:
    void TearDown() override { stopXvfb(); }
};

inline testing::Environment* const g_xvfbEnvironment = testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace test_display

// 1: a private server runs, 0: none (use DISPLAY when there is one).
inline int privateDisplay() {
    static const int started = test_display::startXvfb() ? 1 : 0;
    return started;
}

// A private server of its own for a program in another process (two
// programs driven through their desktops each need one): DISPLAY is left as
// it is; the server ends with the object, or with the test program.
class CPrivateServer {
public:
    CPrivateServer() = default;
    ~CPrivateServer() { Stop(); }
    CPrivateServer(const CPrivateServer&) = delete;
    CPrivateServer& operator=(const CPrivateServer&) = delete;

    bool Start() {
        if (pid_ == 0) pid_ = test_display::launchXvfb("-noreset", name_);
        return pid_ != 0;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    std::string Display() const { return name_; }   // ":<n>"

private:
    pid_t       pid_ = 0;
    std::string name_;
};
