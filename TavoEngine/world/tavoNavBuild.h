#pragma once
// The navigation mesh builder: level geometry in, ".nmesh" files out.
//
// Offline work, done by the "navmeshBuild" tool (and by tests that need a
// mesh): the level's triangles are voxelised tile by tile with Recast, the
// walkable cells are eroded by the agent radius, and each tile's cells are
// split into height layers, which are compressed into the tile-cache layers
// a mesh file holds (format in tavoNavMeshFile.h). The game rebuilds the
// polygons from the layers when it loads the map, so obstacles can later be
// painted into them.
//
// Geometry is given in game coordinates (z up); each triangle is counter-
// clockwise seen from the side it faces, so walkable ground faces up. The
// settings are those of the mesh kind (the map's mesh n is built with
// "data/gameScripts/NavMesh<n>.txt"); tiles are tileSizeInVoxels cells
// square and the mesh origin is the geometry's lowest corner.
//
// The tool, `runNavMeshBuildTool` (tools/navmeshBuild.cpp is its main):
//   navmeshBuild <settings.txt> <geometry.obj> <output.nmesh>
//   navmeshBuild --sample <settings.txt> <output.nmesh>
// reads settings in the settings-file format and geometry as Wavefront OBJ
// ("v x y z" vertices in game coordinates, "f a b c ..." faces of 1-based
// or negative relative indices, fanned into triangles; other lines are
// skipped), or builds the sample ground with a wall (`navSampleGeometry`).
// Files are read and written on disk, as a tool does.
//
// No state; main thread (Recast's allocation hooks are the engine's).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoNavMeshFile.h"

struct CNavGeometry {
    std::vector<Vec3>    vertices;     // game coordinates
    std::vector<int32_t> triangles;    // three vertex indices per triangle
};

// Flat ground from (minX, minY) to (maxX, maxY) at height z, facing up.
void         navGeometryAddGround(CNavGeometry& g, float minX, float minY, float maxX, float maxY, float z);
// A closed box, faces outward.
void         navGeometryAddBox(CNavGeometry& g, const Vec3& min, const Vec3& max);
// Ground 40 x 40 centred on the origin at z = 0, with a wall 1 wide and 3
// high along x = 0 from the edge y = -20 up to y = 10, so that walking from
// one side to the other goes round its end.
CNavGeometry navSampleGeometry();

bool         navParseObjGeometry(const char* text, size_t size, CNavGeometry& out, std::string& error);

// False (error set) for empty or broken geometry, settings out of range, a
// tile too large for a layer (tileSizeInVoxels plus the border of
// agentRadius / cellSize + 3 cells on each side must stay within 255) or
// geometry with no walkable ground.
bool         navBuildMesh(const CNavGeometry& geometry, const CNavMeshSettings& settings,
                          CNavMeshFile& out, std::string& error);

// The tool; returns the process exit code (0 success).
int          runNavMeshBuildTool(int argc, char** argv, FILE* out, FILE* err);
