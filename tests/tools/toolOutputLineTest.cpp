// Every tool that writes files says so: a run that succeeds prints exactly
// one line on standard output, naming each file it wrote, and the files are
// there. The built programs run as children in a scratch folder, in the
// order of the table (later rows use what earlier ones wrote).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoChildProcess.h"
#include "tests/support/peerHarness.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;

struct ToolRunCase {
    const char*              name;
    std::vector<std::string> argv;      // "=tool" a built program, "@" the scratch folder, "$" the source tree
    std::vector<std::string> written;   // files the run writes, "@"-relative; each is named in the line
};

// The symbol listing symfile reads from standard input, fed by the shell.
const char* const kListingShell = "printf '0000000000001000 T main\\n0000000000001040 t helper\\n' | \"$0\" \"$1\"";

const ToolRunCase kRuns[] = {
    {"makepatch", {"=makepatch", "@/out.patch", "@/patch.txt"}, {"@/out.patch"}},
    {"patchsign keygen", {"=patchsign", "keygen", "@/private.pem", "@/public.pem"}, {"@/private.pem", "@/public.pem"}},
    {"patchsign sign", {"=patchsign", "sign", "@/private.pem", "@/out.patch", "@/v"}, {"@/out.patch.sig", "@/v.sig"}},
    {"appendoverlay", {"=appendoverlay", "@/v", "@/out.patch", "@/overlaid"}, {"@/overlaid"}},
    {"testCa", {"=testCa", "@/ca"}, {"@/ca/testCa.pem", "@/ca/server.pem", "@/ca/server.key"}},
    {"mathsGolden", {"=mathsGolden", "@/golden.txt"}, {"@/golden.txt"}},
    {"shaderContainer", {"=shaderContainer", "fs", "$/data/shaders/glslSrc/fs_blur.glsl", "@/fs_blur.bin"},
     {"@/fs_blur.bin"}},
    {"stringTables", {"=stringTables", "@/table.txt", "@/table16.txt"}, {"@/table16.txt"}},
    {"stringTables /decode", {"=stringTables", "/decode", "@/table16.txt", "@/table8.txt"}, {"@/table8.txt"}},
    {"symfile", {"/bin/sh", "-c", kListingShell, "=symfile", "@/quorvel.sym"}, {"@/quorvel.sym"}},
    {"tpkpack create", {"=tpkpack", "create", "@/small.tpk", "@/ca"}, {"@/small.tpk"}},
    {"amfWrite", {"=amfWrite", "$/data/modelSrc/meshes/square1m.amfdesc", "@/square.amf"}, {"@/square.amf"}},
    {"aafWrite", {"=aafWrite", "$/data/modelSrc/effects/LocationMarkerSpin.aafdesc", "@/spin.aaf"}, {"@/spin.aaf"}},
    {"colmeshWrite", {"=colmeshWrite", "$/data/modelSrc/arena/ArenaCliffs.coldesc", "@/cliffs.col"},
     {"@/cliffs.col"}},
};

std::string expand(const std::string& word, const std::string& scratch) {
    if (word.compare(0, 1, "=") == 0) return peer_harness::builtProgram(word.c_str() + 1);
    if (word.compare(0, 1, "@") == 0) return scratch + word.substr(1);
    if (word.compare(0, 1, "$") == 0) return std::string(QUORVEL_SOURCE_DIR) + word.substr(1);
    return word;
}

TEST(ToolOutput, EachWriterPrintsOneLineNamingWhatItWrote) {
    const std::string scratch = test_packs::scratchFolder();
    test_packs::writeFile(scratch + "/v", test_packs::bytesOf("2\n"));
    test_packs::writeFile(scratch + "/patch.txt", test_packs::bytesOf("write .version v\n"));
    test_packs::writeFile(scratch + "/table.txt", test_packs::bytesOf("Greeting\t][\tHello\t][\tHallo\n"));
    for (const ToolRunCase& c : kRuns) {
        SCOPED_TRACE(c.name);
        SChildOptions options;
        for (const std::string& word : c.argv) options.argv.push_back(expand(word, scratch));
        options.workingFolder = scratch;
        options.errorFile = scratch + "/tool.err";
        CChildProcess tool;
        std::string why;
        ASSERT_TRUE(tool.Start(options, &why)) << why;
        ASSERT_TRUE(tool.Wait(60000));
        EXPECT_EQ(tool.ExitCode(), 0) << peer_harness::fileText(options.errorFile);
        const std::vector<std::string> lines = peer_harness::textLines(tool.Output());
        if (lines.size() != 1) {
            ADD_FAILURE() << "printed " << lines.size() << " lines:\n" << tool.Output();
            continue;
        }
        for (const std::string& file : c.written) {
            const std::string path = expand(file, scratch);
            EXPECT_TRUE(fs::exists(path)) << path;
            const std::string leaf = fs::path(path).filename().string();
            EXPECT_NE(lines[0].find(leaf), std::string::npos) << lines[0] << " does not name " << leaf;
        }
    }
}

}  // namespace
