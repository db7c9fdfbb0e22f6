#pragma once
// Core materials (".mtc"): a shader pair and the render state word of a
// kind of draw, cached by name.
//
// A core material is the shader-and-state half of a material: the vertex
// and fragment shader it draws with (its program), the render layer's state
// word (blending, depth test and write, culling, write masks, alpha
// reference, primitive type, multisampling) and the shadow and skinning
// flags. Many materials (tavoMaterial.h) share one.
//
//   getCoreMaterial(file)   the cached entry; loaded on a miss; the default
//                           core material when loading fails (none before
//                           "default.mtc" exists)
//   loadCoreMaterial(file)  parses "data/materials/core/" + file; none when
//                           the file is missing or holds no "core" line
//   setDefaultCoreMaterial() the default becomes "default.mtc", then the
//                           base preload list runs
//   runPreloadList(path)    reads a preload list
//   rebuildCorePrograms()   rebuilds every cached core material's program
//
// The cache is keyed by the exact (case-sensitive) name hash of the file
// name as requested, ".mtc" included: "default2D.mtc" and "default2d.mtc"
// read one file but are two entries with programs of their own. Loaded
// entries live until exit; a name that fails to load is not remembered, so
// the next request reads the file layer again.
//
// The file format, read with the script reader: ',' does not separate
// tokens, '/' does, '#' and "//" start a comment; keywords ignore case.
//   core $fn                 exactly 2 tokens: starts over with the defaults
//                            (lines before the first one are ignored)
//   shaders vs fs            at least 3: "vs_" + vs and "fs_" + fs; "wiggle"
//                            or "meshskin" in vs (any case) set the flags
//   blendMode src dst        exactly 3: the blend factors (unknown: ONE)
//   zFunction f              exactly 2: the depth test (unknown: LESS)
//   alphaTest cmp ref        exactly 3: alpha reference ref (cmp unused)
//   noZWrite, noMSAA, noCullFace, cullFrontFaces, noAlphaWrite,
//   noColorWrite, lines      any count: the state bit of that meaning
//   castsShadows b, shadowAlphaTest b   at least 2
// Anything else, a keyword with the wrong token count included, is
// reported to the console debug log as an unrecognised argument and read
// past. At the end of the file the program is built from the two names.
//
// Preload lists (',' not separating, '#' comments), one line each:
//   core name | loadMaterial name | loadModel name | loadAnim name
// Other lines are reported and read past.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "TavoEngine/platform/tavoRenderer.h"

struct CCoreMaterial {
    renderer::ProgramHandle program;                  // invalid until built
    std::string             fragmentShader;           // "fs_" + the second shaders token
    std::string             vertexShader;             // "vs_" + the first shaders token
    uint64_t                state           = renderer::kStateDefault;
    float                   alphaRef        = 1.0f;
    bool                    castsShadows    = true;
    bool                    shadowAlphaTest = false;  // kept; materials carry their own
    bool                    wiggle          = false;
    bool                    skinned         = false;
    std::string             name;                     // the file name as requested

    // The state word a draw binds: when the alpha reference field is set
    // it carries the alpha reference (kept within 0..1) x 255, truncated.
    uint64_t                DrawState() const;
};

constexpr const char* kCoreMaterialFolder  = "data/materials/core/";
constexpr const char* kCorePreloadBaseList = "data/materials/core/CorePreloadBase.txt";
constexpr const char* kCorePreloadList     = "data/materials/core/CorePreload.txt";

CCoreMaterial* getCoreMaterial(const char* fileName);
std::unique_ptr<CCoreMaterial> loadCoreMaterial(const char* fileName);   // not cached
void           setDefaultCoreMaterial();
CCoreMaterial* defaultCoreMaterial();                     // null before "default.mtc" loaded
bool           runPreloadList(const char* path);          // false when the list cannot be read
void           rebuildCorePrograms();

// The render layer went down with every handle: every cached program is
// forgotten (nothing is destroyed) and is built again by the next rebuild.
void           forgetCorePrograms();

// Tests: every cached core material and the default go (their programs are
// not destroyed).
void           coreMaterialCacheResetForTest();
