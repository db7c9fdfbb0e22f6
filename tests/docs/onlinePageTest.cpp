// The first section of docs/online.md works as written.
//
// The section's commands are its code blocks (lines indented by four
// blanks; a line ending in '\' goes on in the next). They run in order,
// from the source tree, with these changes only:
//   - "/tmp/" becomes the test's scratch folder, so nothing leaves it;
//   - "build/" (also "./build/") becomes the build folder;
//   - a server (lockstepRelay, mockBackend, httpFileServer) gets port 0 for
//     each "--port" and "--connection-port", so runs side by side never
//     collide; the ports it then prints ("connection <n>", "listening <n>")
//     replace the page's numbers in every later command and file;
//   - the game itself ("[NAME=value ...] build/quorvel <options>") runs as
//     the scripted test client with the same environment and options, in
//     a scratch folder of its own, and ends once the game data is in.
// Build commands ("cmake", "./scripts/...") are skipped: the suite's build
// made the programs. "cat > <file> <<'EOF'" writes the lines up to "EOF".
// Every other command must end with exit code 0 and print one line; every
// server must print its ports; the game must sign in with the settings
// file (its data loads only after the log-in is accepted) and end with 0.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoChildProcess.h"
#include "tests/support/peerHarness.h"

namespace {

namespace fs = std::filesystem;
using namespace peer_harness;

std::string readPage(const char* page) {
    return fileText(fs::path(QUORVEL_SOURCE_DIR) / page);
}

// The lines of the first "## " section's code blocks, continuations joined.
std::vector<std::string> firstSectionCommands(const std::string& page) {
    std::vector<std::string> out;
    bool inSection = false;
    std::string pending;
    for (const std::string& line : textLines(page)) {
        if (line.compare(0, 3, "## ") == 0) {
            if (inSection) break;
            inSection = true;
            continue;
        }
        if (!inSection || line.compare(0, 4, "    ") != 0) continue;
        std::string text = line.substr(4);
        const bool goesOn = !text.empty() && text.back() == '\\';
        if (goesOn) text.pop_back();
        pending += text;
        if (goesOn) continue;
        out.push_back(pending);
        pending.clear();
    }
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// The numbers after "<head> " in the whole lines of a server's output.
std::vector<std::string> printedPorts(const std::string& output, const std::string& head) {
    std::vector<std::string> ports;
    for (const std::string& line : textLines(output))
        if (startsWith(line, head + " ")) ports.push_back(line.substr(head.size() + 1));
    return ports;
}

struct SPageRun {
    fs::path                                  scratch;
    std::map<std::string, std::string>        ports;       // the page's number -> the server's
    std::vector<std::unique_ptr<CPeerProcess>> servers;

    // The text with the scratch folder for "/tmp/" and the servers' ports
    // for the page's (whole numbers only).
    std::string Local(std::string text) const {
        replaceAll(text, "/tmp/", scratch.string() + "/");
        std::string out;
        for (size_t at = 0; at < text.size();) {
            if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
                out += text[at++];
                continue;
            }
            size_t end = at;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            const auto port = ports.find(text.substr(at, end - at));
            out += port != ports.end() ? port->second : text.substr(at, end - at);
            at = end;
        }
        return out;
    }
    // An argument: as Local, and a path of the source tree made whole.
    std::string Arg(const std::string& word) const {
        const std::string arg = Local(word);
        const fs::path inTree = fs::path(QUORVEL_SOURCE_DIR) / arg;
        return !arg.empty() && arg[0] != '/' && arg.find('/') != std::string::npos && fs::exists(inTree)
                   ? inTree.string()
                   : arg;
    }
    std::string Program(const std::string& word) const {
        std::string w = startsWith(word, "./") ? word.substr(2) : word;
        return startsWith(w, "build/") ? builtProgram(w.c_str() + 6) : w;
    }
};

bool isServer(const std::string& program) {
    for (const char* name : {"lockstepRelay", "mockBackend", "httpFileServer"})
        if (fs::path(program).filename() == name) return true;
    return false;
}

TEST(DocPages, OnlineFirstSectionStartsTheServersAndSignsIn) {
    const std::vector<std::string> lines = firstSectionCommands(readPage("docs/online.md"));
    ASSERT_FALSE(lines.empty()) << "docs/online.md has no commands in its first section";

    SPageRun run;
    run.scratch = testScratch();
    bool signedIn = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0] == "cmake" || startsWith(w[0], "./scripts/") || startsWith(w[0], "scripts/"))
            continue;
        if (w[0] == "cat" && w.size() == 4 && w[1] == ">" && (w[3] == "<<'EOF'" || w[3] == "<<EOF")) {
            std::string text;
            for (++i; i < lines.size() && lines[i] != "EOF"; ++i) text += lines[i] + "\n";
            ASSERT_LT(i, lines.size()) << "no EOF line";
            const fs::path file = run.Local(w[2]);
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << run.Local(text);
            continue;
        }
        std::vector<std::string> environment;
        while (!w.empty() && w[0].find('=') != std::string::npos && w[0].find('/') > w[0].find('=')) {
            environment.push_back(run.Local(w[0]));
            w.erase(w.begin());
        }
        ASSERT_FALSE(w.empty());
        const std::string program = run.Program(w[0]);
        ProcessArgv argv{program};

        if (fs::path(program).filename() == "quorvel") {
            // The game: the scripted client with the page's options, done
            // once the data has loaded after the log-in.
            const fs::path folder = run.scratch / "game";
            const fs::path bin = placeClient(folder);
            std::ofstream(folder / "page.script", std::ios::binary)
                << "trace " << (folder / "trace.txt").string() << "\n"
                << "data exit\n";
            SDriverOptions options;
            options.scratch = folder;
            options.argv = {(bin / "testClient").string(), (folder / "page.script").string(), "/nosound"};
            for (size_t k = 1; k < w.size(); ++k) options.argv.push_back(run.Arg(w[k]));
            options.environment = environment;
            options.timeoutMs = 120000;
            const SDriverResult result = runClientDriver(options);
            EXPECT_EQ(result.exitCode, 0) << result.errors;
            const std::vector<std::string> trace = textLines(fileText(folder / "trace.txt"));
            EXPECT_TRUE(!trace.empty() && trace[0] == "loaded")
                << "the game data never loaded: the log-in with the page's settings was not accepted\n"
                << result.errors;
            signedIn = true;
            continue;
        }

        const bool server = isServer(program);
        std::vector<std::pair<std::string, std::string>> asked;   // (option, the page's port)
        for (size_t k = 1; k < w.size(); ++k) {
            std::string arg = run.Arg(w[k]);
            if (server && (w[k - 1] == "--port" || w[k - 1] == "--connection-port")) {
                asked.emplace_back(w[k - 1], arg);
                arg = "0";
            }
            argv.push_back(arg);
        }
        if (server) {
            size_t listening = 0;
            for (const auto& a : asked) listening += a.first == "--port" ? 1 : 0;
            auto peer = std::make_unique<CPeerProcess>();
            std::string why;
            ASSERT_TRUE(peer->Start(argv, listening == 0 ? 1 : listening, &why, 20000)) << why;
            const std::vector<std::string> served = printedPorts(peer->Output(), "listening");
            const std::vector<std::string> connections = printedPorts(peer->Output(), "connection");
            size_t l = 0, c = 0;
            for (const auto& a : asked) {
                const std::vector<std::string>& from = a.first == "--port" ? served : connections;
                size_t& at = a.first == "--port" ? l : c;
                ASSERT_LT(at, from.size()) << "no printed port for " << a.first << " " << a.second << "\n"
                                           << peer->Output();
                run.ports[a.second] = from[at++];
            }
            run.servers.push_back(std::move(peer));
            continue;
        }
        SChildOptions options;
        options.argv = argv;
        options.workingFolder = QUORVEL_SOURCE_DIR;
        options.errorFile = (run.scratch / "command.err").string();
        CChildProcess tool;
        std::string why;
        ASSERT_TRUE(tool.Start(options, &why)) << why;
        ASSERT_TRUE(tool.Wait(60000));
        EXPECT_EQ(tool.ExitCode(), 0) << fileText(options.errorFile);
        EXPECT_EQ(textLines(tool.Output()).size(), 1u) << tool.Output();
    }
    EXPECT_TRUE(signedIn) << "the first section never starts the game";
    for (const auto& server : run.servers) {
        std::string why;
        EXPECT_TRUE(server->Stop(5000, &why)) << why;
    }
}

}  // namespace
