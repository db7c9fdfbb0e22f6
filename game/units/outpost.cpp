#include "game/units/outpost.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/player/player.h"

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

COutpost* nearestOutpost(const Vec3& point) {
    COutpost* best = nullptr;
    float bestSq = 0.0f;
    for (COutpost* outpost : outposts()) {
        const float d2 = vec3LengthSq(outpost->Position() - point);
        if (best == nullptr || d2 < bestSq) {
            best = outpost;
            bestSq = d2;
        }
    }
    return best;
}

int COutpost::SupportCount(int supportTeam) const {
    if (supportTeam < 0 || supportTeam >= 8)
        return 0;
    return supporters[supportTeam];
}

bool COutpost::SupportCount(int, const CPhysObj*, bool& isMember) const {
    isMember = false;
    return false;
}

bool COutpost::IsAlliedWith(int slot) const {
    uint32_t mask = 0;
    int side = -1;
    return team >= 0 && playerAllianceInfo(slot, mask, side) && side == team;
}

bool COutpost::IsHeldByAlliesOf(int slot) const {
    return IsAlliedWith(slot);
}

bool COutpost::IsOwnedAndHeldByAlliesOf(int slot) const {
    return IsAlliedWith(slot) && IsHeldByAlliesOf(slot);
}

bool COutpost::IsNeutralOrTeam(int side) const {
    return (team != 0 && team != 1) || team == side;
}

bool COutpost::AddCaptureClaim(uint16_t unitId, int slot) {
    if (slot < 0)
        return true;
    if (slot >= 8)
        return false;
    for (uint16_t& entry : captureClaims[slot]) {
        if (entry == 0) {
            entry = unitId;
            return true;
        }
    }
    return false;
}

void COutpost::RemoveCaptureClaim(uint16_t unitId, int slot) {
    if (slot < 0 || slot >= 8)
        return;
    for (uint16_t& entry : captureClaims[slot]) {
        if (entry == unitId) {
            entry = 0;
            return;
        }
    }
}

bool COutpost::ReserveCapture(int, int side) {
    return side != team;
}

void COutpost::ResetCaptureClaims() {
    std::memset(captureClaims, 0, sizeof(captureClaims));
}

Vec3 COutpost::AssignSupportPoint(const CPhysObj*) {
    return Position();
}

void COutpost::RemoveSupporter(const CPhysObj*) {
}

void COutpost::Capture(int captureTeam) {
    ++captureCount;
    lastCaptureTeam = captureTeam;
}
