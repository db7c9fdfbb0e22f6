#pragma once
// The navigation path request queue: path searches spread over the ticks.
//
// An agent that needs a path hands its start and end polygon here and gets
// a request identifier (1 .. 255, then 1 again; 0 means the queue is full
// and the agent asks again next tick). Once per tick `Update` works through
// the slots in turn, starting where the previous update stopped, with an
// iteration budget shared by all requests (kNavRequestIterations):
//   - a finished request (success or failure) gains one keep-alive count and
//     is freed when the count exceeds 2, that is at the third update after
//     the one that finished it, when nobody fetched it meanwhile (its agent
//     was stopped, released or given another target);
//   - a request not yet started begins a sliced path search from its start
//     to its end polygon (path filter A for agents with flag 0x04, else B);
//   - a running search is advanced with what is left of the budget;
//   - a search that just succeeded is finalised: its first
//     kNavRequestMaxPath polygons are kept.
// The visit ends when the budget is used up; the next update carries on
// with the same slot. Only one search runs at a time, since the queue's own
// query object (2048 nodes, separate from the agents' query) holds its state.
//
// The agent asks for its request's status by identifier (an unknown one is
// a failure) and, once it succeeded, fetches the polygons, which frees the
// slot. Identifiers still held by a live slot are skipped when the next one
// is handed out, so two live requests never share one.
//
// Searches tolerate the tile-cache update between two ticks: a polygon
// rebuilt under a running search makes it fail, and the agent plans again.
//
// Main thread, inside the game tick.

#include <cstdint>

#include <DetourNavMesh.h>
#include <DetourStatus.h>

class dtNavMeshQuery;

constexpr int     kNavRequestSlots      = 128;
constexpr int     kNavRequestMaxPath    = 12;
constexpr int     kNavRequestIterations = 10240;   // search iterations per tick, all requests together
constexpr uint8_t kNavRequestKeepAlive  = 2;       // a finished request is freed when its count exceeds this

struct CNavRequest {
    uint8_t   id          = 0;          // 0: free slot
    uint8_t   keepAlive   = 0;
    uint8_t   mesh        = 0;
    uint8_t   agentFlags  = 0;
    float     startPos[3] = {0, 0, 0};  // navigation order
    float     endPos[3]   = {0, 0, 0};
    dtPolyRef startRef    = 0;
    dtPolyRef endRef      = 0;
    dtStatus  status      = 0;          // the library's status word; 0 = not started
    int32_t   resultCount = 0;
    dtPolyRef result[kNavRequestMaxPath] = {};
};

class CNavRequestQueue {
public:
                CNavRequestQueue() = default;
                ~CNavRequestQueue()              { Release(); }
                CNavRequestQueue(const CNavRequestQueue&) = delete;
    CNavRequestQueue& operator=(const CNavRequestQueue&) = delete;

    // Allocates the query object (once); false when out of memory.
    bool        Init();
    void        Release();
    // Every slot free, the visit starts at slot 0, identifiers at 1. Run at
    // navigation start and whenever the meshes are cleared.
    void        Reset();

    // Queues a search on the mesh; positions in navigation order. The
    // request's identifier, or 0 when every slot is taken.
    uint8_t     Request(int mesh, uint8_t agentFlags, dtPolyRef startRef, dtPolyRef endRef,
                        const float startPos[3], const float endPos[3]);
    // One tick's work with the given budget of search iterations.
    void        Update(int maxIterations = kNavRequestIterations);

    // The status of a request (0 while not started); DT_FAILURE for an
    // unknown identifier.
    dtStatus    Status(uint8_t id) const;
    // Copies up to maxPath polygons of the request and frees its slot;
    // DT_FAILURE for an unknown identifier, else DT_SUCCESS with the
    // request's detail bits (partial result, buffer too small).
    dtStatus    Fetch(uint8_t id, dtPolyRef* path, int* count, int maxPath);

    int         LiveRequests() const             { return live_; }   // slots not free
    const CNavRequest& Slot(int index) const     { return slots_[index]; }

private:
    const CNavRequest* Find(uint8_t id) const;
    uint8_t     NextId();
    dtStatus    Start(CNavRequest& request);

    CNavRequest     slots_[kNavRequestSlots];
    int             head_      = 0;              // where the next visit starts
    int             live_      = 0;              // slots not free
    uint8_t         nextId_    = 1;
    dtNavMeshQuery* query_     = nullptr;        // owned; 2048 nodes
    int             queryMesh_ = -1;             // the mesh the query points at
};

// The one queue of the navigation layer.
CNavRequestQueue& navRequestQueue();
