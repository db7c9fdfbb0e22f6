#include "game/units/outpost.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<COutpost*>& outposts() {
    static std::vector<COutpost*> list;
    return list;
}

}  // namespace

COutpost::COutpost(int ownerTeam) : CPhysObj(false) {
    team = ownerTeam;
    outposts().push_back(this);
}

COutpost::~COutpost() {
    auto& list = outposts();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int outpostCount() {
    return static_cast<int>(outposts().size());
}

COutpost* outpostAt(int index) {
    if (index < 0 || index >= outpostCount())
        return nullptr;
    return outposts()[static_cast<size_t>(index)];
}

int COutpost::SupportCount(int supportTeam) const {
    if (supportTeam < 0 || supportTeam >= 8)
        return 0;
    return supporters[supportTeam];
}
