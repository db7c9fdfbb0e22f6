// The small scene the prop and presentation tests mount: a flat marker
// model, a walker whose "Gun" node rises from 2 to 4 over the "spin"
// animation, and "mat_Ring", which draws with the test core so that drawn
// props reach the frame log.
#pragma once

#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/testPacks.h"

namespace prop_test {

inline test_packs::Members propSceneMembers() {
    test_packs::Members members = drawn_models::meshMaterialMembers({});
    const test_packs::Members own = {
        {"data/meshes/square1m.amf", model_test::amf("box - 0.5 0.5 0.01 radius 1\n")},
        {"data/obj/units/walker.amf", model_test::amf("node Root\nnode Gun Root 0 0 2\nbox Root 1 1 1\n")},
        {"data/materials/mat_Ring.mtl", "new $fn\ncore meshTest.mtc\n"},
        {"data/animation/spin.aaf", model_test::aaf("track Gun\nkey 0 0 0 2\nkey 2 0 0 4\n")},
    };
    members.insert(members.end(), own.begin(), own.end());
    return members;
}

}  // namespace prop_test
