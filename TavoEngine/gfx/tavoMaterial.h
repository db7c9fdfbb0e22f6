#pragma once
// Materials as the simulation and the world objects see them.
//
// A material (`CMaterial`) names the look a mesh part is drawn with. Every
// part of the program asks for materials by name through one cache keyed by
// the folding name hash of the name, so names that differ only in the case
// of A-Z are one material. Entries are never removed: materials live until
// exit.
//
//   getMaterial(name)       the cached material; on a miss the material file
//                           of that name is loaded and the cache asked again;
//                           null when the file does not define that name
//   findMaterial(name)      the cached material only, never loading
//   loadMaterialFile(name)  reads "data/materials/" + name (".mtl" added when
//                           the name holds no '.'); false only when the file
//                           cannot be opened
//
// Material files are read with the script reader, ',' not separating tokens
// and '#' starting a comment. A line "new <name>" (exactly two tokens) starts
// a material; the name "$fn" stands for the requested file name cut at its
// last '.'. A name already in the cache stays the same material: the lines
// that follow add to it. Other lines belong to the material's look.
//
// `CMaterial::SetAlphaRef` (0..1, clamped) sets the alpha-test reference a
// draw with the material uses; a material also says whether what it draws
// casts shadows (`castsShadows`: "castsShadows" b, on by default).
//
// This is the material layer's stand-in until the renderer is built: a
// material keeps its name, its source path, its diffuse colour ("diffuse"
// r g b [a]), its alpha reference (0 until set) and "castsShadows"; every
// other line of a material file is read past. The real
// material layer replaces this file with the same interface.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"

class CTexture;
struct CCoreMaterial;

// Texture slots of a material and the render stage each binds to.
enum MaterialSlot { kSlotColor = 0, kSlotTile = 1, kSlotRemap = 2, kSlotSpecular = 3, kSlotCube = 4, kMaterialSlots = 5 };

class CMaterial {
public:
    std::string name;
    uint32_t    nameHash   = 0;                        // nameHashNoCase(name)
    std::string sourcePath;                            // the ".mtl" file it came from
    Vec4        diffuse    = {1.0f, 1.0f, 1.0f, 1.0f};
    float       alphaRef   = 0.0f;
    bool        castsShadows = true;

    void        SetAlphaRef(float value);

    // Textures, core and the bind.
    CCoreMaterial* core          = nullptr;
    CTexture*      textures[kMaterialSlots] = {};
    bool           shadowAlphaTest = false;
    bool           wiggle          = false;

    virtual ~CMaterial() = default;
    CMaterial*  Clone(const char* newName) const;     // not cached; the caller owns it
    void        Bind();                               // current for the next submit
};

CMaterial* getMaterial(const char* name);              // null for null, "" or undefined names
CMaterial* findMaterial(const char* name);             // cache only
bool       loadMaterialFile(const char* name, bool reload);
int        materialCacheCount();
void       materialCacheResetForTest();                // frees every cached material

// The named engine materials, fetched once and remembered.
CMaterial* getMenuMaterial(int index);                 // 0..6; null outside
CMaterial* getNamedMaterial(const char* name);         // one of the named set
// The material the last Bind made current (the quad batch draws with it).
CMaterial* currentImmediateMaterial();
