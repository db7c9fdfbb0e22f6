#pragma once
// Core materials (".mtc"): a shader pair and the render state word of a
// kind of draw, cached by name.
//
//   getCoreMaterial(file)   the cached entry; loaded on a miss; the default
//                           core material when loading fails (none before
//                           "default.mtc" exists)
//   loadCoreMaterial(file)  parses "data/materials/core/" + file
//   setDefaultCoreMaterial() the default becomes "default.mtc", then the
//                           base preload list runs
//   runPreloadList(path)    reads a preload list
//   rebuildCorePrograms()   rebuilds every cached core material's program
//
// Main thread only.

struct CCoreMaterial;

CCoreMaterial* getCoreMaterial(const char* fileName);
CCoreMaterial* loadCoreMaterial(const char* fileName);
void setDefaultCoreMaterial();
void runPreloadList(const char* path);
void rebuildCorePrograms();
