#pragma once
// The object factory: placed objects built from game data.
//
//   createWorldObject        (record name, transform, scale, configuration
//                            lines, team, animation names, rates, start
//                            times): finds the "WorldObject" record of that
//                            name (world/tavoLevelRecords.h); none: null.
//                            Otherwise builds the class the record's
//                            "SpecialType" names, places it with the
//                            transform and scale, applies the configuration
//                            lines and starts each animation script with its
//                            rate and start time (a missing rate is 1, a
//                            missing start 0). A team of 0 or more is the
//                            object's team.
//   createObjectByClassName  (class name, record, scale, configuration
//                            lines): a scenery object for "Scenery" (any
//                            case), else a plain world object; null when
//                            nothing could be built.
// The game object's slots 42 and 43 forward here.
//
// This is the units module's stand-in until the game classes exist: a
// record whose "SpecialType" is "VarnFort" or "VarnFortCTF" becomes a
// fortress and one of "Outpost" an outpost (with the record's "isoRange"),
// each placed with the transform and the level's team (a fortress without
// one belongs to team 0); every other special type, scenery included, is
// built as a plain world object.
//
// Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CPhysObj;
class CRecord;

CPhysObj* createWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                           const std::vector<std::string>& configLines, int team,
                           const std::vector<std::string>& animNames, const std::vector<float>& animRates,
                           const std::vector<float>& animStarts);
CPhysObj* createObjectByClassName(const char* className, const CRecord* record, const Vec3& scale,
                                  const std::vector<std::string>& configLines);
