#pragma once
// The binary model (".amf") and animation (".aaf") formats: readers, the
// byte writer and the writers from text descriptions, side by side.
//
// Both formats are little-endian; strings are NUL-terminated; a matrix is 16
// float32 row by row. The layouts:
//
//   .amf  header string; int32 object count; per object: name string,
//         section tag ("SKELETON_C" starts a skeleton: int32 root count,
//         roots {name, matrix}, int32 child count, children {name, parent
//         name, matrix}, two strings), int32 mesh count, meshes. A mesh is
//         a run of chunks, each a tag string and its payload, up to "END":
//         "BSPHERE" radius; "OBS" x y z r; "P_VERTS" count, int32, flags,
//         count x stride bytes; "VERTS"; "FACEGROUPS" count, groups
//         ("MATERIAL" name, "M_I" index, "FACES" t + 3t uint16 or "FACES_T"
//         t, int32, n, n uint16); "SHADOW_MESH_ONLY"; "SHADOW_GEOMETRY*"
//         n + n records (skipped); "BONEREFS" uint8 n + n uint8;
//         "SKINWEIGHTGROUPS" n x {bone name, count, count int16, count
//         int32, matrix}; "MESHTRANSFORM" matrix; "MESHFRAME" node name.
//         Unknown tags have no payload.
//   .aaf  header string; int32; string; int32 track count; per track: node
//         name, int32 key count n, n x 10 float32 (time, position, X axis,
//         Y axis).
//
// The readers are bounded: every count is checked against the bytes left,
// strings above 255 bytes (material names above 127), more than 32 bone
// references, a bone reference at or beyond the node count, "FACES_T"
// indices beyond 3t, vertex indices at or beyond the vertex count, and key
// times that go backwards refuse the whole file with a message (`error`).
// Nothing is kept from a refused file.
//
// Text descriptions (the model and animation writers, tools/amfWrite and
// tools/aafWrite, and the tests' fixtures), one statement a line, '#' or
// "//" starting a comment:
//
//   model:  node Name [Parent|-] [tx ty tz]      a skeleton node; the file lists
//                                                roots ("-") first, then children
//           box Node|- hx hy hz [options]        a box mesh of half extents
//                                                hx hy hz following the node
//             options: at cx cy cz    centre;    material M;   radius R
//                      sphere x y z r;           bones N1 N2 ... (to the end)
//                      color r g b [a]           vertex colour, 0..255 each
//                                                (default white)
//                      top M                     the top (+z) face in a face
//                                                group of its own, material M
//                      bind K                    with bones: every vertex
//                                                follows bone K of the list
//                                                (default 0)
//                      tile S                    the texture repeats every S
//                                                units along each face (S > 0;
//                                                default: once per face)
//           Every vertex has a position, a normal, a colour and texture
//           coordinates (0..1 across each face, or 0..extent/S with
//           "tile S"); a box with bones also has
//           bone indices (the first one names its bone; the format has no
//           weights). Bones must be nodes of the description.
//   animation:
//           track Node                           starts a track
//           key t px py pz [xx xy xz yx yy yz]   a key (axes default to the
//                                                identity's)
//
// The writers compute the same bytes from the same text on every run.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CModel;
class CAnimation;

constexpr int    kModelMaxString    = 255;
constexpr int    kModelMaxMaterial  = 127;
constexpr size_t kModelMaxIndices   = 1u << 24;    // per face group

// Little-endian byte builder.
class CByteWriter {
public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t v)                  { bytes.push_back(v); }
    void U16(uint16_t v);
    void I32(int32_t v);
    void F32(float v);
    void Str(const std::string& text);  // with its terminator
    void Mat(const Matrix4& m);
};

bool amfRead(const uint8_t* data, size_t size, CModel& model, std::string& error);
bool aafRead(const uint8_t* data, size_t size, CAnimation& animation, std::string& error);

// Vertex stride of a "P_VERTS" attribute flag word.
uint32_t amfVertexStride(uint32_t flags);

bool amfWriteFromText(const std::string& text, std::vector<uint8_t>& out, std::string& error);
bool aafWriteFromText(const std::string& text, std::vector<uint8_t>& out, std::string& error);

// The writer programs (tools/amfWrite, tools/aafWrite): "<description>
// <output>". The output is written only when the reader takes it back.
// Exit code 0 on success, 1 on a failure (reported on err), 2 on bad usage.
int  runModelWriterTool(bool animation, int argc, char** argv, FILE* out, FILE* err);
