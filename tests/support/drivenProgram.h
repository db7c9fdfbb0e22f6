#pragma once
// The game program, run as a player runs it, in a process of its own and
// driven only through its window: a private X server of its own
// (privateDisplay.h), the pointer and the keys of that desktop
// (desktopInput.h), and what the screen shows read back from the program's
// drawn-menu report (TavoEngine/menus/tavoDrawnReport.h, the file the
// environment variable "QUORVEL_DRAWN_REPORT" names).
//
//   CDrivenProgram p;
//   p.Start(folder, settingsText, {"/res", "960", "540"});
//   p.Click("HomeRooms");               // waits until the item is drawn
//   p.WaitFor("the lobby", [](const SDrawnReport& r) { return r.HasItem("SessionStart"); });
//
// Every wait watches the report (a frame count that goes on shows the
// program is alive); none sleeps a fixed time to let something happen. A
// click waits until the item has been drawn in two reports in a row at the
// same place, moves the pointer there, waits for the program to draw a
// frame with it there, then presses and lets go. A wait that runs out, or
// a program that ends, fails the running test with what the screen last
// showed.
//
// The program's folder, settings, user data, shader cache and report all
// lie in the folder it is started in; its standard output is read as it
// comes (so it never blocks on a full pipe) and kept, its standard error
// goes to "<folder>/program.err".

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoChildProcess.h"
#include "tests/support/desktopInput.h"
#include "tests/support/peerHarness.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/testTimeScale.h"

namespace driven_program {

namespace fs = std::filesystem;

struct SDrawnItem {
    std::string name;
    int         left = 0, top = 0, right = 0, bottom = 0;
};

struct SDrawnText {
    std::string item;
    int         x = 0, y = 0;
    std::string text;
};

struct SDrawnReport {
    unsigned                 frame = 0;
    std::string              focus;
    bool                     input = false;   // the menus take presses
    std::vector<SDrawnItem>  items;
    std::vector<SDrawnText>  texts;

    const SDrawnItem* Item(const std::string& name) const {
        for (const SDrawnItem& i : items)
            if (i.name == name) return &i;
        return nullptr;
    }
    bool HasItem(const std::string& name) const { return Item(name) != nullptr; }
    // The texts an item drew, joined by '|'.
    std::string TextOf(const std::string& item) const {
        std::string out;
        for (const SDrawnText& t : texts)
            if (t.item == item) out += (out.empty() ? "" : "|") + t.text;
        return out;
    }
    bool Shows(const std::string& text) const {
        for (const SDrawnText& t : texts)
            if (t.text.find(text) != std::string::npos) return true;
        return false;
    }
    std::string Dump() const {
        std::string out = "frame " + std::to_string(frame) + ", focus " + focus + (input ? "" : ", no input") + "\n";
        for (const SDrawnItem& i : items)
            out += "  item " + i.name + " " + std::to_string(i.left) + "," + std::to_string(i.top) + "\n";
        for (const SDrawnText& t : texts) out += "  text " + t.item + ": " + t.text + "\n";
        return out;
    }
};

inline bool parseDrawnReport(const std::string& text, SDrawnReport& out) {
    out = SDrawnReport();
    std::istringstream in(text);
    std::string line;
    bool framed = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "frame") {
            words >> out.frame;
            framed = true;
        } else if (kind == "focus") {
            words >> out.focus;
        } else if (kind == "input") {
            int on = 0;
            words >> on;
            out.input = on != 0;
        } else if (kind == "item") {
            SDrawnItem i;
            words >> i.name >> i.left >> i.top >> i.right >> i.bottom;
            out.items.push_back(i);
        } else if (kind == "text") {
            SDrawnText t;
            words >> t.item >> t.x >> t.y;
            std::getline(words, t.text);
            if (!t.text.empty() && t.text[0] == ' ') t.text.erase(0, 1);
            out.texts.push_back(t);
        }
    }
    return framed;
}

using ReportTest = std::function<bool(const SDrawnReport&)>;

class CDrivenProgram {
public:
    explicit CDrivenProgram(std::string name) : name_(std::move(name)) {}
    CDrivenProgram(const CDrivenProgram&) = delete;
    CDrivenProgram& operator=(const CDrivenProgram&) = delete;

    // Places the program and its packs in "<folder>/bin" and starts it with
    // the network settings text and the options (a window of its own on a
    // private server). False, with the test failed, when anything of that
    // cannot be had.
    bool Start(const fs::path& folder, const std::string& settings, const std::vector<std::string>& options) {
        folder_ = folder;
        report_ = folder / "drawn.txt";
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "work");
        std::ofstream(folder / "quorvelNet.txt", std::ios::binary) << settings;
        if (!server_.Start()) {
            ADD_FAILURE() << name_ << ": no private X server";
            return false;
        }
        const fs::path bin = peer_harness::placeClient(folder);
        SChildOptions child;
        child.argv = {(bin / "quorvel").string()};
        child.argv.insert(child.argv.end(), options.begin(), options.end());
        child.workingFolder = (folder / "work").string();
        child.errorFile = (folder / "program.err").string();
        child.environment = {
            "DISPLAY=" + server_.Display(),
            "SDL_VIDEODRIVER=x11",
            "SDL_AUDIODRIVER=dummy",
            "XDG_CONFIG_HOME=" + (folder / "config").string(),
            "XDG_DATA_HOME=" + (folder / "data").string(),
            "QUORVEL_SETTINGS=" + (folder / "quorvelNet.txt").string(),
            "QUORVEL_DRAWN_REPORT=" + report_.string(),
            "MESA_SHADER_CACHE_DIR=" + (folder / "mesa").string(),
        };
        std::string why;
        if (!program_.Start(child, &why)) {
            ADD_FAILURE() << name_ << ": the program did not start: " << why;
            return false;
        }
        if (!desktop_.Open(server_.Display())) {
            ADD_FAILURE() << name_ << ": " << desktop_.Why();
            return false;
        }
        // The window, shown and drawing; the keyboard goes to it as a window
        // manager would give it.
        if (!WaitFor("its window", [this](const SDrawnReport& r) { return r.frame > 0 && desktop_.FindWindow(); }))
            return false;
        desktop_.FocusWindow();
        return true;
    }

    // Reads reports until the test passes; false when the program ended.
    bool Poll(const ReportTest& test) {
        for (;;) {
            program_.ReadOutput(output_, 20);
            if (Read() && test(last_)) return true;
            if (!program_.Running()) return false;
        }
    }

    // Waits until the report passes the test; false (the test failed with
    // the last report) when the time runs out or the program ended.
    bool WaitFor(const std::string& what, const ReportTest& test, int seconds = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(test_time::scaledSeconds(seconds));
        for (;;) {
            program_.ReadOutput(output_, 20);
            if (Read() && test(last_)) return true;
            if (!program_.Running()) {
                ADD_FAILURE() << name_ << " ended (exit code " << program_.ExitCode() << ") while waiting for " << what
                              << "\nlast drawn:\n" << last_.Dump() << "errors:\n" << ErrorTail();
                return false;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << name_ << " never showed " << what << "\nlast drawn:\n" << last_.Dump();
                return false;
            }
        }
    }

    bool WaitForItem(const std::string& item, int seconds = 120) {
        return WaitFor("the item " + item, [&item](const SDrawnReport& r) { return r.HasItem(item); }, seconds);
    }
    bool WaitForText(const std::string& item, const std::string& text, int seconds = 120) {
        return WaitFor(item + " showing \"" + text + "\"", [&](const SDrawnReport& r) {
            return r.TextOf(item).find(text) != std::string::npos;
        }, seconds);
    }

    // Waits for a frame drawn after the present one (the program has seen
    // what was done before the call).
    bool NextFrames(int frames = 2) {
        const unsigned from = last_.frame;
        return WaitFor("a new frame", [from, frames](const SDrawnReport& r) {
            return r.frame >= from + static_cast<unsigned>(frames) || r.frame < from;
        });
    }

    // A click in the middle of the item, once it stands still (the same
    // place in two frames) and the menus take presses.
    bool Click(const std::string& item) { return PointerClick(item, false) && NextFrames(1); }

    // A click that ends the program (Quit): it may end while the button is
    // down, and nothing is drawn after it.
    bool ClickToEnd(const std::string& item) { return PointerClick(item, true); }

    bool PointerClick(const std::string& item, bool mayEnd) {
        SDrawnItem at;
        unsigned seenFrame = 0;
        bool seen = false;
        auto still = [&](const SDrawnReport& r) {
            const SDrawnItem* i = r.Item(item);
            const bool same = i != nullptr && seen && i->left == at.left && i->top == at.top &&
                              i->right == at.right && i->bottom == at.bottom;
            if (!same) {
                seen = i != nullptr;
                if (seen) at = *i;
                seenFrame = r.frame;
                return false;
            }
            return r.frame != seenFrame && r.input;
        };
        if (!WaitFor("the item " + item + " standing still", still)) return false;
        const int x = (at.left + at.right) / 2, y = (at.top + at.bottom) / 2;
        if (!desktop_.MoveTo(x, y) || !NextFrames()) return false;
        if (!WaitFor("the menus taking presses", [](const SDrawnReport& r) { return r.input; })) return false;
        if (!desktop_.Button(1, true)) return false;
        if (mayEnd) {
            const unsigned from = last_.frame;
            if (Poll([from](const SDrawnReport& r) { return r.frame > from; })) desktop_.Button(1, false);
            return true;
        }
        return NextFrames(1) && desktop_.Button(1, false);
    }

    // A click on the item that should lead to what the test sees; a click
    // the program did not take (the item still there, nothing else) is
    // made again, up to three times.
    bool ClickFor(const std::string& item, const std::string& what, const ReportTest& test) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!Click(item)) return false;
            bool gone = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(test_time::scaledSeconds(15));
            if (Poll([&](const SDrawnReport& r) {
                    gone = !r.HasItem(item);
                    return test(r) || std::chrono::steady_clock::now() >= deadline;
                }) && test(last_))
                return true;
            if (gone) break;   // the click was taken; what it leads to is still coming
        }
        return WaitFor(what, test);
    }

    // A key pressed and let go (its X name: "Return", "Tab", "1").
    bool Press(const char* key) {
        if (!desktop_.Key(key, true) || !NextFrames(1)) return false;
        return desktop_.Key(key, false) && NextFrames(1);
    }

    // Clicks the text field, empties it (End, then BackSpace once for each
    // character it shows and a few more) and types the text. False, with
    // the test failed, when the field does not come out empty.
    bool TypeInto(const std::string& item, const std::string& text) {
        if (!Click(item) || !Press("End")) return false;
        const size_t shown = FieldText(last_, item).size();
        for (size_t i = 0; i < shown + 3; ++i)
            if (!Press("BackSpace")) return false;
        if (!WaitFor(item + " empty", [this, &item](const SDrawnReport& r) { return FieldText(r, item).empty(); }, 10))
            return false;
        return desktop_.Type(text) && NextFrames();
    }

    // Waits for the program's own end; its exit code (-1 when it had to be
    // killed, with the test failed).
    int WaitForExit(int seconds = 60) {
        if (!program_.Wait(test_time::scaledSeconds(seconds) * 1000)) {
            ADD_FAILURE() << name_ << " did not end by itself; killed";
            program_.Kill();
            program_.Wait(10000);
            return -1;
        }
        return program_.ExitCode();
    }

    const SDrawnReport& Last() const { return last_; }
    const std::string&  Output() const { return output_; }
    std::string ErrorTail() const {
        const std::string errors = peer_harness::fileText(folder_ / "program.err");
        return errors.size() > 4000 ? errors.substr(errors.size() - 4000) : errors;
    }

private:
    // What a text field shows, without the caret a focused field draws
    // after its text every other half second.
    static std::string FieldText(const SDrawnReport& r, const std::string& item) {
        std::string text = r.TextOf(item);
        if (!text.empty() && text.back() == '_') text.pop_back();
        return text;
    }

    bool Read() {
        std::ifstream in(report_, std::ios::binary);
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        SDrawnReport next;
        if (!parseDrawnReport(text.str(), next)) return false;
        last_ = next;
        return true;
    }

    std::string    name_;
    fs::path       folder_;
    fs::path       report_;
    CPrivateServer server_;
    desktop_input::CDesktop desktop_;
    CChildProcess  program_;
    std::string    output_;
    SDrawnReport   last_;
};

}  // namespace driven_program
