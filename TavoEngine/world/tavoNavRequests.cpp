/*
 * Runs agents' path searches in slices through a fixed array of slots and one shared query object.
 * A request only fills a slot. Update later starts it, advances it and stores its polygons there,
 * and Fetch copies them out and clears the slot. The query holds the state of a single sliced
 * search, so head_ must stay on an unfinished one until it ends. Init has to come before Update,
 * or every start fails.
 */
#include "TavoEngine/world/tavoNavRequests.h"

#include <DetourNavMeshQuery.h>

#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavAgents.h"

CNavRequestQueue& navRequestQueue() {
    static CNavRequestQueue queue;
    return queue;
}

bool CNavRequestQueue::Init() {
    if (!query_)
        query_ = dtAllocNavMeshQuery();
    // No mesh is bound yet; -1 matches no request, so the first Start initialises the query.
    queryMesh_ = -1;
    return query_ != nullptr;
}

void CNavRequestQueue::Release() {
    if (query_)
        dtFreeNavMeshQuery(query_);
    query_ = nullptr;
    queryMesh_ = -1;
}

void CNavRequestQueue::Reset() {
    for (CNavRequest& slot : slots_)
        slot = CNavRequest();
    head_ = 0;
    live_ = 0;
    nextId_ = 1;
    // The meshes may have been replaced, so the next Start must bind the query again even for the
    // same index.
    queryMesh_ = -1;
}

const CNavRequest* CNavRequestQueue::Find(uint8_t id) const {
    if (id == 0)
        return nullptr;
    for (const CNavRequest& slot : slots_)
        if (slot.id == id)
            return &slot;
    return nullptr;
}

uint8_t CNavRequestQueue::NextId() {
    // At most 128 of the 255 identifiers are live, so a free one is found.
    for (;;) {
        const uint8_t id = nextId_;
        // 255 wraps to 1, since 0 marks a free slot.
        nextId_ = nextId_ == 255 ? 1 : static_cast<uint8_t>(nextId_ + 1);
        if (!Find(id))
            return id;
    }
}

uint8_t CNavRequestQueue::Request(int mesh, uint8_t agentFlags, dtPolyRef startRef, dtPolyRef endRef,
                                  const float startPos[3], const float endPos[3]) {
    // The slot keeps the mesh index in one byte, so a larger one would be cut to another mesh.
    if (mesh < 0 || mesh > 255)
        return 0;
    CNavRequest* slot = nullptr;
    for (CNavRequest& s : slots_)
        if (s.id == 0) {
            slot = &s;
            break;
        }
    if (!slot)
        return 0;
    *slot = CNavRequest();
    slot->id         = NextId();
    ++live_;
    slot->mesh       = static_cast<uint8_t>(mesh);
    slot->agentFlags = agentFlags;
    slot->startRef   = startRef;
    slot->endRef     = endRef;
    for (int i = 0; i < 3; ++i) {
        slot->startPos[i] = startPos[i];
        slot->endPos[i]   = endPos[i];
    }
    return slot->id;
}

dtStatus CNavRequestQueue::Start(CNavRequest& request) {
    CNavMeshSlot* mesh = navMeshSlot(request.mesh);
    if (!query_ || !mesh || !mesh->mesh)
        return DT_FAILURE | DT_INVALID_PARAM;
    // Consecutive searches on one mesh skip the initialisation. A failed one resets the index so
    // that the next request tries again.
    if (queryMesh_ != request.mesh) {
        if (dtStatusFailed(query_->init(mesh->mesh, kNavQueryNodes))) {
            queryMesh_ = -1;
            return DT_FAILURE | DT_OUT_OF_MEMORY;
        }
        queryMesh_ = request.mesh;
    }
    const CNavModule& m = navModule();
    const dtQueryFilter* filter =
        (request.agentFlags & kNavAgentCostlySoftAreas) ? &m.pathFilterA : &m.pathFilterB;
    return query_->initSlicedFindPath(request.startRef, request.endRef, request.startPos,
                                      request.endPos, filter);
}

void CNavRequestQueue::Update(int maxIterations) {
    // With every slot free a visit would pass all of them and end where it
    // started: nothing to do (most ticks, as searches finish within one).
    if (live_ == 0)
        return;
    int budget = maxIterations;
    for (int visited = 0; visited < kNavRequestSlots; ++visited) {
        CNavRequest& q = slots_[head_];
        const int next = (head_ + 1) % kNavRequestSlots;
        if (q.id == 0) {
            head_ = next;
            continue;
        }
        // Status 0 is neither success nor failure, so a request that has not started passes on to
        // Start.
        if (dtStatusSucceed(q.status) || dtStatusFailed(q.status)) {
            if (++q.keepAlive > kNavRequestKeepAlive) {
                q.id = 0;
                q.status = 0;
                --live_;
            }
            head_ = next;
            continue;
        }
        if (q.status == 0)
            q.status = Start(q);
        // Start can succeed at once, when both polygons are the same; the search is then finalised
        // without using any budget.
        if (dtStatusInProgress(q.status)) {
            int done = 0;
            q.status = query_->updateSlicedFindPath(budget, &done);
            budget -= done;
        }
        if (dtStatusSucceed(q.status)) {
            int count = 0;
            q.status = query_->finalizeSlicedFindPath(q.result, &count, kNavRequestMaxPath);
            q.resultCount = dtStatusSucceed(q.status) ? count : 0;
        }
        // An unfinished search has spent the whole budget, so it stops here with head_ unmoved and
        // is resumed first, before another Start could overwrite the query's state.
        if (budget <= 0)
            break;            // this slot goes on at the next update
        head_ = next;
    }
}

dtStatus CNavRequestQueue::Status(uint8_t id) const {
    const CNavRequest* q = Find(id);
    return q ? q->status : DT_FAILURE;
}

dtStatus CNavRequestQueue::Fetch(uint8_t id, dtPolyRef* path, int* count, int maxPath) {
    CNavRequest* q = const_cast<CNavRequest*>(Find(id));
    if (count)
        *count = 0;
    if (!q)
        return DT_FAILURE;
    // Taken before the slot is cleared below. An unfinished or failed request has resultCount 0,
    // so it yields no polygons but is freed too.
    const dtStatus details = q->status & DT_STATUS_DETAIL_MASK;
    int n = q->resultCount < maxPath ? q->resultCount : maxPath;
    if (n < 0)
        n = 0;
    for (int i = 0; i < n; ++i)
        path[i] = q->result[i];
    if (count)
        *count = n;
    *q = CNavRequest();
    --live_;
    return DT_SUCCESS | details;
}
