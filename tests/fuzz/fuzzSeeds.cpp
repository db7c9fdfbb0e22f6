// fuzzSeeds <folder> [<mesh file>...]
//
// Writes the seed inputs that the data tree has no files for, made with
// the program's own writers: collision meshes, sample maps, a symbol file,
// a recorded replay and its information file, player command records and
// messages, and console lines from peers; and, for each navigation mesh
// file given (the build's meshes of the shipped map), the same mesh in the
// plain-grid form of the navigation target (tests/fuzz/fuzzWorld.cpp).
// Each seed lands in <folder>/<reader>/.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "TavoEngine/platform/tavoSymbolFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/world/tavoCollisionMesh.h"
#include "TavoEngine/world/tavoNavMeshFile.h"
#include "TavoEngine/world/tavoSampleMap.h"
#include "game/match/playerCommand.h"
#include "game/match/replayInfo.h"
#include "game/match/replayStream.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tools/patchMaker/patchMaker.h"

namespace fs = std::filesystem;

namespace {

// Absolute path of the output folder. main() sets it before the first writer runs, and seed()
// reads it on each call, so no writer may run before that assignment.
std::string g_out;

// Creates the reader's folder on demand, so a new reader needs no other set-up. The stream opens
// the file truncated: a second seed with the same reader and name replaces the first, so names
// have to differ within one reader.
void seed(const char* reader, const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path folder = fs::path(g_out) / reader;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
}

// Copies by the string's length and not up to the first zero byte. remoteLines() and
// renderInputs() rely on that, as their inputs can contain zero bytes.
void seedText(const char* reader, const std::string& name, const std::string& text) {
    seed(reader, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Reads unformatted bytes in binary mode, so neither white space nor line ends are changed. A file
// that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds two seeds from one description: crate.col with two equal submeshes, then box.col with a
// single submesh that starts with a section of another tag. If the encoder refuses one of them,
// just that seed is left out.
void collisionMeshes() {
    CColFile file;
    CColObject object;
    object.name = "crate";
    object.second = "lod0";
    CColSubMesh box;
    CColSection sphere;
    sphere.tag = "BSPHERE";
    // The value is stored as raw bits: 0x3F800000 is the IEEE 754 pattern of 1.0f.
    sphere.values[0] = 0x3F800000u;
    CColSection obs;
    obs.tag = "OBS";
    CColSection verts;
    verts.tag = "VERTS";
    // The three low bits of the index choose the corner: bit 0 gives x, bit 1 gives y, bit 2 gives
    // z. Index 5 (binary 101) becomes (1, -1, 1). The box spans -1..1 in x and y but 0..1 in z.
    // The index table below depends on this numbering.
    for (int i = 0; i < 8; ++i)
        verts.vertices.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : 0.0f});
    CColSection faces;
    faces.tag = "FACES";
    // Two triangles for each of the six sides, 36 indices in all. The first pair, 0 1 3 and 0 3 2,
    // covers the side at z = 0. Each index must stay below 8, the number of vertices pushed above.
    const uint16_t tris[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                             2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    faces.indices.assign(std::begin(tris), std::end(tris));
    box.sections = {sphere, obs, verts, faces};
    object.subMeshes = {box, box};
    file.objects = {object};
    std::vector<uint8_t> bytes;
    std::string error;
    if (encodeCollisionMesh(file, bytes, error)) seed("collisionMesh", "crate.col", bytes);
    // file.objects holds a copy of object, so changes for the second seed have to go through file.
    // Changing object or box here would have no effect.
    file.objects[0].subMeshes.resize(1);
    CColSection unknown;
    unknown.tag = "NOTE";
    // Inserted at the front, so a reader meets the NOTE section before any of the sections it has
    // in the first seed.
    file.objects[0].subMeshes[0].sections.insert(file.objects[0].subMeshes[0].sections.begin(), unknown);
    if (encodeCollisionMesh(file, bytes, error)) seed("collisionMesh", "box.col", bytes);
}

// Models and animations from the writers' descriptions: a rig with
// bone references, a rigid prop, a clip of three keys.
void modelsAndAnimations() {
    std::vector<uint8_t> bytes;
    std::string error;
    // The second box names three bones while the first names only its node, so one file holds both
    // ways of attaching geometry.
    if (amfWriteFromText("node Root\nnode Arm Root 1 0 0\nnode Hand Arm 0 1 0\n"
                         "box Root 1 1 1 material mat_A\nbox Hand 0.2 0.2 0.2 bones Root Arm Hand\n",
                         bytes, error))
        seed("model", "rig.amf", bytes);
    if (amfWriteFromText("box - 1 1 1 radius 3 sphere 0 0 1 2\n", bytes, error)) seed("model", "crate.amf", bytes);
    // The tracks differ on purpose in shape: Arm has three keys, Hand two. The middle key of Arm
    // carries nine numbers after its time, the others three, so both key lengths occur. Key times
    // rise within each track.
    if (aafWriteFromText("track Arm\nkey 0 1 0 0\nkey 0.5 2 0 0 0 1 0 -1 0 0\nkey 1 1 0 0\n"
                         "track Hand\nkey 0 0 1 0\nkey 1 0 2 0\n",
                         bytes, error))
        seed("animation", "wave.aaf", bytes);
}

// Writes one seed for each pairing of file version and header version, v1h1.dat to v2h2.dat. The
// map is built anew each time, so the vectors filled by push_back start empty.
void sampleMaps() {
    for (int version = 1; version <= 2; ++version) {
        for (int header = 1; header <= 2; ++header) {
            CSampleMapFile f;
            f.fileVersion = version;
            f.headerVersion = header;
            f.name = "ground";
            f.origin = {-8.0f, -8.0f, 0.0f};
            f.corner = {8.0f, 8.0f, 4.0f};
            // Only header version 2 gets an angle other than zero.
            f.angle = header == 2 ? 30.0f : 0.0f;
            f.cellSize = 2.0f;
            f.width = 5;
            f.height = 4;
            // Fills both the float heights and the 16-bit samples whatever the version. The 5 by 4
            // grid has 20 entries, so the last sample is 19 * 1000 = 19000. The cast would start
            // to wrap at index 66 (66000), which matters if the grid is enlarged.
            for (int i = 0; i < f.width * f.height; ++i) {
                // Heights climb in steps of 0.25 from 0 to 1.5 and start again at every seventh
                // entry.
                f.heights.push_back(0.25f * static_cast<float>(i % 7));
                f.samples.push_back(static_cast<uint16_t>(i * 1000));
            }
            f.heightOffset = -1.0f;
            f.heightStep = 0.001f;
            std::vector<uint8_t> bytes;
            std::string error;
            if (encodeSampleMap(f, bytes, error))
                seed("sampleMap", "v" + std::to_string(version) + "h" + std::to_string(header) + ".dat", bytes);
        }
    }
}

// Writes a file of seven symbols and one with a single symbol and base 0. Addresses rise by 0x230
// from 0x401000 to 0x401D20, all above the base 0x400000 given to the encoder.
void symbolFile() {
    std::vector<CSymbolSource> symbols;
    const char* names[] = {"main", "fuzzSetUp", "readPackDirectory", "navLoadMeshes", "replayBegin",
                           "consoleExecute", "loadRecordScript"};
    uint64_t address = 0x401000;
    for (const char* n : names) {
        // The third member is just the low byte of the address, so it varies from symbol to
        // symbol: 0x401230 gives 0x30, 0x401460 gives 0x60.
        symbols.push_back({address, n, static_cast<uint16_t>(address & 0xFF)});
        address += 0x230;
    }
    seed("symbolFile", "program.sym", encodeSymbolFile(symbols, 0x400000));
    seed("symbolFile", "one.sym", encodeSymbolFile({{0x1000, "only", 7}}, 0));
}

// Writes each command type twice: as a bare record, and as a message with two bytes in front. The
// same fields are filled for all types, and encodePlayerCommand() picks what the type needs. The
// byte arrays after the loop are written by hand, as they hold values the loop does not produce.
void playerCommands() {
    for (uint32_t type = 0; type < kPlayerCommandTypeCount; ++type) {
        CPlayerCommand c;
        c.type = type;
        c.execTick = 1200 + type;
        c.pos = {1.5f, -2.0f, 0.25f};
        c.value = 3.0f;
        c.value2 = -1.0f;
        c.arg = playerCommandBuildArg(2, 1, 0);
        c.objectId = 42;
        c.stickX = 16000;
        c.stickY = -16000;
        for (int i = 0; i < 12; ++i) c.SetBlockU16(i, static_cast<uint16_t>(i * 7));
        c.issueTick = 1190;
        uint8_t record[kPlayerCommandMaxWire];
        const size_t n = encodePlayerCommand(c, record, sizeof record);
        // A length of 0 means that the encoder wrote no record for this type, so neither seed is
        // made and the numbering in the seed names has a gap.
        if (n == 0) continue;
        seed("playerCommand", "record" + std::to_string(type), std::vector<uint8_t>(record, record + n));
        // The message starts with 18, followed by 0 for even types and 1 for odd ones, so both
        // values of the second byte occur. replays() builds its command messages in the same
        // layout.
        std::vector<uint8_t> message = {18, static_cast<uint8_t>(type % 2)};
        message.insert(message.end(), record, record + n);
        seed("playerCommand", "message" + std::to_string(type), message);
    }
    // Records no client may run: a position that is not a number, a build
    // from army slot 8, automatic moves beyond the stick.
    seed("playerCommand", "nonFinite", {18, 0, 10, 5, 0, 0, 0, 0, 0xC0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F});
    seed("playerCommand", "armySlot8", {18, 1, 17, 5, 0, 0, 3, 0, 1, 8});
    // Automatic moves whose speed factor lies outside 0..1 (it scales the
    // int16 move stick).
    seed("playerCommand", "autoMoveSpeedBeyondTheStick",
         {18, 0, 10, 5, 0, 0, 0, 0, 0x20, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0xE6, 0xEF, 0xBF, 0x47});
    // The last eight bytes are two little-endian floats: 00 00 00 BF is -0.5 and 00 00 80 3F is
    // 1.0. The -0.5 puts the factor below 0, while the seed before this one puts it far above 1.
    seed("playerCommand", "autoMoveDropBackwardSpeed",
         {18, 1, 13, 5, 0, 0, 0, 0, 0x20, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBF, 0, 0, 0x80, 0x3F});
    // Six bytes: the message id, a second byte, and four bytes that read as 300 in little-endian
    // order (0x012C). replays() writes the same shape with 60.
    seed("playerCommand", "dropped", {20, 1, 0x2C, 0x01, 0, 0});
    seed("playerCommand", "concede", {26, 0, 0x10, 0, 0, 0});
}

// A small match recorded through the replay stream itself (in the scratch
// folder), and its information file.
void replays() {
    // The journal is emptied before P_Kudos is added, so that this is its one entry when
    // replayBegin() is called.
    symSet("P_Kudos", "12");
    symJournalClear();
    symJournalAdd(nameHash("P_Kudos"));
    char name[kReplayNameBuffer] = "Simple.lvl";
    uint32_t flags = 0x10;
    float pre = 3.0f;
    // Everything up to replayClose() needs an open recording, so it stays inside this branch. The
    // replay information further down is written whether or not the recording began.
    if (replayBegin(flags, false, name, sizeof name, pre, "")) {
        uint32_t pick = 2;
        replaySerializeCraftPick(pick);
        // Each command gets a tick of its own, as replayWriteTickEnd() follows each write. The
        // execution ticks are 30 + type: 47, 57, 61 and 67, in rising order.
        for (uint32_t type : {17u, 27u, 31u, 37u}) {
            CPlayerCommand c;
            c.type = type;
            c.execTick = 30 + type;
            c.stickX = 1000;
            uint8_t message[kPlayerCommandMessageMax] = {18, 1};
            // The record goes behind the two leading bytes, so the room passed to the encoder is
            // two bytes less and the written length is n + 2.
            const size_t n = encodePlayerCommand(c, message + 2, sizeof message - 2);
            replayWrite(message, n + 2);
            replayWriteTickEnd();
        }
        const uint8_t drop[6] = {20, 1, 60, 0, 0, 0};
        replayWrite(drop, sizeof drop);
        // Both chat lines fall in the same tick as the message written just before them, since the
        // tick's end is written only afterwards.
        replayRecordChat(1, 0, "gl hf");
        replayRecordChat(2, 7, "gg");
        replayWriteTickEnd();
        // An unknown id skipped up to the tick's end, then a record whose
        // value is not a number.
        const uint8_t unknown[3] = {99, 5, 77};
        replayWrite(unknown, sizeof unknown);
        replayWriteTickEnd();
        CPlayerCommand bad;
        bad.type = kCmdAutoMove;
        bad.execTick = 90;
        // Infinity complements the playerCommand seed nonFinite, which holds a NaN (0x7FC00000).
        bad.value = std::numeric_limits<float>::infinity();
        uint8_t message[kPlayerCommandMessageMax] = {18, 0};
        const size_t n = encodePlayerCommand(bad, message + 2, sizeof message - 2);
        replayWrite(message, n + 2);
        replayWriteTickEnd();
        // This is a reference to the recorder's own bytes, so they are copied into the seed before
        // replayClose() is called.
        const std::string& bytes = replayLastGameBytes();
        seed("replay", "simple.replay", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        replayClose();
    }
    // These symbols are set before writeReplayInfoAs(), whose arguments give only a path, the
    // map's name and a flag and say nothing about players or craft.
    symSet("aiMask", "2");
    symSet("maxPlayers", "2");
    symSet("P_Craft0", "Titan");
    // The writer takes a path and not a buffer, so the file is made in the scratch folder and read
    // back with fileBytes().
    const std::string info = fuzzScratchFolder() + "/seed.replayInfo";
    if (writeReplayInfoAs(info.c_str(), "Simple.lvl", false)) seed("replayInfo", "simple.replayInfo", fileBytes(info));
}

// Combines eight scripts with three modes into 24 seeds. The origin follows from the script's
// index, i % 4, so each of the four origins is used by two scripts. For example, lines5_2 has
// origin 1 and mode 2.
void remoteLines() {
    // Byte 0: origin, byte 1: run, queue or push raw; then lines.
    const char* lines[] = {
        "sym set a 1\nfuzzAllowed $a\n",
        "sym set a fuzzForbidden\n$a\nfuzzAllowed #a@a@\n",
        "if sym fz2 = 1 runNow fuzzAllowed x\nif sym fz2 = \"a b\" fuzzAllowed $fz0\npcmd 0.5 fuzzAllowed $fz0\n",
        "pcmd_seq 1 3 \"fuzzAllowed $fz3\"\nfuzzAllowed $fz4 tail\n",
        "gameEvent add /name e /time 0.5 /cmd \"fuzzAllowed $fz1\"\nmsg $fz5\n|fuzzAllowed $fz6\n",
        "sym setConcat2 b $fz0 $fz2\nfuzzAllowed $b [x] \"y z\"\n",
        "gamemsg chat Ann:$fz0 %s%n\ngmnr log fuzzForbidden\ngmsg a 5 Bo:[fuzzForbidden] \"x\"\n",
        "gmsg t 2147483647 Ann:hi\ngmsg s -1 :\ngamemsg gchat :$fz1\ngamemsg addF x\n",
    };
    int i = 0;
    for (const char* l : lines) {
        for (uint8_t mode = 0; mode < 3; ++mode) {
            std::string input;
            // Both control bytes can be zero. They are appended as single characters because a
            // zero byte inside a C string would end it.
            input.push_back(static_cast<char>(i % 4));
            input.push_back(static_cast<char>(mode));
            input += l;
            seedText("remoteLine", "lines" + std::to_string(i) + "_" + std::to_string(mode), input);
        }
        ++i;
    }
}

// Requests a client sends the HTTP file server peer: a file, a ping,
// pipelined requests, refused paths.
void httpRequests() {
    // The stated length must fit the body: "time=" and twelve digits make 17 bytes. In the last
    // two entries the second request follows the first directly, so a reader has to find where one
    // ends to see the next. %2e%2e is the percent-encoded form of "..".
    const char* requests[] = {
        "GET /version.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "POST /ping HTTP/1.1\r\nContent-Length: 17\r\n\r\ntime=123456789012",
        "GET /a HTTP/1.1\r\n\r\nGET /b?x=1 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        "GET /%2e%2e/x HTTP/1.1\r\n\r\nGET //etc/passwd HTTP/1.1\r\n\r\n",
    };
    int i = 0;
    for (const char* r : requests) seedText("httpRequest", "request" + std::to_string(i++), r);
}

// Answers the services send the client's HTTP reader: counted, chunked,
// continued headers, an error status; behind the two control bytes of the
// entry (piece seed, limit choice).
void httpResponses() {
    // Chunk sizes are hexadecimal, so the line A announces the ten bytes 0123456789, and the chunk
    // of size 0 ends the body. In the third answer the body is only "ok", and the status line
    // behind it belongs to another answer. The last answer ends its lines with a bare line feed.
    const char* answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nX-List: a,\r\n b\r\ncontent-length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n",
        "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found",
        "HTTP/1.1 200 OK\nContent-Length: 0\n\n",
    };
    int i = 0;
    for (const char* a : answers) seedText("httpResponse", "answer" + std::to_string(i++), std::string("\x07\x02") + a);
}

// The backend connection's stream: lines and numbered answers, behind the
// entry's piece seed.
void backendStreams() {
    // No line end separates a body from the next line: after "hello" comes CON at once, so only
    // the content length or the last chunk tells where the answer stops. The third stream has a
    // plain line where the answer to HTTP 7 would start, and the fourth repeats number 1 and
    // breaks off within the headers.
    const char* streams[] = {
        "CON gamemsg log hello\nHTTP 1\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloCON sym set A 1\n",
        "HTTP 2\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\nHTTP 0\nAUTHERR\n",
        "HTTP 3\nHTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnopHTTP 7\nCON never\n",
        "HTTP 1\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP 1\nHTTP/1.1 200 OK\r\n",
    };
    int i = 0;
    // The control byte is a literal of its own. A hex escape takes every hex digit after it, so
    // "\x05CON" would be read as the byte 0x5C followed by "ON".
    for (const char* s : streams) seedText("backendReceive", "stream" + std::to_string(i++), std::string("\x05") + s);
}

// Shader containers as the loader hands them over (with its terminator)
// and as the tool writes them; texture descriptions in the input form of
// the textureDesc entry (tests/fuzz/fuzzRender.cpp); DDS files.
void renderInputs() {
    // The same source goes into both containers although it is written as a vertex shader. The
    // seeds are for the container's reader and do not need a fragment shader that makes sense.
    const char* source = "#version 330 core\nin vec3 a_position;\nuniform mat4 u_modelViewProj;\n"
                         "void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); }\n";
    for (ShaderKind kind : {ShaderKind::vertex, ShaderKind::fragment}) {
        std::string bytes, error;
        if (!writeShaderContainer(kind, source, bytes, error)) continue;
        seedText("shaderContainer", std::string(shaderKindName(kind)) + ".bin", bytes);
        // Adding the character '\0' makes the string one byte longer. Adding the literal "\0"
        // would add nothing, as it counts as an empty C string.
        seedText("shaderContainer", std::string(shaderKindName(kind)) + ".loaded", bytes + '\0');
    }
    // Describes one square texture: size serves as width and height. levels may not exceed the
    // number of halvings down to 1, or size >> l becomes 0. A side of 8 allows four levels: 8, 4,
    // 2, 1.
    struct Texture {
        const char*             name;
        renderer::TextureFormat format;
        bool                    cube;
        uint32_t                size, levels, flags;
    };
    const Texture textures[] = {
        {"rgba4", renderer::TextureFormat::rgba8, false, 4, 1, 0},
        {"bgra8mips", renderer::TextureFormat::bgra8, false, 8, 4, renderer::kTextureClampU | renderer::kTextureClampV},
        {"dxt1mips", renderer::TextureFormat::dxt1, false, 16, 5, renderer::kTextureMinPoint},
        {"dxt3", renderer::TextureFormat::dxt3, false, 8, 1, 0},
        {"dxt5cube", renderer::TextureFormat::dxt5, true, 8, 2, renderer::kTextureClampW},
    };
    for (const Texture& t : textures) {
        std::vector<uint8_t> out;
        // Writes the lowest byte first whatever the machine's byte order: 0x12345678 becomes 78 56
        // 34 12.
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        const uint32_t faces = t.cube ? 6 : 1;
        // The fixed part takes 16 bytes: format, cube flag, the side twice as 32 bits, level
        // count, number of sizes, and 32 bits of flags. Then come all the level sizes, and after
        // them the pixel bytes. The order must match what the textureDesc entry reads.
        out.push_back(static_cast<uint8_t>(t.format));
        out.push_back(t.cube ? 1 : 0);
        u32(t.size);
        u32(t.size);
        out.push_back(static_cast<uint8_t>(t.levels));
        // The number of sizes that follow, one per face and level: 6 * 2 = 12 for dxt5cube. It has
        // to fit in one byte.
        out.push_back(static_cast<uint8_t>(faces * t.levels));
        u32(t.flags);
        uint32_t total = 0;
        // All levels of a face come before the next face. For dxt5cube a face has 64 bytes for 8
        // by 8 and 16 for 4 by 4, so the total is 6 * 80 = 480.
        for (uint32_t f = 0; f < faces; ++f)
            for (uint32_t l = 0; l < t.levels; ++l) {
                const uint32_t n = renderer::textureLevelSize(t.format, t.size >> l, t.size >> l);
                u32(n);
                total += n;
            }
        // A repeating pattern instead of zeros. The cast keeps the low byte, so index 20 gives 260
        // - 256 = 4.
        for (uint32_t i = 0; i < total; ++i) out.push_back(static_cast<uint8_t>(i * 13));
        seed("textureDesc", t.name, out);
    }
    // DDS files from the writer, one of each kind it makes.
    struct Dds {
        const char*             name;
        renderer::TextureFormat format;
        bool                    cube, mips;
        uint32_t                width, height;
    };
    const Dds files[] = {
        {"rgba8.dds", renderer::TextureFormat::rgba8, false, false, 4, 2},
        {"dxt1mips.dds", renderer::TextureFormat::dxt1, false, true, 16, 8},
        {"dxt5mips.dds", renderer::TextureFormat::dxt5, false, true, 8, 8},
        {"cube.dds", renderer::TextureFormat::dxt1, true, true, 4, 4},
    };
    for (const Dds& d : files) {
        CDdsSource source;
        source.width = d.width;
        source.height = d.height;
        source.cube = d.cube;
        // The source has four bytes per pixel whatever the output format, as the conversion to the
        // compressed formats is left to writeDds(). Only the full-size picture is supplied, even
        // where mips is set.
        std::vector<uint8_t> pixels(static_cast<size_t>(d.width) * d.height * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 29);
        // A cube gets six copies of the same picture, other textures a single face.
        source.faces.assign(d.cube ? 6 : 1, pixels);
        std::vector<uint8_t> out;
        std::string error;
        if (writeDds(source, d.format, d.mips, out, error)) seed("dds", d.name, out);
    }
}

// The mesh in plain-grid form: a zero byte, the file header, then per tile
// its layer header and its three grids inflated.
void navMeshGrids(const std::string& path) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    CNavMeshFile mesh;
    std::string error;
    // A mesh that does not decode is reported and passed over, so the remaining meshes still get
    // their seeds. The copy of the file header below relies on this check, as it takes
    // kNavMeshFileHeaderSize bytes without looking at the length.
    if (!decodeNavMeshFile(bytes.data(), bytes.size(), mesh, error)) {
        std::fprintf(stderr, "fuzzSeeds: %s: %s\n", path.c_str(), error.c_str());
        return;
    }
    std::vector<uint8_t> out = {0};
    out.insert(out.end(), bytes.begin(), bytes.begin() + kNavMeshFileHeaderSize);
    for (const CNavTileLayer& tile : mesh.tiles) {
        if (!tile.present) continue;
        uint8_t header[kNavTileLayerHeaderSize];
        encodeNavTileLayerHeader(tile.header, header);
        // Three grids of one byte per cell, one after the other: a tile of 48 by 48 needs 48 * 48
        // * 3 = 6912 bytes.
        std::vector<uint8_t> grids(static_cast<size_t>(tile.header.width) * tile.header.height * 3);
        // The inflated size has to match exactly. The layer header is appended only after this
        // succeeds, so the output never holds a header without its grids.
        if (!inflateExact(tile.stream.data(), tile.stream.size(), grids.data(), grids.size())) continue;
        out.insert(out.end(), header, header + sizeof header);
        out.insert(out.end(), grids.begin(), grids.end());
    }
    // Only the file name is kept, so mesh files from different folders need different names to get
    // separate seeds.
    seed("navMesh", fs::path(path).filename().string() + ".grids", out);
}

// Saved key bindings as the settings upload writes them.
void savedBindings() {
    seedText("savedBindings", "empty.json", "{}");
    // Two layers of escaping: the four backslashes in the source are two in the JSON text, which
    // stand for a single backslash as the bound key.
    seedText("savedBindings", "moved.json", "{\"[0]Move Up\": \"Up\",\"[1]Trigger Action\": \"\\\\\"}");
    // Still well-formed JSON, but with an array, a nested object, a null, and a key with nothing
    // behind its bracketed number.
    seedText("savedBindings", "odd.json", "{\"[2]Fire\": \"A\", \"x\": [1, {\"y\": 2}], \"[0]\": null}");
}

}  // namespace

// Patches for the scratch installation of the patch target
// (tests/fuzz/fuzzPatch.cpp: "varn.tpk", "sub/b.tpk", ".version"), made
// with the patch maker.
void patches() {
    auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    // Builds the patch and stores it only if Build() succeeds, so a patch that cannot be made
    // leaves out one seed and does not stop the others.
    auto write = [](const char* name, const CPatchMaker& maker) {
        std::vector<uint8_t> out;
        std::string error;
        if (maker.Build(out, error)) seed("patch", name, out);
    };
    std::string e;
    CPatchMaker replace;
    replace.AddEntryContent("varn.tpk", "data/a.txt", bytes(std::string(200, 'r')), e);
    replace.AddEntryContent("varn.tpk", "data/new.txt", bytes("new"), e);
    replace.WriteFile(".version", bytes("2\n"), e);
    write("replace", replace);
    CPatchMaker remove;
    remove.RemoveEntry("sub/b.tpk", "data/b.txt", e);
    remove.DeleteFile(".version", e);
    // fresh.tpk is not among the files of the scratch installation, so this patch has to create a
    // pack and not only change one.
    remove.AddEntryContent("fresh.tpk", "data/f.txt", bytes("fresh"), e);
    write("removeAndCreate", remove);
    CPatchMaker loose;
    loose.SetProgram(bytes("program"), e);
    loose.WriteFile("sub/deeper/manifest.txt", bytes("00 *varn.tpk\n"), e);
    loose.RemoveEntry("varn.tpk", "data/missing.txt", e);
    write("looseAndFailing", loose);
    // A patch without any operation, the smallest that the maker can build.
    write("empty", CPatchMaker());
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzzSeeds <folder> [<mesh file>...]\n");
        return 2;
    }
    // The arguments are made absolute before fuzzSetUp() and the writers run, so relative paths
    // refer to the folder the program was started in.
    g_out = fs::absolute(argv[1]).string();
    std::vector<std::string> meshes;
    for (int i = 2; i < argc; ++i) meshes.push_back(fs::absolute(argv[i]).string());
    // Has to come before the writers: replays() uses the scratch folder and the program's symbols.
    fuzzSetUp(QUORVEL_SOURCE_DIR);
    collisionMeshes();
    modelsAndAnimations();
    sampleMaps();
    symbolFile();
    playerCommands();
    replays();
    remoteLines();
    httpRequests();
    httpResponses();
    backendStreams();
    renderInputs();
    savedBindings();
    patches();
    for (const std::string& m : meshes) navMeshGrids(m);
    return 0;
}
