// The mesh builder and the navmeshBuild tool.

#include "navTestUtil.h"

#include <fstream>
#include <iterator>

using namespace nav_test;

namespace {

// Tests the mesh builder both directly and through the tool's entry point. The first test hands
// geometry that must be refused straight to navBuildMesh, while the tool tests write their input
// files into a folder named after the running test, such as scratch/navbuild.ToolFailures. runTool
// then calls the tool in this process and returns its exit code and the text it printed, and the
// tests check these along with the output files. The folder's name comes from the running test, so
// it can only be asked for inside a test body.
std::filesystem::path scratchFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::current_path() / "scratch" / (std::string("navbuild.") + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the tool opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives an empty vector, so a missing mesh shows up as a failed
// comparison.
std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ToolRun {
    int         code;
    std::string out, err;
};

// Takes the arguments by value because argv points into these strings. The program name goes in
// first, since an insertion after the pointers were taken could move the strings.
ToolRun runTool(std::vector<std::string> args) {
    args.insert(args.begin(), "navmeshBuild");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ToolRun run;
    run.code = runNavMeshBuildTool(static_cast<int>(argv.size()), argv.data(), out, err);
    // Both streams were written through the same handles, and C requires a reposition between
    // writing and reading, which the rewind provides.
    for (auto [file, text] : {std::pair<FILE*, std::string*>{out, &run.out}, {err, &run.err}}) {
        std::rewind(file);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text->append(buffer, n);
        std::fclose(file);
    }
    return run;
}

// The sample ground with its wall as an OBJ file: quads and a face written
// with texture and normal indices, one negative index.
const char* const kSampleObj =
    "# ground\n"
    "v -20 -20 0\nv 20 -20 0\nv 20 20 0\nv -20 20 0\n"
    "f 1 2 3 4\n"
    "# wall\n"
    "v -0.5 -20 0\nv 0.5 -20 0\nv -0.5 10 0\nv 0.5 10 0\n"
    "v -0.5 -20 3\nv 0.5 -20 3\nv -0.5 10 3\nv 0.5 10 3\n"
    "f 9 10 12 11\nf 5 7 8 6\nf 6/1/1 8/2/1 12/3/1 -3/4/1\nf 5 9 11 7\nf 7 11 12 8\nf 5 6 10 9\n";

}  // namespace

TEST(NavBuild, GeometryThatGivesNoMesh) {
    CNavGeometry facingDown;
    facingDown.vertices = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    // Clockwise seen from above: corners (-5,-5), (5,5), (5,-5) give a normal toward -z.
    facingDown.triangles = {0, 2, 1, 0, 3, 2};
    CNavGeometry brokenIndex = facingDown;
    // Valid indices are 0 to 3, so 4 is the first one past the end. The ground still faces down
    // here, so the expected message also shows that indices are checked before walkable ground.
    brokenIndex.triangles[4] = 4;
    CNavGeometry partTriangle = navSampleGeometry();
    partTriangle.triangles.pop_back();
    CNavMeshSettings hugeTiles = testSettings();
    // 250 is within the 255 limit by itself; the border added to it goes over.
    hugeTiles.tileSizeInVoxels = 250;

    struct Case {
        const char*      name;
        CNavGeometry     geometry;
        CNavMeshSettings settings;
        const char*      message;
    };
    const Case cases[] = {
        {"ground facing down", facingDown, testSettings(), "no walkable ground"},
        {"index past the vertices", brokenIndex, testSettings(), "names vertex 4 of 4"},
        {"a part triangle", partTriangle, testSettings(), "no whole triangles"},
        {"empty", CNavGeometry(), testSettings(), "no whole triangles"},
        {"tile and border beyond a layer", navSampleGeometry(), hugeTiles, "exceed 255 cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavMeshFile mesh;
        std::string error;
        EXPECT_FALSE(navBuildMesh(c.geometry, c.settings, mesh, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(mesh.tiles.empty());
    }
}

TEST(NavBuild, ToolBuildsFromObjAndFromTheSample) {
    const std::filesystem::path dir = scratchFolder();
    writeText(dir / "NavMesh0.txt", formatNavMeshSettings(testSettings()));
    // Twelve vertices are defined, so the -3 in the wall's third face means vertex 10.
    writeText(dir / "sample.obj", kSampleObj);

    ToolRun run = runTool({(dir / "NavMesh0.txt").string(), (dir / "sample.obj").string(),
                           (dir / "fromObj.nmesh").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("fromObj.nmesh: "), std::string::npos) << run.out;

    run = runTool({"--sample", (dir / "NavMesh0.txt").string(), (dir / "sample.nmesh").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    // Equality in bytes also requires the settings to survive being written as text and read back.
    EXPECT_EQ(readBytes(dir / "sample.nmesh"), sampleMeshBytes());

    // The OBJ quads fan into the triangles the sample geometry is made of.
    EXPECT_EQ(readBytes(dir / "fromObj.nmesh"), sampleMeshBytes());
}

TEST(NavBuild, ToolFailures) {
    const std::filesystem::path dir = scratchFolder();
    writeText(dir / "NavMesh0.txt", formatNavMeshSettings(testSettings()));
    writeText(dir / "bad.txt", "cellSize small\n");
    writeText(dir / "badFace.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 4\n");
    const std::string settings = (dir / "NavMesh0.txt").string();
    const std::string out = (dir / "out.nmesh").string();
    struct Case {
        const char*              name;
        std::vector<std::string> args;
        int                      code;
        const char*              message;
    };
    // Code 2 marks wrong usage, 1 a run that failed. The missing settings are paired with a broken
    // OBJ, so "cannot read" shows that the settings are read first.
    const Case cases[] = {
        {"no arguments", {}, 2, "usage: navmeshBuild"},
        {"settings missing", {(dir / "none.txt").string(), (dir / "badFace.obj").string(), out}, 1,
         "cannot read"},
        {"settings broken", {"--sample", (dir / "bad.txt").string(), out}, 1, "\"small\" is not a number"},
        {"face of a missing vertex", {settings, (dir / "badFace.obj").string(), out}, 1,
         "badFace.obj: line 4: a face names a vertex that does not exist"},
        {"output not writable", {"--sample", settings, (dir / "no" / "such" / "out.nmesh").string()}, 1,
         "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Three of the cases name this output, and none may leave a file there.
    EXPECT_FALSE(std::filesystem::exists(out));
}
