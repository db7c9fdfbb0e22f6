#include "game/units/fortress.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<CFortress*>& fortresses() {
    static std::vector<CFortress*> list;
    return list;
}

}  // namespace

CFortress::CFortress(int fortressTeam) : CPhysObj(false) {
    team = fortressTeam;
    fortresses().push_back(this);
}

CFortress::~CFortress() {
    auto& list = fortresses();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool CFortress::TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) {
    if (!(amount > 0.0f))
        return false;
    hitPoints = std::max(0.0f, hitPoints - amount);
    return true;
}

CFortress* fortressOfTeam(int team) {
    for (CFortress* fortress : fortresses()) {
        if (fortress->team == team)
            return fortress;
    }
    return nullptr;
}

int fortressCount() {
    return static_cast<int>(fortresses().size());
}

CFortress* fortressAt(int index) {
    if (index < 0 || index >= fortressCount())
        return nullptr;
    return fortresses()[static_cast<size_t>(index)];
}
