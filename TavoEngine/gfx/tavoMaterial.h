#pragma once
// Materials: what a draw looks like.
//
// A material (`CMaterial`) names a core material (tavoCoreMaterial.h: the
// shader pair and the render state word) and adds up to five textures, a
// diffuse colour and the shadow flags. Every part of the program asks for
// materials by name through one cache keyed by the folding name hash of
// the name, so names that differ only in the case of A-Z are one material.
// Entries are never removed: materials live until exit, and a reload
// changes a material in place, so whoever holds it sees the new look.
//
//   getMaterial(name)       the cached material; on a miss the material file
//                           of that name is loaded and the cache asked again;
//                           null when the file does not define that name
//   findMaterial(name)      the cached material only, never loading
//   loadMaterialFile(name, reload)
//                           reads "data/materials/" + name (".mtl" added when
//                           the name holds no '.'); false only when the file
//                           cannot be opened (or its name breaks the file
//                           layer's rule: absolute, "..", control
//                           characters; reported)
//   CMaterial::Clone(name)  a copy under another name sharing core and
//                           textures; not cached, the caller owns it
//
// Material files are read with the script reader, ',' not separating tokens
// and '#' starting a comment; keywords ignore case. Lines before the first
// "new" are read past.
//   new <name>          exactly 2 tokens: starts a material; "$fn" is the
//                       requested file name cut at its last '.'. A name not
//                       yet cached is a new material with the defaults; a
//                       cached one takes the lines that follow on top of
//                       what it has, or, when the file is reloaded, starts
//                       again: its texture slots emptied, specular back to
//                       "debug/nospec.dds", no core
//   core <file>         the core material (getCoreMaterial); its casts-
//                       shadows and wiggle flags are copied, so a
//                       "castsShadows" line must follow to win
//   ambient r g b       accepted, no effect
//   diffuse r g b [a]   the diffuse colour, a = 1 when absent
//   castsShadows b, shadowAlphaTest b
//   maps ... {          a maps block, up to a line whose last token begins
//                       with '}'. "color", "tile", "remap", "specular" or
//                       "cube" + name [flags] fills that slot; any other
//                       line is name [flags] and fills the first empty slot
//                       of colour, tile and remap (none empty: ignored).
//                       Flags: "uvClamp" (clamp U and V, a cube also W),
//                       "noFilter" (point sampling; keyword lines only).
//                       Names are expanded by `symExpand` ("$name",
//                       "@name@", "&name&") and then must pass the file
//                       layer's name rule; a name that does not is reported
//                       and its line changes nothing.
// Anything else is reported to the console debug log as an unrecognised
// argument and read past.
//
// Binding: `CMaterial::Bind` makes the material current for the next
// submit. A material that is not the current immediate-drawing material
// first has the immediate quad batch flushed (`flushQuads`, drawn with the
// material it was batched under), then becomes current; its textures go to
// stages 0, 1, 2, 3 and 5 with their samplers, then the core material's
// program and state word (tavoCoreMaterial.h `DrawState`: the alpha
// reference x 255 when the word is alpha-tested) and "u_matDiffuse". A
// material without a core latches no program and no state, so what it
// submits draws nothing.
//
// The alpha reference lives in the core material: `SetAlphaRef` (0..1,
// held within) on one material changes it for every material on the same
// core. The material keeps the last value it was given in `alphaRef`.
//
// Named engine materials (menus, fonts, debug lines) are fetched once with
// `getMaterial` and remembered: "defaultMaterial2D", "menu2DGreyed",
// "defaultMaterial2DNoTexBlendStd", "physDebugLines", "navMeshDebug",
// "mat_font2dbase", "mat_font3dbase", and the menu materials 0..6
// ("menu2D", "menu2DBlendStd", "menu2DBlendStdAlphaTest", "menu2DBlendAdd",
// "menu2DBlendColorAdd", "menu2DBlendDestColor",
// "menu2DBlendNoneAlphaTest"). "defaultMaterial", the fallback of mesh
// parts without one, is loaded at start-up.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"

class CTexture;
struct CCoreMaterial;

// Texture slots of a material and the render stage each binds to.
enum MaterialSlot { kSlotColor = 0, kSlotTile = 1, kSlotRemap = 2, kSlotSpecular = 3, kSlotCube = 4, kMaterialSlots = 5 };

constexpr const char* kNoSpecularTexture = "debug/nospec.dds";   // every material's specular at first

int materialSlotStage(int slot);                       // 0, 1, 2, 3, 5; -1 outside

class CMaterial {
public:
    std::string name;
    uint32_t    nameHash   = 0;                        // nameHashNoCase(name)
    std::string sourcePath;                            // the ".mtl" file it came from
    Vec4        diffuse    = {1.0f, 1.0f, 1.0f, 1.0f};
    float       alphaRef   = 0.0f;                     // what SetAlphaRef was last given here
    bool        castsShadows = true;

    void        SetAlphaRef(float value);              // into the shared core material

    // Textures, core and the bind.
    CCoreMaterial* core          = nullptr;
    CTexture*      textures[kMaterialSlots] = {};
    bool           shadowAlphaTest = false;
    bool           wiggle          = false;

    CMaterial();                                       // the defaults; specular "debug/nospec.dds"
    CMaterial(const CMaterial&) = default;
    CMaterial& operator=(const CMaterial&) = default;
    virtual ~CMaterial();
    CMaterial*  Clone(const char* newName) const;     // not cached; the caller owns it
    void        Bind();                               // current for the next submit
};

CMaterial* getMaterial(const char* name);              // null for null, "" or undefined names
CMaterial* findMaterial(const char* name);             // cache only
bool       loadMaterialFile(const char* name, bool reload);
int        materialCacheCount();
void       clearMaterialCache();                       // frees every cached material (at exit, before
                                                       // the textures they hold go)

// The named engine materials, fetched once and remembered.
CMaterial* getMenuMaterial(int index);                 // 0..6; null outside
CMaterial* getNamedMaterial(const char* name);         // one of the named set (other names: getMaterial)
// The material the last Bind made current (the quad batch draws with it).
CMaterial* currentImmediateMaterial();

// Tests: what a change of material calls instead of `flushQuads` (null:
// `flushQuads` again).
void       setMaterialFlushForTest(void (*flush)());
