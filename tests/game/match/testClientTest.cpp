// The scripted test client runs the program's own start-up and frame loop
// headless and feeds its script's lines in where they are due; its
// checksums are the simulation bench's for the same match.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = fs::path(QUORVEL_BINARY_DIR);

// An exitCode of -1 means that the pipe never opened or the shell did not exit normally, so it
// matches neither the 0 nor the 2 the tests expect.
struct RunResult {
    int         exitCode = -1;
    std::string output;
};

// Runs a command line in a folder, headless, with its own settings folder;
// stopped after four minutes (exit code 124).
RunResult run(const fs::path& folder, const std::string& command) {
    // The two variables are set for this one command only, and 2>&1 puts its error messages into
    // the same pipe as its output. The caller quotes the paths inside the command itself.
    const std::string line = "cd '" + folder.string() + "' && SDL_VIDEODRIVER=dummy XDG_CONFIG_HOME='" +
                             (folder / "xdg").string() + "' timeout 240 " + command + " 2>&1";
    RunResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    // The pipe is read to its end before pclose waits for the child, since a child that had filled
    // the pipe would block. The buffer has no terminating null, so exactly n bytes are appended.
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: on Linux an exit with 2 arrives as 0x200 and
    // has to be unpacked.
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// The programs placed in "<folder>/bin" with the shipped packs beside them,
// so that their replays go to the folder's own debug folder.
fs::path placePrograms(const fs::path& folder) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    fs::create_directories(folder / "xdg");
    for (const char* name : {"testClient", "simBench", "varnBase.tpk", "varn.tpk"}) {
        // With an error_code a failed link, such as one across file systems, does not throw but
        // falls through to the copy. A hard link has a path of its own in bin, while a symbolic
        // link could resolve back to the build folder.
        std::error_code ec;
        fs::create_hard_link(kBuild / name, bin / name, ec);
        if (ec) fs::copy_file(kBuild / name, bin / name, fs::copy_options::overwrite_existing);
    }
    return bin;
}

// Call it only from a running test, as current_test_info is null outside one. The path is
// absolute, so it still holds after run has changed folder, and it is emptied at the start, so a
// test's files stay behind for a look after a failure.
fs::path testFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = fs::current_path() / "scratch" / "testClient" / info->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A file that cannot be opened gives an empty list, which the callers' checks on size or position
// then report.
std::vector<std::string> lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The whole line must match; the first match counts, and -1 means there is none.
int indexOf(const std::vector<std::string>& list, const std::string& line) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == line) return static_cast<int>(i);
    return -1;
}

TEST(TestClient, RunsTheScriptWhereItsLinesAreDueAndItsChecksumsAreTheBenchs) {
    const fs::path folder = testFolder();
    const fs::path bin = placePrograms(folder);
    // The script's exit line, the expected number of checksums and the bench's run all use this
    // count. It has to stay above 60 for the lines due at 60 to run.
    constexpr int kTicks = 240;
    {
        // The block closes the stream, so the whole script is on disk before the client starts.
        std::ofstream script(folder / "arena.script");
        script << "// the arena, played by its computer players for a while\n"
               << "checksums " << (folder / "client.sums").string() << "\n"
               << "trace " << (folder / "client.trace").string() << "\n"
               << "pace " << (folder / "client.pace").string() << "\n"
               << "data sym set ScriptData 1\n"
               << "data loadmap ArenaAI.lvl nowait\n"
               << "tick 60 sym set ScriptTick 60\n"
               << "frame 60 sym set ScriptFrame 60\n"
               << "tick " << kTicks << " exit\n";
    }
    const RunResult client = run(folder, "'" + (bin / "testClient").string() + "' '" +
                                             (folder / "arena.script").string() + "' /nosound");
    ASSERT_EQ(client.exitCode, 0) << client.output;

    const std::vector<std::string> trace = lines(folder / "client.trace");
    const int loaded = indexOf(trace, "loaded");
    const int tick = indexOf(trace, "tick 60 sym set ScriptTick 60");
    const int frame = indexOf(trace, "frame 60 sym set ScriptFrame 60");
    std::string all;
    for (const std::string& line : trace) all += line + "\n";
    // With loaded at 0 or more, the comparisons below also prove that the other lines are there: a
    // missing one is -1 and fails.
    ASSERT_GE(loaded, 0) << all;
    EXPECT_GT(tick, loaded) << all;
    EXPECT_GT(frame, tick) << "the frame line runs after its tick\n" << all;
    // The data line runs once the data is in, before the match runs.
    int data = -1;
    // Only the end of a trace line is compared, and something must stand before it: a 25-character
    // line is compared from position 5, as this text has 20. The last match wins.
    const std::string dataLine = "sym set ScriptData 1";
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i].size() > dataLine.size() &&
            trace[i].compare(trace[i].size() - dataLine.size(), dataLine.size(), dataLine) == 0)
            data = static_cast<int>(i);
    EXPECT_GT(data, loaded) << all;
    EXPECT_LT(data, tick) << all;

    const std::vector<std::string> sums = lines(folder / "client.sums");
    ASSERT_EQ(sums.size(), static_cast<size_t>(kTicks));
    // The pace: the match's ticks, the seconds they took, the frames drawn,
    // the seconds inside the ticks (a part of the whole).
    unsigned paceTicks = 0, paceFrames = 0;
    // If the line has only three fields, the fourth read leaves this -1 untouched and the check
    // for more than 0 fails.
    double paceSeconds = 0.0, paceInTicks = -1.0;
    const std::vector<std::string> pace = lines(folder / "client.pace");
    ASSERT_EQ(pace.size(), 1u);
    std::istringstream(pace[0]) >> paceTicks >> paceSeconds >> paceFrames >> paceInTicks;
    EXPECT_EQ(paceTicks, static_cast<unsigned>(kTicks));
    EXPECT_GT(paceSeconds, 0.0);
    EXPECT_GT(paceFrames, 0u);
    EXPECT_GT(paceInTicks, 0.0);
    EXPECT_LE(paceInTicks, paceSeconds);

    const RunResult bench = run(folder, "'" + (bin / "simBench").string() + "' --map ArenaAI.lvl --options nowait --ticks " +
                                            std::to_string(kTicks) + " --out '" + (folder / "bench.sums").string() + "'");
    ASSERT_EQ(bench.exitCode, 0) << bench.output;
    // This compares length, order and content; the size check on sums above rules out two empty
    // lists passing as equal.
    EXPECT_EQ(sums, lines(folder / "bench.sums"));
}

TEST(TestClient, RefusesAScriptItCannotRead) {
    const fs::path folder = testFolder();
    const fs::path bin = placePrograms(folder);
    struct Case {
        const char* name;
        const char* script;   // null: no script file at all
    };
    // Each script has one thing to refuse: in the second case the data line has a form the other
    // test runs, so only the play line is at fault.
    const Case cases[] = {
        {"no script", nullptr},
        {"an unknown line", "data sym set X 1\nplay ArenaAI.lvl\n"},
        {"a tick that is no number", "tick soon exit\n"},
        {"a tick line without a line", "tick 5\n"},
        {"tick 0", "tick 0 exit\n"},
        {"a then line without a watch line above it", "then exit\n"},
        {"a debug log that is not on", "debuglog off\n"},
        {"a frame rate of 0", "framerate 0\n"},
        {"a frame rate above 1000", "framerate 1001\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "bad.script";
        // All cases share this path, so the old script is removed first; the case without a file
        // then works at any place in the table.
        fs::remove(path);
        if (c.script != nullptr) std::ofstream(path) << c.script;
        const RunResult result = run(folder, "'" + (bin / "testClient").string() + "' '" + path.string() + "'");
        // The client's refusal is told apart from a run stopped by the timeout (124) and from one
        // that gave no exit code (-1).
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_NE(result.output.find("testClient:"), std::string::npos) << result.output;
    }
}

}  // namespace
