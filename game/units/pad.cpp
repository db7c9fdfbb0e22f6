#include "game/units/pad.h"

#include <algorithm>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "game/units/unit.h"

namespace {

std::vector<CPad*>& pads() {
    static std::vector<CPad*> list;
    return list;
}

}  // namespace

CPad::CPad(int padTeam) : CPhysObj(false) {
    team = padTeam;
    pads().push_back(this);
}

CPad::~CPad() {
    auto& list = pads();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CPad::AddToSyncHash(uint32_t& state, bool& parity) const {
    nameHashAppendU32(static_cast<uint32_t>(team), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(alliedTeam), state, parity);
    nameHashAppendU32(latchedUnit != nullptr ? latchedUnit->objectId : 0u, state, parity);
}

int padCount() {
    return static_cast<int>(pads().size());
}

CPad* padAt(int index) {
    if (index < 0 || index >= padCount())
        return nullptr;
    return pads()[static_cast<size_t>(index)];
}
