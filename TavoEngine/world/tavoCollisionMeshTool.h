#pragma once
// The collision mesh writer tool: ".col" files from a text description.
//
// The game's scenery meshes and the tests' fixtures are written from a
// short text, one directive a line ('#' starts a comment; a token may be
// quoted with double quotes to hold blanks):
//
//   header <text>            the file's header string (default "colmesh")
//   object <name> [<text>]   starts an object (name and second string)
//   mesh                     starts a sub-mesh of the current object
//   v <x> <y> <z>            a vertex; consecutive "v" lines make one VERTS
//                            section
//   f <a> <b> <c>            a triangle; consecutive "f" lines make one
//                            FACES section. Indices count from 0 at the
//                            first vertex of the sub-mesh (not from 1, and
//                            not across the file as in OBJ files)
//   bsphere <r>              a BSPHERE section holding the float r
//   obs <a> <b> <c> <d>      an OBS section holding four floats
//   tag <text>               a section of only a tag (readers skip it)
//   break                    ends the current "v" or "f" run, so the next
//                            lines start a new section
//
// "v", "f" and the section lines before any "object" or "mesh" open an
// object named "mesh" and its first sub-mesh. The result must load: every
// index must address a vertex of the merged file within 16 bits.
//
// The program `colmeshWrite` is a thin main over `runColMeshTool`:
//
//   colmeshWrite <description.txt> <out.col>
//
// Exit codes: 0 success, 1 failure (message on the error stream, naming the
// line), 2 usage.

#include <cstdio>
#include <string>

#include "TavoEngine/world/tavoCollisionMesh.h"

// Parses a description; false with "line N: ..." in error on the first bad line.
bool colMeshFromText(const std::string& text, CColFile& out, std::string& error);

int  runColMeshTool(int argc, const char* const* argv, FILE* out, FILE* err);
